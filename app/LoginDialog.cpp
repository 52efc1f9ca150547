#include "LoginDialog.h"

bool LoginDialog::entrar(QWidget*)
{
    // Nos testes de início do programa dá para simular a desistência.
    if (qEnvironmentVariable("VINDARA_TESTE") == QLatin1String("1")
        && qEnvironmentVariable("VINDARA_TESTE_LOGIN") == QLatin1String("cancelar"))
        return false;
    return true;
}
