/*
 * Groups database changes: callers check aberta(), make the changes and call confirmar(), and only
 * a successful commit clears the flag that makes the destructor roll back.
 */
#pragma once

#include <QSqlDatabase>
#include <QSqlError>

namespace Pessoas {

// Transação na conexão padrão: desfaz no destrutor se não foi confirmada.
class Transacao
{
public:
    Transacao()
        : m_db(QSqlDatabase::database())
        , m_aberta(m_db.transaction())
    {
    }
    ~Transacao()
    {
        if (m_aberta)
            m_db.rollback();
    }
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    bool aberta() const { return m_aberta; }
    QString erro() const { return m_db.lastError().text(); }
    bool confirmar()
    {
        // A failed commit keeps m_aberta set, so the rollback still runs.
        if (!m_aberta || !m_db.commit())
            return false;
        m_aberta = false;
        return true;
    }

private:
    QSqlDatabase m_db;
    bool m_aberta = false;
};

} // namespace Pessoas
