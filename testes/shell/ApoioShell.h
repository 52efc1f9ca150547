#pragma once

#include "DbLocal.h"
#include "Usuarios.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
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

// Banco já criado, com o login de acesso "ana" ainda sem senha; a conexão
// padrão fica fechada.
inline bool prepararBancoComLogin()
{
    bool ok = false;
    {
        QString erro;
        if (DbLocal::abrir(&erro)) {
            QSqlQuery q;
            ok = q.exec(
                QStringLiteral("INSERT OR REPLACE INTO cfg_acesso (id, login) VALUES (1, 'ana')"));
        }
        QSqlDatabase::database().close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    return ok;
}

// O arquivo do banco como está no disco: o resumo do arquivo principal e o
// tamanho do -wal (onde uma gravação cai antes de chegar a ele).
inline QByteArray estadoDoBanco(const QString& banco)
{
    QFile f(banco);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    const QFileInfo wal(banco + QStringLiteral("-wal"));
    return h.result().toHex() + ' ' + QByteArray::number(wal.exists() ? wal.size() : 0);
}

} // namespace ApoioShell
