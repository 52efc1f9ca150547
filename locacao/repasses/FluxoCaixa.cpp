/*
 * Builds the list of a month's cash movements, in centavos, from the entries received and the
 * bills paid, and on request adds what is still open on both sides. Each source is read in turn
 * into the same list, which is sorted by date at the end. One failed read discards everything
 * gathered so far, so the caller gets either the whole month or an empty list with the reason.
 */
#include "FluxoCaixa.h"

#include "ContasPagar.h"
#include "Dinheiro.h"
#include "Sql.h"

#include <QDebug>
#include <QSqlRecord>
#include <algorithm>

namespace FluxoCaixa {

namespace {

const QString formato = QStringLiteral("yyyy-MM-dd");

QString comFavorecido(const QString& descricao, const QString& nome)
{
    return nome.isEmpty() ? descricao : descricao + QStringLiteral(" - ") + nome;
}

} // namespace

QList<Movimento> movimentos(const QDate& mes, bool comPrevisto, bool* ok, QString* erro)
{
    // Stays false through each early return and turns true only after the last read.
    if (ok)
        *ok = false;
    // Any day of the month will do: 2024-02-15 gives 2024-02-01 to 2024-02-29, and BETWEEN takes
    // in both ends.
    const QDate ini(mes.year(), mes.month(), 1);
    const QDate fim = ini.addMonths(1).addDays(-1);
    QList<Movimento> lista;
    bool lido = false;
    QString e;
    // Um mês pela metade dá um saldo errado: qualquer leitura que falha, nada.
    const auto naoLido = [&](const QString& oQue) {
        // The reads share `e`, so here it holds the message of the one that just failed.
        qWarning().noquote() << "[FluxoCaixa]" << oQue << e;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler %1: %2").arg(oQue, e);
        return QList<Movimento>();
    };
    const QList<QSqlRecord> recebidos = Sql::linhas(
        QStringLiteral("SELECT l.pago_em, l.descricao, l.valor_pago, p.nome FROM lancamentos "
                       "l LEFT JOIN pessoas p ON p.id = l.id_pessoa WHERE l.situacao = 'pago' "
                       "AND l.id_cota = 0 AND l.pago_em BETWEEN ? AND ?"),
        {ini.toString(formato), fim.toString(formato)}, &lido, &e);
    if (!lido)
        return naoLido(QStringLiteral("os recebimentos do mês"));
    for (const QSqlRecord& r : recebidos) {
        Movimento m;
        m.data = QDate::fromString(r.value(0).toString(), formato);
        m.descricao = r.value(1).toString() + QStringLiteral(" - ") + r.value(3).toString();
        m.entrada = Dinheiro::deSql(r.value(2));
        lista << m;
    }
    const QList<ContasPagar::Conta> pagas
        = ContasPagar::listar(QStringLiteral("pagas"), ini, fim, {}, &lido, &e);
    if (!lido)
        return naoLido(QStringLiteral("as contas pagas do mês"));
    for (const ContasPagar::Conta& c : pagas) {
        Movimento m;
        m.data = c.pago_em;
        m.descricao = comFavorecido(c.descricao, c.nomePessoa);
        m.saida = c.valor_pago;
        lista << m;
    }
    if (comPrevisto) {
        const QList<QSqlRecord> aReceber = Sql::linhas(
            QStringLiteral("SELECT l.vencimento, l.descricao, l.valor, l.valor_pago, p.nome "
                           "FROM lancamentos l LEFT JOIN pessoas p ON p.id = l.id_pessoa "
                           "WHERE l.situacao NOT IN ('pago', 'cancelado') AND l.id_cota = 0 "
                           "AND l.vencimento BETWEEN ? AND ?"),
            {ini.toString(formato), fim.toString(formato)}, &lido, &e);
        if (!lido)
            return naoLido(QStringLiteral("o que há a receber no mês"));
        for (const QSqlRecord& r : aReceber) {
            // Only the unpaid part is forecast: 100000 with 40000 already paid enters as 60000,
            // and an entry with nothing left is skipped.
            const qint64 aberto = Dinheiro::deSql(r.value(2)) - Dinheiro::deSql(r.value(3));
            if (aberto <= 0)
                continue;
            Movimento m;
            m.data = QDate::fromString(r.value(0).toString(), formato);
            m.descricao = QStringLiteral("(a receber) ") + r.value(1).toString()
                + QStringLiteral(" - ") + r.value(4).toString();
            m.entrada = aberto;
            m.previsto = true;
            lista << m;
        }
        // As vencidas de meses anteriores não são previsão deste mês.
        const QList<ContasPagar::Conta> aPagar
            = ContasPagar::listar(QStringLiteral("apagar"), QDate(), fim, {}, &lido, &e);
        if (!lido)
            return naoLido(QStringLiteral("as contas a pagar do mês"));
        for (const ContasPagar::Conta& c : aPagar) {
            // The list was asked for without a start date, so the lower limit is applied here. A
            // bill with no valid due date has no day to be placed on and is dropped too.
            if (!c.vencimento.isValid() || c.vencimento < ini)
                continue;
            Movimento m;
            m.data = c.vencimento;
            m.descricao = QStringLiteral("(a pagar) ") + comFavorecido(c.descricao, c.nomePessoa);
            m.saida = c.valor;
            m.previsto = true;
            lista << m;
        }
    }
    if (ok)
        *ok = true;
    // The view adds up its running balance in this order. Being stable, the sort keeps rows of the
    // same day and kind as they were added, so receipts come before paid bills.
    std::stable_sort(lista.begin(), lista.end(), [](const Movimento& a, const Movimento& b) {
        if (a.data != b.data)
            return a.data < b.data;
        return !a.previsto && b.previsto;
    });
    return lista;
}

} // namespace FluxoCaixa
