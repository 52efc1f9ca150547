/*
 * Times building the start screen against raw queries that produce its figures. preparar enlarges
 * the office, fixes hoje, sets the current user and then fills a Numeros from each side, crus by
 * SQL and daTela by the screen's own functions; any difference stops the benchmark. The timed
 * parts build an InicioView and run crus, both reading the shared hoje, so they depend on preparar
 * having run. limpar resets the user and closes the office.
 */
#include "Bench.h"
#include "CandidatosCrus.h"
#include "EscritorioSintetico.h"
#include "Inicio.h"
#include "InicioView.h"
#include "Lancamentos.h"
#include "OkExigido.h"
#include "Usuarios.h"

#include <QDate>
#include <QDebug>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

// A tela de início num escritório de 20.000 pessoas, 8.000 imóveis em 300
// grupos, 5.000 contratos e 36 meses: montar a tela inteira contra as consultas
// cruas que dão os mesmos números, com e sem o lembrete das notas do
// condomínio (que monta as linhas do mês de cada condomínio).
namespace {

using EscritorioSintetico::fecharPadrao;

// Invalid until preparar sets it to the 5th of the last month of the office: with 36 months,
// January 2024 plus 35 gives 5 December 2026. A fixed day keeps the figures independent of the
// computer's clock.
QDate hoje;

// Os números da tela pelas consultas cruas.
struct Numeros
{
    // Sums are whole cents, so the two sides can be compared exactly, without floating-point
    // differences.
    qint64 atrasados = 0, somaAtrasados = 0;
    qint64 proximos = 0, somaProximos = 0;
    qint64 lancado = 0, aberto = 0, recebido = 0;
    QStringList contratos; // o nome do imóvel de cada contrato ativo, na ordem
    qint64 semGarantia = 0, visitas = 0, contas = 0, portal = 0;
    qint64 paraGerar = 0; // aluguéis e cobranças do mês ainda não lançados

