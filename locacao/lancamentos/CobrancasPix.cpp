/*
 * Keeps one cancelling function for the whole program and passes cancelarAbertas on to it,
 * answering 0 while none is set.
 */
#include "CobrancasPix.h"

namespace CobrancasPix {

namespace {

Cancelamento& ligado()
{
    // Created on first use, whatever the order of static initialisation.
    static Cancelamento c;
    return c;
}

} // namespace

void definirCancelamento(Cancelamento cancelar)
{
    ligado() = std::move(cancelar);
}

int cancelarAbertas(const QString& referencia, const QString& competencia, const QString& manter)
{
    return ligado() ? ligado()(referencia, competencia, manter) : 0;
}

} // namespace CobrancasPix
