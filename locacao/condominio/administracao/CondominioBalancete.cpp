/*
 * Builds a condominium's monthly cash statement as HTML and stores the opening balance and the
 * finished PDF. balancete() works out the period, takes the opening balance forward to the eve of
 * the month using recebimentos() and despesasPagas(), and then joins the sections in page order.
 * Movements count by payment date, sums are made in whole centavos, and dates are compared as
 * yyyy-MM-dd text, whose alphabetical order is also the date order. One Leitura passes through the
 * sections and keeps the first failed read, and a single failure makes the whole result empty.
 */
#include "CondominioBalancete.h"

#include "CfgApp.h"
#include "Condominio.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "ModelosDocumento.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "TextoDocumento.h"
#include "Transacao.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>

namespace Condominio {

namespace {

QString chaveMes(qint64 idGrupo)
{
    return QStringLiteral("cond_saldo_mes_%1").arg(idGrupo);
}

QString chaveValor(qint64 idGrupo)
{
    return QStringLiteral("cond_saldo_valor_%1").arg(idGrupo);
}

// A soma de uma coluna de dinheiro em centavos exatos.
QString somaCentavos(const QString& coluna)
{
    // Each row is rounded to centavos before adding, so binary fractions do not pile up: 10.10 and
    // 20.20 add as 1010 + 2020 = 3030. With no rows SUM gives NULL, which COALESCE turns into 0.
    return QStringLiteral("COALESCE(SUM(CAST(ROUND(%1 * 100) AS INTEGER)), 0)").arg(coluna);
}

// Os lançamentos ligados às cotas das unidades do grupo (o primeiro ? é o
// grupo). CROSS JOIN fixa a ordem, do grupo para as cotas e delas para os
// lançamentos pelo índice da cota; o "+" nas colunas de lançamentos que se
// filtram depois tira delas os outros índices, que varreriam o escritório
// inteiro para cada cota.
const char* deCotas = " FROM imoveis i CROSS JOIN cotas c ON c.id_imovel = i.id CROSS JOIN "
                      "lancamentos l ON l.id_cota = c.id WHERE i.id_grupo = ? ";

QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

// Junta os pedaços com o primeiro erro de leitura: basta um para não sair nada.
struct Leitura
{
    bool ok = true;
    QString erro;

