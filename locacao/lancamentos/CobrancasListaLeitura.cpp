/*
 * Reads open and received entries from lancamentos for the list, and builds the HTML sentences
 * shown under it. carregar runs one query, works out today's fine and interest for the open rows,
 * and then fills in the property texts with a single batch lookup. anteriores and seguintes are
 * small aggregate reads about open entries outside the month shown; their results feed
 * linhaAnteriores and linhaSeguintes. A failed read is reported apart from an empty result, with
 * an error text that linhaNaoLida can format. No state is kept between calls.
 */
#include "CobrancasLista.h"

#include "Condominio.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "LancamentosLista.h"
#include "Recebimento.h"
#include "Recibo.h"
#include "Sql.h"
#include "Texto.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace CobrancasLista {

// An invalid de or ate leaves that side of the period open. On failure the list comes back empty,
// never half filled, so the caller has to look at *ok to tell a failure from a period with no
// entries.
QList<Linha> carregar(
    bool recebidos, const QDate& de, const QDate& ate, const QDate& hoje, bool* ok, QString* erro)
{
    QList<Linha> r;
    QSqlQuery q;
    q.setForwardOnly(true);
    const QString iso = QStringLiteral("yyyy-MM-dd");
    // Dates written as yyyy-MM-dd sort in date order, so these extreme values stand for "no limit"
    // and the SQL keeps the same two placeholders in every case.
    const QVariantList intervalo = {de.isValid() ? de.toString(iso) : QStringLiteral("0000-01-01"),
        ate.isValid() ? ate.toString(iso) : QStringLiteral("9999-12-31")};
    // Os percentuais vêm na mesma consulta: os do contrato, ou o grupo da cota.
    const QString colunas = QStringLiteral(
        "SELECT l.id, p.nome, l.id_imovel, l.descricao, %1, l.valor, l.valor_pago, "
        "l.forma_pagamento, l.id_contrato, l.id_cota, c.multa_atraso_pct, c.juros_mes_pct, "
        "COALESCE(ci.id_grupo, 0) FROM lancamentos l LEFT JOIN pessoas p ON p.id = l.id_pessoa "
        "LEFT JOIN contratos c ON l.id_contrato > 0 AND c.id = l.id_contrato "
        "LEFT JOIN cotas ct ON l.id_contrato <= 0 AND l.id_cota > 0 AND ct.id = l.id_cota "
        "LEFT JOIN imoveis ci ON ci.id = ct.id_imovel ");
    // The %1 becomes the date that matters in the mode, payment or due date, and it is also the
    // one filtered and sorted on. Received entries come newest first; open ones come oldest first,
    // then by payer name.
    const QString sql = recebidos ? colunas.arg(QStringLiteral("l.pago_em"))
            + QStringLiteral("WHERE l.situacao = 'pago' AND l.pago_em >= ? AND l.pago_em <= ? "
                             "ORDER BY l.pago_em DESC")
                                  : colunas.arg(QStringLiteral("l.vencimento"))
            + QStringLiteral("WHERE l.situacao = 'aberto' AND l.vencimento >= ? AND l.vencimento "
                             "<= ? ORDER BY l.vencimento, ")
            + DbLocal::chaveOrdenacao(QStringLiteral("p.nome"));
    QString tecnico;
    const bool rodou = Sql::executar(q, sql, intervalo, &tecnico);
    if (ok)
        *ok = rodou;
    if (!rodou) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler as cobranças: ") + tecnico;
        return r;
    }
    // By now *ok already holds true from the main query, so a later failure has to turn it back to
    // false. Returning a new empty list drops the rows read so far.
    auto falhou = [ok, erro](const QString& texto) {
        if (ok)
            *ok = false;
        if (erro)
            *erro = texto;
        return QList<Linha>();
    };
    // One configuration per group, so a hundred quotas of the same group cost one read instead of
    // a hundred.
    QHash<qint64, Condominio::Config> condominios;
    QHash<QString, QDate> datas; // muitos vencem no mesmo dia: lê cada data uma vez
    QSet<qint64> imoveis;
    QList<qint64> idsImovel;
    while (q.next()) {
        Linha l;
        l.id = q.value(0).toLongLong();
        l.pagador = q.value(1).toString();
        const qint64 idImovel = q.value(2).toLongLong();
        l.descricao = q.value(3).toString();
        l.data = q.value(4).toString();
        l.valor = Dinheiro::deSql(q.value(5));
        l.valorPago = Dinheiro::deSql(q.value(6));
        l.forma = q.value(7).toString();
        // For a received entry the total is simply what was paid. Storing it in atraso.total lets
        // the model and the summary add up the same field in both modes.
        if (recebidos) {
            l.atraso.total = l.valorPago;
        } else {
            double multa = 0;
            double juros = 0;
            // The contract comes before the quota, in line with the joins, which fetch the quota
            // only when there is no contract. An entry with neither keeps both rates at 0.
            if (q.value(8).toLongLong() > 0) {
                multa = q.value(10).toDouble();
                juros = q.value(11).toDouble();
            } else if (q.value(9).toLongLong() > 0) {
                const qint64 grupo = q.value(12).toLongLong();
                auto it = condominios.find(grupo);
                if (it == condominios.end()) {
                    bool leu = false;
                    const Condominio::Config c = Condominio::config(grupo, &leu);
                    // Sem a multa e os juros do condomínio, nenhum valor do dia sai.
                    if (!leu)
                        return falhou(QStringLiteral("Não foi possível ler a multa e os juros do "
                                                     "condomínio."));
                    // insert returns an iterator to the new entry, so the two lines below work the
                    // same for a group just read and for one already in the cache.
                    it = condominios.insert(grupo, c);
                }
                multa = it->multaPct;
                juros = it->jurosMesPct;
            }
            // The key is the date text as read. A text that does not parse is cached too, as an
            // invalid date, and goes on to atrasoDe like that.
            auto vencimento = datas.find(l.data);
            if (vencimento == datas.end())
                vencimento
                    = datas.insert(l.data, QDate::fromString(l.data, QStringLiteral("yyyy-MM-dd")));
            l.atraso = Cobranca::atrasoDe(l.valor, *vencimento, multa, juros, hoje);
        }
        if (idImovel > 0)
            imoveis.insert(idImovel);
        // One id is added for every row, even 0, so that position i here matches row i of r. Rows
        // with properties 7, 0 and 7 give the list 7, 0, 7 and the set {7}.
        idsImovel << idImovel;
        r << l;
    }
    bool leuImoveis = false;
    const QHash<qint64, QString> textos
        = LancamentosLista::descricoesDosImoveis(imoveis, &leuImoveis);
    if (!leuImoveis)
        return falhou(QStringLiteral("Não foi possível ler os imóveis das cobranças."));
    // Second pass, possible only now that all the ids are known. Rows without a property, or whose
    // id is not in the result, keep an empty text.
    for (qsizetype i = 0; i < r.size(); ++i)
        if (idsImovel.at(i) > 0)
            r[i].imovel = textos.value(idsImovel.at(i));
    return r;
}

