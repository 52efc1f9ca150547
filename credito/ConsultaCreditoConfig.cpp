#include "ConsultaCreditoConfig.h"

ConsultaCreditoConfig::ConsultaCreditoConfig(QWidget* parent)
    : ParteProvisoria(parent)
{
}
