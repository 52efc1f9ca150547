#include "DbLocal.h"

#include <QSqlQuery>

namespace DbLocal {

QHash<QString, QString> gatilhosInstalados(QSqlDatabase& db)
{
    QHash<QString, QString> r;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'")))
        while (q.next())
            r.insert(q.value(0).toString(), q.value(1).toString());
    return r;
}

bool garantirGatilho(QSqlDatabase& db, QHash<QString, QString>& instalados, const QString& nome,
    const QString& sql, QString* erro)
{
    const auto it = instalados.constFind(nome);
    if (it != instalados.constEnd() && it.value() == sql)
        return true;
    if (it == instalados.constEnd() && sql.isEmpty())
        return true;
    if (it != instalados.constEnd()) {
        if (!executarSql(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(nome), erro))
            return false;
        instalados.remove(nome);
    }
    if (sql.isEmpty())
        return true;
    if (!executarSql(db, sql, erro))
        return false;
    instalados.insert(nome, sql);
    return true;
}

} // namespace DbLocal
