/*
 * Times two queries over the notices: those due today, and the recent delivery failures. preparar
 * builds the office, reshapes its open charges around a fixed day and then freezes the clock on
 * that day, so results do not depend on when the bench runs. The due list is checked once against
 * a single SQL query that restates the same rules, by comparing sets of text keys. Changing a rule
 * or a setting here means changing that query too.
 */
#include "Avisos.h"
#include "Bench.h"
#include "EscritorioSintetico.h"
#include "OkExigido.h"
#include "RelogioDeTeste.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDebug>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

// Os avisos no escritório de 20.000 pessoas, 5.000 contratos, 300 grupos e 36
// meses (o último em aberto): a lista dos avisos na vez contra uma consulta só
// com as mesmas regras, e as falhas dos últimos 30 dias sobre 36 meses de
// registro (dois canais por contrato e mês, uma em cada sete falhada).
namespace {

using EscritorioSintetico::fecharPadrao;

// Falls in the open month: 36 months counted from 2024-01 end in 2026-12. The due dates, the
// notice controls and the frozen clock all derive from it.
const QDate kHoje(2026, 12, 10);

// People and groups are fixed, while contracts and months are minimums: asking for 1,000 contracts
// gives 5,000, asking for 8,000 keeps 8,000.
Bench::Parametros comoPedido(const Bench::Parametros& p)
{
    Bench::Parametros q = p;
    q.pessoas = 20000;
    q.contratos = qMax(q.contratos, 5000);
    q.grupos = 300;
    q.meses = qMax(q.meses, 36);
    return q;
}

// Contatos em todos, vencimentos do mês aberto espalhados de -4 a +4 dias,
// avisos já dados em parte das cobranças e o registro dos 36 meses.
bool completar(QString* erro)
{
    // The due dates are moved before the log is written, because the log takes its times from
    // them. Contract 10 gives 10 % 9 - 4 = -3, so it falls due on 2026-12-07. For the log, each
    // charge is crossed with two channels, and (id + n) % 7 picks the failures: id 7 fails by
    // email and id 6 by WhatsApp, never both for one charge.
    return EscritorioSintetico::executarEmTransacao(
        {
            {QStringLiteral("UPDATE pessoas SET email = 'p' || id || '@exemplo.com.br', "
                            "celular = '(48) 9' || printf('%08d', id), avisar_email = 1, "
                            "avisar_whats = CASE WHEN id % 3 = 0 THEN 0 ELSE 1 END")},
            {QStringLiteral(
                 "UPDATE lancamentos SET vencimento = date(?, ((id_contrato % 9) - 4) || ' days') "
                 "WHERE situacao = 'aberto'"),
                kHoje.toString(Qt::ISODate)},
            {QStringLiteral(
                 "INSERT OR REPLACE INTO avisos_controle (tipo, referencia, competencia, "
                 "ultimo_em) SELECT CASE WHEN id_contrato % 2 = 0 THEN 'lembrete' ELSE 'cobranca' "
                 "END, "
                 "'C-' || id_contrato, competencia, ? FROM lancamentos "
                 "WHERE situacao = 'aberto' AND id_contrato % 5 = 0"),
                kHoje.addDays(-2).toString(Qt::ISODate) + QStringLiteral(" 10:00:00")},
            {QStringLiteral(
                "INSERT INTO avisos_log (data_hora, tipo, canal, referencia, competencia, "
                "id_pessoa, "
                "destino, valor, sucesso, detalhe) SELECT datetime(l.vencimento, '-1 days', "
                "'+' || (l.id % 600) || ' minutes'), 'lembrete', c.canal, 'C-' || l.id_contrato, "
                "l.competencia, l.id_pessoa, 'd', l.valor, CASE WHEN (l.id + c.n) % 7 = 0 THEN 0 "
                "ELSE 1 END, 'x' FROM lancamentos l, (SELECT 'email' AS canal, 0 AS n UNION ALL "
                "SELECT 'whatsapp', 1) c WHERE l.id_contrato > 0")},
        },
        erro);
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    if (!EscritorioSintetico::abrirEMontar(comoPedido(p), erro))
        return false;
    if (!completar(erro))
        return false;
    // Avisos::falhasPendentes is given a number of days but no date, so the clock must stand on
    // the day the data was built around.
    RelogioDeTeste::fixar(QDateTime(kHoje, QTime(10, 0)));
    // The 3 and 7 days written here are repeated as constants in basePendentes, and the two must
    // agree.
    if (!Sql::executar(QStringLiteral("INSERT OR REPLACE INTO cfg_app (chave, valor) VALUES "
                                      "('avisos_ativo', '1'), ('avisos_dias_lembrete', '3'), "
                                      "('avisos_dias_cobranca', '7')"),
            {}, erro))
        return false;
    return true;
}

// As mesmas regras numa consulta só: os grupos em aberto, a distância ao
// vencimento, os controles e o contato; o imóvel com o seu grupo.
QSet<QString> basePendentes()
{
    QSqlQuery q;
    q.setForwardOnly(true);
    // The type tests sit in the ON clauses, so a charge without a control survives with NULL,
    // which means not yet notified. Contract 40 is due today (d = 0) but has a reminder control,
    // so it is left out; contract 45 is 4 days late, but its last collection notice is 2 days old,
    // under the 7 required. Names of people, properties and groups are selected though never read,
    // so the base pays for those joins as well.
    q.prepare(QStringLiteral(
        "SELECT g.id_pessoa, g.ref, g.competencia, "
        "CASE WHEN g.d >= 0 THEN 'lembrete' ELSE 'cobranca' END, p.nome, i.identificacao, gr.nome "
        "FROM (SELECT l.id_pessoa, l.competencia, MIN(l.vencimento) AS venc, SUM(l.valor) AS soma, "
        "MAX(l.id_imovel) AS imovel, CASE WHEN l.id_cota > 0 THEN 'U-' || l.id_cota ELSE 'C-' || "
        "l.id_contrato END AS ref, CAST(julianday(MIN(l.vencimento)) - julianday(?) AS INTEGER) AS "
        "d "
        "FROM lancamentos l WHERE l.situacao = 'aberto' AND (l.id_contrato > 0 OR l.id_cota > 0) "
        "GROUP BY l.id_pessoa, l.id_contrato, l.id_cota, l.competencia) g "
        "JOIN pessoas p ON p.id = g.id_pessoa "
        "LEFT JOIN avisos_controle cl ON cl.tipo = 'lembrete' AND cl.referencia = g.ref "
        "AND cl.competencia = g.competencia "
        "LEFT JOIN avisos_controle cc ON cc.tipo = 'cobranca' AND cc.referencia = g.ref "
        "AND cc.competencia = g.competencia "
        "LEFT JOIN imoveis i ON i.id = g.imovel LEFT JOIN grupos gr ON gr.id = i.id_grupo "
        "WHERE g.soma >= 0.01 AND g.id_pessoa > 0 AND g.venc <> '' "
        "AND ((g.d >= 0 AND g.d <= 3 AND cl.ultimo_em IS NULL) OR (g.d < 0 AND (cc.ultimo_em IS "
        "NULL OR julianday(?) - julianday(date(cc.ultimo_em)) >= 7))) "
        "AND ((p.avisar_email = 1 AND instr(p.email, '@') > 0) OR (p.avisar_whats = 1 AND "
        "length(p.celular) >= 10))"));
    // The first date gives the distance to the due date, the second the days since the last
    // collection notice.
    q.addBindValue(kHoje.toString(Qt::ISODate));
    q.addBindValue(kHoje.toString(Qt::ISODate));
    QSet<QString> r;
    if (q.exec())
        while (q.next())
            r.insert(q.value(1).toString() + q.value(2).toString() + q.value(3).toString()
                + q.value(0).toString());
    return r;
}

QSet<QString> chaves(const QList<Avisos::Pendente>& l)
{
    QSet<QString> r;
    for (const Avisos::Pendente& p : l)
        r.insert(p.referencia + p.competencia + p.tipo + QString::number(p.idPessoa));
    return r;
}

void limpar()
{
    // The frozen clock is shared by the process, so it is released before other measures run.
    RelogioDeTeste::soltar();
    fecharPadrao();
}

const bool pendentes = Bench::registrar({
    QStringLiteral("avisos: pendentes"),
    preparar,
    [] {
        const QList<Avisos::Pendente> l = Avisos::pendentes(kHoje, OkExigido());
        // The comparison happens only on the first call in the process, so later runs time
        // pendentes alone.
        static bool conferido = false;
        if (!conferido) {
            conferido = true;
            const QSet<QString> b = basePendentes();
            // A set hides repeated keys, so the sizes are compared too: the same notice listed
            // twice would pass the first test and fail the second.
            if (chaves(l) != b || l.size() != b.size())
                qWarning() << "[Bench] pendentes e a base deram avisos diferentes:" << l.size()
                           << b.size();
            else
                qInfo() << "[Bench] avisos na vez:" << l.size();
        }
    },
    [] { basePendentes(); },
    {},
    limpar,
    QStringLiteral("até 2× a base e abaixo de 200 ms"),
});

const bool falhas = Bench::registrar({
    QStringLiteral("avisos: falhasPendentes(30)"),
    preparar,
    [] {
        // Logs the count once, to show that the timed call really found failures, without
        // repeating the output on each run.
        static bool contado = false;
        const QList<Avisos::Falha> f = Avisos::falhasPendentes(30, OkExigido());
        if (!contado) {
            contado = true;
            qInfo() << "[Bench] falhas dos últimos 30 dias:" << f.size();
        }
    },
    {},
    {},
    limpar,
    QStringLiteral("abaixo de 100 ms"),
});

} // namespace
