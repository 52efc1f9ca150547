#pragma once

#include <QDialog>

// PROVISÓRIO: a recuperação do backup na nuvem chega com o seu subsistema.
class RecuperacaoDialog : public QDialog
{
    Q_OBJECT

public:
    RecuperacaoDialog(int modo, QWidget* parent);
};
