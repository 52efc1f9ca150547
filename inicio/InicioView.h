#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: o resumo do mês chega com a tela de início.
class InicioView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit InicioView(QWidget* parent);

signals:
    // Pede a tela do menu de nome `tela` (ou "Cobranças em atraso").
    void irPara(const QString& tela);
};
