/*
 * Reads the triggers that SQLite has on record and brings a given trigger in line with its wanted
 * SQL. A caller loads the name-to-SQL map once, then passes it to each comparison, which changes
 * the database only on a difference and keeps the map current.
 */
#include "DbLocal.h"
#include "Sql.h"

#include <QSqlRecord>

namespace DbLocal {

QHash<QString, QString> gatilhosInstalados(QSqlDatabase& db, bool* ok, QString* erro)
{
    QHash<QString, QString> r;
    QString motivo;
    const QList<QSqlRecord> linhas = Sql::linhas(db,
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"), {}, ok,
        &motivo);
    if (!*ok) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler os gatilhos do banco de dados: ") + motivo;
        return r;
    }
    for (const QSqlRecord& l : linhas)
        r.insert(l.value(0).toString(), l.value(1).toString());
    return r;
}

bool garantirGatilho(QSqlDatabase& db, QHash<QString, QString>& instalados, const QString& nome,
    const QString& sql, QString* erro)
{
    // The comparison is exact, so even a changed space means drop and create again.
    const auto it = instalados.constFind(nome);
    if (it != instalados.constEnd() && it.value() == sql)
        return true;
    if (it == instalados.constEnd() && sql.isEmpty())
        return true;
    if (it != instalados.constEnd()) {
        if (!executarSql(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(nome), erro))
            return false;
        // Removed before the CREATE runs, so if that fails the map still matches the database.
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
