#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: os repasses chegam com o seu subsistema.
class RepassesView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit RepassesView(QWidget* parent);
};
