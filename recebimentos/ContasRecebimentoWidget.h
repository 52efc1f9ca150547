#pragma once

#include <QWidget>

// PROVISÓRIO: mostra as contas de recebimento do grupo; cadastrar e mudar
// chegam com o módulo de recebimentos, que substitui este arquivo.
class ContasRecebimentoWidget : public QWidget
{
    Q_OBJECT

public:
    ContasRecebimentoWidget(qint64 idGrupo, QWidget* parent);
};
