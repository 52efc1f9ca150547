/*
 * Stores and retrieves a condominium's expenses and marks them paid or unpaid. Reads share one
 * column list and one row converter, while changes to an existing expense go through mudarUma,
 * which also reports failure when no row was touched. An empty payment date is what makes an
 * expense unpaid, and the writing functions then blank the payment method as well. cotasJaLancadas
 * looks at the other side, telling whether quotas for a month were already posted.
 */
#include "CondominioDespesas.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Relogio.h"
#include "Sql.h"

#include <QDateTime>
#include <QSqlRecord>

namespace Condominio {

namespace {

// lerDespesa reads these by position, so a column added or moved here needs the same change in its
// indexes.
const QString colunas = QStringLiteral(
    "id, id_grupo, competencia, categoria, descricao, fornecedor, valor, vencimento, pago_em, "
    "forma_pagamento, rateavel, observacoes, criado_em");

QString texto(const QSqlRecord& r, int i)
{
    return r.value(i).isNull() ? QString() : r.value(i).toString();
}

Despesa lerDespesa(const QSqlRecord& r)
{
    Despesa d;
    d.id = r.value(0).toLongLong();
    d.idGrupo = r.value(1).toLongLong();
    d.competencia = texto(r, 2);
    d.categoria = texto(r, 3);
    d.descricao = texto(r, 4);
    d.fornecedor = texto(r, 5);
    d.valor = Dinheiro::deSql(r.value(6));
    d.vencimento = texto(r, 7);
    d.pagoEm = texto(r, 8);
    d.formaPagamento = texto(r, 9);
    d.rateavel = r.value(10).toInt() == 1;
    d.observacoes = texto(r, 11);
    d.criadoEm = texto(r, 12);
    return d;
}

// Texto vazio, nunca nulo: as colunas guardam '' (pago_em = '' é "a pagar").
QVariant vazioSeNulo(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Returns false so that callers can set the reason and leave in a single statement.
bool falhar(QString* erro, const QString& motivo)
{
    if (erro)
        *erro = motivo;
    return false;
}

// Um UPDATE/DELETE de uma despesa: falha também quando ela não existe mais.
bool mudarUma(const QString& sql, const QVariantList& valores, QString* erro)
{
    // A statement that matches no row still succeeds in SQL, so the affected count is what reveals
    // an expense deleted in the meantime.
    int linhas = 0;
    if (!Sql::executar(sql, valores, erro, &linhas))
        return false;
    if (linhas < 1)
        return falhar(erro, QStringLiteral("a despesa não existe mais (foi apagada?)"));
    return true;
}

} // namespace

QList<QPair<qint64, QString>> condominiosAtivos(bool* ok, QString* erro)
{
    QList<QPair<qint64, QString>> lista;
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral(
            "SELECT id, nome FROM grupos WHERE tipo = 'condominio' AND ativo = 1 ORDER BY ")
            + DbLocal::chaveOrdenacao(QStringLiteral("nome")),
        {}, ok, erro);
    for (const QSqlRecord& r : linhas)
        lista.append({r.value(0).toLongLong(), r.value(1).toString()});
    return lista;
}

QList<Despesa> despesasDoMes(qint64 idGrupo, const QString& competencia, bool* ok, QString* erro)
{
    QList<Despesa> lista;
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT %1 FROM condominio_despesas WHERE id_grupo = ? AND "
                                     "competencia = ? ORDER BY vencimento, id")
                          .arg(colunas),
            {idGrupo, competencia}, ok, erro);
    for (const QSqlRecord& r : linhas)
        lista.append(lerDespesa(r));
    return lista;
}

Despesa despesa(qint64 id, bool* achou, bool* ok, QString* erro)
{
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT %1 FROM condominio_despesas WHERE id = ?").arg(colunas), {id}, ok,
        erro);
    // This says only whether a row came back. Check ok first, since an empty list can also mean
    // that the query did not run.
    if (achou)
        *achou = !linhas.isEmpty();
    return linhas.isEmpty() ? Despesa() : lerDespesa(linhas.first());
}

