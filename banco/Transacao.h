#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include "Sql.h"

#include <atomic>
#include <utility>

// Transação numa conexão (sem argumento, a desta thread: Sql::conexao()): volta atrás no destrutor
// se não foi confirmada. No modo Imediata começa com BEGIN IMMEDIATE, que já
// reserva a escrita: outro processo que quer escrever espera ou falha ali, e
// não no meio do trabalho. No modo Aninhada é um SAVEPOINT: dentro da
// transação de quem chama, desfaz só a sua parte; sozinho, é a transação.
class Transacao
{
public:
    enum Modo { Adiada, Imediata, Aninhada };

    explicit Transacao(QSqlDatabase db = Sql::conexao(), Modo modo = Adiada)
        : m_db(std::move(db))
    {
        if (modo == Adiada) {
            m_aberta = m_db.transaction();
            if (!m_aberta)
                m_erro = m_db.lastError().text();
        } else if (modo == Aninhada) {
            // Um nome por parte: partes dentro de partes não se confundem.
            static std::atomic<qint64> partes{0};
            m_ponto = QStringLiteral("parte_%1").arg(++partes);
            m_aberta = comando(QStringLiteral("SAVEPOINT ") + m_ponto);
        } else {
            QSqlQuery q(m_db);
            m_aberta = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            m_manual = m_aberta;
            if (!m_aberta)
                m_erro = q.lastError().text();
        }
    }
    explicit Transacao(Modo modo)
        : Transacao(Sql::conexao(), modo)
    {
    }
    ~Transacao() { desfazer(); }
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    bool aberta() const { return m_aberta; }
    // Em português, com o texto do banco depois, como os erros do Sql.
    QString erro() const
    {
        return Sql::textoDoErro(m_erro.isEmpty() ? m_db.lastError().text() : m_erro);
    }
    // Se o COMMIT falha, a transação continua aberta e o destrutor a desfaz.
    bool confirmar()
    {
        if (!m_aberta)
            return false;
        if (!m_ponto.isEmpty()) {
            if (!comando(QStringLiteral("RELEASE ") + m_ponto))
                return false;
        } else if (m_manual) {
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
    // Volta atrás já, antes do fim do escopo; false (com o motivo em erro())
    // se o banco recusou.
    bool desfazer()
    {
        bool feito = true;
        if (m_aberta) {
            if (!m_ponto.isEmpty())
                feito = comando(QStringLiteral("ROLLBACK TO ") + m_ponto)
                    && comando(QStringLiteral("RELEASE ") + m_ponto);
            else if (m_manual)
                feito = comando(QStringLiteral("ROLLBACK"));
            else
                feito = m_db.rollback();
        }
        m_aberta = false;
        return feito;
    }

private:
    bool comando(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (q.exec(sql))
            return true;
        m_erro = q.lastError().text();
        return false;
    }

    QSqlDatabase m_db;
    bool m_aberta = false;
    bool m_manual = false;
    QString m_ponto; // o SAVEPOINT do modo Aninhada
    QString m_erro;
};
