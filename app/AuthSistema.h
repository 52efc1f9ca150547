#pragma once

#include <QString>

// PROVISÓRIO: o acesso completo (módulo de acesso, login e senha) substitui este arquivo.
namespace AuthSistema {

void configurarModuloAcesso();
// O login de quem usa o programa: o do usuário logado, senão o de cfg_acesso.
QString loginAtual();

} // namespace AuthSistema