    void conferir(bool leu, const QString& oque, const QString& motivo = QString())
    {
        // Once one read has failed, later failures are ignored, so the message names the first
        // cause and not a consequence of it.
        if (leu || !ok)
            return;
        ok = false;
        erro = QStringLiteral("não foi possível ler %1").arg(oque);
        if (!motivo.isEmpty())
            erro += QStringLiteral(": ") + motivo;
    }
};

// The label goes into the HTML as it comes, so callers must escape any text that came from the
// database.
QString linhaValor(const QString& rotulo, qint64 valor, bool total = false)
{
    return QStringLiteral("<tr%1><td>%2</td><td class='v'>%3</td></tr>")
        .arg(total ? QStringLiteral(" class='total'") : QString(), rotulo,
            Texto::dinheiroNoDocumento(valor));
}

} // namespace

SaldoInicial saldoInicial(qint64 idGrupo, bool* ok, QString* erro)
{
    // One reader serves both keys, so a single check after the two reads covers them.
    CfgApp::Leitura cfg;
    SaldoInicial s;
    s.mes = cfg.ler(chaveMes(idGrupo));
    s.valor = Dinheiro::deSql(cfg.ler(chaveValor(idGrupo), QStringLiteral("0")));
    *ok = cfg.ok();
    if (!cfg.ok()) {
        if (erro)
            *erro = cfg.erro();
        // Returns an empty balance instead of a month paired with a value that was not read.
        return {};
    }
    return s;
}

bool definirSaldoInicial(qint64 idGrupo, const SaldoInicial& saldo, QString* erro)
{
    // Month and value only make sense as a pair: a new value beside an old month would start the
    // cash count from the wrong date. Hence one transaction for both keys.
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    // The second write is not tried if the first fails, and returning here leaves the transaction
    // unconfirmed.
    if (!CfgApp::gravar(chaveMes(idGrupo), saldo.mes, erro)
        || !CfgApp::gravar(chaveValor(idGrupo), Dinheiro::textoDecimal(saldo.valor), erro))
        return false;
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

qint64 despesasPagas(qint64 idGrupo, const QString& de, const QString& ate, bool* ok)
{
    // Both dates are inclusive. An expense not yet paid has an empty `pago_em`, which the first
    // condition leaves out.
    return Sql::valor(QStringLiteral("SELECT %1 FROM condominio_despesas WHERE id_grupo = ? AND "
                                     "pago_em <> '' AND pago_em >= ? AND pago_em <= ?")
                          .arg(somaCentavos(QStringLiteral("valor"))),
        {idGrupo, de, ate}, ok)
        .toLongLong();
}

Recebimentos recebimentos(qint64 idGrupo, const QString& de, const QString& ate, bool* ok)
{
    // Em centavos, por tipo: o cobrado, o pago acima dele e o maior dos dois.
    Recebimentos r;
    // The inner SELECT turns each row into centavos, and MAX with two arguments then compares
    // within the row. A charge of 100.00 paid with 102.50 gives v = 10000 and p = 10250, hence
    // 10000 for its type, 250 of excess and 10250 in total. With no valor_pago, p is 0 and the row
    // counts at its full 10000.
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT tipo, SUM(v), SUM(MAX(p - v, 0)), SUM(MAX(v, p)) FROM (SELECT "
                       "l.tipo AS tipo, CAST(ROUND(l.valor * 100) AS INTEGER) AS v, "
                       "CAST(ROUND(COALESCE(l.valor_pago, 0) * 100) AS INTEGER) AS p")
            + QLatin1String(deCotas)
            + QStringLiteral("AND +l.situacao = 'pago' AND +l.pago_em >= ? AND +l.pago_em <= ?) "
                             "GROUP BY tipo"),
        {idGrupo, de, ate}, ok);
    for (const QSqlRecord& l : linhas) {
        // The amounts by type plus `multasJuros` add up to `total`, because v plus the excess over
        // v equals the larger of v and p. The income table depends on this to close.
        r.porTipo.insert(l.value(0).toString(), l.value(1).toLongLong());
        r.multasJuros += l.value(2).toLongLong();
        r.total += l.value(3).toLongLong();
    }
    return r;
}

namespace {

// As datas do mês do balancete, como o banco as guarda.
struct Periodo
{
    QString mes; // yyyy-MM
    QString dia1, ultimo, vespera; // yyyy-MM-dd
};

// O nome, o CNPJ, o endereço e o síndico do condomínio, no alto.
QString cabecalho(const QSqlRecord& g, const QString& mes, QString* sindico, Leitura& leitura)
{
    // The indexes follow the column order of the SELECT in balancete(), from the group's name at 0
    // to the name of the síndico at 7; a change there must be repeated here.
    auto campo = [&](int i) { return g.value(i).toString().trimmed(); };
    const QString nome = campo(0);
    const QString cnpj = campo(1);
    // With all the parts filled in, this reads like "Rua A, 10 - Centro - Cidade/UF".
    const QString endereco = ModelosDocumento::juntar(
        {ModelosDocumento::juntar({campo(2), campo(3)}, QStringLiteral(", ")), campo(4),
            ModelosDocumento::juntar({campo(5), campo(6)}, QStringLiteral("/"))},
        QStringLiteral(" - "));
    *sindico = campo(7);

    bool leuLogo = false;
    QString motivo;
    QString h = ModelosDocumento::inicioDeRelatorio(QStringLiteral("10pt"), &leuLogo, &motivo);
    // A logo that cannot be read counts as a failed read too, so it stops the whole statement.
    leitura.conferir(leuLogo, QStringLiteral("o logotipo do escritório"), motivo);
    h += QStringLiteral("<td><h2>Balancete de ") + esc(Lancamentos::competenciaPorExtenso(mes))
        + QStringLiteral("</h2><b>") + esc(nome) + QStringLiteral("</b>");
    if (!cnpj.isEmpty())
        h += QStringLiteral(" · CNPJ ") + esc(cnpj);
    if (!endereco.isEmpty())
        h += QStringLiteral("<br><span class='cinza'>") + esc(endereco) + QStringLiteral("</span>");
    if (!sindico->isEmpty())
        h += QStringLiteral("<br>Síndico(a): ") + esc(*sindico);
    // Closes the table that inicioDeRelatorio() left open for this cell.
    h += QStringLiteral("</td></tr></table>");
    return h;
}

QString resumoDoMes(qint64 anterior, qint64 entradas, qint64 saidas, bool semSaldoInicial)
{
    QString h = QStringLiteral("<h3>Resumo do mês (o que entrou e o que saiu do caixa)</h3>"
                               "<table width='100%'>");
    h += linhaValor(QStringLiteral("Saldo anterior"), anterior);
    h += linhaValor(QStringLiteral("(+) Entradas"), entradas);
    h += linhaValor(QStringLiteral("(\u2212) Saídas (despesas pagas)"), saidas);
    // The final balance is calculated and not stored: 50000 brought forward, 120000 in and 80000
    // out give 90000. The next month's statement works out its own previous balance again from the
    // movements.
    h += linhaValor(QStringLiteral("Saldo final"), anterior + entradas - saidas, true)
        + QStringLiteral("</table>");
    // Depends on whether an opening month was stored, not on the amount, so an opening balance of
    // 0 that was really entered does not bring up the note.
    if (semSaldoInicial)
        h += QStringLiteral("<p class='cinza'>Saldo inicial não informado: o saldo considera só o "
                            "que foi lançado no Vindara.</p>");
    return h;
}

QString entradas(const Recebimentos& r)
{
    QString h = QStringLiteral("<h3>Entradas</h3><table width='100%'><tr><th>Origem</th>"
                               "<th class='v'>Valor</th></tr>");
    for (auto it = r.porTipo.cbegin(); it != r.porTipo.cend(); ++it) {
        // The ordinary due gets its label here; the other types take theirs from ItensCobranca.
        const QString rotulo = it.key() == QLatin1String("condominio")
            ? QStringLiteral("Cotas condominiais")
            : ItensCobranca::nome(it.key());
        h += linhaValor(esc(rotulo), it.value());
    }
    // The types above show only the amount charged, so whatever was paid beyond it needs this row
    // for the table to reach the total.
    if (r.multasJuros > 0)
        h += linhaValor(QStringLiteral("Multas e juros recebidos"), r.multasJuros);
    if (r.porTipo.isEmpty())
        h += QStringLiteral(
            "<tr><td colspan='2' class='cinza'>Nenhum recebimento no mês.</td></tr>");
    h += linhaValor(QStringLiteral("Total das entradas"), r.total, true)
        + QStringLiteral("</table>");
    return h;
}

// Saídas: por categoria (ordem do português, sem caixa) e o detalhe.
QString saidas(qint64 idGrupo, const Periodo& p, qint64 total, Leitura& leitura)
{
    bool ok = false;
    QString motivo;
    QString h = QStringLiteral("<h3>Saídas (despesas pagas no mês)</h3>");
    // The filter has to match the one in despesasPagas(), since the total printed under these rows
    // was calculated there by the caller.
    const QList<QSqlRecord> pagas = Sql::linhas(
        QStringLiteral("SELECT categoria, descricao, fornecedor, pago_em, valor FROM "
                       "condominio_despesas WHERE id_grupo = ? AND pago_em <> '' AND pago_em >= ? "
                       "AND pago_em <= ? ORDER BY pago_em, id"),
        {idGrupo, p.dia1, p.ultimo}, &ok, &motivo);
    leitura.conferir(ok, QStringLiteral("as despesas pagas"), motivo);
    // A failed read also arrives here with an empty list, but `leitura` already holds the failure
    // and balancete() throws this text away.
    if (pagas.isEmpty())
        return h + QStringLiteral("<p class='cinza'>Nenhuma despesa paga no mês.</p>");
    QMap<QString, qint64> porCategoria;
    QString detalhe;
    // One pass fills both tables: the sums by category, which are printed first, and the detail
    // rows, which keep the payment order.
    for (const QSqlRecord& d : pagas) {
        const qint64 valor = Dinheiro::deSql(d.value(4));
        porCategoria[d.value(0).toString()] += valor;
        detalhe
            += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td class='v'>%4</td></tr>")
                   .arg(esc(ModelosDocumento::dataCurta(d.value(3).toString())),
                       esc(d.value(0).toString()),
                       esc(ModelosDocumento::juntar(
                           {d.value(1).toString(), d.value(2).toString()}, QStringLiteral(" · "))),
                       Texto::dinheiroNoDocumento(valor));
    }
    QStringList categorias = porCategoria.keys();
    // QMap hands the keys over by character code, which would put "Água" after "Limpeza"; the
    // collator uses Portuguese order. Names that differ only in case compare as equal but stay
    // separate rows, and the stable sort keeps their relative order.
    QCollator ordem(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ordem.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(categorias.begin(), categorias.end(),
        [&](const QString& a, const QString& b) { return ordem.compare(a, b) < 0; });
    h += QStringLiteral("<table width='100%'><tr><th>Categoria</th><th class='v'>Valor</th></tr>");
    for (const QString& c : std::as_const(categorias))
        h += linhaValor(esc(c), porCategoria.value(c));
    h += linhaValor(QStringLiteral("Total das saídas"), total, true) + QStringLiteral("</table>");
    h += QStringLiteral("<p><b>Detalhe</b></p><table width='100%'><tr><th>Pago em</th>"
                        "<th>Categoria</th><th>Descrição · fornecedor</th>"
                        "<th class='v'>Valor</th></tr>")
        + detalhe + QStringLiteral("</table>");
    return h;
}

// Fundo de reserva: o arrecadado até o fim do mês, desde sempre.
QString fundoDeReserva(qint64 idGrupo, const Periodo& p, const Recebimentos& r, Leitura& leitura)
{
    bool ok = false;
    QString motivo;
    // There is no start date, so this adds up every paid reserve charge until the last day of the
    // month. It sums the amount charged, not the amount paid, and so agrees with the monthly
    // figure taken from `porTipo`.
    const qint64 fundoAcumulado = Sql::valor(QStringLiteral("SELECT ")
            + somaCentavos(QStringLiteral("l.valor")) + QLatin1String(deCotas)
            + QStringLiteral("AND +l.tipo = 'fundo_reserva' AND +l.situacao = 'pago' AND "
                             "+l.pago_em <= ?"),
        {idGrupo, p.ultimo}, &ok, &motivo)
                                      .toLongLong();
    leitura.conferir(ok, QStringLiteral("o fundo de reserva"), motivo);
    const Config cfg = config(idGrupo, &ok);
    leitura.conferir(ok, QStringLiteral("como o condomínio cobra"));
    // The section is left out only when no percentage is set and nothing was ever collected. A
    // group that has stopped charging but gathered 150000 centavos still shows it.
    if (cfg.fundoReservaPct <= 0 && fundoAcumulado <= 0)
        return {};
    return QStringLiteral("<h3>Fundo de reserva</h3><table width='100%'>")
        + linhaValor(QStringLiteral("Arrecadado no mês"),
            r.porTipo.value(QStringLiteral("fundo_reserva"), 0))
        + linhaValor(QStringLiteral("Arrecadado até o fim do mês (desde o início no Vindara)"),
            fundoAcumulado)
        + QStringLiteral("</table>");
}

// Contas a pagar: o que está em aberto agora, lançado até este mês.
QString contasAPagar(qint64 idGrupo, const Periodo& p, Leitura& leitura)
{
    bool ok = false;
    QString motivo;
    // An empty `pago_em` reflects the situation at the time of issue: a May expense paid in June
    // does not appear in a May statement issued in July. The month is compared as yyyy-MM text.
    const QList<QSqlRecord> abertas = Sql::linhas(
        QStringLiteral("SELECT categoria, descricao, vencimento, valor FROM condominio_despesas "
                       "WHERE id_grupo = ? AND pago_em = '' AND competencia <= ? "
                       "ORDER BY vencimento, id"),
        {idGrupo, p.mes}, &ok, &motivo);
    leitura.conferir(ok, QStringLiteral("as contas a pagar"), motivo);
    // With nothing open the whole section disappears, unlike the expenses and arrears sections,
    // which say so in words.
    if (abertas.isEmpty())
        return {};
    qint64 total = 0;
    QString h = QStringLiteral("<h3>Contas a pagar (até este mês)</h3><table width='100%'><tr>"
                               "<th>Vencimento</th><th>Despesa</th><th class='v'>Valor</th></tr>");
    for (const QSqlRecord& d : abertas) {
        const qint64 valor = Dinheiro::deSql(d.value(3));
        total += valor;
        h += QStringLiteral("<tr><td>%1</td><td>%2</td><td class='v'>%3</td></tr>")
                 .arg(esc(ModelosDocumento::dataCurta(d.value(2).toString())),
                     esc(ModelosDocumento::juntar(
                         {d.value(0).toString(), d.value(1).toString()}, QStringLiteral(" · "))),
                     Texto::dinheiroNoDocumento(valor));
    }
    h += QStringLiteral("<tr class='total'><td colspan='2'>Total a pagar</td><td class='v'>")
        + Texto::dinheiroNoDocumento(total) + QStringLiteral("</td></tr></table>");
    return h;
}

// Unidades em atraso: só a identificação, nunca o nome de quem deve.
QString unidadesEmAtraso(qint64 idGrupo, const Periodo& p, Leitura& leitura)
{
    bool ok = false;
    QString motivo;
    QString h = QStringLiteral("<h3>Unidades em atraso (no fim do mês)</h3>");
    // Gives one row for each unit and month, with that month's open charges already added. A
    // charge due on the last day of the month is included.
    const QList<QSqlRecord> atrasos
        = Sql::linhas(QStringLiteral("SELECT i.identificacao, l.competencia, ")
                + somaCentavos(QStringLiteral("l.valor")) + QLatin1String(deCotas)
                + QStringLiteral("AND +l.situacao = 'aberto' AND +l.vencimento <= ? GROUP BY i.id, "
                                 "l.competencia ORDER BY i.identificacao, l.competencia"),
            {idGrupo, p.ultimo}, &ok, &motivo);
    leitura.conferir(ok, QStringLiteral("as unidades em atraso"), motivo);
    // Stops on any earlier failure as well, so that an empty list from a failed read is not
    // reported as "no unit in arrears".
    if (!leitura.ok)
        return {};
    if (atrasos.isEmpty())
        return h + QStringLiteral("<p>Nenhuma unidade em atraso.</p>");
    // The list remembers the order in which the query returned the units, while the maps gather
    // months and amounts under the same text.
    QStringList unidades;
    QMap<QString, QStringList> meses;
    QMap<QString, qint64> valores;
    qint64 total = 0;
    for (const QSqlRecord& a : atrasos) {
        const QString u = a.value(0).toString();
        if (!meses.contains(u))
            unidades << u;
        // Rows for unit 101 in 2024-03 and 2024-04, 40000 each, become one line with two months
        // and 80000.
        meses[u] << Lancamentos::competenciaCurta(a.value(1).toString());
        valores[u] += a.value(2).toLongLong();
        total += a.value(2).toLongLong();
    }
    h += QStringLiteral("<table width='100%'><tr><th>Unidade</th><th>Meses</th>"
                        "<th class='v'>Valor (sem multa e juros)</th></tr>");
    for (const QString& u : std::as_const(unidades))
        h += QStringLiteral("<tr><td>%1</td><td>%2</td><td class='v'>%3</td></tr>")
                 .arg(esc(u), esc(meses.value(u).join(QStringLiteral(", "))),
                     Texto::dinheiroNoDocumento(valores.value(u)));
    h += QStringLiteral("<tr class='total'><td colspan='2'>Total em atraso</td><td class='v'>")
        + Texto::dinheiroNoDocumento(total) + QStringLiteral("</td></tr></table>");
    return h;
}

QString rodape(const QString& sindico)
{
    // The date is the day of issue, taken from Relogio, and not a date in the month of the
    // statement.
    QString h = QStringLiteral("<p class='cinza' style='margin-top:18px'>Emitido em ")
        + Relogio::hoje().toString(QStringLiteral("dd/MM/yyyy"))
        + QStringLiteral(" pelo Vindara. Valores pelo regime de caixa (datas de recebimento e de "
                         "pagamento).</p>");
    // The signature line is printed only when the group has a síndico with a name.
    if (!sindico.isEmpty())
        h += QStringLiteral("<p style='margin-top:36px'>") + QString(39, QLatin1Char('_'))
            + QStringLiteral("<br>") + esc(sindico) + QStringLiteral(" \u2014 síndico(a)</p>");
    return h;
}

} // namespace

QString balancete(qint64 idGrupo, const QString& mes, QString* erro)
{
    Leitura leitura;
    // Holds `leitura` by reference, so it reports whatever error is current when called; the empty
    // text it returns is the failure signal for the caller.
    auto falhou = [&]() {
        if (erro)
            *erro = leitura.erro;
        return QString();
    };
    const QDate primeiro = QDate::fromString(mes + QStringLiteral("-01"), Qt::ISODate);
    // The length is checked as well because `mes` is later compared as text with `competencia`,
    // which only works in the exact yyyy-MM form.
    if (!primeiro.isValid() || mes.size() != 7) {
        leitura.conferir(false, QStringLiteral("o mês"), mes);
        return falhou();
    }

    bool ok = false;
    QString motivo;
    const QList<QSqlRecord> grupo = Sql::linhas(
        QStringLiteral("SELECT g.nome, g.cnpj, g.endereco, g.nr, g.bairro, g.cidade, g.uf, p.nome "
                       "FROM grupos g LEFT JOIN pessoas p ON p.id = g.id_sindico WHERE g.id = ?"),
        {idGrupo}, &ok, &motivo);
    leitura.conferir(ok, QStringLiteral("o condomínio"), motivo);
    // The read succeeded but no group has this id, so a reason is supplied here. The exit that
    // follows also protects the later use of grupo.first().
    if (leitura.ok && grupo.isEmpty())
        leitura.conferir(false, QStringLiteral("o condomínio"), QStringLiteral("não encontrado"));
    if (!leitura.ok)
        return falhou();

    // The values must follow the order of the fields in Periodo. For 2024-03 they are 2024-03-01,
    // 2024-03-31 and 2024-02-29; going to the next month and back one day gives the right month
    // length.
    const Periodo p{mes, primeiro.toString(Qt::ISODate),
        primeiro.addMonths(1).addDays(-1).toString(Qt::ISODate),
        primeiro.addDays(-1).toString(Qt::ISODate)};

    const SaldoInicial s = saldoInicial(idGrupo, &ok, &motivo);
    leitura.conferir(ok, QStringLiteral("o saldo em caixa inicial"), motivo);
    if (!leitura.ok)
        return falhou();
    // Without an opening month the text "0000-01-01" sorts before real dates, so the whole
    // recorded history goes into the previous balance.
    const QString inicio
        = s.mes.isEmpty() ? QStringLiteral("0000-01-01") : s.mes + QStringLiteral("-01");
    const Recebimentos r = recebimentos(idGrupo, p.dia1, p.ultimo, &ok);
    leitura.conferir(ok, QStringLiteral("as entradas do mês"));
    const qint64 saidasDoMes = despesasPagas(idGrupo, p.dia1, p.ultimo, &ok);
    leitura.conferir(ok, QStringLiteral("as despesas pagas do mês"));
    // The stored value is the cash at the start of its month. With 100000 at the start of January,
    // 300000 received and 250000 paid until the end of February, March opens with 150000.
    qint64 anterior = s.valor;
    // When the opening month is the month of the statement or a later one, there is nothing to
    // carry forward and the stored value is used as it is.
    if (inicio <= p.vespera) {
        anterior += recebimentos(idGrupo, inicio, p.vespera, &ok).total;
        // `ok` is reused by the next call, so each read has to be checked before another one
        // starts.
        leitura.conferir(ok, QStringLiteral("as entradas dos meses anteriores"));
        anterior -= despesasPagas(idGrupo, inicio, p.vespera, &ok);
        leitura.conferir(ok, QStringLiteral("as despesas dos meses anteriores"));
    }

    // Filled in by cabecalho() and used by rodape() at the end, so the heading has to be built
    // first.
    QString sindico;
    QString h = cabecalho(grupo.first(), mes, &sindico, leitura);
    h += resumoDoMes(anterior, r.total, saidasDoMes, s.mes.isEmpty());
    h += entradas(r);
    h += saidas(idGrupo, p, saidasDoMes, leitura);
    h += fundoDeReserva(idGrupo, p, r, leitura);
    h += contasAPagar(idGrupo, p, leitura);
    h += unidadesEmAtraso(idGrupo, p, leitura);
    // The sections record their failures and carry on, so this one check decides for all of them
    // and a partial statement is not returned.
    if (!leitura.ok)
        return falhou();
    return h + rodape(sindico);
}

bool guardarBalancete(
    qint64 idGrupo, const QString& nomeArquivo, const QByteArray& pdf, QString* erro)
{
    // An id below 1 means none could be obtained; `erro` was passed along to receive the reason.
    const qint64 id = DbLocal::novoId(QStringLiteral("documentos_emitidos"), erro);
    if (id < 1)
        return false;
    // The table takes documents of several kinds through `contexto`; for a statement `id_registro`
    // holds the group. Each call inserts a new row, so issuing the same month again adds a copy
    // and leaves the earlier one in place.
    return Sql::executar(
        QStringLiteral("INSERT INTO documentos_emitidos (id, contexto, id_registro, nome_arquivo, "
                       "tamanho, conteudo, criado_em) VALUES (?, 'balancete', ?, ?, ?, ?, ?)"),
        {id, idGrupo, nomeArquivo, qint64(pdf.size()), pdf,
            Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        erro);
}

} // namespace Condominio
