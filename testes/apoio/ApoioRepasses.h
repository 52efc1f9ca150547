#pragma once

#include "Apoio.h"

#include <QString>
#include <QVariantList>

// Um escritório pequeno para os testes dos repasses e das contas a pagar:
// pessoas, imóveis com proprietários, contratos e lançamentos pagos.
namespace ApoioRepasses {

inline bool pessoa(qint64 id, const QString& nome, const QString& email = QString(),
    const QString& celular = QString(), int avisarWhats = 1)
{
    return Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome, email, celular, avisar_whats) "
                                     "VALUES (?, ?, ?, ?, ?)"),
        {id, nome, email, celular, avisarWhats});
}

inline bool imovel(qint64 id, const QString& identificacao)
{
    return Apoio::sql(
        QStringLiteral("INSERT INTO imoveis (id, identificacao, tipo) VALUES (?, ?, 'casa')"),
        {id, identificacao});
}

inline bool dono(qint64 idImovel, qint64 idPessoa, const QString& percentual)
{
    return Apoio::sql(QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, "
                                     "percentual) VALUES (?, ?, ?)"),
        {idImovel, idPessoa, percentual});
}

// Contrato ativo com taxa, intermediação e corretor; `inquilino` 0 = nenhum.
inline bool contrato(qint64 id, qint64 idImovel, const QString& taxa,
    const QString& intermediacao = QStringLiteral("0"), qint64 inquilino = 0, qint64 corretor = 0,
    const QString& corretorPct = QStringLiteral("0"),
    const QString& inicio = QStringLiteral("2025-01-01"))
{
    if (!Apoio::sql(
            QStringLiteral("INSERT INTO contratos (id, id_imovel, taxa_adm_pct, "
                           "intermediacao_valor, id_corretor, corretor_pct, situacao, inicio) "
                           "VALUES (?, ?, ?, ?, ?, ?, 'ativo', ?)"),
            {id, idImovel, taxa, intermediacao, corretor, corretorPct, inicio}))
        return false;
    if (inquilino <= 0)
        return true;
    return Apoio::sql(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) "
                                     "VALUES (?, ?, 'locatario')"),
        {id, inquilino});
}

// Lançamento pago (pagoEm vazio: em aberto).
inline bool lancamento(qint64 idContrato, const QString& tipo, const QString& competencia,
    const QString& valor, const QString& pagoEm, const QString& descricao = QString(),
    int repassar = 1, qint64 idCota = 0)
{
    return Apoio::sql(
        QStringLiteral(
            "INSERT INTO lancamentos (competencia, id_pessoa, id_contrato, id_cota, tipo, "
            "descricao, valor, valor_pago, situacao, pago_em, vencimento, repassar) "
            "VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {competencia, idContrato, idCota, tipo, descricao, valor,
            pagoEm.isEmpty() ? QStringLiteral("0") : valor,
            pagoEm.isEmpty() ? QStringLiteral("aberto") : QStringLiteral("pago"), pagoEm,
            competencia + QStringLiteral("-10"), repassar});
}

// Um item do escritório que entra na base da taxa de administração (e fica
// com o proprietário); o código dele é `codigo`.
inline bool itemNaBaseDaTaxa(const QString& codigo, const QString& nome)
{
    return Apoio::sql(
        QStringLiteral(
            "INSERT INTO itens_cobranca (codigo, nome, fica_com_proprietario, "
            "soma_nota_aluguel, base_taxa, ativo, ordem) VALUES (?, ?, 1, 0, 1, 1, 100)"),
        {codigo, nome});
}

} // namespace ApoioRepasses
