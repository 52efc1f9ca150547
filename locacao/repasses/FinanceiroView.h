#pragma once

#include "TelaBase.h"

class ContasPagarView;
class FluxoCaixaView;

// "Financeiro": as abas "Contas a pagar" e "Fluxo de caixa".
class FinanceiroView : public TelaBase
{
    Q_OBJECT

public:
    explicit FinanceiroView(QWidget* pai);
    bool podeSair() override;

    ContasPagarView* contasPagar = nullptr;
    FluxoCaixaView* fluxoCaixa = nullptr;
};
