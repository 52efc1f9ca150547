#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: contas a pagar e fluxo de caixa chegam com os repasses.
class FinanceiroView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit FinanceiroView(QWidget* parent);
};
