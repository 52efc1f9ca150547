/*
 * Registers three benchmarks that share one synthetic condominium and compare program code with
 * hand-written SQL over the same rows. Preparation opens the large office, inserts the condominium
 * in one transaction, builds the quotas screen on it and refuses to go on unless screen and raw
 * query agree. The group id, the last month and the screen live in file-level variables, set
 * during preparation and read by the timed lambdas, which capture nothing. Cleanup destroys the
 * screen and then closes the database.
 */
#include "Bench.h"
#include "Condominio.h"
#include "CondominioBalancete.h"
#include "CondominioUnidades.h"
#include "CotasView.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "OkExigido.h"

#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVariant>

#include <memory>

// Um condomínio de 600 unidades no escritório grande, com 36 meses de cotas e
// fundos lançados (os antigos pagos, os três últimos com atrasos) e despesas
// todo mês: a carga da tela de cotas e o HTML do balancete, cada um contra uma
// consulta crua que devolve as mesmas linhas.
namespace {

using EscritorioSintetico::fecharPadrao;

constexpr int unidades = 600;
qint64 grupo = 0;
QString ultimoMes;
std::unique_ptr<CotasView> tela;

// Leaves the driver's message in erro on failure. After exec() Qt starts positional binding again
// at the first placeholder, so a prepared query can be refilled with addBindValue on the next
// turn.
bool executar(QSqlQuery& q, QString* erro)
{
    if (q.exec())
        return true;
    *erro = q.lastError().text();
    return false;
}

bool montarCondominio(QString* erro)
{
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery q;
    grupo = q.exec("SELECT COALESCE(MAX(id), 0) + 1 FROM grupos") && q.next()
        ? q.value(0).toLongLong()
        : 0;
    // Ids are assigned here rather than by the database, starting after the highest one in use: if
    // the maximum is 8000, the units get 8001 to 8600. An empty table gives 0 through COALESCE, so
    // the first id is 1.
    const qint64 imovel0 = q.exec("SELECT COALESCE(MAX(id), 0) FROM imoveis") && q.next()
        ? q.value(0).toLongLong()
        : 0;
    const qint64 cota0 = q.exec("SELECT COALESCE(MAX(id), 0) FROM cotas") && q.next()
        ? q.value(0).toLongLong()
        : 0;
    const qint64 contrato0 = q.exec("SELECT COALESCE(MAX(id), 0) FROM contratos") && q.next()
        ? q.value(0).toLongLong()
        : 0;
    // One transaction covers about 45,800 inserts, of which 43,200 (600 units × 36 months × 2
    // types) are charges; outside it SQLite would commit each insert separately, which is far
    // slower.
    db.transaction();
    q.prepare("INSERT INTO grupos (id, tipo, nome, dia_vencimento, cnpj) VALUES (?, "
              "'condominio', 'Residencial Seiscentos', 10, '11.222.333/0001-81')");
    q.addBindValue(grupo);
    if (!executar(q, erro))
        return false;
    q.prepare("INSERT INTO condominio_config (id_grupo, modo, divisao, fundo_reserva_pct, "
              "cota_padrao) VALUES (?, 'fixa', 'fracao', 5, '450.00')");
    q.addBindValue(grupo);
    if (!executar(q, erro))
        return false;
    QSqlQuery imovel, dono, cota, contrato, locatario, lanc, despesa;
    imovel.prepare("INSERT INTO imoveis (id, id_grupo, tipo, identificacao, ativo, fracao_ideal) "
                   "VALUES (?, ?, 'apartamento', ?, 1, ?)");
    dono.prepare("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES "
                 "(?, ?, 100)");
    cota.prepare("INSERT INTO cotas (id, id_imovel, id_responsavel, valor_fixo, ativo) VALUES "
                 "(?, ?, ?, ?, ?)");
    contrato.prepare("INSERT INTO contratos (id, id_imovel, situacao, inicio) VALUES (?, ?, "
                     "'ativo', '2024-01-01')");
    locatario.prepare("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (?, ?, "
                      "'locatario')");
    lanc.prepare("INSERT INTO lancamentos (competencia, id_pessoa, id_imovel, id_cota, tipo, "
                 "valor, vencimento, situacao, pago_em, valor_pago) VALUES (?, ?, ?, ?, ?, ?, ?, "
                 "?, ?, ?)");
    despesa.prepare("INSERT INTO condominio_despesas (id_grupo, competencia, categoria, "
                    "descricao, valor, vencimento, pago_em, forma_pagamento) VALUES (?, ?, ?, "
                    "'conta do mês', ?, ?, ?, 'pix')");
    // The expense loop further down takes indexes 0 to 11, so this list must have at least twelve
    // categories.
    const QStringList categorias = Condominio::categoriasDespesa();
    for (int u = 0; u < unidades; ++u) {
        const qint64 id = imovel0 + 1 + u;
        // Multiplying by 37 spreads the owners without repeating one: u = 1 gives 38 and u = 599
        // gives 22164, so the modulo does not wrap with 600 units.
        const qint64 pessoa = 1 + (u * 37) % 90000;
        imovel.addBindValue(id);
        imovel.addBindValue(grupo);
        imovel.addBindValue(QStringLiteral("Apto %1").arg(101 + u, 4, 10, QLatin1Char('0')));
        imovel.addBindValue(100.0 / unidades);
        dono.addBindValue(id);
        dono.addBindValue(pessoa);
        const qint64 idCota = cota0 + 1 + u;
        cota.addBindValue(idCota);
        cota.addBindValue(id);
        // One unit in 25 has an explicit payer, the person after the owner. Zero means none: the
        // raw query turns it into NULL and falls back to the active contract's tenant, then to the
        // owner.
        cota.addBindValue(u % 25 == 0 ? pessoa + 1 : 0);
        cota.addBindValue(u % 10 == 0 ? QStringLiteral("520.00") : QStringLiteral("0"));
        cota.addBindValue(u % 50 == 7 ? 0 : 1);
        if (!executar(imovel, erro) || !executar(dono, erro) || !executar(cota, erro))
            return false;
        // A third of the units, 200, get an active contract. Tenants start at 90001, above the
        // owners used here, so the payer of a rented unit differs from its owner.
        if (u % 3 == 0) {
            const qint64 c = contrato0 + 1 + u;
            contrato.addBindValue(c);
            contrato.addBindValue(id);
            locatario.addBindValue(c);
            locatario.addBindValue(90001 + u % 9000);
            if (!executar(contrato, erro) || !executar(locatario, erro))
                return false;
        }
        for (int m = 0; m < 36; ++m) {
            const QDate dia = QDate(2024, 1, 10).addMonths(m);
            const QString comp = dia.toString("yyyy-MM");
            // Open charges exist for the last three months, in the 86 units whose u is a multiple
            // of 7: 86 × 3 × 2 = 516 rows.
            const bool aberto = m >= 33 && u % 7 == 0;
            for (const char* tipo : {"condominio", "fundo_reserva"}) {
                const bool cotaPropria = QLatin1String(tipo) == QLatin1String("condominio");
                lanc.addBindValue(comp);
                lanc.addBindValue(pessoa);
                lanc.addBindValue(id);
                lanc.addBindValue(idCota);
                lanc.addBindValue(QString::fromLatin1(tipo));
                // 22.50 is 5% of 450.00, the reserve fund percentage written to condominio_config
                // above.
                lanc.addBindValue(cotaPropria ? QStringLiteral("450.00") : QStringLiteral("22.50"));
                lanc.addBindValue(dia.toString(Qt::ISODate));
                lanc.addBindValue(aberto ? QStringLiteral("aberto") : QStringLiteral("pago"));
                lanc.addBindValue(aberto ? QString("") : dia.addDays(u % 9).toString(Qt::ISODate));
                lanc.addBindValue(aberto ? QStringLiteral("0")
                                         : (cotaPropria && u % 11 == 0 ? QStringLiteral("461.25")
                                                                       : QStringLiteral("450.00")));
                if (!executar(lanc, erro))
                    return false;
            }
        }
    }
    for (int m = 0; m < 36; ++m) {
        const QDate dia = QDate(2024, 1, 5).addMonths(m);
        for (int d = 0; d < 12; ++d) {
            despesa.addBindValue(grupo);
            despesa.addBindValue(dia.toString("yyyy-MM"));
            despesa.addBindValue(categorias.at(d));
            despesa.addBindValue(QStringLiteral("%1.%2")
                                     .arg(800 + d * 137)
                                     .arg(d * 7 % 100, 2, 10, QLatin1Char('0')));
            despesa.addBindValue(dia.addDays(d).toString(Qt::ISODate));
            // Four expenses of the last month (d = 0, 3, 6, 9) stay unpaid. The empty string must
            // not be a null QString, which Qt would bind as NULL: the raw query finds unpaid
            // expenses with pago_em = ''.
            despesa.addBindValue(
                m == 35 && d % 3 == 0 ? QString("") : dia.addDays(d + 1).toString(Qt::ISODate));
            if (!executar(despesa, erro))
                return false;
        }
    }
    if (!db.commit()) {
        *erro = db.lastError().text();
        return false;
    }
    // Gives 2026-12, the month of m = 35 in the loops above; if their 36 changes, this 35 must
    // follow, or the statement would be for another month.
    ultimoMes = QDate(2024, 1, 1).addMonths(35).toString("yyyy-MM");
    return true;
}

// As unidades com quem paga e os nomes, numa consulta só.
const char* sqlUnidadesCru
    = "SELECT i.id, i.identificacao, i.fracao_ideal, c.id, c.valor_fixo, c.ativo, "
      "COALESCE(NULLIF(c.id_responsavel, 0), (SELECT cp.id_pessoa FROM contratos k JOIN "
      "contrato_pessoas cp ON cp.id_contrato = k.id AND cp.papel = 'locatario' WHERE "
      "k.id_imovel = i.id AND k.situacao = 'ativo' ORDER BY cp.rowid LIMIT 1), (SELECT "
      "ip.id_pessoa FROM imovel_proprietarios ip WHERE ip.id_imovel = i.id ORDER BY "
      "ip.percentual DESC, ip.id_pessoa LIMIT 1), 0) AS pagador, p.nome "
      "FROM imoveis i LEFT JOIN cotas c ON c.id_imovel = i.id LEFT JOIN pessoas p ON p.id = "
      "(SELECT ip.id_pessoa FROM imovel_proprietarios ip WHERE ip.id_imovel = i.id LIMIT 1) "
      "WHERE i.id_grupo = ? AND i.ativo = 1 ORDER BY %1";

// Returns the ids as a set, so row order and repeats from the joins do not affect the comparison
// in preparar. It is also the timed floor of two benchmarks; a failed query gives a warning and an
// empty set.
QSet<qint64> unidadesCruas()
{
    QSqlQuery q;
    q.setForwardOnly(true);
    // Na mesma ordem da tela: a identificação sem caixa nem acentos.
    q.prepare(QString::fromLatin1(sqlUnidadesCru)
                  .arg(DbLocal::chaveOrdenacao(QStringLiteral("i.identificacao"))));
    q.addBindValue(grupo);
    QSet<qint64> ids;
    if (!q.exec())
        qWarning() << "[Bench] consulta crua das unidades falhou:" << q.lastError().text();
    while (q.next()) {
        ids.insert(q.value(0).toLongLong());
        q.value(1).toString();
        q.value(7).toString();
    }
    return ids;
}

// As linhas que o balancete lê: entradas e despesas do mês, contas em aberto e
// os atrasos, juntas.
int balanceteCru()
{
    const QDate primeiro = QDate::fromString(ultimoMes + "-01", Qt::ISODate);
    const QString fim = primeiro.addMonths(1).addDays(-1).toString(Qt::ISODate);
    QSqlQuery q;
    q.setForwardOnly(true);
    // Do grupo para as cotas e os lançamentos, pelos índices (como o balancete).
    const QString deCotas = QStringLiteral(
        " FROM imoveis i CROSS JOIN cotas c ON c.id_imovel = i.id CROSS JOIN lancamentos l ON "
        "l.id_cota = c.id WHERE i.id_grupo = ? ");
    // Five SELECTs joined by UNION ALL, told apart by a letter in the first column. In SQLite,
    // CROSS JOIN fixes the join order as written, and the unary + keeps a term from using an index
    // on its column, so the lookup goes through the group and its quotas. With this data December
    // 2026 gives 1028 + 2 + 428 + 4 + 258 = 1720 rows.
    q.prepare(QStringLiteral("SELECT 'e', l.tipo, l.valor, l.valor_pago") + deCotas
        + QStringLiteral("AND +l.situacao = 'pago' AND +l.pago_em >= ? AND +l.pago_em <= ? "
                         "UNION ALL SELECT 'a', l.tipo, SUM(l.valor), SUM(l.valor_pago)")
        + deCotas
        + QStringLiteral("AND +l.situacao = 'pago' AND +l.pago_em < ? GROUP BY l.tipo "
                         "UNION ALL SELECT 'd', categoria, valor, pago_em FROM "
                         "condominio_despesas WHERE id_grupo = ? AND pago_em <> '' AND pago_em "
                         "<= ? UNION ALL SELECT 'p', categoria, valor, vencimento FROM "
                         "condominio_despesas WHERE id_grupo = ? AND pago_em = '' AND "
                         "competencia <= ? UNION ALL SELECT 'x', i.identificacao, SUM(l.valor), "
                         "l.competencia")
        + deCotas
        + QStringLiteral("AND +l.situacao = 'aberto' AND +l.vencimento <= ? GROUP BY i.id, "
                         "l.competencia"));
    // The eleven values follow the placeholders in the text, with the group id repeated for each
    // SELECT. Dates are bound as ISO text, whose alphabetical order is also date order.
    for (const QVariant& v : QVariantList{grupo, primeiro.toString(Qt::ISODate), fim, grupo,
             primeiro.toString(Qt::ISODate), grupo, fim, grupo, ultimoMes, grupo, fim})
        q.addBindValue(v);
    int n = 0;
    if (!q.exec())
        qWarning() << "[Bench] consulta crua do balancete falhou:" << q.lastError().text();
    while (q.next()) {
        q.value(1).toString();
        q.value(2).toDouble();
        ++n;
    }
    return n;
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    if (!EscritorioSintetico::abrirEMontar(p, erro) || !montarCondominio(erro))
        return false;
    tela = std::make_unique<CotasView>();
    tela->selecionarCondominio(grupo);
    if (tela->idGrupo() != grupo) {
        *erro = QStringLiteral("o condomínio de 600 unidades não está na lista");
        return false;
    }
    // A base devolve as mesmas unidades que a tela mostra.
    QSet<qint64> naTela;
    auto* t = tela->findChild<QTableWidget*>("unidades");
    for (int r = 0; r < t->rowCount(); ++r)
        naTela.insert(t->item(r, 0)->data(CotasView::PapelImovel).toLongLong());
    // Comparing the sets alone would also pass if both were empty or cut short in the same way,
    // hence the fixed total of 600.
    if (naTela != unidadesCruas() || naTela.size() != unidades) {
        *erro = QStringLiteral("a consulta crua não devolve as mesmas unidades (%1 na tela)")
                    .arg(naTela.size());
        return false;
    }
    if (Condominio::balancete(grupo, ultimoMes, erro).isEmpty())
        return false;
    qInfo().noquote() << QStringLiteral(
        "[Bench] condomínio %1: %2 unidades, %3 linhas do balancete")
                             .arg(grupo)
                             .arg(naTela.size())
                             .arg(balanceteCru());
    return true;
}

// The screen works on the open database, so it is destroyed before the database closes.
void limpar()
{
    tela.reset();
    fecharPadrao();
}

// The constant exists for its initialiser, which registers the benchmark at program start. The
// timed part reloads the whole screen, reading and table filling together.
const bool carga = Bench::registrar({
    QStringLiteral("condominio: carga da tela de cotas (600 unidades)"),
    preparar,
    [] { tela->carregar(); },
    [] { unidadesCruas(); },
    {},
    limpar,
    QStringLiteral("abaixo de 150 ms e até 5× a consulta crua"),
});

// Calls the read directly, without going through the screen, against the same floor as above; the
// gap between the two benchmarks is what the screen adds.
const bool leitura = Bench::registrar({
    QStringLiteral("condominio: leitura das unidades da tela de cotas (600)"),
    preparar,
    [] {
        if (Condominio::unidadesDoGrupo(grupo, OkExigido()).size() != unidades)
            qWarning() << "[Bench] leitura das unidades falhou";
    },
    [] { unidadesCruas(); },
    {},
    limpar,
    QStringLiteral("até 5× a consulta crua"),
});

const bool balancete = Bench::registrar({
    QStringLiteral("condominio: HTML do balancete (600 unidades, 36 meses)"),
    preparar,
    [] {
        QString erro;
        if (Condominio::balancete(grupo, ultimoMes, &erro).isEmpty())
            qWarning() << "[Bench] balancete falhou:" << erro;
    },
    [] { balanceteCru(); },
    {},
    limpar,
    QStringLiteral("abaixo de 300 ms"),
});

} // namespace
