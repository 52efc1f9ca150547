/*
 * Reads the ids of table t through several Sql functions, and lido() turns a failed read into -1.
 */
#include "Sql.h"

void recarregar(QSqlDatabase db, bool todos)
{
    bool ok = false;
    Sql::linhas(QStringLiteral("SELECT id FROM t"), {}, &ok);
    Sql::linhas(db, QStringLiteral("SELECT id FROM t"), {}, &ok);
    if (todos)
        Sql::percorrerPreparado(QStringLiteral("SELECT id FROM t"), {}, [](const QSqlQuery&) {});
    else
        Sql::varrer(QStringLiteral("SELECT id FROM t"), {}, [](const Sql::Colunas&) {});
}

// Adds the rows of two passes over the same table, so three ids give 3 + 3 = 6.
int lido(QSqlDatabase db, QString* erro)
{
    bool ok = false;
    const auto l = Sql::linhas(db, QStringLiteral("SELECT id FROM t"), {}, &ok, erro);
    int n = 0;
    // The second pass does not run when the first one failed.
    if (!ok
        || !Sql::percorrerPreparado(
            QStringLiteral("SELECT id FROM t"), {}, [&n](const QSqlQuery&) { ++n; }, erro))
        return -1;
    // Só aquece o cache da página: sem ela a leitura seguinte é só mais lenta.
    (void)Sql::varrer(QStringLiteral("SELECT id FROM t"), {}, [](const Sql::Colunas&) {});
    return n + int(l.size());
}
