/*
 * Runs deletes and small reads through Sql; lido() combines their results into one answer.
 */
#include "Sql.h"

void gravar(int id, bool todos)
{
    Sql::executar(QStringLiteral("DELETE FROM t WHERE id = ?"), {id});
    if (todos)
        Sql::executarPreparado(QStringLiteral("DELETE FROM t"));
    else
        Sql::valor(QStringLiteral("SELECT 1"), {}, &todos);
    for (int i = 0; i < id; ++i) {
        Sql::contar(QStringLiteral("SELECT COUNT(*) FROM t"), {}, &todos);
    }
    // Sql::executar(QStringLiteral("DELETE FROM t")); num comentário não conta.
    const char* texto = "Sql::executar(x);";
    (void)texto;
}

bool lido(int id)
{
    // Um índice que falta só deixa a busca mais lenta.
    (void)Sql::executar(QStringLiteral("CREATE INDEX IF NOT EXISTS i ON t(id)"));
    bool ok = false;
    // A positive id deletes one row, while 0 or a negative id empties t.
    const bool apagou = id > 0 ? Sql::executar(QStringLiteral("DELETE FROM t WHERE id = ?"), {id})
                               : Sql::executar(QStringLiteral("DELETE FROM t"));
    // Runs even when the delete above failed, since apagou is tested only at the end.
    if (!Sql::executar(QStringLiteral("DELETE FROM u")))
        return false;
    // ok comes last because valor() fills it in first.
    return apagou && Sql::valor(QStringLiteral("SELECT 1"), {}, &ok).toBool() && ok;
}