// Works on the caller's object: texts are trimmed in place even if the write then fails, while id
// and criadoEm are set only after the insert succeeds. A failed insert thus leaves id at 0, and
// trying again is still an insert.
bool gravarDespesa(Despesa* d, QString* erro)
{
    d->categoria = d->categoria.trimmed();
    d->descricao = d->descricao.trimmed();
    d->fornecedor = d->fornecedor.trimmed();
    d->observacoes = d->observacoes.trimmed();
    // Without a payment date a payment method would contradict the record, so it is dropped before
    // saving.
    if (!d->paga())
        d->formaPagamento.clear();
    // These nine values fill the first nine placeholders of both the UPDATE and the INSERT, so the
    // two statements must list these columns in this order. Each one appends its own extra values
    // at the end.
    const QVariantList comuns
        = {vazioSeNulo(d->categoria), vazioSeNulo(d->descricao), vazioSeNulo(d->fornecedor),
            Dinheiro::paraSql(d->valor), vazioSeNulo(d->vencimento), d->rateavel ? 1 : 0,
            vazioSeNulo(d->pagoEm), vazioSeNulo(d->formaPagamento), vazioSeNulo(d->observacoes)};
    if (d->id > 0)
        return mudarUma(
            QStringLiteral("UPDATE condominio_despesas SET categoria = ?, descricao = ?, "
                           "fornecedor = ?, valor = ?, vencimento = ?, rateavel = ?, pago_em = ?, "
                           "forma_pagamento = ?, observacoes = ? WHERE id = ?"),
            comuns + QVariantList{d->id}, erro);
    const qint64 id = DbLocal::novoId(QStringLiteral("condominio_despesas"), erro);
    if (id < 1)
        return false;
    // Taken once, so the stored row and the caller's object carry the same creation time.
    const QString agora = Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!Sql::executar(
            QStringLiteral("INSERT INTO condominio_despesas (categoria, descricao, fornecedor, "
                           "valor, vencimento, rateavel, pago_em, forma_pagamento, observacoes, "
                           "id, id_grupo, competencia, criado_em) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            comuns + QVariantList{id, d->idGrupo, d->competencia, agora}, erro))
        return false;
    d->id = id;
    d->criadoEm = agora;
    return true;
}

// An empty date discards any method passed in, which is how desfazerPagamento returns an expense
// to unpaid through this same statement.
bool pagarDespesa(qint64 id, const QString& data, const QString& forma, QString* erro)
{
    return mudarUma(
        QStringLiteral(
            "UPDATE condominio_despesas SET pago_em = ?, forma_pagamento = ? WHERE id = ?"),
        {vazioSeNulo(data), data.isEmpty() ? QVariant(QStringLiteral("")) : vazioSeNulo(forma), id},
        erro);
}

bool desfazerPagamento(qint64 id, QString* erro)
{
    return pagarDespesa(id, QString(), QString(), erro);
}

bool excluirDespesa(qint64 id, QString* erro)
{
    return mudarUma(QStringLiteral("DELETE FROM condominio_despesas WHERE id = ?"), {id}, erro);
}

// EXISTS gives 1 or 0 and can stop at the first match, so the comparison with 0 is a yes or no
// rather than a count of postings. The group is reached from the posting through its quota and
// that quota's unit.
bool cotasJaLancadas(qint64 idGrupo, const QString& competencia, bool* ok)
{
    return Sql::contar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM lancamentos l JOIN cotas c ON "
                                      "c.id = l.id_cota JOIN imoveis i ON i.id = c.id_imovel "
                                      "WHERE i.id_grupo = ? AND l.tipo = 'condominio' AND "
                                      "l.situacao <> 'cancelado' AND l.competencia = ?)"),
               {idGrupo, competencia}, ok)
        > 0;
}

} // namespace Condominio
