#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <utility>

// Transação numa conexão (sem argumento, a padrão): volta atrás no destrutor
// se não foi confirmada. No modo Imediata começa com BEGIN IMMEDIATE, que já
// reserva a escrita: outro processo que quer escrever espera ou falha ali, e
// não no meio do trabalho.
class Transacao
{
public:
    enum Modo { Adiada, Imediata };

    explicit Transacao(QSqlDatabase db = QSqlDatabase::database(), Modo modo = Adiada)
        : m_db(std::move(db))
    {
        if (modo == Adiada) {
            m_aberta = m_db.transaction();
            if (!m_aberta)
                m_erro = m_db.lastError().text();
        } else {
            QSqlQuery q(m_db);
            m_aberta = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            m_manual = m_aberta;
            if (!m_aberta)
                m_erro = q.lastError().text();
        }
    }
    explicit Transacao(Modo modo)
        : Transacao(QSqlDatabase::database(), modo)
    {
    }
    ~Transacao() { desfazer(); }
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    bool aberta() const { return m_aberta; }
    QString erro() const { return m_erro.isEmpty() ? m_db.lastError().text() : m_erro; }
    // Se o COMMIT falha, a transação continua aberta e o destrutor a desfaz.
    bool confirmar()
    {
        if (!m_aberta)
            return false;
        if (m_manual) {
            QSqlQuery q(m_db);
            if (!q.exec(QStringLiteral("COMMIT"))) {
                m_erro = q.lastError().text();
                return false;
            }
        } else if (!m_db.commit()) {
            m_erro = m_db.lastError().text();
            return false;
        }
        m_aberta = false;
        return true;
    }
    // Volta atrás já, antes do fim do escopo.
    void desfazer()
    {
        if (m_aberta) {
            if (m_manual)
                QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
            else
                m_db.rollback();
        }
        m_aberta = false;
    }

private:
    QSqlDatabase m_db;
    bool m_aberta = false;
    bool m_manual = false;
    QString m_erro;
};
