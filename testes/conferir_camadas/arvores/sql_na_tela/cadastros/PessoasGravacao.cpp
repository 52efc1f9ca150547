/*
 * Deletes one row of t through q and returns whether that worked.
 */
#include "Sql.h"

#include <QSqlQuery>

bool gravar(int id)
{
    QSqlQuery q;
    return Sql::executar(q, QStringLiteral("DELETE FROM t WHERE id = ?"), {id});
}
