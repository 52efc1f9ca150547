#pragma once

#include <QDialog>

// PROVISÓRIO: entra na hora, sem pedir login. O diálogo de login de verdade
// substitui este arquivo.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    // true quando o usuário entrou; false quando desistiu.
    static bool entrar(QWidget* parent);
};
