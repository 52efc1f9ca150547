/*
 * Finds the last day of a month and an owner's share of a value.
 */
#include "Repasses.h"

#include "Dinheiro.h"
#include "Texto.h"

namespace Repasses {

QString fimDoMes(const QString& competencia)
{
    const QDate d
        = QDate::fromString(competencia + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return {};
    // 2024-02 goes to 2024-03-01, then back to 2024-02-29.
    return d.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
}

qint64 parte(qint64 valor, double percentual)
{
    return Dinheiro::percentual(valor, percentual);
}

} // namespace Repasses
