#pragma once

#include <QString>

// Liga o módulo de acesso ao Vindara e guarda o acesso único (cfg_acesso) que
// protege o programa enquanto não há usuários cadastrados.
namespace AuthSistema {

// Preenche a configuração do módulo de acesso; uma vez, na partida.
void configurarModuloAcesso();
void garantirRegistro();
// Se já há com que entrar (usuários ou o acesso único). `lido` false quando
// os usuários não puderam ser lidos.
bool acessoCriado(bool* lido);
// O login de quem usa o programa: o do usuário logado, senão o de cfg_acesso.
// `ok` false quando cfg_acesso não pôde ser lido (vazio com ok: não há acesso).
QString loginAtual(bool* ok);
bool conferirLoginESenha(const QString& login, const QString& senha, QString* erro = nullptr);
bool definirLoginESenha(const QString& login, const QString& senha, QString* erro = nullptr);
// Os minutos sem uso até o bloqueio (1 a 120); 0, com o motivo no registro,
// quando não foram lidos.
int minutosBloqueio();
void definirMinutosBloqueio(int minutos);

} // namespace AuthSistema
