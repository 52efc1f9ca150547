#pragma once

#include "Sql.h"

#include <QtGlobal>

// O `ok` de uma leitura que tem de dar certo no teste (ou na medida): passe
// OkExigido() no lugar dele; se a leitura falhar, o programa para dizendo a linha
// da chamada, em vez de seguir com uma lista vazia.
class OkExigido
{
public:
    explicit OkExigido(const char* arquivo = __builtin_FILE(), int linha = __builtin_LINE())
        : m_arquivo(arquivo)
        , m_linha(linha)
    {
    }
    ~OkExigido()
    {
        if (!m_ok)
            qFatal("[Teste] a leitura falhou em %s:%d", m_arquivo, m_linha);
    }
    OkExigido(const OkExigido&) = delete;
    OkExigido& operator=(const OkExigido&) = delete;
    operator bool*() { return &m_ok; }
    operator Sql::Ok() { return Sql::Ok(&m_ok); }

private:
    const char* m_arquivo;
    int m_linha;
    bool m_ok = false;
};
