#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: a página dos itens de cobrança chega com as telas da cobrança.
class ItensCobrancaConfig : public ParteProvisoria
{
    Q_OBJECT

public:
    explicit ItensCobrancaConfig(QWidget* parent);
};
