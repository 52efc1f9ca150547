#pragma once

#include "Sql.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

namespace Apoio {

// Enquanto vive, toda consulta da conexão padrão que chame a função SQL `nome`
// (sum, min...) é recusada ao ser preparada; as outras rodam. Para fazer falhar
// uma só leitura de uma tabela que o resto da tela também lê.
class FuncaoRecusada
{
public:
    explicit FuncaoRecusada(const QString& nome)
        : m_alca(Sql::alca(Sql::conexao()))
        , m_nome(nome.toUtf8())
    {
        if (m_alca)
            sqlite3_set_authorizer(m_alca, &FuncaoRecusada::decidir, this);
    }
    ~FuncaoRecusada()
    {
        if (m_alca)
            sqlite3_set_authorizer(m_alca, nullptr, nullptr);
    }
    FuncaoRecusada(const FuncaoRecusada&) = delete;
    FuncaoRecusada& operator=(const FuncaoRecusada&) = delete;
    bool ativa() const { return m_alca != nullptr; }

private:
    static int decidir(
        void* eu, int acao, const char*, const char* funcao, const char*, const char*)
    {
        const auto* f = static_cast<const FuncaoRecusada*>(eu);
        return acao == SQLITE_FUNCTION && qstricmp(funcao, f->m_nome.constData()) == 0 ? SQLITE_DENY
                                                                                       : SQLITE_OK;
    }

    sqlite3* m_alca;
    QByteArray m_nome;
};

} // namespace Apoio
