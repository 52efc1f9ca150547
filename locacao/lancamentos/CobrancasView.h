#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: as cobranças chegam com os lançamentos.
class CobrancasView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit CobrancasView(QWidget* parent);

    // Filtra os em aberto de todos os meses, só os atrasados.
    void mostrarEmAtraso();
};