// Looks for the trimmed text inside the payer or the property, ignoring case; the description is
// not searched. An empty search accepts every row.
bool casa(const Linha& l, const QString& busca)
{
    const QString b = busca.trimmed();
    return b.isEmpty() || l.pagador.contains(b, Qt::CaseInsensitive)
        || l.imovel.contains(b, Qt::CaseInsensitive);
}

// Both limits must hold, so the earlier one decides. With today at 10 May, showing March counts
// what fell due before 1 March, while showing August counts only what fell due before 10 May. On
// failure it returns false and leaves *a untouched.
bool anteriores(const QDate& primeiroDia, const QDate& hoje, Anteriores* a, QString* erro)
{
    bool ok = false;
    QString tecnico;
    const QList<QSqlRecord> r = Sql::linhas(
        QStringLiteral("SELECT COUNT(*), SUM(valor) FROM lancamentos WHERE situacao = 'aberto' AND "
                       "vencimento < ? AND vencimento < ?"),
        {primeiroDia.toString(QStringLiteral("yyyy-MM-dd")),
            hoje.toString(QStringLiteral("yyyy-MM-dd"))},
        &ok, &tecnico);
    // An aggregate without GROUP BY returns one row even when nothing matches, so an empty list is
    // treated as a failed read and not as zero entries.
    if (!ok || r.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler as cobranças em atraso de meses "
                                   "anteriores: ")
                + tecnico;
        return false;
    }
    if (a) {
        a->quantidade = r.first().value(0).toLongLong();
        // SUM is null when nothing matches; the count is 0 in that case and linhaAnteriores stops
        // before using the sum.
        a->soma = Dinheiro::deSql(r.first().value(1));
    }
    return true;
}

