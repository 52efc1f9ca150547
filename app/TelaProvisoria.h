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

// O mesmo para uma parte de tela (a página de configurações de um subsistema
// que ainda vai ser feito): só o aviso, sem título.
class ParteProvisoria : public QWidget
{
    Q_OBJECT

public:
    explicit ParteProvisoria(QWidget* parent);
};
