/*
 * Records an owner's payout as done, or takes it back, keeping the repasses row and its
 * contas_pagar bill in step. Each operation runs in a transaction of its own: open it, write to
 * both tables, confirm last. Failures come back as false plus an error text for callers that
 * passed a pointer. Both directions find the bill through the same text key, made of month,
 * contract and person.
 */
#include "Relogio.h"
#include "Repasses.h"
#include "RepassesLeitura.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Sql.h"
#include "Transacao.h"

#include <QSqlRecord>

namespace Repasses {

// For "2024-05", contract 12 and person 7 this gives "2024-05|12|7". It has to equal the text held
// in contas_pagar.chave_repasse, or the UPDATEs below match no bill.
QString chave(const QString& competencia, qint64 idContrato, qint64 idPessoa)
{
    return QStringLiteral("%1|%2|%3").arg(competencia).arg(idContrato).arg(idPessoa);
}

bool marcarRepassado(const QString& competencia, const Linha& linha, const QDate& data,
    const QString& forma, const QString& observacao, QString* erro)
{
    auto falhar = [erro](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    // Tested before the transaction opens: an id below 1 means the line has nobody to pay.
    if (linha.idPessoa <= 0)
        return falhar(
            QStringLiteral("O imóvel não tem proprietário cadastrado (Imóveis → Proprietários)."));
    Transacao t;
    if (!t.aberta())
        return falhar(t.erro());
    QString e;
    const qint64 id = DbLocal::novoId(QStringLiteral("repasses"), &e);
    if (id < 0)
        return falhar(e);
    // One text serves both repassado_em and pago_em, so payout and bill carry the same day.
    const QString dataIso = data.toString(QStringLiteral("yyyy-MM-dd"));
    // The amounts are frozen as the line has them now; money received later does not change what
    // was recorded.
    if (!Sql::executar(
            QStringLiteral("INSERT INTO repasses (id, competencia, id_contrato, id_pessoa, "
                           "percentual, recebido, base_taxa, taxa_pct, taxa_valor, descontos, "
                           "valor, repassado_em, forma, observacao, criado_em, intermediacao) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, competencia, linha.idContrato, linha.idPessoa,
                Dinheiro::decimalDuasCasas(linha.percentual), Dinheiro::paraSql(linha.recebido),
                Dinheiro::paraSql(linha.baseTaxa), Dinheiro::decimalDuasCasas(linha.taxaPct),
                Dinheiro::paraSql(linha.taxaValor), Dinheiro::paraSql(linha.descontos),
                Dinheiro::paraSql(linha.valor), dataIso, semNulo(forma),
                semNulo(observacao.trimmed()), Relogio::agoraTexto(),
                Dinheiro::paraSql(linha.intermediacao)},
            &e))
        return falhar(e);
    // A conta a pagar do repasse, ainda aberta, sai paga junto; a que já foi
    // paga fica com o seu pagamento. Se a baixa falha, o repasse não fica.
    if (!Sql::executar(
            QStringLiteral("UPDATE contas_pagar SET pago_em = ?, valor_pago = ?, forma = ? "
                           "WHERE chave_repasse = ? AND pago_em = ''"),
            {dataIso, Dinheiro::paraSql(linha.valor), semNulo(forma),
                chave(competencia, linha.idContrato, linha.idPessoa)},
            &e))
        return falhar(e);
    if (!t.confirmar())
        return falhar(t.erro());
    return true;
}

bool desfazer(qint64 idRepasse, QString* erro)
{
    auto falhar = [erro](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    Transacao t;
    if (!t.aberta())
        return falhar(t.erro());
    // An empty list is not a failure here, so ok carries the outcome of the query.
    bool ok = false;
    QString e;
    const QList<QSqlRecord> r = Sql::linhas(
        QStringLiteral("SELECT competencia, id_contrato, id_pessoa FROM repasses WHERE id = ?"),
        {idRepasse}, &ok, &e);
    if (!ok)
        return falhar(e);
    // The key comes from the repasses row, so it is read before the DELETE removes that row. With
    // an unknown id there is no bill to reopen, the DELETE matches nothing and the result is still
    // true.
    if (!r.isEmpty()) {
        const QString k = chave(r.first().value(0).toString(), r.first().value(1).toLongLong(),
            r.first().value(2).toLongLong());
        if (!Sql::executar(QStringLiteral("UPDATE contas_pagar SET pago_em = '', valor_pago = 0, "
                                          "forma = '' WHERE chave_repasse = ?"),
                {k}, &e))
            return falhar(e);
    }
    if (!Sql::executar(QStringLiteral("DELETE FROM repasses WHERE id = ?"), {idRepasse}, &e))
        return falhar(e);
    if (!t.confirmar())
        return falhar(t.erro());
    return true;
}

} // namespace Repasses
