/*
 * Hands the parent widget to ParteProvisoria and adds no behaviour here.
 */
#include "ItensCobrancaConfig.h"

ItensCobrancaConfig::ItensCobrancaConfig(QWidget* parent)
    : ParteProvisoria(parent)
{
}
