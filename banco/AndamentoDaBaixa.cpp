/*
 * Holds one shared progress pair and emits mudou only when it changes; a total of zero or less
 * becomes 0, 0.
 */
#include "AndamentoDaBaixa.h"

AndamentoDaBaixa* AndamentoDaBaixa::instancia()
{
    static AndamentoDaBaixa* unico = new AndamentoDaBaixa(nullptr);
    return unico;
}

void AndamentoDaBaixa::informar(int feitos, int total)
{
    if (total <= 0)
        feitos = total = 0;
    if (feitos == m_feitos && total == m_total)
        return;
    m_feitos = feitos;
    m_total = total;
    emit mudou(feitos, total);
}
