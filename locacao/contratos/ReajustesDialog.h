#pragma once

#include <QDialog>

// PROVISÓRIO: os reajustes do mês chegam com o seu próprio trabalho; por ora o
// diálogo só diz isso.
class ReajustesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ReajustesDialog(QWidget* parent);
};
