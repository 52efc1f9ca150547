/*
 * Fills the test database with the rows that payment notices are worked out from, and switches the
 * notices on. The inserting helpers go through Apoio::sql, so they need the default connection
 * open and return false, with a logged warning, when the statement fails. The ids passed to the
 * helpers are what tie people, contracts, quotas and entries together.
 */
#pragma once

#include "Apoio.h"
#include "Avisos.h"

#include <QDate>
#include <QString>

// Um escritório pequeno para os testes dos avisos: quem paga, contratos e
// cotas com lançamentos em aberto, e os avisos ligados.
namespace ApoioAvisos {

inline bool pessoa(qint64 id, const QString& nome, const QString& email, const QString& celular,
    int avisarEmail = 1, int avisarWhats = 1)
{
    return Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome, email, celular, avisar_email, "
                                     "avisar_whats) VALUES (?, ?, ?, ?, ?, ?)"),
        {id, nome, email, celular, avisarEmail, avisarWhats});
}

// Lançamento em aberto; `valor` em texto decimal ("1000.00").
inline bool lancamento(qint64 idPessoa, qint64 idContrato, qint64 idCota,
    const QString& competencia, const QDate& vencimento, const QString& valor, qint64 idImovel = 0,
    const QString& situacao = QStringLiteral("aberto"))
{
    // The due date is stored as ISO text, so 9 March 2026 becomes "2026-03-09". An omitted
    // property is written as 0, not NULL.
    return Apoio::sql(
        QStringLiteral("INSERT INTO lancamentos (competencia, id_pessoa, id_imovel, id_contrato, "
                       "id_cota, valor, vencimento, situacao) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {competencia, idPessoa, idImovel, idContrato, idCota, valor,
            vencimento.toString(QStringLiteral("yyyy-MM-dd")), situacao});
}

// A linha do registro de um aviso (C-<contrato> ou U-<cota>), para refazê-lo.
inline Avisos::Registro linha(const QString& referencia, const QString& competencia,
    qint64 idPessoa, const QString& canal = QStringLiteral("email"))
{
    // Builds the record in memory only; the fields not set here keep their defaults.
    Avisos::Registro r;
    r.referencia = referencia;
    r.competencia = competencia;
    r.idPessoa = idPessoa;
    r.canal = canal;
    return r;
}

inline bool ligar(int lembrete = 3, int cobranca = 7)
{
    // The days are bound as text, so ligar(5, 10) stores '5' and '10'. Replacing lets a test call
    // it again with other limits.
    return Apoio::sql(QStringLiteral("INSERT OR REPLACE INTO cfg_app (chave, valor) VALUES "
                                     "('avisos_ativo', '1'), ('avisos_dias_lembrete', ?), "
                                     "('avisos_dias_cobranca', ?)"),
        {QString::number(lembrete), QString::number(cobranca)});
}

inline bool controle(const QString& tipo, const QString& referencia, const QString& competencia,
    const QString& ultimoEm)
{
    // A row that clashes on a unique key is replaced instead of making the call fail.
    return Apoio::sql(QStringLiteral("INSERT OR REPLACE INTO avisos_controle (tipo, referencia, "
                                     "competencia, ultimo_em) VALUES (?, ?, ?, ?)"),
        {tipo, referencia, competencia, ultimoEm});
}

} // namespace ApoioAvisos
