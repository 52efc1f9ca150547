/*
 * Answers the home screen's questions from the database, for the day given by the caller. SQL
 * filters and adds up; for contracts it can bring a wider set, and the date rules (reajustaNoMes,
 * terminaEmBreve, garantiaParaRenovar) decide in C++ on the Contrato already loaded. Dates are
 * compared in SQL as yyyy-MM-dd text, whose alphabetical order is the order of the days. Failures
 * are reported through ok, and the contract and charge lists are emptied rather than returned half
 * read.
 */
#include "Inicio.h"

#include "Dinheiro.h"
#include "Sql.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// As somas de dinheiro convertem cada linha em centavos antes de somar: o
// centavo exato, sem o erro do double.
namespace Inicio {

namespace {

QString iso(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// yyyy-MM-dd, e só isso; o resto é inválido. Sem o analisador de formatos do
// QDate: são três datas por contrato ativo.
QDate data(const QVariant& v)
{
    const QString s = v.toString();
    // The size is tested first, so at() stays in range; a null value, an empty text or a date
    // followed by a time ends here.
    if (s.size() != 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return {};
    // isDigit also accepts digits of other scripts, hence the ASCII limit.
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!s.at(i).isDigit() || s.at(i).unicode() > 0x7f)
            return {};
    // QDate itself refuses impossible days: "2023-02-30" has the right shape and still comes out
    // invalid.
    return QDate(QStringView(s).left(4).toInt(), QStringView(s).mid(5, 2).toInt(),
        QStringView(s).mid(8, 2).toInt());
}

// Depois do último next(): false quando ele parou num erro, e não no fim.
bool leuAteOFim(const QSqlQuery& q)
{
    if (q.lastError().type() == QSqlError::NoError)
        return true;
    qWarning().noquote() << "[Inicio] leitura interrompida:" << Sql::textoDoErro(q);
    return false;
}

// Os contratos ativos que passam em `filtro` (SQL do programa), com o nome do
// imóvel na mesma consulta: nada de uma consulta por contrato.
QList<Contrato> lerContratos(const QString& filtro, bool* ok, const QVariantList& valores = {})
{
    QSqlQuery q;
    // Has to be set before the query runs; the rows are read once, in order, so Qt need not keep
    // them.
    q.setForwardOnly(true);
    QList<Contrato> r;
    // filtro is glued right after 'ativo', so it must be empty or start with a space and a clause.
    // The LEFT JOIN keeps a contract whose property has no row, with nomeAchado false and an empty
    // name.
    const bool rodou = Sql::executar(q,
        QStringLiteral("SELECT c.id, c.id_imovel, i.id IS NOT NULL, COALESCE(i.identificacao, ''), "
                       "c.inicio, c.fim, c.mes_reajuste, c.ultimo_reajuste, c.indice_reajuste, "
                       "c.garantia_tipo, c.garantia_vence FROM contratos c "
                       "LEFT JOIN imoveis i ON i.id = c.id_imovel WHERE c.situacao = 'ativo'")
            + filtro,
        valores);
    while (rodou && q.next()) {
        Contrato c;
        c.id = q.value(0).toLongLong();
        c.idImovel = q.value(1).toLongLong();
        c.nomeAchado = q.value(2).toBool();
        c.nome = q.value(3).toString();
        c.inicio = data(q.value(4));
        c.fim = data(q.value(5));
        // An empty or non-numeric month becomes 0, and mesDoReajuste then falls back to the month
        // of the start date.
        c.mesReajuste = q.value(6).toInt();
        c.ultimoReajuste = data(q.value(7));
        c.indice = q.value(8).toString();
        c.garantiaTipo = q.value(9).toString();
        c.garantiaVence = q.value(10).toString();
        r << c;
    }
    const bool leu = rodou && leuAteOFim(q);
    if (ok)
        *ok = leu;
    return leu ? r : QList<Contrato>();
}

// lerLancamento reads these columns by position, so the two must change together.
const QString kColunasLancamento = QStringLiteral(
    "SELECT COALESCE(p.nome, ''), l.descricao, l.vencimento, l.valor, l.tipo FROM lancamentos l "
    "LEFT JOIN pessoas p ON p.id = l.id_pessoa ");

Lancamento lerLancamento(const QSqlQuery& q)
{
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
        Dinheiro::deSql(q.value(3)), q.value(4).toString()};
}

// Um card de cobranças: a contagem e a soma no banco, e só as primeiras linhas
// (na ordem do vencimento) vêm para a tela. `onde` é SQL do programa sobre `l`.
Cobrancas cobrancasOnde(const QString& onde, const QVariantList& valores)
{
    Cobrancas r;
    bool ok = false;
    // The count and the lines share the same condition and values, so they describe the same set.
    // Three entries of 10.10 become 1010 each and add up to 3030.
    const QList<QSqlRecord> total = Sql::linhas(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CAST(ROUND(l.valor * 100) AS INTEGER)), 0) "
                       "FROM lancamentos l WHERE ")
            + onde,
        valores, &ok);
    if (!ok || total.isEmpty())
        return r;
    r.ok = true;
    r.quantidade = total.first().value(0).toInt();
    r.soma = total.first().value(1).toLongLong();
    // No open entries is a valid answer: ok stays true, the list is empty and the second query is
    // not needed.
    if (r.quantidade == 0)
        return r;
    QSqlQuery q;
    q.setForwardOnly(true);
    // The limit is bound last, after the values of onde, following the order of the markers: for
    // proximos, today, today + 7 and 6. The id breaks ties between equal due dates, so the choice
    // of lines is stable.
    if (!Sql::executar(q,
            kColunasLancamento + QStringLiteral("WHERE ") + onde
                + QStringLiteral(" ORDER BY l.vencimento, l.id LIMIT ?"),
            valores + QVariantList{kLinhasPorCard})) {
        // A contagem sem as linhas não vai para a tela.
        r.ok = false;
        return r;
    }
    while (q.next())
        r.primeiros << lerLancamento(q);
    // Um erro no meio das linhas não passa por um card com menos linhas.
    if (!leuAteOFim(q)) {
        r.ok = false;
        r.primeiros.clear();
    }
    return r;
}

} // namespace

