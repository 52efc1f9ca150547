#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: o informe de rendimentos chega com os repasses.
class InformeIrView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit InformeIrView(QWidget* parent);
};
