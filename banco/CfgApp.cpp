#include "CfgApp.h"

#include <QSqlDatabase>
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

void gravar(const QString& chave, const QString& valor)
{
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isValid() || !db.isOpen())
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO cfg_app (chave, valor) VALUES (?, ?) "
                             "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor"));
    q.addBindValue(chave);
    // Texto vazio grava vazio, nunca NULL.
    q.addBindValue(valor.isNull() ? QStringLiteral("") : valor);
    q.exec();
}

QString tema()
{
    return ler(QStringLiteral("tema"), QString());
}

void gravarTema(const QString& valor)
{
    gravar(QStringLiteral("tema"), valor);
}

} // namespace CfgApp
