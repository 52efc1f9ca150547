/*
 * Times Reajustes::contratosDoMes for one fixed month against a single hand-written SELECT. The
 * setup builds the synthetic office, spreads the adjustment months and then runs both sides once,
 * refusing to go on unless they return the same number of rows. Both sides read the same month
 * constant, so the filter in the raw query has to follow any change in the rule behind
 * contratosDoMes.
 */
#include "Bench.h"
#include "EscritorioSintetico.h"
#include "OkExigido.h"
#include "Reajustes.h"

#include <QDebug>
#include <QSqlQuery>

// Os reajustes do mês no escritório grande: 5.000 contratos com o mês de
// reajuste espalhado pelo ano (uns 400 por mês), contra uma consulta crua que
// devolve as mesmas linhas (o contrato, as partes da descrição do imóvel e os
// locatários por nome).
namespace {

const QDate kMes(2025, 5, 1);

int consultaCrua();

bool preparar(const Bench::Parametros& p, QString* erro)
{
    if (!EscritorioSintetico::abrirEMontar(p, erro))
        return false;
    QSqlQuery q;
    // id % 12 + 1 covers months 1 to 12 evenly: id 4 falls in May, and 5,000 / 12 gives about 417
    // contracts a month.
    if (!q.exec(QStringLiteral("UPDATE contratos SET mes_reajuste = (id % 12) + 1"))) {
        *erro = QStringLiteral("mes_reajuste do escritório sintético");
        return false;
    }
    const qsizetype n = Reajustes::contratosDoMes(kMes, OkExigido()).size();
    qInfo() << "[Bench] reajustes de maio de 2025:" << n << "contratos";
    // A base tem de devolver as mesmas linhas.
    if (n == 0 || consultaCrua() != n) {
        *erro = QStringLiteral("a consulta crua dos reajustes não devolve as mesmas linhas");
        return false;
    }
    return true;
}

int consultaCrua()
{
    QSqlQuery q;
    q.setForwardOnly(true);
    // The placeholders take the month, its last day and its first day: 5, 2025-05-31, 2025-05-01.
    // A last adjustment on 2024-06-30 plus 10 months is 2025-04-30 and passes; one on 2024-07-01
    // lands on 2025-05-01 and does not.
    q.prepare(QStringLiteral(
        "SELECT c.id, i.identificacao, i.tipo, i.endereco, i.nr, g.nome, (SELECT "
        "group_concat(nome, ' e ') FROM (SELECT p.nome FROM contrato_pessoas cp JOIN pessoas p "
        "ON p.id = cp.id_pessoa WHERE cp.id_contrato = c.id AND cp.papel = 'locatario' ORDER BY "
        "p.nome)), c.indice_reajuste, c.valor_aluguel FROM contratos c LEFT JOIN imoveis i ON "
        "i.id = c.id_imovel LEFT JOIN grupos g ON g.id = i.id_grupo WHERE c.situacao = 'ativo' "
        "AND c.indice_reajuste NOT IN ('', 'nenhum') AND (CASE WHEN c.mes_reajuste > 0 THEN "
        "c.mes_reajuste ELSE CAST(strftime('%m', c.inicio) AS INTEGER) END) = ? AND "
        "date(c.inicio, '+12 months') <= ? AND (c.ultimo_reajuste = '' OR "
        "date(c.ultimo_reajuste, '+10 months') < ?) ORDER BY c.id"));
    q.addBindValue(kMes.month());
    q.addBindValue(kMes.addMonths(1).addDays(-1).toString(Qt::ISODate));
    q.addBindValue(kMes.toString(Qt::ISODate));
    // After a failure next() yields nothing and the count is 0, which preparar rejects.
    if (!q.exec())
        qWarning() << "[Bench] consulta crua dos reajustes falhou";
    qint64 soma = 0;
    int linhas = 0;
    // Reading each of the nine columns makes the base pay for fetching the values, not just for
    // stepping through rows.
    for (; q.next(); ++linhas)
        for (int c = 0; c < 9; ++c)
            soma += q.value(c).toString().size();
    Q_UNUSED(soma);
    return linhas;
}

const bool doMes = Bench::registrar({
    QStringLiteral("reajustes: contratos do mês (5.000 contratos, ~400 no mês)"),
    preparar,
    [] { Q_UNUSED(Reajustes::contratosDoMes(kMes, OkExigido())); },
    [] { consultaCrua(); },
    {},
    EscritorioSintetico::fecharPadrao,
    QStringLiteral("abaixo de 100 ms e até 5× a consulta crua"),
});

} // namespace
