#include "Sql.h"

#include <QSqlQuery>

bool gravar(int id)
{
    // Sql::executar num comentário não conta.
    QSqlQuery q;
    return Sql::executar(q, QStringLiteral("DELETE FROM t WHERE id = ?"), {id});
}

QString ids()
{
    return Sql::idsJson({1, 2});
}
