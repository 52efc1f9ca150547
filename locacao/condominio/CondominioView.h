#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: o condomínio chega com o seu subsistema.
class CondominioView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit CondominioView(QWidget* parent);
};
