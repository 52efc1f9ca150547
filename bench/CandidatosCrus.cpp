/*
 * Recomputes the month's charges straight from the tables with one SQL statement and checks a list
 * of Lancamentos::Candidato against the result. sql() builds the statement, linhas() binds its
 * three values and runs it on the default connection, and conferir() compares its rows with
 * chaves() of the list. The two sides meet in a text key of six fields, which linhas() and
 * chaves() must write in exactly the same form. The amount is not in the key, so conferir() checks
 * which charges are due, not how much they are.
 */
#include "CandidatosCrus.h"

#include "Condominio.h"

#include <QDate>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace CandidatosCrus {

// p holds the month, its last day and the previous month, so that each is bound once; k has the
// active contracts begun by that last day, with the first tenant by rowid as payer; u has the
// active units of active condominiums and v their quota value. A contract's rent or charge that
// already has a non-cancelled entry for the month drops out.
QString sql()
{
    // Quem paga numa busca ordenada por contrato e por unidade: lidos de uma vez
    // (GROUP BY com MIN(rowid) e uma janela sobre os donos, juntados), o SQLite
    // leva mais tempo.
    const QString pagador = Condominio::sqlPagador(
        QStringLiteral("i.id"), QStringLiteral("COALESCE(c.id_responsavel, 0)"));
    // The shared cost is split among paying units alone, because WHERE pagador > 0 filters before
    // the window sums: 900 over fractions 0.5, 0.25 and 0.25 gives 450, 225 and 225. Instalments
    // count months from inicio: starting 2024-11 with 3 of them, January 2025 is 24301 - 24299 = 2
    // and is due, February is 3 and isn't. With parcelas at 0 there is no end.
    return QStringLiteral(
        "WITH p(comp, fim, ant) AS (VALUES (?, ?, ?)), "
        "k AS (SELECT c.*, (SELECT cp.id_pessoa FROM contrato_pessoas cp WHERE cp.id_contrato = "
        " c.id AND cp.papel = 'locatario' ORDER BY cp.rowid LIMIT 1) AS pagador "
        " FROM contratos c, p "
        " WHERE c.situacao = 'ativo' AND c.inicio <= p.fim), "
        "u AS (SELECT COALESCE(c.id, 0) AS cota, i.id AS imovel, g.id AS grupo, "
        " i.fracao_ideal AS fr, COALESCE(c.valor_fixo, 0) AS fixo, %1 AS pagador, "
        " COALESCE(cc.modo, 'fixa') AS modo, COALESCE(cc.divisao, 'fracao') AS divisao, "
        " COALESCE(cc.fundo_reserva_pct, 0) AS pct, COALESCE(cc.cota_padrao, 0) AS padrao, "
        " (SELECT COALESCE(SUM(d.valor), 0) FROM condominio_despesas d WHERE d.id_grupo = g.id "
        "  AND d.competencia = p.ant AND d.rateavel = 1) AS total, "
        " c.id IS NOT NULL AND EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_cota = c.id AND "
        "  l.competencia = p.comp AND l.tipo = 'condominio' AND l.situacao <> 'cancelado') AS ql, "
        " c.id IS NOT NULL AND EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_cota = c.id AND "
        "  l.competencia = p.comp AND l.tipo = 'fundo_reserva' AND l.situacao <> 'cancelado') AS "
        "fl "
        " FROM imoveis i JOIN grupos g ON g.id = i.id_grupo LEFT JOIN cotas c ON c.id = "
        "(SELECT MIN(k.id) FROM cotas k WHERE k.id_imovel = i.id) "
        " LEFT JOIN condominio_config cc ON cc.id_grupo = g.id, p "
        " WHERE i.ativo = 1 AND COALESCE(c.ativo, 1) = 1 AND g.ativo = 1 AND g.tipo = "
        "'condominio'), "
        "v AS (SELECT u.*, CASE WHEN modo = 'rateio' THEN (CASE WHEN total <= 0 THEN 0 "
        " WHEN divisao = 'igual' THEN total / COUNT(*) OVER w ELSE total * fr / SUM(fr) OVER w "
        "END) "
        " WHEN fixo > 0 THEN fixo ELSE padrao END AS valor FROM u WHERE pagador > 0 "
        " WINDOW w AS (PARTITION BY grupo)) "
        "SELECT 'aluguel', k.id, 0, k.pagador, k.id_imovel, 0, k.valor_aluguel FROM k, p "
        " WHERE k.pagador > 0 AND NOT EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_contrato = "
        " k.id AND l.competencia = p.comp AND l.tipo = 'aluguel' AND l.situacao <> 'cancelado') "
        "UNION ALL "
        "SELECT e.tipo, k.id, e.id, k.pagador, k.id_imovel, 0, e.valor FROM contrato_encargos e "
        " JOIN k ON k.id = e.id_contrato, p WHERE k.pagador > 0 AND e.valor > 0 AND (e.inicio = '' "
        " OR (e.inicio <= p.comp AND (e.parcelas <= 0 OR (CAST(substr(p.comp, 1, 4) AS INTEGER) * "
        "12 "
        " + CAST(substr(p.comp, 6, 2) AS INTEGER)) - (CAST(substr(e.inicio, 1, 4) AS INTEGER) * 12 "
        " + CAST(substr(e.inicio, 6, 2) AS INTEGER)) < e.parcelas))) "
        " AND NOT EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_encargo = e.id AND "
        " l.competencia = p.comp AND l.situacao <> 'cancelado') "
        "UNION ALL "
        "SELECT 'condominio', 0, 0, pagador, imovel, cota, valor FROM v WHERE valor > 0 AND NOT ql "
        "UNION ALL "
        "SELECT 'fundo_reserva', 0, 0, pagador, imovel, cota, valor * pct / 100 FROM v "
        " WHERE valor > 0 AND pct > 0 AND NOT fl")
        .arg(pagador);
}

