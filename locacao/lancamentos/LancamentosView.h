#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: os lançamentos do mês chegam com o seu subsistema.
class LancamentosView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit LancamentosView(QWidget* parent);
};
