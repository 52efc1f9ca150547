#pragma once

#include "Usuarios.h"

#include <QMap>
#include <QString>

// Apoio dos testes da janela principal.
namespace ApoioShell {

// Um usuário logado com estas permissões (id diferente de 0: não é "ninguém logado").
inline void entrarComo(
    const QMap<QString, int>& permissoes, bool publicar = false, bool administrador = false)
{
    Usuarios::Usuario u;
    u.id = 42;
    u.login = QStringLiteral("ana");
    u.nome = QStringLiteral("Ana");
    u.administrador = administrador;
    u.publicar_anuncios = publicar;
    u.permissoes = permissoes;
    Usuarios::definirAtual(u);
}

} // namespace ApoioShell
