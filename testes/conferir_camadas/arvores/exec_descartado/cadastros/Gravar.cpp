#include <QEventLoop>
#include <QSqlQuery>

void gravar(QSqlDatabase db, qint64 id, bool todos)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("DELETE FROM t"));
    q.prepare(QStringLiteral("DELETE FROM u WHERE id = ?"));
    q.addBindValue(id);
    if (todos)
        q.exec();
    QSqlQuery* p = new QSqlQuery(db);
    p->exec(QStringLiteral("VACUUM"));
    delete p;
}

void guardar(QSqlQuery& q)
{
    q.execBatch();
}

bool lido(QSqlDatabase db, QEventLoop& laco)
{
    QSqlQuery q(db);
    // q.exec(); num comentário não conta, nem o exec() de um laço.
    laco.exec();
    // Um índice que falta só deixa a busca mais lenta.
    (void)q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS i ON t(id)"));
    const bool apagou = q.exec(QStringLiteral("DELETE FROM t"));
    if (!q.exec(QStringLiteral("DELETE FROM u")))
        return false;
    return apagou && q.exec(QStringLiteral("SELECT 1")) && q.next();
}