// Counts the open entries due after ultimoDia, the day itself left out, and finds the month of the
// earliest one.
bool seguintes(const QDate& ultimoDia, Seguintes* s, QString* erro)
{
    bool ok = false;
    QString tecnico;
    const QList<QSqlRecord> r = Sql::linhas(
        QStringLiteral("SELECT COUNT(*), MIN(vencimento) FROM lancamentos WHERE situacao = "
                       "'aberto' AND vencimento > ?"),
        {ultimoDia.toString(QStringLiteral("yyyy-MM-dd"))}, &ok, &tecnico);
    if (!ok || r.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler as cobranças em aberto dos meses "
                                   "seguintes: ")
                + tecnico;
        return false;
    }
    if (s) {
        s->quantidade = r.first().value(0).toLongLong();
        const QDate primeiro
            = QDate::fromString(r.first().value(1).toString(), QStringLiteral("yyyy-MM-dd"));
        // Reduced to day 1 because it names a month: an earliest due date of 2025-03-17 gives
        // 2025-03-01. With no entries MIN is null, the text does not parse and the month stays
        // invalid.
        s->primeiroMes = primeiro.isValid() ? QDate(primeiro.year(), primeiro.month(), 1) : QDate();
    }
    return true;
}

QString linhaSeguintes(const Seguintes& s)
{
    if (s.quantidade < 1 || !s.primeiroMes.isValid())
        return {};
    return QStringLiteral("<br>Os lançamentos gerados para um mês costumam vencer no seguinte: há "
                          "%1 em aberto a partir de %2. <a href=\"seguinte\">Ver %2</a> ou "
                          "<a href=\"todos\">Todos em aberto</a>.")
        .arg(QString::number(s.quantidade), textoMes(s.primeiroMes).toHtmlEscaped());
}

QString textoMes(const QDate& mes)
{
    return Texto::mesPorExtenso(mes);
}

// Being late is decided by atraso.dias and not by the date, so this text agrees with the delay
// column and the colour. Otherwise the days left are counted: today the 10th and due the 13th
// gives 3.
QString situacaoAberta(const Linha& l, const QDate& hoje)
{
    if (l.atraso.dias >= 1)
        return QStringLiteral("⚠ em atraso");
    const QDate v = QDate::fromString(l.data, QStringLiteral("yyyy-MM-dd"));
    const qint64 d = v.isValid() ? hoje.daysTo(v) : 0;
    if (d == 0)
        return QStringLiteral("vence hoje");
    return QStringLiteral("vence em ") + Recebimento::textoDias(int(d));
}

QString resumoRecebidos(int quantidade, const QString& mes, qint64 soma)
{
    const QString n = quantidade == 1 ? QStringLiteral("1 recebimento")
                                      : QStringLiteral("%1 recebimentos").arg(quantidade);
    return QStringLiteral("%1 em %2: <b><span style='color:%3'>%4</span></b>")
        .arg(n, mes.toHtmlEscaped(), QStringLiteral("#2f9e44"), Texto::dinheiro(soma));
}

// An empty mes means the list covers all months, and the sentence then leaves the month out. The
// late amount is already part of soma; it is repeated on its own, and only when something is late.
QString resumoAbertos(
    int quantidade, const QString& mes, qint64 soma, int atrasados, qint64 somaAtrasados)
{
    if (quantidade <= 0)
        return mes.isEmpty()
            ? QStringLiteral("✅ Nada em aberto.")
            : QStringLiteral("✅ Nada em aberto que vença em %1.").arg(mes.toHtmlEscaped());
    const QString atraso = atrasados > 0
        ? QStringLiteral(" · <span style='color:%1'>%2 em atraso: %3</span>")
              .arg(QStringLiteral("#d64545"), QString::number(atrasados),
                  Texto::dinheiro(somaAtrasados))
        : QString();
    return QStringLiteral("%1 em aberto%2, <b>%3</b> hoje (com multa e juros)%4")
        .arg(QString::number(quantidade),
            mes.isEmpty() ? QString() : QStringLiteral(" em ") + mes.toHtmlEscaped(),
            Texto::dinheiro(soma), atraso);
}

// The sum comes from the plain valor column, which is why the sentence has to say that fine and
// interest are not in it.
QString linhaAnteriores(const Anteriores& a)
{
    if (a.quantidade < 1)
        return {};
    return QStringLiteral("<br><span style='color:%1'>⚠ Há também %2 de meses anteriores: %3 (sem "
                          "multa e juros). Clique em <b>Todos em aberto</b> para ver.</span>")
        .arg(QStringLiteral("#d64545"),
            a.quantidade == 1 ? QStringLiteral("1 em atraso")
                              : QStringLiteral("%1 em atraso").arg(a.quantidade),
            Texto::dinheiro(a.soma));
}

// The error may carry the database's own message, so it is escaped before going into the HTML.
QString linhaNaoLida(const QString& erro)
{
    return QStringLiteral("<br><span style='color:%1'>⚠ %2</span>")
        .arg(QStringLiteral("#d64545"), erro.toHtmlEscaped());
}

} // namespace CobrancasLista
