#pragma once

#include "TelaBase.h"

// Página provisória das telas que ainda vão ser feitas: título e o aviso
// "Esta tela está sendo construída.". Cada tela provisória deriva desta.
class TelaProvisoria : public TelaBase
{
    Q_OBJECT

public:
    TelaProvisoria(const QString& titulo, QWidget* parent);
};
