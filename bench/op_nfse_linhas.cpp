/*
 * Times Nfse::linhasDoMes for four kinds of emitter, plus the count of quotas without an issued
 * note, each against plain set-based SQL. The key selects the emitter: a group id for a
 * condominium, 0 for the administration fee, -1 for brokerage and the result of chaveDaPessoa for
 * an owner. preparar builds the office, adds the heavy data through acrescentar and then compares
 * the rows of both sides, so the timings refer to equal results. Both sides only read, so no
 * operation needs an undo step between runs.
 */
#include "Bench.h"
#include "Dinheiro.h"
#include "EscritorioSintetico.h"
#include "Nfse.h"
#include "OkExigido.h"
#include "Transacao.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>

// As notas do mês de cada emissor no escritório sintético (20.000 pessoas, 36
// meses lançados) com um condomínio de 600 unidades e 36 meses de cotas, 5.000
// repasses no mês e um proprietário com 40 imóveis alugados. Cada medida tem por
// base uma consulta de conjunto que devolve as mesmas linhas (tomador ou cota,
// valor e, onde cabe, a última nota e o total recebido).
namespace {

using EscritorioSintetico::fecharPadrao;

// Has to fall inside the 36 months that acrescentar creates: counting from January 2024, November
// 2026 is m = 34, the last but one.
const QString mes = QStringLiteral("2026-11");
const QString ambiente = QStringLiteral("2");
qint64 grupoGrande = 0;
qint64 chaveDono = 0;

// Prepares, binds by position and executes, leaving q ready for next(). Values must therefore come
// in the order of the question marks in the SQL text. On failure erro receives the statement and
// the driver's message. Forward-only mode spares Qt from caching rows that are read just once.
bool rodar(QSqlQuery& q, const QString& sql, const QVariantList& valores, QString* erro)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *erro = sql + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (!q.exec()) {
        *erro = sql + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    return true;
}

// Returns the highest id in use, so the callers can number new rows from the next one. An empty
// table gives 0, and so does a query that fails.
qint64 maior(const QString& tabela)
{
    QSqlQuery q;
    // O nome da tabela vem só das chamadas deste arquivo.
    return q.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM ") + tabela) && q.next()
        ? q.value(0).toLongLong()
        : 0;
}

// O condomínio grande, os repasses do mês, o dono de 40 imóveis e as notas.
bool acrescentar(QString* erro)
{
    // Everything below goes into one transaction, and an early return leaves it unconfirmed.
    Transacao t;
    QSqlQuery q;
    grupoGrande = maior(QStringLiteral("grupos")) + 1;
    if (!rodar(q,
            QStringLiteral("INSERT INTO grupos (id, nome, tipo, cnpj, cep, endereco, nr, bairro, "
                           "ativo) VALUES (?, 'Residencial Grande', 'condominio', "
                           "'11222333000181', '13010000', 'Alameda', '100', 'Centro', 1)"),
            {grupoGrande}, erro))
        return false;
    // The highest person id before anything is added. It limits the choice of payers below, and
    // pessoa0 + 1 becomes the new owner. It must be above zero, because it is used as a divisor.
    const qint64 pessoa0 = maior(QStringLiteral("pessoas"));
    qint64 imovel = maior(QStringLiteral("imoveis"));
    qint64 lanc = maior(QStringLiteral("lancamentos"));
    qint64 cota = maior(QStringLiteral("cotas"));
    // Four statements prepared once and executed many times: the loops below insert 600 * 36 * 2 =
    // 43,200 entries and 300 * 36 = 10,800 notes.
    QSqlQuery qi, qc, ql, qn;
    qi.prepare(QStringLiteral("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (?, "
                              "?, 'apartamento', ?)"));
    qc.prepare(
        QStringLiteral("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (?, ?, ?)"));
    ql.prepare(QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, "
                              "id_cota, tipo, valor, vencimento, situacao) VALUES (?, ?, ?, ?, ?, "
                              "?, ?, ?, 'aberto')"));
    qn.prepare(QStringLiteral("INSERT INTO nfse_notas (id_grupo, id_cota, id_pessoa, competencia, "
                              "ambiente, situacao, n_dps, valor) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // Remembers only the first failure and keeps going, which avoids a check on each insert. The
    // test of erro just before confirmar is what stops a partial load from being committed.
    auto exec = [erro](QSqlQuery& c, const QVariantList& v) {
        for (int i = 0; i < v.size(); ++i)
            c.bindValue(i, v.at(i));
        if (!c.exec() && erro->isEmpty())
            *erro = c.lastQuery() + QStringLiteral(": ") + c.lastError().text();
    };
    for (int u = 0; u < 600; ++u) {
        ++imovel;
        ++cota;
        // Spreads the units over the people in steps of 37. With pessoa0 = 20000, unit 0 goes to
        // person 1, unit 1 to person 38 and unit 599 to 1 + 22163 % 20000 = 2164. As 37 and 20000
        // have no common factor, no payer repeats among the 600 units.
        const qint64 pagador = 1 + (u * 37) % pessoa0;
        exec(qi, {imovel, grupoGrande, QStringLiteral("Apto %1").arg(u + 1, 3, 10, QChar('0'))});
        exec(qc, {cota, imovel, pagador});
        for (int m = 0; m < 36; ++m) {
            // Due dates run from 10 January 2024 to 10 December 2026, and the period is the year
            // and month of the same date.
            const QDate venc = QDate(2024, 1, 10).addMonths(m);
            const QString comp = venc.toString(QStringLiteral("yyyy-MM"));
            // The two entries, 420.00 and 42.00, add up to the 462.00 recorded in the note further
            // down.
            exec(ql,
                {++lanc, comp, pagador, imovel, cota, QStringLiteral("condominio"),
                    QStringLiteral("420.00"), venc.toString(Qt::ISODate)});
            exec(ql,
                {++lanc, comp, pagador, imovel, cota, QStringLiteral("fundo_reserva"),
                    QStringLiteral("42.00"), venc.toString(Qt::ISODate)});
            // Odd units get no note. Among the even ones, multiples of 4 get an issued note and
            // the others a rejected one. Each month therefore has 150 issued, 150 rejected and 300
            // without a note, which leaves 450 quotas of this condominium pending.
            if (u % 2 == 0)
                exec(qn,
                    {grupoGrande, cota, pagador, comp, ambiente,
                        u % 4 == 0 ? QStringLiteral("emitida") : QStringLiteral("rejeitada"),
                        QString::number(lanc), QStringLiteral("462.00")});
        }
    }
    // O dono de 40 imóveis alugados, pessoa jurídica.
    chaveDono = Nfse::chaveDaPessoa(pessoa0 + 1);
    // The order matters, and the chain stops at the first failure. The owner must exist before
    // being linked to the properties, the transfers copy the owner from that link, and the notes
    // are generated from the transfers. A contract with id 125, for example, gets a fee of 80 + 25
    // = 105 and, being a multiple of 5, brokerage of 150. One transfer in three then receives two
    // notes, one under group 0 and another under -1.
    if (!rodar(q,
            QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (?, 'Empresa Dona "
                           "Ltda', '11.222.333/0001-81')"),
            {pessoa0 + 1}, erro)
        || !rodar(q,
            QStringLiteral("UPDATE imovel_proprietarios SET id_pessoa = ? WHERE id_imovel IN "
                           "(SELECT id_imovel FROM contratos ORDER BY id LIMIT 40)"),
            {pessoa0 + 1}, erro)
        // Um repasse por contrato e dono no mês; um em cada cinco com intermediação.
        || !rodar(q,
            QStringLiteral("INSERT INTO repasses (competencia, id_contrato, id_pessoa, "
                           "percentual, taxa_valor, intermediacao) SELECT ?, c.id, ip.id_pessoa, "
                           "ip.percentual, 80 + c.id % 50, CASE WHEN c.id % 5 = 0 THEN 150 ELSE 0 "
                           "END FROM contratos c JOIN imovel_proprietarios ip ON ip.id_imovel = "
                           "c.id_imovel"),
            {mes}, erro)
        || !rodar(q,
            QStringLiteral("INSERT INTO nfse_notas (id_grupo, id_cota, id_pessoa, competencia, "
                           "ambiente, situacao, n_dps, valor) SELECT g, 0, id_pessoa, ?, ?, "
                           "'emitida', id, taxa_valor FROM repasses, (SELECT 0 AS g UNION ALL "
                           "SELECT -1) WHERE competencia = ? AND id % 3 = 0"),
            {mes, ambiente, mes}, erro)
        || !rodar(q,
            QStringLiteral("INSERT INTO vendas (id_imovel, id_comprador, valor, etapa, "
                           "comissao_pct, comissao_paga_por, comissao_recebida_em) SELECT "
                           "id_imovel, 1 + id % 50, 300000 + id, 'concluida', 6, CASE WHEN id % "
                           "2 = 0 THEN 'comprador' ELSE 'vendedor' END, ? FROM contratos WHERE id "
                           "% 500 = 0"),
            {mes + QStringLiteral("-20")}, erro))
        return false;
    // Catches what the exec lambda recorded in the loops, since its failures do not interrupt
    // them.
    if (!erro->isEmpty())
        return false;
    if (!t.confirmar()) {
        *erro = t.erro();
        return false;
    }
    return true;
}

// ---- As bases: uma consulta de conjunto por medida ----

QStringList linhasDaBase(const QString& sql, const QVariantList& valores, int colunas)
{
    // Turns each row into one line of text that can be compared with the output of doEmissor. The
    // columns have fixed roles: id, amount, last note and, when there are four, total received.
    // Columns 1 and 3 are money, so they go through Dinheiro::deSql and are formatted as numbers.
    // A failed query gives an empty list, which mesmas refuses.
    QStringList r;
    QSqlQuery q;
    QString erro;
    if (!rodar(q, sql, valores, &erro)) {
        qWarning().noquote() << "[Bench]" << erro;
        return r;
    }
    while (q.next()) {
        QStringList c;
        for (int i = 0; i < colunas; ++i)
            c << (i == 1 || i == 3 ? QString::number(Dinheiro::deSql(q.value(i)))
                                   : q.value(i).toString());
        r << c.join(QLatin1Char(' '));
    }
    return r;
}

// Fits only into a query that calls the quotas table c. It brings two placeholders, month and
// environment, which must be bound at the point where the fragment enters the text.
const QString notaDaCota = QStringLiteral(
    "(SELECT MAX(n.id) FROM nfse_notas n WHERE n.id_cota = c.id AND n.competencia = ? AND "
    "n.ambiente = ?)");

QStringList baseCondominio(qint64 grupo)
{
    // The first two values belong to notaDaCota, because it sits in the SELECT list, ahead of the
    // JOIN that uses the month again. Cancelled entries and those below half a cent are left out,
    // and a quota with no other entry disappears through the inner join. A unit of the large
    // condominium gives 420 + 42 = 462, and 0 as its note when it has none.
    return linhasDaBase(QStringLiteral("SELECT c.id, SUM(l.valor), COALESCE(") + notaDaCota
            + QStringLiteral(", 0) FROM cotas c JOIN imoveis i ON i.id = c.id_imovel JOIN "
                             "lancamentos l ON l.id_cota = c.id AND l.competencia = ? AND "
                             "l.situacao <> 'cancelado' AND l.valor >= 0.005 WHERE i.id_grupo = "
                             "? GROUP BY c.id ORDER BY i.identificacao"),
        {mes, ambiente, mes, grupo}, 3);
}

// A última nota de cada tomador da chave, mês e ambiente (vai na frente das
// outras tabelas da consulta, com os seus três valores ligados primeiro).
const QString notasDasPessoas = QStringLiteral(
    "WITH n AS (SELECT id_pessoa, MAX(id) AS m FROM nfse_notas WHERE id_grupo = ? AND "
    "competencia = ? AND ambiente = ? GROUP BY id_pessoa), ");
// Works together with notasDasPessoas and comNota through their aliases: the query placed between
// them must define x with the person in column p. The left join keeps people without a note, who
// get 0 here. Since n has one row per person, the join does not multiply the amounts being summed.
const QString notaDaPessoa = QStringLiteral("COALESCE(n.m, 0)");
const QString comNota = QStringLiteral(" LEFT JOIN n ON n.id_pessoa = x.p ");

QStringList baseAdministracao()
{
    // The amount received is summed in hundredths and divided at the end: 1000.00 paid with a 50
    // percent share gives 50000, which becomes 500.00. A share of zero or less counts as 100. The
    // unary plus does not change the values; in SQLite it keeps the planner from choosing an index
    // on those columns. The range ends on day 30 because the month is November, so another month
    // would need its own last day.
    return linhasDaBase(notasDasPessoas
            + QStringLiteral(
                "x AS (SELECT r.id_pessoa AS p, r.taxa_valor AS v, (SELECT "
                "COALESCE(SUM(ROUND(l.valor_pago * CASE WHEN r.percentual > 0 THEN r.percentual "
                "ELSE 100 END)), 0) FROM lancamentos l WHERE l.id_contrato = r.id_contrato AND "
                "+l.situacao = 'pago' AND l.repassar = 1 AND +l.pago_em BETWEEN ? AND ? AND l.tipo "
                "IN (SELECT codigo FROM itens_cobranca WHERE base_taxa = 1)) AS t FROM repasses r "
                "WHERE r.competencia = ? AND r.taxa_valor > 0) SELECT x.p, SUM(x.v), ")
            + notaDaPessoa + QStringLiteral(", SUM(x.t) / 100.0 FROM x") + comNota
            + QStringLiteral("GROUP BY x.p"),
        {0, mes, ambiente, mes + QStringLiteral("-01"), mes + QStringLiteral("-30"), mes}, 4);
}

QStringList baseIntermediacao()
{
    // Joins two sources, the brokerage of the month's transfers and the commissions of sales
    // received in it. UNION ALL is needed because UNION would merge two equal amounts of the same
    // person. The commission falls to the buyer or, otherwise, to the owner with the largest
    // share: a sale of 300,500 at 6 percent gives 1,803,000 / 100 = 18,030. The x.p > 0 filter
    // removes sales for which no such person was found.
    return linhasDaBase(notasDasPessoas
            + QStringLiteral(
                "x AS (SELECT r.id_pessoa AS p, r.intermediacao AS v FROM repasses r "
                "WHERE r.competencia = ? AND r.intermediacao > 0 UNION ALL SELECT CASE WHEN "
                "v.comissao_paga_por = 'comprador' THEN v.id_comprador ELSE (SELECT "
                "ip.id_pessoa FROM imovel_proprietarios ip WHERE ip.id_imovel = "
                "v.id_imovel ORDER BY ip.percentual DESC LIMIT 1) END, ROUND(v.valor * "
                "v.comissao_pct) / 100.0 FROM vendas v WHERE v.etapa <> 'desistencia' AND "
                "v.comissao_recebida_em LIKE ?) SELECT x.p, SUM(x.v), ")
            + notaDaPessoa + QStringLiteral(" FROM x") + comNota
            + QStringLiteral("WHERE x.p > 0 GROUP BY x.p"),
        {-1, mes, ambiente, mes, mes + QStringLiteral("-%")}, 3);
}

QStringList baseDono()
{
    // The key is used in two forms: as it is, it selects the notes, and through idProprietario it
    // gives the person who owns the property. Each entry counts the amount paid, or the amount
    // charged when nothing was paid, times the owner's share: 1500 at 50 percent becomes 750. The
    // property comes from the entry itself or, if it has none, from the contract. Rows are grouped
    // by payer, so several rents from one tenant form a single line.
    return linhasDaBase(notasDasPessoas
            + QStringLiteral(
                "x AS (SELECT l.id_pessoa AS p, ROUND((CASE WHEN l.valor_pago > 0 "
                "THEN l.valor_pago ELSE l.valor END) * CASE WHEN ip.percentual > 0 THEN "
                "ip.percentual ELSE 100 END) / 100.0 AS v FROM lancamentos l JOIN "
                "contratos c ON c.id = l.id_contrato JOIN imoveis i ON i.id = (CASE WHEN "
                "l.id_imovel > 0 THEN l.id_imovel ELSE c.id_imovel END) JOIN "
                "imovel_proprietarios ip ON ip.id_imovel = i.id AND ip.id_pessoa = ? "
                "WHERE l.situacao = 'pago' AND l.pago_em LIKE ? AND l.id_contrato > 0 AND "
                "l.tipo IN (SELECT codigo FROM itens_cobranca WHERE soma_nota_aluguel = "
                "1)) SELECT x.p, SUM(x.v), ")
            + notaDaPessoa + QStringLiteral(" FROM x") + comNota
            + QStringLiteral("GROUP BY x.p HAVING SUM(x.v) >= 0.005"),
        {chaveDono, mes, ambiente, Nfse::idProprietario(chaveDono), mes + QStringLiteral("-%")}, 3);
}

// O que o painel de início conta: as cotas do mês ainda sem nota emitida, em
// todos os condomínios ativos.
int pendentesDosCondominios()
{
    QSqlQuery q;
    q.setForwardOnly(true);
    int n = 0;
    if (!q.exec(QStringLiteral(
            "SELECT id FROM grupos WHERE tipo = 'condominio' AND ativo = 1 ORDER BY id")))
        return -1;
    while (q.next()) {
        // Adds 1 for each line whose situation is not "emitida", so a quota with a rejected note
        // counts just like one with no note. A separate call is made for each active condominium,
        // which is the cost this operation measures.
        for (const Nfse::Linha& l :
            Nfse::linhasDoMes(q.value(0).toLongLong(), mes, ambiente, OkExigido()))
            n += l.situacao != QLatin1String("emitida");
    }
    return n;
}

int pendentesDaBase()
{
    QSqlQuery q;
    QString erro;
    // Looks only at the note with the highest id of each quota. The IS NULL test is needed because
    // comparing NULL with 'emitida' is not true in SQL, and quotas without a note would be lost.
    // EXISTS makes a quota count once however many entries it has in the month.
    if (!rodar(q,
            QStringLiteral("SELECT COUNT(*) FROM (SELECT c.id, (SELECT n.situacao FROM nfse_notas "
                           "n WHERE n.id_cota = c.id AND n.competencia = ? AND n.ambiente = ? "
                           "ORDER BY n.id DESC LIMIT 1) AS s FROM cotas c JOIN imoveis i ON i.id "
                           "= c.id_imovel JOIN grupos g ON g.id = i.id_grupo WHERE g.tipo = "
                           "'condominio' AND g.ativo = 1 AND EXISTS (SELECT 1 FROM lancamentos l "
                           "WHERE l.id_cota = c.id AND l.competencia = ? AND l.situacao <> "
                           "'cancelado' AND l.valor >= 0.005)) WHERE s IS NULL OR s <> "
                           "'emitida'"),
            {mes, ambiente, mes}, &erro)
        || !q.next()) {
        qWarning().noquote() << "[Bench]" << erro;
        return -1;
    }
    return q.value(0).toInt();
}

// As linhas do emissor no formato da base.
QStringList doEmissor(qint64 chave, int colunas)
{
    QStringList r;
    for (const Nfse::Linha& l : Nfse::linhasDoMes(chave, mes, ambiente, OkExigido())) {
        // Only a positive key is compared by quota; the others are compared by person. The owner's
        // key must therefore not be positive, or its lines would not match those of baseDono,
        // which start with the payer.
        QStringList c{QString::number(chave > 0 ? l.idCota : l.idPessoa), QString::number(l.valor),
            QString::number(l.idNota)};
        if (colunas == 4)
            c << QString::number(l.totalRecebido);
        r << c.join(QLatin1Char(' '));
    }
    return r;
}

bool mesmas(QStringList a, QStringList b, const QString& nome, QString* erro)
{
    // Both lists arrive as copies, so they can be sorted here and the order of the rows does not
    // matter. Two empty lists are refused, because their being equal would prove nothing about the
    // queries.
    a.sort();
    b.sort();
    if (a == b && !a.isEmpty())
        return true;
    *erro = QStringLiteral("%1: a base não devolve as mesmas linhas (%2 contra %3)")
                .arg(nome)
                .arg(b.size())
                .arg(a.size());
    return false;
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    // Preparation shared by all five operations. It keeps the caller's other parameters but fixes
    // 20,000 people and at least 36 months, so the targets always refer to the same volume.
    Bench::Parametros grande = p;
    grande.pessoas = 20000;
    grande.meses = std::max(p.meses, 36);
    // acrescentar comes last because it numbers its rows after the existing ones and derives the
    // transfers and sales from contracts already in the database.
    if (!EscritorioSintetico::abrirEMontar(grande, erro)
        || !EscritorioSintetico::montarCobranca(grande, erro) || !acrescentar(erro))
        return false;
    const int pendentes = pendentesDosCondominios();
    // The count is checked apart from the lines below, since it covers all the active condominiums
    // and not just the large one.
    if (pendentes != pendentesDaBase()) {
        *erro = QStringLiteral("pendentes dos condomínios: %1 contra %2 da base")
                    .arg(pendentes)
                    .arg(pendentesDaBase());
        return false;
    }
    qInfo().noquote() << QStringLiteral("[Bench] %1: %2 cotas sem nota emitida nos condomínios")
                             .arg(mes)
                             .arg(pendentes);
    // The comparisons stop at the first difference, whose name goes into the message. Only the
    // administration fee is compared with four columns, because its baseline is the one that also
    // returns the total received.
    return mesmas(doEmissor(grupoGrande, 3), baseCondominio(grupoGrande),
               QStringLiteral("condomínio"), erro)
        && mesmas(doEmissor(0, 4), baseAdministracao(), QStringLiteral("administração"), erro)
        && mesmas(doEmissor(-1, 3), baseIntermediacao(), QStringLiteral("intermediação"), erro)
        && mesmas(doEmissor(chaveDono, 3), baseDono(), QStringLiteral("proprietário"), erro);
}

void limpar()
{
    fecharPadrao();
}

// The key arrives as a function because grupoGrande and chaveDono are still zero when the
// operations are registered, during static initialization. It is called at each measurement, when
// the preparation has already filled them in.
Bench::Operacao medida(
    const QString& nome, qint64 (*chave)(), std::function<void()> base, const QString& meta)
{
    return {QStringLiteral("nfse: ") + nome, preparar,
        [chave] { Nfse::linhasDoMes(chave(), mes, ambiente, OkExigido()); }, std::move(base), {},
        limpar, meta};
}

const bool condominio = Bench::registrar(medida(
    QStringLiteral("linhas do condomínio de 600 unidades"), [] { return grupoGrande; },
    [] { baseCondominio(grupoGrande); }, QStringLiteral("abaixo de 150 ms e até 5× a base")));

// The explicit qint64 gives the lambda the exact return type of the function pointer; returning a
// plain 0 would make it an int and the conversion would not compile.
const bool administracao = Bench::registrar(medida(
    QStringLiteral("linhas da taxa de administração (5.000 repasses)"), [] { return qint64(0); },
    [] { baseAdministracao(); }, QStringLiteral("abaixo de 150 ms e até 5× a base")));

const bool intermediacao = Bench::registrar(medida(
    QStringLiteral("linhas da intermediação"), [] { return qint64(-1); },
    [] { baseIntermediacao(); }, QStringLiteral("abaixo de 150 ms e até 5× a base")));

const bool dono = Bench::registrar(medida(
    QStringLiteral("linhas do aluguel de um dono de 40 imóveis"), [] { return chaveDono; },
    [] { baseDono(); }, QStringLiteral("abaixo de 150 ms e até 5× a base")));

// Registered directly because this operation goes through all the condominiums and has no single
// key to hand to medida.
const bool todos = Bench::registrar({
    QStringLiteral("nfse: cotas sem nota de todos os condomínios ativos"),
    preparar,
    [] { pendentesDosCondominios(); },
    [] { pendentesDaBase(); },
    {},
    limpar,
    QStringLiteral("abaixo de 300 ms juntos"),
});

} // namespace
