#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: os anúncios chegam com o seu subsistema.
class AnunciosView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit AnunciosView(QWidget* parent);
};
