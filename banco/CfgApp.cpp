#include "CfgApp.h"

#include "Sql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace CfgApp {

QString ler(const QString& chave, const QString& padrao)
{
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isValid() || !db.isOpen())
        return padrao;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT valor FROM cfg_app WHERE chave = ? LIMIT 1"));
    q.addBindValue(chave);
    if (!q.exec() || !q.next())
        return padrao;
    // Valor NULL lê como texto vazio, não como o padrão.
    return q.value(0).toString();
}

bool gravar(const QString& chave, const QString& valor, QString* erro)
{
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isValid() || !db.isOpen()) {
        if (erro)
            *erro = QStringLiteral("Banco de dados não está aberto.");
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO cfg_app (chave, valor) VALUES (?, ?) "
                             "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor"));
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

QString tema()
{
    return ler(QStringLiteral("tema"), QString());
}

bool gravarTema(const QString& valor, QString* erro)
{
    return gravar(QStringLiteral("tema"), valor, erro);
}

} // namespace CfgApp
