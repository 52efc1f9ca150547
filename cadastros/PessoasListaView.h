#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: a lista de pessoas chega com o cadastro de pessoas.
class PessoasListaView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit PessoasListaView(QWidget* parent);
};
