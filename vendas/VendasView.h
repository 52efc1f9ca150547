#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: as vendas chegam com o seu subsistema.
class VendasView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit VendasView(QWidget* parent);
};
