#include "CfgApp.h"

#include "Sql.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace CfgApp {

namespace {

const QString semBanco = QStringLiteral("Banco de dados não está aberto.");

} // namespace

QString ler(const QString& chave, const QString& padrao, Sql::Ok ok, QString* erro)
{
    ok = false;
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isValid() || !db.isOpen()) {
        if (erro)
            *erro = semBanco;
        return {};
    }
    QSqlQuery q(db);
    // Um prepare recusado (tabela ou coluna faltando) diz o motivo dele; o exec
    // depois só diria que os valores não batem.
    if (!q.prepare(QStringLiteral("SELECT valor FROM cfg_app WHERE chave = ? LIMIT 1"))) {
        if (erro)
            *erro = Sql::textoDoErro(q);
        return {};
    }
    q.addBindValue(chave);
    if (!q.exec()) {
        if (erro)
            *erro = Sql::textoDoErro(q);
        return {};
    }
    ok = true;
    if (!q.next())
        return padrao;
    // Valor NULL lê como texto vazio, não como o padrão.
    return q.value(0).toString();
}

QString Leitura::ler(const QString& chave, const QString& padrao)
{
    bool lido = false;
    QString erro;
    const QString valor = CfgApp::ler(chave, padrao, &lido, &erro);
    if (!lido && m_ok) {
        m_ok = false;
        m_erro = erro;
    }
    return valor;
}

bool gravar(const QString& chave, const QString& valor, QString* erro)
{
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isValid() || !db.isOpen()) {
        if (erro)
            *erro = semBanco;
        return false;
    }
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO cfg_app (chave, valor) VALUES (?, ?) "
                                  "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor"))) {
        if (erro)
            *erro = Sql::textoDoErro(q);
        return false;
    }
    q.addBindValue(chave);
    // Texto vazio grava vazio, nunca NULL.
    q.addBindValue(valor.isNull() ? QStringLiteral("") : valor);
    if (!q.exec()) {
        if (erro)
            *erro = Sql::textoDoErro(q);
        return false;
    }
    return true;
}

namespace {

// Uma escolha que só muda a cara: sem ela lida, vale o padrão, e o registro diz.
QString daAparencia(const QString& chave, const QString& padrao, const char* oque)
{
    bool ok = false;
    QString erro;
    const QString v = ler(chave, padrao, &ok, &erro);
    if (ok)
        return v;
    qWarning().noquote() << "[CfgApp]" << oque << "não foi lido; fica o padrão:" << erro;
    return padrao;
}

} // namespace

QString tema()
{
    return daAparencia(QStringLiteral("tema"), QString(), "o tema");
}

QString posicaoDoMenu()
{
    return daAparencia(
        QStringLiteral("menu_posicao"), QStringLiteral("direita"), "a posição do menu");
}

bool gravarTema(const QString& valor, QString* erro)
{
    return gravar(QStringLiteral("tema"), valor, erro);
}

} // namespace CfgApp