Cobrancas emAtraso(const QDate& hoje)
{
    return cobrancasOnde(QStringLiteral("l.situacao = 'aberto' AND l.vencimento < ?"), {iso(hoje)});
}

Cobrancas proximos(const QDate& hoje)
{
    return cobrancasOnde(QStringLiteral("l.situacao = 'aberto' AND l.vencimento BETWEEN ? AND ?"),
        {iso(hoje), iso(hoje.addDays(7))});
}

Mes doMes(const QDate& hoje)
{
    Mes r;
    bool ok = false;
    const QList<QSqlRecord> mes = Sql::linhas(
        QStringLiteral(
            "SELECT COALESCE(SUM(CAST(ROUND(valor * 100) AS INTEGER)), 0), "
            "COALESCE(SUM(CASE WHEN situacao = 'aberto' THEN CAST(ROUND(valor * 100) AS INTEGER) "
            "END), 0) FROM lancamentos WHERE competencia = ? AND situacao <> 'cancelado'"),
        {hoje.toString(QStringLiteral("yyyy-MM"))}, &ok);
    if (!ok || mes.isEmpty())
        return r;
    r.lancado = mes.first().value(0).toLongLong();
    // When the month adds up to zero or less, as negative entries can make it, the open part is
    // reported as 0.
    r.emAberto = r.lancado > 0 ? mes.first().value(1).toLongLong() : 0;
    const QVariant recebido = Sql::valor(
        QStringLiteral(
            "SELECT COALESCE(SUM(CAST(ROUND(valor_pago * 100) AS INTEGER)), 0) FROM lancamentos "
            "WHERE situacao = 'pago' AND pago_em BETWEEN ? AND ?"),
        {iso(QDate(hoje.year(), hoje.month(), 1)), iso(hoje)}, &ok);
    if (!ok)
        return r;
    r.recebido = recebido.toLongLong();
    r.ok = true;
    return r;
}

QList<Contrato> contratosAtivos(bool* ok)
{
    return lerContratos(QString(), ok);
}

// In March this binds 3 for mes_reajuste and "03" for the month cut from inicio, which is used
// when mes_reajuste is 0 or less, as in mesDoReajuste. The parentheses keep the OR parts under the
// active filter. The 60 days must follow terminaEmBreve: a shorter range here would lose contracts
// that the rule accepts.
QList<Contrato> doCardDeContratos(const QDate& hoje, bool* ok)
{
    // Uma data limpa (yyyy-MM-dd) compara como texto; o que não é limpo ou não
    // é um mês inteiro passa, e as regras decidem.
    return lerContratos(
        QStringLiteral(" AND (c.fim BETWEEN ? AND ? OR typeof(c.mes_reajuste) <> 'integer' OR "
                       "c.mes_reajuste = ? OR (c.mes_reajuste <= 0 AND substr(c.inicio, 6, 2) = "
                       "?)) ORDER BY c.id"),
        ok,
        {iso(hoje), iso(hoje.addDays(60)), hoje.month(),
            QStringLiteral("%1").arg(hoje.month(), 2, 10, QLatin1Char('0'))});
}

QList<Contrato> comGarantiaComData(bool* ok)
{
    return lerContratos(QStringLiteral(" AND c.garantia_tipo IN ('seguro', 'titulo') AND "
                                       "c.garantia_vence <> ''"),
        ok);
}

int mesDoReajuste(const Contrato& c)
{
    if (c.mesReajuste > 0)
        return c.mesReajuste;
    return c.inicio.isValid() ? c.inicio.month() : 0;
}

