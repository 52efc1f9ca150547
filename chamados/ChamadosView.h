#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: os chamados chegam com o seu subsistema.
class ChamadosView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit ChamadosView(QWidget* parent);
};
