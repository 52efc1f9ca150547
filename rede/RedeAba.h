#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: a aba da rede do escritório (ligar a rede, computadores,
// responsável, histórico) chega com o seu subsistema.
class RedeAba : public ParteProvisoria
{
    Q_OBJECT

public:
    explicit RedeAba(QWidget* parent);
};
