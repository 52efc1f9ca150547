#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: a lista de imóveis chega com o cadastro de imóveis.
class ImoveisListaView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit ImoveisListaView(QWidget* parent);

signals:
    // A lista de grupos e imóveis mudou.
    void listaMudou();
};
