#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: os contratos chegam com o seu subsistema.
class ContratosListaView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit ContratosListaView(QWidget* parent);
};
