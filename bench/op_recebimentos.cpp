/*
 * Measures how received payments are settled against open entries, and how fast two lookups answer
 * when a large history is stored. For the settlement, prepararBaixa creates the charges, the
 * entries and an in-memory list of payments; baixar feeds that list to RecebimentosSync, baixarCru
 * does equivalent work with plain SQL, and reabrir puts the tables back so that the next run finds
 * the same state. The list and the highest entry id are shared by these functions, so
 * prepararBaixa must run first. The two lookups share prepararGuardados and only read, so they
 * need no reset.
 */
#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "OkExigido.h"
#include "RecebimentosSync.h"
#include "Sql.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

// A baixa de uma página de 500 PIX no escritório grande (36 meses lançados,
// captura da rede ligada): cada pagamento com dois lançamentos abertos (aluguel
// de 1.000,00 e taxa de 300,00) e 1.200,00 pagos, que dividem a taxa. A base
// roda os mesmos comandos crus, preparados, numa transação só. E as
// consultas de cada cinco minutos (há o que buscar? há intenção para
// reaproveitar?) com 180.000 pagamentos e cobranças guardados.
namespace {

using EscritorioSintetico::fecharPadrao;

const QString mes = QStringLiteral("2027-01");
// One step before the first payment of the page, which is registered at 15:00:00.001Z.
const QString cursorDaPagina = QStringLiteral("2027-01-12T15:00:00.000Z");
// Pagos há uma hora: um pagamento com data adiante é recusado antes da baixa.
const QDateTime pagoEm = QDateTime::currentDateTimeUtc().addSecs(-3600);
// Filled by prepararBaixa, read by baixar, baixarCru and reabrir's callers in the same order, and
// emptied by limparBaixa.
QList<QJsonObject> pagamentos;
// Highest entry id once the setup is done. Anything above it was created by a settlement, which is
// how reabrir knows what to delete.
qint64 maiorAntes = 0;

bool executar(const QString& sql, const QVariantList& valores, QString* erro)
{
    return Sql::executar(sql, valores, erro);
}

bool prepararBaixa(const Bench::Parametros& p, QString* erro)
{
    Bench::Parametros grande = p;
    // Never fewer than 36 months, even when the parameters ask for less, so the entries table
    // keeps a realistic size; a larger request is respected.
    grande.meses = std::max(p.meses, 36);
    // Capture can only be switched on once the database is open, and doing it after the build
    // keeps the bulk rows of the office from being captured.
    if (!EscritorioSintetico::abrirEMontar(grande, erro) || !DbLocal::ligarCaptura(true, erro))
        return false;
    QSqlQuery q;
    if (!q.exec(QStringLiteral("SELECT c.id, c.id_imovel, (SELECT cp.id_pessoa FROM "
                               "contrato_pessoas cp WHERE cp.id_contrato = c.id LIMIT 1) FROM "
                               "contratos c ORDER BY c.id LIMIT 500"))) {
        *erro = q.lastError().text();
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    // New ids continue from the current maximum, as ++id hands them out one by one inside the
    // transaction.
    qint64 id = Sql::valor(QStringLiteral("SELECT MAX(id) FROM lancamentos"), {}, OkExigido())
                    .toLongLong();
    int n = 0;
    while (q.next()) {
        const qint64 contrato = q.value(0).toLongLong();
        // The rent must come first. Both entries fall due on the same day, so the order by due
        // date and id settles the lower id first: 1,000.00 for the rent, then the remaining 200.00
        // of the payment against the fee of 300.00.
        for (const char* tipo : {"aluguel", "taxa"})
            if (!executar(QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, "
                                         "id_imovel, id_contrato, tipo, descricao, valor, "
                                         "vencimento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                         "'2027-01-10')"),
                    {++id, mes, q.value(2), q.value(1), contrato, tipo, tipo,
                        QLatin1String(tipo) == QLatin1String("aluguel") ? "1000.00" : "300.00"},
                    erro))
                return false;
        const QString cobranca = QStringLiteral("c%1").arg(contrato);
        // The reference is "C-" plus the contract id, and baixarCru takes the id back out of it.
        // The charge id "c" plus contract is what ties the payment below to this row.
        if (!executar(QStringLiteral("INSERT INTO recebimento_cobrancas (id, referencia, "
                                     "competencia, valor_centavos, idempotencia, cobranca_id, "
                                     "status) VALUES (?, ?, ?, 120000, ?, ?, 'ATIVA')"),
                {contrato, QStringLiteral("C-%1").arg(contrato), mes,
                    QStringLiteral("k%1").arg(contrato), cobranca},
                erro))
            return false;
        // The counter n doubles as the milliseconds of registrado_em, padded to three digits: P1
        // gets .001Z and P500 gets .500Z. The list is therefore in increasing order of
        // registration, and its last item holds the value for the next cursor. Three digits hold
        // up to 999 payments.
        pagamentos << QJsonObject{{"pagamento_id", QStringLiteral("P%1").arg(++n)},
            {"cobranca_id", cobranca},
            {"referencia",
                QJsonObject{
                    {"id_paciente", QStringLiteral("C-%1").arg(contrato)}, {"competencia", mes}}},
            {"valor_centavos", 120000}, {"devolvido_centavos", 0}, {"ambiente", "producao"},
            {"pago_em", pagoEm.toString(Qt::ISODateWithMs)},
            {"registrado_em", QStringLiteral("2027-01-12T15:00:00.%1Z").arg(n, 3, 10, QChar('0'))}};
    }
    maiorAntes = id;
    db.commit();
    // An office with fewer than 500 contracts gives a shorter list and fails here, since the
    // targets are stated for a full page.
    return pagamentos.size() == 500;
}

// Fora do tempo: tudo volta a estar em aberto.
void reabrir()
{
    QString erro;
    // The order matters. The leftover entries created by a split carry the same competencia as the
    // originals, so they are deleted by id before the UPDATE reopens everything in that month. The
    // amount is restored too, because a split cuts the fee from 300 to 200. Dropping
    // recebimentos_desde forgets the stored cursor. The chain stops at the first failure, and a
    // failure is only logged.
    if (!executar(QStringLiteral("DELETE FROM recebimento_pagamentos"), {}, &erro)
        || !executar(QStringLiteral("DELETE FROM lancamentos WHERE id > ?"), {maiorAntes}, &erro)
        || !executar(QStringLiteral("UPDATE lancamentos SET situacao = 'aberto', pago_em = '', "
                                    "valor_pago = 0, forma_pagamento = '', valor = CASE tipo WHEN "
                                    "'aluguel' THEN 1000 ELSE 300 END WHERE competencia = ?"),
            {mes}, &erro)
        || !executar(QStringLiteral("UPDATE recebimento_cobrancas SET status = 'ATIVA'"), {}, &erro)
        || !executar(
            QStringLiteral("DELETE FROM cfg_app WHERE chave = 'recebimentos_desde'"), {}, &erro))
        qWarning() << "[Bench] reabrir falhou:" << erro;
}

// A página como a busca a entrega, tratada em fatias pelo laço de eventos; um
// relógio de 0 ms mede a maior parada entre duas voltas do laço (a tela parada).
void baixar()
{
    RecebimentosSync::Pagina pagina;
    for (const QJsonObject& p : std::as_const(pagamentos))
        pagina.pagamentos.append(p);
    pagina.cursor = cursorDaPagina;
    // The registration time of the last payment, 15:00:00.500Z, is where the following page would
    // start.
    pagina.proximo = pagamentos.last().value("registrado_em").toString();
    QEventLoop laco;
    RecebimentosSync::Contagem c;
    QElapsedTimer relogio;
    // Starting ultima at 0 makes the stretch before the first tick count as a pause as well.
    qint64 ultima = 0, maiorParada = 0;
    QTimer pulso;
    // The lambda captures locals by reference. That holds because baixar stays inside laco.exec()
    // until the page is done, so they outlive the ticks.
    QObject::connect(&pulso, &QTimer::timeout, [&] {
        const qint64 agora = relogio.elapsed();
        maiorParada = std::max(maiorParada, agora - ultima);
        ultima = agora;
    });
    // A 0 ms timer fires on each turn of the loop, so the gap between two ticks is the time during
    // which the window could not have reacted.
    pulso.start(0);
    relogio.start();
    // The completion callback ends the wait, so it has to come from within the running loop: a
    // quit() issued before exec() has no effect and the bench would wait forever.
    RecebimentosSync::baixarPagina(
        pagina, {}, [&](RecebimentosSync::Contagem contagem, const RecebimentosSync::FimDaPagina&) {
            c = std::move(contagem);
            laco.quit();
        });
    laco.exec();
    // Counts the time from the last tick to the end, which no further tick would report.
    maiorParada = std::max(maiorParada, relogio.elapsed() - ultima);
    qInfo().noquote()
        << QStringLiteral("[Bench] baixa: maior parada da tela %1 ms").arg(maiorParada);
    // A shortfall is only logged. The time is still reported, so this warning tells that the
    // measure covers less work than the base.
    if (c.quantidade != pagamentos.size())
        qWarning() << "[Bench] a baixa pagou" << c.quantidade << "de" << pagamentos.size();
}

// Os mesmos comandos, crus e preparados uma vez, numa só transação para a
// página, e o cursor gravado nela.
void baixarCru()
{
    QSqlDatabase db = QSqlDatabase::database();
    // One query object per statement, so each is prepared once for the page and abertos can keep
    // its position while the others run inside its loop.
    QSqlQuery nome(db), visto(db), abertos(db), resto(db), valor(db), pagar(db), cobranca(db),
        anotar(db), cursor(db), q(db);
    // The name, like the row looked up by visto, is read and not used: both lookups are here for
    // their cost in the base.
    nome.prepare("SELECT p.nome FROM lancamentos l JOIN pessoas p ON p.id = l.id_pessoa WHERE "
                 "l.id_contrato = ? AND l.competencia = ? LIMIT 1");
    visto.prepare("SELECT devolvido_centavos, situacao FROM recebimento_pagamentos WHERE "
                  "pagamento_id = ?");
    // The unary plus on situacao keeps SQLite from using an index on that column, which steers it
    // to the contract and month instead.
    abertos.prepare(
        "SELECT id, valor, competencia, id_pessoa, id_imovel, id_contrato, id_cota, "
        "tipo, descricao, vencimento, repassar FROM lancamentos WHERE id_contrato = ? AND "
        "competencia = ? AND +situacao = 'aberto' ORDER BY vencimento, id");
    resto.prepare("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, "
                  "id_cota, tipo, descricao, valor, vencimento, situacao, criado_em, repassar) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'aberto', ?, ?)");
    valor.prepare("UPDATE lancamentos SET valor = ? WHERE id = ?");
    // The condition on situacao leaves an entry that is already paid untouched.
    pagar.prepare("UPDATE lancamentos SET situacao = 'pago', pago_em = ?, valor_pago = ?, "
                  "forma_pagamento = ? WHERE id = ? AND situacao = 'aberto'");
    cobranca.prepare("UPDATE recebimento_cobrancas SET status = ?, atualizado_em = ? WHERE "
                     "cobranca_id = ?");
    anotar.prepare(
        "INSERT OR REPLACE INTO recebimento_pagamentos (pagamento_id, cobranca_id, "
        "referencia, competencia, valor_centavos, devolvido_centavos, ambiente, pago_em, "
        "situacao, lancamentos, registrado_local_em) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?)");
    // Inserts the cursor or overwrites it; the conflict clause needs chave to be unique.
    cursor.prepare("INSERT INTO cfg_app (chave, valor) VALUES (?, ?) ON CONFLICT(chave) DO "
                   "UPDATE SET valor = excluded.valor");
    // Leftovers get ids far above maiorAntes, clear of existing entries and within what reabrir
    // deletes.
    qint64 novo = maiorAntes + 10000000;
    const QString agora = QStringLiteral("2027-01-12 12:00:00");
    const QString diaPago = pagoEm.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    // IMMEDIATE takes the write lock at the start rather than at the first write.
    q.exec("BEGIN IMMEDIATE");
    for (const QJsonObject& p : std::as_const(pagamentos)) {
        const QString ref = p.value("referencia").toObject().value("id_paciente").toString();
        // Drops the two characters "C-": "C-17" gives contract 17.
        const qint64 contrato = ref.mid(2).toLongLong();
        nome.addBindValue(contrato);
        nome.addBindValue(mes);
        nome.exec();
        nome.next();
        visto.addBindValue(p.value("pagamento_id").toString());
        visto.exec();
        visto.next();
        abertos.addBindValue(contrato);
        abertos.addBindValue(mes);
        abertos.exec();
        // Cents still to be distributed. Integer cents keep the subtraction exact.
        qint64 falta = 120000;
        QStringList ids;
        while (abertos.next() && falta > 0) {
            const qint64 id = abertos.value(0).toLongLong();
            // Amounts are stored in reais; rounding after the multiplication removes the
            // floating-point remainder, so 300.00 becomes exactly 30000.
            qint64 v = qRound64(abertos.value(1).toDouble() * 100);
            // The entry is larger than what is left, so it is split. With the 1,200.00 payment,
            // the rent uses 100000 cents and leaves 20000; the fee of 30000 exceeds that, so a new
            // open entry of 100.00 is inserted, the fee is cut to 200.00 and v becomes 20000. That
            // brings falta to 0 and ends the loop, so the new entry is not paid by the same
            // payment.
            if (v > falta) {
                const QVariantList r = {++novo, abertos.value(2), abertos.value(3),
                    abertos.value(4), abertos.value(5), abertos.value(6), abertos.value(7),
                    abertos.value(8).toString() + " (restante)",
                    QString::number((v - falta) / 100.0, 'f', 2), abertos.value(9), agora,
                    abertos.value(10)};
                for (const QVariant& x : r)
                    resto.addBindValue(x);
                resto.exec();
                valor.addBindValue(QString::number(falta / 100.0, 'f', 2));
                valor.addBindValue(id);
                valor.exec();
                v = falta;
            }
            pagar.addBindValue(diaPago);
            pagar.addBindValue(QString::number(v / 100.0, 'f', 2));
            pagar.addBindValue(QStringLiteral("pix_auto"));
            pagar.addBindValue(id);
            pagar.exec();
            falta -= v;
            ids << QString::number(id);
        }
        // The loop can stop with rows unread. finish() releases the SELECT before the next payment
        // binds to it and before the COMMIT.
        abertos.finish();
        cobranca.addBindValue(QStringLiteral("CONCLUIDA"));
        cobranca.addBindValue(agora);
        cobranca.addBindValue(p.value("cobranca_id").toString());
        cobranca.exec();
        // Eleven values in the order of the columns in anotar. The list of ids records which
        // entries this payment settled.
        const QVariantList a = {p.value("pagamento_id").toString(),
            p.value("cobranca_id").toString(), ref, mes, 120000, 0, "producao",
            p.value("pago_em").toString(), "baixado", ids.join(','), agora};
        for (const QVariant& x : a)
            anotar.addBindValue(x);
        anotar.exec();
    }
    // Written before the COMMIT, so the cursor and the settled payments are stored together or not
    // at all.
    cursor.addBindValue(QStringLiteral("recebimentos_desde"));
    cursor.addBindValue(pagamentos.last().value("registrado_em").toString());
    cursor.exec();
    q.exec("COMMIT");
}

void limparBaixa()
{
    // Without this, a second prepararBaixa would append to the old list and fail its check for
    // exactly 500.
    pagamentos.clear();
    fecharPadrao();
}

// The slots are setup, measured code, base, reset between runs, and cleanup. reabrir serves both
// sides because both change the same tables.
const bool baixa = Bench::registrar({
    QStringLiteral("recebimentos: baixa de uma página de 500 PIX"),
    prepararBaixa,
    baixar,
    baixarCru,
    reabrir,
    limparBaixa,
    QStringLiteral("abaixo de 1 s, até 2× os comandos crus e a tela parada no máximo 100 ms"),
});

// 180.000 pagamentos antigos e cobranças encerradas, nenhuma conta ligada: as
// três consultas de haTrabalho rodam e nenhuma acha linha.
bool prepararGuardados(const Bench::Parametros&, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery pag(db), cob(db);
    pag.prepare("INSERT INTO recebimento_pagamentos (pagamento_id, cobranca_id, referencia, "
                "competencia, valor_centavos, situacao, pago_em) VALUES (?, ?, ?, '2025-01', "
                "100000, ?, ?)");
    cob.prepare("INSERT INTO recebimento_cobrancas (id, referencia, competencia, valor_centavos, "
                "idempotencia, cobranca_id, status, conta_id, ambiente, link_expira_em) VALUES "
                "(?, ?, '2025-01', 100000, ?, ?, ?, 'conta-1', 'producao', "
                "'2025-02-01T00:00:00Z')");
    const QDateTime base(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    // i % 5000 spreads the rows over 5,000 references, 36 for each. One payment in ten is
    // sem_aberto, and one charge in seven is CANCELADA with the rest CONCLUIDA, so no charge is
    // open. Payments are a minute apart, which takes the last one 125 days on, to 2025-05-06.
    for (int i = 1; i <= 180000; ++i) {
        pag.addBindValue(QStringLiteral("P%1").arg(i));
        pag.addBindValue(QString::number(i));
        pag.addBindValue(QStringLiteral("C-%1").arg(i % 5000));
        pag.addBindValue(i % 10 ? QStringLiteral("baixado") : QStringLiteral("sem_aberto"));
        pag.addBindValue(base.addSecs(i * 60).toString(Qt::ISODateWithMs));
        cob.addBindValue(i);
        cob.addBindValue(QStringLiteral("C-%1").arg(i % 5000));
        cob.addBindValue(QStringLiteral("k%1").arg(i));
        cob.addBindValue(QString::number(i));
        cob.addBindValue(i % 7 ? QStringLiteral("CONCLUIDA") : QStringLiteral("CANCELADA"));
        // If the payment fails, the charge is not attempted. The two error texts are joined
        // because either statement may be the one that failed.
        if (!pag.exec() || !cob.exec()) {
            *erro = pag.lastError().text() + cob.lastError().text();
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

// For C-17 the 36 stored charges match on reference, month, amount, account and environment, and
// all fail on status. LIMIT 1 therefore cannot end the search early, and this is the costly case
// of the lookup.
const QString sqlReaproveitar = QStringLiteral(
    "SELECT idempotencia FROM recebimento_cobrancas WHERE referencia = ? AND competencia = ? AND "
    "valor_centavos = ? AND conta_id = ? AND ambiente = ? AND status IN ('', 'ATIVA') AND "
    "(link_expira_em = '' OR link_expira_em > ?) ORDER BY id DESC LIMIT 1");

const bool haTrabalho = Bench::registrar({
    QStringLiteral("recebimentos: há o que buscar, com 180.000 pagamentos"),
    prepararGuardados,
    [] {
        // Finding work would mean that the stored rows are not the no-match case being timed,
        // hence the warning.
        if (RecebimentosSync::haTrabalho())
            qWarning() << "[Bench] haTrabalho achou trabalho";
    },
    {},
    {},
    fecharPadrao,
    QStringLiteral("abaixo de 5 ms"),
});

const bool reaproveitar = Bench::registrar({
    QStringLiteral("recebimentos: intenção para reaproveitar, com 180.000 cobranças"),
    prepararGuardados,
    [] {
        // Starts false so that only a query that really ran counts as a success; finding no row is
        // the expected result.
        bool ok = false;
        // Mede só a consulta: o valor não interessa, o ok diz se ela rodou.
        (void)Sql::valor(sqlReaproveitar,
            {"C-17", "2025-01", 100000, "conta-1", "producao", "2026-01-01T00:00:00Z"}, &ok);
        if (!ok)
            qWarning() << "[Bench] a consulta de reaproveitar falhou";
    },
    {},
    {},
    fecharPadrao,
    QStringLiteral("abaixo de 5 ms"),
});

} // namespace