    // The generated comparison covers each field, including the order of the names in contratos,
    // so a new field must be filled by both crus and daTela.
    bool operator==(const Numeros&) const = default;
};

QString iso(const QDate& d)
{
    // Gives yyyy-MM-dd, the form in which the queries compare dates as text.
    return d.toString(Qt::ISODate);
}

QSqlQuery rodar(const QString& sql, const QVariantList& valores)
{
    QSqlQuery q;
    // Values are bound in list order, one for each placeholder. After a failed query next()
    // returns false, so the caller's figures stay at zero and the comparison in preparar can
    // expose it.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec())
        qWarning() << "[Bench] consulta crua falhou:" << q.lastError().text();
    return q;
}

Numeros crus()
{
    Numeros n;
    // Each amount is rounded to cents before adding, so 1234.56 counts as 123456. An entry due
    // today isn't late: it falls in the next query, whose range starts at hoje. SUM over no rows
    // is NULL, which toLongLong reads as 0.
    QSqlQuery q
        = rodar("SELECT COUNT(*), SUM(CAST(ROUND(valor * 100) AS INTEGER)) FROM lancamentos "
                "WHERE situacao = 'aberto' AND vencimento < ?",
            {iso(hoje)});
    if (q.next()) {
        n.atrasados = q.value(0).toLongLong();
        n.somaAtrasados = q.value(1).toLongLong();
    }
    q = rodar("SELECT p.nome, l.descricao, l.vencimento, l.valor, l.tipo FROM lancamentos l LEFT "
              "JOIN pessoas p ON p.id = l.id_pessoa WHERE l.situacao = 'aberto' AND l.vencimento < "
              "? ORDER BY l.vencimento LIMIT 6",
        {iso(hoje)});
    // The six rows are read and dropped: they add no figure, but walking them puts the cost of the
    // list into the raw side.
    while (q.next()) { }
    // Covers today and the seven days after it, both ends included: from 5 to 12 December in the
    // 36-month office.
    q = rodar("SELECT COUNT(*), SUM(CAST(ROUND(valor * 100) AS INTEGER)) FROM lancamentos "
              "WHERE situacao = 'aberto' AND vencimento BETWEEN ? AND ?",
        {iso(hoje), iso(hoje.addDays(7))});
    if (q.next()) {
        n.proximos = q.value(0).toLongLong();
        n.somaProximos = q.value(1).toLongLong();
    }
    q = rodar("SELECT p.nome, l.descricao, l.vencimento, l.valor, l.tipo FROM lancamentos l LEFT "
              "JOIN pessoas p ON p.id = l.id_pessoa WHERE l.situacao = 'aberto' AND l.vencimento "
              "BETWEEN ? AND ? ORDER BY l.vencimento LIMIT 6",
        {iso(hoje), iso(hoje.addDays(7))});
    while (q.next()) { }
    // Both totals come from one pass. The CASE has no ELSE, so entries that aren't open give NULL,
    // which SUM skips.
    q = rodar("SELECT SUM(CAST(ROUND(valor * 100) AS INTEGER)), SUM(CASE WHEN situacao = 'aberto' "
              "THEN CAST(ROUND(valor * 100) AS INTEGER) END) FROM lancamentos WHERE competencia = "
              "? AND situacao <> 'cancelado'",
        {hoje.toString("yyyy-MM")});
    if (q.next()) {
        n.lancado = q.value(0).toLongLong();
        n.aberto = q.value(1).toLongLong();
    }
    // Goes by the payment date and the amount actually paid, whatever month the entry belongs to,
    // so a late payment of an older month counts here.
    q = rodar("SELECT SUM(CAST(ROUND(valor_pago * 100) AS INTEGER)) FROM lancamentos WHERE "
              "situacao = 'pago' AND pago_em BETWEEN ? AND ?",
        {iso(QDate(hoje.year(), hoje.month(), 1)), iso(hoje)});
    if (q.next())
        n.recebido = q.value(0).toLongLong();
    // Os contratos que o card confere: os que podem reajustar no mês ou terminar em 60 dias.
    q = rodar("SELECT i.identificacao FROM contratos c LEFT JOIN imoveis i ON i.id = c.id_imovel "
              "WHERE c.situacao = 'ativo' AND (c.fim BETWEEN ? AND ? OR typeof(c.mes_reajuste) <> "
              "'integer' OR c.mes_reajuste = ? OR (c.mes_reajuste <= 0 AND substr(c.inicio, 6, 2) "
              "= ?)) ORDER BY c.id",
        {iso(hoje), iso(hoje.addDays(60)), hoje.month(), hoje.toString("MM")});
    // Where mes_reajuste is zero or less, the start month decides: a start of 2025-12-10 gives
    // "12", equal to the two-digit month of hoje in December. A contract whose property is missing
    // still adds an empty name, because of the LEFT JOIN, and ORDER BY c.id fixes the order that
    // the comparison needs.
    while (q.next())
        n.contratos << q.value(0).toString();
    // O mês por gerar: aluguéis e cobranças mensais sem lançamento, e a leitura
    // das unidades dos condomínios (as cotas).
    const QString competencia = hoje.toString("yyyy-MM");
    // Going to the first of the next month and back one day gives the right end for any month
    // length: 1 December becomes 1 January, then 31 December.
    const QString fimDoMes = iso(QDate(hoje.year(), hoje.month(), 1).addMonths(1).addDays(-1));
    // Counts active contracts begun by the end of the month. A cancelled rent entry doesn't count
    // as launched, so such a contract is still to be generated.
    q = rodar("SELECT COUNT(*) FROM contratos c WHERE c.situacao = 'ativo' AND c.inicio <= ? AND "
              "NOT EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_contrato = c.id AND "
              "l.competencia = ? AND l.tipo = 'aluguel' AND l.situacao <> 'cancelado')",
        {fimDoMes, competencia});
    if (q.next())
        n.paraGerar += q.value(0).toLongLong();
    // Charges are matched by their own id and not by contract, so a contract with three charges,
    // one of them launched, adds 2.
    q = rodar("SELECT COUNT(*) FROM contrato_encargos e JOIN contratos c ON c.id = e.id_contrato "
              "WHERE c.situacao = 'ativo' AND c.inicio <= ? AND NOT EXISTS (SELECT 1 FROM "
              "lancamentos l WHERE l.id_encargo = e.id AND l.competencia = ? AND l.situacao <> "
              "'cancelado')",
        {fimDoMes, competencia});
    if (q.next())
        n.paraGerar += q.value(0).toLongLong();
    // These rows are only walked for their cost and add nothing to paraGerar. MIN(k.id) picks one
    // quota per unit, so a unit with several doesn't repeat.
    q = rodar("SELECT i.id, g.id, c.id FROM imoveis i JOIN grupos g ON g.id = i.id_grupo LEFT JOIN "
              "cotas c ON c.id = (SELECT MIN(k.id) FROM cotas k WHERE k.id_imovel = i.id) WHERE "
              "i.ativo = 1 AND g.ativo = 1 AND g.tipo = 'condominio'",
        {});
    while (q.next()) { }
    q = rodar("SELECT COUNT(*) FROM contratos WHERE situacao = 'ativo' AND garantia_tipo = ''", {});
    if (q.next())
        n.semGarantia = q.value(0).toLongLong();
    // Comparing with midnight leaves out visits set for any hour of today. The test for empty text
    // is needed because '' sorts before every date and would pass as late.
    q = rodar("SELECT COUNT(*) FROM crm_atividades WHERE feito = 0 AND agendado_para <> '' AND "
              "agendado_para < ?",
        {iso(hoje) + " 00:00:00"});
    if (q.next())
        n.visitas = q.value(0).toLongLong();
    // There is no lower limit, so overdue bills are included; daTela adds vencidas and proximas to
    // reach the same count.
    q = rodar("SELECT COUNT(*) FROM contas_pagar WHERE pago_em = '' AND vencimento <= ?",
        {iso(hoje.addDays(7))});
    if (q.next())
        n.contas = q.value(0).toLongLong();
    // Joins requests awaiting an answer with answered ones whose call is still open or scheduled,
    // the counterpart of esperando plus respondidos in daTela.
    q = rodar("SELECT COUNT(*) FROM chamados_portal p JOIN chamados c ON c.id = p.id_chamado WHERE "
              "p.autorizacao = 'pendente' OR (p.autorizacao IN ('autorizo', 'nao_autorizo') AND "
              "c.situacao IN ('aberto', 'agendado'))",
        {});
    if (q.next())
        n.portal = q.value(0).toLongLong();
    return n;
}

// Os mesmos números pela lógica da tela.
Numeros daTela()
{
    Numeros n;
    const Inicio::Cobrancas a = Inicio::emAtraso(hoje);
    n.atrasados = a.quantidade;
    n.somaAtrasados = a.soma;
    const Inicio::Cobrancas p = Inicio::proximos(hoje);
    n.proximos = p.quantidade;
    n.somaProximos = p.soma;
    const Inicio::Mes m = Inicio::doMes(hoje);
    n.lancado = m.lancado;
    n.aberto = m.emAberto;
    n.recebido = m.recebido;
    // The names are appended in the order the screen's function returns them, which must be the
    // contract id order used by crus.
    for (const Inicio::Contrato& c : Inicio::doCardDeContratos(hoje, OkExigido()))
        n.contratos << c.nome;
    n.semGarantia = Inicio::semGarantia(OkExigido());
    n.visitas = Inicio::visitasAtrasadas(hoje, OkExigido());
    const Inicio::Contas c = Inicio::contasAPagar(hoje);
    n.contas = c.vencidas + c.proximas;
    QList<Lancamentos::Candidato> candidatos;
    Lancamentos::candidatosDoMes(hoje.toString("yyyy-MM"), &candidatos, nullptr);
    n.paraGerar = candidatos.size();
    const Inicio::Portal portal = Inicio::pedidosDoPortal();
    n.portal = portal.esperando + portal.respondidos;
    return n;
}

// Os nomes por uma consulta de imóvel por contrato, como seria sem a junção.
QStringList nomesUmPorUm()
{
    QStringList r;
    QSqlQuery contratos = rodar("SELECT id_imovel FROM contratos WHERE situacao = 'ativo'", {});
    while (contratos.next()) {
        QSqlQuery q = rodar("SELECT identificacao FROM imoveis WHERE id = ?", {contratos.value(0)});
        r << (q.next() ? q.value(0).toString() : QString());
    }
    return r;
}

bool preparar(const Bench::Parametros& p, QString* erro, bool comNotas)
{
    Bench::Parametros escritorio = p;
    // People are capped at 20,000, while the other sizes are minimums: asking for 50,000 people
    // and 1,000 properties gives 20,000 and 8,000.
    escritorio.pessoas = std::min(p.pessoas, 20000);
    escritorio.imoveis = std::max(p.imoveis, 8000);
    escritorio.grupos = std::max(p.grupos, 300);
    escritorio.contratos = std::max(p.contratos, 5000);
    escritorio.meses = std::max(p.meses, 36);
    if (!EscritorioSintetico::abrirEMontar(escritorio, erro))
        return false;
    // Hoje: o dia 5 do último mês lançado (aberto), com atrasados do mês de antes.
    hoje = QDate(2024, 1, 5).addMonths(escritorio.meses - 1);
    QSqlQuery q;
    // Reopens one entry in fifty, clearing payment date and amount along with the status so that
    // no open entry still looks paid.
    if (!q.exec("UPDATE lancamentos SET situacao = 'aberto', pago_em = '', valor_pago = 0 WHERE "
                "id % 50 = 0")) {
        *erro = q.lastError().text();
        return false;
    }
    // Sem o lembrete das notas: o mesmo administrador, sem a tela da nota fiscal.
    Usuarios::Usuario u;
    // With the notes, u stays a default Usuario, the same value limpar restores. Without them,
    // each screen gets level 3 and nfse is then set to 0; that line must come after the loop,
    // which would otherwise overwrite it.
    if (!comNotas) {
        u.id = 1;
        u.login = QStringLiteral("bench");
        for (const Usuarios::Tela& t : Usuarios::telas())
            u.permissoes.insert(t.codigo, 3);
        u.permissoes.insert(QStringLiteral("nfse"), 0);
    }
    // The user is set before the figures are compared and stays in place for the timed runs, so
    // both see the same permissions.
    Usuarios::definirAtual(u);

    const Numeros a = crus();
    const Numeros b = daTela();
    QStringList todos;
    for (const Inicio::Contrato& c : Inicio::contratosAtivos(OkExigido()))
        todos << c.nome;
    // Equal figures aren't enough: zeros on both sides would match and prove nothing, so there
    // must also be late entries, upcoming entries and active contracts. The message gives the
    // screen's figure first and the raw one second.
    if (!(a == b) || a.atrasados == 0 || a.proximos == 0 || todos.isEmpty()) {
        *erro = QStringLiteral("a tela e a consulta crua não dão os mesmos números (%1/%2 "
                               "atrasados, %3/%4 contratos)")
                    .arg(b.atrasados)
                    .arg(a.atrasados)
                    .arg(b.contratos.size())
                    .arg(a.contratos.size());
        return false;
    }
    // Os candidatos dão as linhas da consulta crua, que busca quem paga um por
    // um: no mês da tela e no seguinte, ainda sem nada lançado.
    for (const QDate& mes : {hoje, hoje.addMonths(1)}) {
        // With 36 months these are 2026-12 and 2027-01.
        const QString competencia = mes.toString("yyyy-MM");
        QList<Lancamentos::Candidato> candidatos;
        if (!Lancamentos::candidatosDoMes(competencia, &candidatos, erro)
            || !CandidatosCrus::conferir(competencia, candidatos, erro))
            return false;
    }
    if (nomesUmPorUm() != todos) {
        *erro = QStringLiteral("os nomes da junção não são os de um imóvel por contrato");
        return false;
    }
    qInfo().noquote() << QStringLiteral(
        "[Bench] início: %1 atrasados, %2 na semana, %3 contratos, %4 no card")
                             .arg(a.atrasados)
                             .arg(a.proximos)
                             .arg(todos.size())
                             .arg(a.contratos.size());
    return true;
}

void limpar()
{
    // Drops the benchmark's user, so the next benchmark doesn't inherit its permissions.
    Usuarios::definirAtual(Usuarios::Usuario{});
    fecharPadrao();
}

// The view is built and destroyed within the timed step, without being shown, so the figure covers
// construction and teardown but no painting.
const bool semNotas = Bench::registrar({
    QStringLiteral("início: a tela inteira, sem as notas do condomínio"),
    [](const Bench::Parametros& p, QString* erro) { return preparar(p, erro, false); },
    [] { InicioView v(nullptr, hoje); },
    [] { crus(); },
    {},
    limpar,
    QStringLiteral("abaixo de 300 ms e até 5× a consulta crua"),
});

// A volta ao início depois de gravar alguma coisa: a conta guardada do mês por
// gerar não vale mais e é refeita, como na primeira visita.
const bool depoisDeGravar = Bench::registrar({
    QStringLiteral("início: a tela inteira depois de uma gravação, sem as notas do condomínio"),
    [](const Bench::Parametros& p, QString* erro) { return preparar(p, erro, false); },
    [] { InicioView v(nullptr, hoje); },
    [] { crus(); },
    [] {
        // Sets a description to itself: the database sees a write while the data, and so the
        // checked figures, stay the same. Exactly one row must change; in an empty table MIN(id)
        // is NULL, nothing matches and the warning appears.
        QSqlQuery q;
        if (!q.exec("UPDATE lancamentos SET descricao = descricao WHERE id = (SELECT MIN(id) FROM "
                    "lancamentos)")
            || q.numRowsAffected() != 1)
            qWarning() << "[Bench] a gravação antes da visita falhou";
    },
    limpar,
    QStringLiteral("abaixo de 300 ms e até 3× a consulta crua"),
});

// Differs from semNotas just in the user that preparar leaves in place, so the gap between the two
// times is the cost of the reminder.
const bool comNotas = Bench::registrar({
    QStringLiteral("início: a tela inteira, com as notas do condomínio"),
    [](const Bench::Parametros& p, QString* erro) { return preparar(p, erro, true); },
    [] { InicioView v(nullptr, hoje); },
    [] { crus(); },
    {},
    limpar,
    QStringLiteral("abaixo de 600 ms"),
});

} // namespace
