#pragma once

#include <QList>
#include <QMap>
#include <QString>

class QSqlQuery;

// Usuários do Vindara e o usuário logado: níveis por tela, perfis, login,
// troca de senha e gravação com as regras da tabela usuarios.
namespace Usuarios {

// Perfis prontos para preencher os direitos de um usuário.
enum Perfil { Administrador = 0, Atendente = 1, Consulta = 2 };

struct Usuario
{
    qint64 id = 0;
    QString login;
    QString nome;
    bool administrador = false;
    bool ativo = true;
    bool publicar_anuncios = false;
    QMap<QString, int> permissoes;

    void aplicarPerfil(int perfil);
};

// Uma tela que tem nível de permissão.
struct Tela
{
    QString codigo;
    QString nome;
};

const Usuario& atual();
// Troca o usuário atual sem conferir senha (testes e quem já conferiu).
void definirAtual(const Usuario& usuario);
void sair();

int nivel(const QString& codigo);
bool ehAdministrador();
bool podeGerenciarUsuarios();
bool podePublicarAnuncios();

// Se há usuário ativo cadastrado. `ok` false (e `erro`) quando a tabela não
// pôde ser lida: sem ela não se sabe se vale o acesso único.
bool existem(bool* ok, QString* erro = nullptr);
bool conferirSenha(const QString& login, const QString& senha);
bool trocarSenha(const QString& login, const QString& senhaNova, QString* erro = nullptr);
// Sem os usuários lidos, ninguém é criado (o motivo vai para o log).
void criarPrimeiroAdministrador();
// O usuário do id; sem linha, o vazio (id 0). `ok` false (e `erro`) quando a
// leitura falhou.
Usuario carregar(qint64 id, bool* ok, QString* erro);
bool entrar(const QString& login, const QString& senha, QString* erro = nullptr);
// Depois de um login certo com `hash`: grava um hash novo da senha quando o
// guardado é mais fraco que o atual. `atualizar` é um UPDATE do programa com
// três valores (hash novo, id, hash lido), que só troca se ninguém trocou antes.
// A falha vai para o log: o login continua valendo.
void renovarHashFraco(
    const QString& atualizar, qint64 id, const QString& hash, const QString& senha);
bool salvar(Usuario& usuario, const QString& senha, QString* erro = nullptr);

const QList<Tela>& telas();
QString telaDoMenu(const QString& nomeMenu);
// Todos os usuários, os ativos primeiro; `ok` false (e a lista vazia) se a
// leitura falhou.
QList<Usuario> listar(bool* ok);

// Registro a partir das colunas na ordem fixa (a partir de `primeira`).
Usuario lerUsuario(const QSqlQuery& q, int primeira = 0);

} // namespace Usuarios
