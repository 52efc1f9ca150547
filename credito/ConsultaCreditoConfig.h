#pragma once

#include "ConsultaCreditoTelas.h"

// A configuração da consulta de crédito ligada ao banco do Vindara: só muda
// quem pode alterar as configurações.
class ConsultaCreditoConfig : public ConsultaCreditoTelas::Configuracao
{
    Q_OBJECT

public:
    explicit ConsultaCreditoConfig(QWidget* parent);
};
