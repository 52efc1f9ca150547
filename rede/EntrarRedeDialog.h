#pragma once

#include <QDialog>

// PROVISÓRIO: entrar na rede de uma imobiliária chega com a rede do escritório.
class EntrarRedeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EntrarRedeDialog(QWidget* parent);
};
