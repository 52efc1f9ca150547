#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// O que o informe do IR e a DIMOB leem do mesmo jeito: os recebimentos do ano
// (aluguel e multa pagos, pelo dia do pagamento, inclusive as duas pontas) e
// as listas de ids ligadas como um só valor.
namespace InformeIr {

// Condição sobre `lancamentos l`, com os dois `?` de periodoDoAno().
inline QString filtroDoAno()
{
    return QStringLiteral("l.situacao = 'pago' AND l.id_contrato > 0 AND l.tipo IN ('aluguel', "
                          "'multa') AND l.pago_em BETWEEN ? AND ?");
}

inline QVariantList periodoDoAno(int ano)
{
    return {QStringLiteral("%1-01-01").arg(ano), QStringLiteral("%1-12-31").arg(ano)};
}

// "[1,2,3]": para "IN (SELECT value FROM json_each(?))" com um valor ligado.
inline QString idsEmJson(const QList<qint64>& ids)
{
    QStringList partes;
    partes.reserve(ids.size());
    for (const qint64 id : ids)
        partes << QString::number(id);
    return QLatin1Char('[') + partes.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace InformeIr
