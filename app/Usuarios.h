#pragma once

#include <QMap>
#include <QString>

// PROVISÓRIO (só o que a janela principal pergunta): o usuário logado e seus
// níveis por tela. A camada de usuários completa substitui este arquivo.
namespace Usuarios {

struct Usuario
{
    qint64 id = 0;
    QString login;
    QString nome;
    bool administrador = false;
    bool ativo = true;
    bool publicar_anuncios = false;
    QMap<QString, int> permissoes;
};

const Usuario& atual();
// Troca o usuário atual (o login e os testes usam).
void definirAtual(const Usuario& usuario);
void sair();
int nivel(const QString& codigo);
bool ehAdministrador();
bool podePublicarAnuncios();
QString telaDoMenu(const QString& nomeMenu);

} // namespace Usuarios