bool reajustaNoMes(const Contrato& c, const QDate& hoje)
{
    if (hoje.month() != mesDoReajuste(c) || !c.inicio.isValid())
        return false;
    // The 31 days let a contract qualify from the first day of its anniversary month. Started on
    // 20 March 2023, on 1 March 2024 it has not completed 12 months, but 1 March + 31 days is 1
    // April, past 20 March, so it goes on.
    if (hoje.addDays(31) < c.inicio.addMonths(12))
        return false;
    // Stops a second adjustment in the same season: applied on 5 March, it blocks until 5 January.
    // Ten months instead of twelve tolerates a late one: applied on 20 April, it blocks until 20
    // February, and the next March is free.
    return !(c.ultimoReajuste.isValid() && hoje <= c.ultimoReajuste.addMonths(10));
}

bool terminaEmBreve(const Contrato& c, const QDate& hoje)
{
    return c.fim.isValid() && c.fim >= hoje && hoje.addDays(60) >= c.fim;
}

bool garantiaParaRenovar(const Contrato& c, const QDate& hoje, QDate* vence)
{
    if (c.garantiaTipo != QLatin1String("seguro") && c.garantiaTipo != QLatin1String("titulo"))
        return false;
    if (c.garantiaVence.isEmpty())
        return false;
    const QDate d = data(c.garantiaVence);
    // There is no lower limit, so a guarantee that already expired still qualifies. vence is
    // written just when the answer is true.
    if (!d.isValid() || hoje.addDays(45) < d)
        return false;
    if (vence)
        *vence = d;
    return true;
}

int semGarantia(bool* ok)
{
    bool rodou = false;
    const qint64 n
        = Sql::contar(QStringLiteral("SELECT COUNT(*) FROM contratos WHERE situacao = 'ativo' AND "
                                     "garantia_tipo = ''"),
            {}, &rodou);
    if (ok)
        *ok = rodou;
    return rodou ? int(n) : 0;
}

int visitasAtrasadas(const QDate& hoje, bool* ok)
{
    bool rodou = false;
    // agendado_para is compared as text with today's midnight. Empty text sorts before any date
    // and would count as late, so it is excluded by name.
    const qint64 n
        = Sql::contar(QStringLiteral("SELECT COUNT(*) FROM crm_atividades WHERE feito = 0 AND "
                                     "agendado_para <> '' AND agendado_para < ?"),
            {iso(hoje) + QStringLiteral(" 00:00:00")}, &rodou);
    if (ok)
        *ok = rodou;
    return rodou ? int(n) : 0;
}

Contas contasAPagar(const QDate& hoje)
{
    Contas r;
    bool ok = false;
    const QString h = iso(hoje);
    const QString sete = iso(hoje.addDays(7));
    // A comparison is worth 1 or 0 in SQLite, so SUM over it counts rows; COALESCE turns the NULL
    // of an empty set into 0. The six markers take, in order, h and h for the overdue count and
    // sum, then h and sete twice for the upcoming ones. Being "< h" and "from h", the two groups
    // do not overlap.
    const QList<QSqlRecord> l
        = Sql::linhas(QStringLiteral("SELECT COALESCE(SUM(vencimento < ?), 0), "
                                     "COALESCE(SUM(CASE WHEN vencimento < ? THEN CAST(ROUND(valor "
                                     "* 100) AS INTEGER) END), 0), "
                                     "COALESCE(SUM(vencimento BETWEEN ? AND ?), 0), "
                                     "COALESCE(SUM(CASE WHEN vencimento BETWEEN ? AND ? THEN "
                                     "CAST(ROUND(valor * 100) AS INTEGER) END), 0) "
                                     "FROM contas_pagar WHERE pago_em = '' OR pago_em IS NULL"),
            {h, h, h, sete, h, sete}, &ok);
    if (!ok || l.isEmpty())
        return r;
    r.ok = true;
    r.vencidas = l.first().value(0).toInt();
    r.somaVencidas = l.first().value(1).toLongLong();
    r.proximas = l.first().value(2).toInt();
    r.somaProximas = l.first().value(3).toLongLong();
    return r;
}

Portal pedidosDoPortal()
{
    Portal r;
    bool ok = false;
    // The JOIN leaves out requests whose call has no row. A refusal counts as an answer just like
    // an approval, but the call must still be open or scheduled; pending requests are counted
    // whatever the state of the call.
    const QList<QSqlRecord> l = Sql::linhas(
        QStringLiteral("SELECT COALESCE(SUM(p.autorizacao = 'pendente'), 0), "
                       "COALESCE(SUM(p.autorizacao IN ('autorizo', 'nao_autorizo') AND "
                       "c.situacao IN ('aberto', 'agendado')), 0) FROM chamados_portal p "
                       "JOIN chamados c ON c.id = p.id_chamado"),
        {}, &ok);
    if (!ok || l.isEmpty())
        return r;
    r.ok = true;
    r.esperando = l.first().value(0).toInt();
    r.respondidos = l.first().value(1).toInt();
    return r;
}

QList<qint64> condominiosAtivos(bool* ok)
{
    bool rodou = false;
    QList<qint64> r;
    for (const QSqlRecord& l :
        Sql::linhas(QStringLiteral("SELECT id FROM grupos WHERE tipo = 'condominio' AND ativo = 1"),
            {}, &rodou))
        r << l.value(0).toLongLong();
    if (ok)
        *ok = rodou;
    return r;
}

} // namespace Inicio
