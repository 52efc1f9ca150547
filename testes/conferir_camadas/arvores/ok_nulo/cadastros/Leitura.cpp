/*
 * Reads names and a count from table t and joins them into one string.
 */
#include "Sql.h"

QString nome(QSqlDatabase db, qint64 id)
{
    bool ok = false;
    QString erro;
    const QString lido
        = Sql::valor(QStringLiteral("SELECT nome FROM t WHERE id = ?"), {id}, &ok, nullptr)
              .toString();
    const qint64 n = Sql::contar(db, QStringLiteral("SELECT COUNT(*) FROM t"), {}, &ok, nullptr);
    const auto linhas = Sql::linhas(db, QStringLiteral("SELECT nome FROM t"), {}, nullptr, &erro);
    const QVariant v = Sql::valor(QStringLiteral("SELECT nome FROM t WHERE id = ?"), {id}, nullptr);
    const QVariant p = Sql::valorPreparado(
        QStringLiteral("SELECT nome FROM t WHERE id = ?"), {id}, nullptr, &erro);
    // The two numbers are added before becoming text: a count of 2 and 2 rows put "4" between the
    // names, not "22".
    return lido + QString::number(n + linhas.size()) + v.toString() + p.toString();
}
