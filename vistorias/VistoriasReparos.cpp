/*
 * Keeps one replaceable function that supplies the repairs of a contract, and answers with an
 * empty list until one is set.
 */
#include "Vistorias.h"

namespace Vistorias {

namespace {

std::function<QList<Reparo>(qint64)>& fonte()
{
    static std::function<QList<Reparo>(qint64)> f;
    return f;
}

} // namespace

QList<Reparo> reparosDaSaida(qint64 idContrato)
{
    return fonte() ? fonte()(idContrato) : QList<Reparo>();
}

void definirReparosDaSaida(std::function<QList<Reparo>(qint64 idContrato)> f)
{
    fonte() = std::move(f);
}

} // namespace Vistorias