QStringList linhas(const QString& competencia, bool guardar)
{
    const QDate primeiro = QDate::fromString(competencia + "-01", Qt::ISODate);
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(sql());
    q.addBindValue(competencia);
    // Last day of the month: 2024-02 goes to 2024-03-01 and back one day to 2024-02-29. The binds
    // follow the order of p(comp, fim, ant).
    q.addBindValue(primeiro.addMonths(1).addDays(-1).toString(Qt::ISODate));
    q.addBindValue(Condominio::competenciaAnterior(competencia));
    if (!q.exec())
        qWarning() << "[Bench] consulta crua falhou:" << q.lastError().text();
    QStringList r;
    qint64 soma = 0;
    while (q.next()) {
        // Turns all seven columns into text even without guardar, so a timed run pays for reading
        // each value; soma exists to use the result.
        for (int c = 0; c < 7; ++c)
            soma += q.value(c).toString().size();
        if (guardar)
            r << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(q.value(0).toString())
                     .arg(q.value(1).toLongLong())
                     .arg(q.value(2).toLongLong())
                     .arg(q.value(3).toLongLong())
                     .arg(q.value(4).toLongLong())
                     .arg(q.value(5).toLongLong());
    }
    Q_UNUSED(soma);
    return r;
}

QStringList chaves(const QList<Lancamentos::Candidato>& lista)
{
    QStringList r;
    for (const Lancamentos::Candidato& c : lista)
        r << QStringLiteral("%1 %2 %3 %4 %5 %6")
                 .arg(c.tipo)
                 .arg(c.idContrato)
                 .arg(c.idEncargo)
                 .arg(c.idPessoa)
                 .arg(c.idImovel)
                 .arg(c.idCota);
    return r;
}

bool conferir(const QString& competencia, const QList<Lancamentos::Candidato>& lista, QString* erro)
{
    QStringList a = chaves(lista);
    QStringList b = linhas(competencia, true);
    // UNION ALL promises no order, so both are sorted; repeated rows still count, since lists and
    // not sets are compared.
    a.sort();
    b.sort();
    if (a == b)
        return true;
    *erro = QStringLiteral("%1: a lista (%2 linhas) e a consulta crua (%3) não dão as mesmas "
                           "linhas")
                .arg(competencia)
                .arg(a.size())
                .arg(b.size());
    return false;
}

} // namespace CandidatosCrus
