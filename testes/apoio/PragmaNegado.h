#pragma once

#include "Sql.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <sqlite3.h>

// Enquanto vive, a conexão não consegue ler o PRAGMA `nome`: o comando é
// recusado como seria com o disco ou a trava falhando. Com `argumento`, só a
// leitura com ele (table_info(pessoas)); sem, só a que não leva argumento
// (user_version). As gravações (PRAGMA nome = valor) passam.
class PragmaNegado
{
public:
    PragmaNegado(const QSqlDatabase& db, QByteArray nome, QByteArray argumento = {})
        : m_alca(Sql::alca(db))
        , m_nome(std::move(nome))
        , m_argumento(std::move(argumento))
    {
        if (m_alca)
            sqlite3_set_authorizer(m_alca, &PragmaNegado::decidir, this);
    }
    ~PragmaNegado()
    {
        if (m_alca)
            sqlite3_set_authorizer(m_alca, nullptr, nullptr);
    }
    PragmaNegado(const PragmaNegado&) = delete;
    PragmaNegado& operator=(const PragmaNegado&) = delete;
    bool ligado() const { return m_alca != nullptr; }

private:
    static int decidir(
        void* dados, int acao, const char* pragma, const char* argumento, const char*, const char*)
    {
        const auto* eu = static_cast<const PragmaNegado*>(dados);
        if (acao != SQLITE_PRAGMA || qstricmp(pragma, eu->m_nome.constData()) != 0)
            return SQLITE_OK;
        const bool negar = eu->m_argumento.isEmpty()
            ? argumento == nullptr
            : argumento && qstricmp(argumento, eu->m_argumento.constData()) == 0;
        return negar ? SQLITE_DENY : SQLITE_OK;
    }

    sqlite3* m_alca;
    QByteArray m_nome;
    QByteArray m_argumento;
};
