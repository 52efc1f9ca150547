#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <utility>

// Transação numa conexão (sem argumento, a padrão): volta atrás no destrutor
// se não foi confirmada.
class Transacao
{
public:
    explicit Transacao(QSqlDatabase db = QSqlDatabase::database())
        : m_db(std::move(db))
        , m_aberta(m_db.transaction())
    {
    }
    ~Transacao() { desfazer(); }
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    bool aberta() const { return m_aberta; }
    QString erro() const { return m_db.lastError().text(); }
    // Se o COMMIT falha, a transação continua aberta e o destrutor a desfaz.
    bool confirmar()
    {
        if (!m_aberta || !m_db.commit())
            return false;
        m_aberta = false;
        return true;
    }
    // Volta atrás já, antes do fim do escopo.
    void desfazer()
    {
        if (m_aberta)
            m_db.rollback();
        m_aberta = false;
    }

private:
    QSqlDatabase m_db;
    bool m_aberta = false;
};
