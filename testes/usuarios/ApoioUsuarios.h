#pragma once

#include "Apoio.h"
#include "AuthSistema.h"
#include "Usuarios.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>
#include <memory>

// Apoio dos testes de usuários: banco novo por teste e usuários prontos.
namespace ApoioUsuarios {

// Banco novo, com ninguém logado, enquanto existir.
class Sessao
{
public:
    Sessao()
    {
        Usuarios::sair();
        m_banco = std::make_unique<Apoio::BancoTeste>();
    }
    ~Sessao()
    {
        Usuarios::sair();
        m_banco.reset();
    }
    bool pronta() const { return m_banco->aberto(); }
    QString erro() const { return m_banco->erro(); }
    const Apoio::PastaTeste& pasta() const { return m_banco->pasta(); }

private:
    std::unique_ptr<Apoio::BancoTeste> m_banco;
};

// Um usuário gravado pela regra de sempre (Usuarios::salvar), com a senha dada.
inline qint64 criarUsuario(const QString& login, bool administrador, bool ativo = true,
    const QString& nome = QString(), const QMap<QString, int>& permissoes = {},
    const QString& senha = QStringLiteral("abc-1234"))
{
    Usuarios::Usuario u;
    u.login = login;
    u.nome = nome;
    u.administrador = administrador;
    u.ativo = ativo;
    u.permissoes = permissoes;
    QString erro;
    if (!Usuarios::salvar(u, senha, &erro))
        qWarning() << "criarUsuario" << login << erro;
    return u.id;
}

// Usuarios::existem e AuthSistema::acessoCriado lidos: 1 ou 0; -1 quando não leram.
inline int existem()
{
    bool lido = false;
    const bool sim = Usuarios::existem(&lido);
    return lido ? int(sim) : -1;
}

inline int acessoCriado()
{
    bool lido = false;
    const bool sim = AuthSistema::acessoCriado(&lido);
    return lido ? int(sim) : -1;
}

inline QString hashDe(const QString& login)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT senha_hash FROM usuarios WHERE login = ?"));
    q.addBindValue(login);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

inline bool gravarSync(const QString& chave, const QString& valor)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("DELETE FROM sync_estado WHERE chave = ?"));
    q.addBindValue(chave);
    q.exec();
    q.prepare(QStringLiteral("INSERT INTO sync_estado (chave, valor) VALUES (?, ?)"));
    q.addBindValue(chave);
    q.addBindValue(valor);
    return q.exec();
}

// Computador de uma rede que não é o responsável: o acesso único não vira usuário.
inline bool naoResponsavel()
{
    return gravarSync(QStringLiteral("computador"), QStringLiteral("3"))
        && gravarSync(QStringLiteral("responsavel"), QStringLiteral("0"));
}

} // namespace ApoioUsuarios
