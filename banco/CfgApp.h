#pragma once

#include "Sql.h"

#include <QString>

// Configurações do escritório na tabela chave/valor cfg_app.
namespace CfgApp {

// O valor gravado de `chave`; `padrao` quando ela não está gravada (ok = true).
// Sem banco aberto ou com a consulta recusada, ok = false, o motivo em `erro` e
// o texto vazio: uma leitura que falhou nunca vira o padrão.
QString ler(const QString& chave, const QString& padrao, Sql::Ok ok, QString* erro = nullptr);

// Várias chaves seguidas, como ler(): ok() diz se todas foram lidas e erro() o
// motivo da primeira que não foi.
class Leitura
{
public:
    QString ler(const QString& chave, const QString& padrao = QString());
    bool ok() const { return m_ok; }
    const QString& erro() const { return m_erro; }

private:
    bool m_ok = true;
    QString m_erro;
};

// false (com o motivo em `erro`) sem banco aberto ou quando a gravação falha.
bool gravar(const QString& chave, const QString& valor, QString* erro = nullptr);
// O tema escolhido; vazio quando não há escolha gravada. O tema só muda a cara:
// uma leitura que falha fica no padrão (vazio), com o motivo no registro.
QString tema();
// A posição do menu, "direita" quando não há escolha gravada; como tema(), uma
// leitura que falha fica em "direita", com o motivo no registro.
QString posicaoDoMenu();
bool gravarTema(const QString& valor, QString* erro = nullptr);

} // namespace CfgApp
