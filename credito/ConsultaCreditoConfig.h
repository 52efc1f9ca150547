#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: a configuração da consulta de crédito chega com o seu subsistema.
class ConsultaCreditoConfig : public ParteProvisoria
{
    Q_OBJECT

public:
    explicit ConsultaCreditoConfig(QWidget* parent);
};
