/*
 * Runs the payment search of RecebimentosSync against a simulator of the receipts service and
 * checks what it leaves behind. A typical test plants lançamentos in a fresh database and payments
 * in the simulator's state, calls passar() for one search, then reads the tables, the cursor kept
 * in recebimentos_desde and the two signals, baixasFeitas and aviso. Many tests search a second
 * time, because the cursor brings back the last payment already seen and nothing may be paid
 * twice. Failures are provoked with SQLite triggers, scripted replies and malformed payments, to
 * show what is undone, what is retried and where the cursor stops.
 */
#include "Apoio.h"
#include "ApoioBusca.h"
#include "ApoioRecebimentos.h"
#include "CfgApp.h"
#include "ContasRecebimento.h"
#include "OkExigido.h"
#include "Paginas.h"
#include "RecebimentosLocal.h"
#include "RecebimentosSync.h"

#include <QDir>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

using namespace ApoioRecebimentos;
using ApoioBusca::livro;
using ApoioBusca::passar;
using ApoioBusca::registro;

namespace {

// desdes() filters the simulator's requests by this path, and the service failure test scripts its
// reply on it, so both must match the path the search really asks for.
const QString caminhoPagamentos = QStringLiteral("/v1/recebimentos/pagamentos");

} // namespace

// Holds what a test needs to run alone: database, simulator, network manager and signal spies,
// rebuilt by init() and dropped by cleanup(). The notifier, the slice setting and the environment
// variable live outside the object, so they need resetting by hand.
class TesteBusca : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Servico> m_servico;
    std::unique_ptr<QNetworkAccessManager> m_rede;
    std::unique_ptr<QSignalSpy> m_baixas, m_avisos;

    // Dereferences m_servico, so it is valid only between init() and cleanup().
    Simulador& sim() { return *m_servico->sim; }
    // One entry per request, in order of arrival: the size tells how many pages were asked for and
    // each value is the cursor sent with that page. Full decoding lets the timestamps be compared
    // as plain text even if the colons travelled percent-encoded.
    QStringList desdes()
    {
        QStringList l;
        for (const auto& p : sim().pedidosEm(caminhoPagamentos))
            l << p.consulta.queryItemValue("desde", QUrl::FullyDecoded);
        return l;
    }
    // Replaces the whole list instead of adding to it. A test that calls it again makes the
    // earlier payments disappear from the service, though their rows stay in the database.
    void porPagamentos(const QVariantList& lista)
    {
        sim().estado().insert(QStringLiteral("recebimentos/pagamentos"), lista);
    }
    QVariantList pagamentos() { return sim().estado().value("recebimentos/pagamentos").toList(); }

    // O aluguel de março do contrato 12 (R$ 1.000,00) e a cobrança dele no
    // serviço; o id da cobrança, ou vazio.
    QString cobrarAluguel()
    {
        if (!lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"))
            return {};
        bool pronto = false;
        QString id;
        // The amount is in centavos and equals the lançamento created above. The reply arrives
        // later through the event loop, so the callback only stores the id and raises the flag
        // that esperar() watches.
        RecebimentosLocal::cobrar(
            m_rede.get(), "C-12", "2026-03", 100000, [&](const OrvalisRecebimentos::Resultado& r) {
                id = r.json.value("cobranca_id").toString();
                pronto = true;
            });
        // An empty id covers three cases: the lançamento could not be created, the reply never
        // came, or it came without cobranca_id. Callers only need to test for empty.
        return Apoio::esperar([&] { return pronto; }) ? id : QString();
    }

private slots:
    // The database is opened before montarEscritorio() fills in the office. The spies come last,
    // so signals raised during the setup are not counted and the sizes in the tests start from
    // zero.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_servico = std::make_unique<Servico>();
        m_rede = std::make_unique<QNetworkAccessManager>();
        QVERIFY(montarEscritorio());
        m_baixas = std::make_unique<QSignalSpy>(
            RecebimentosSync::notificador(), &RecebimentosSync::Notificador::baixasFeitas);
        m_avisos = std::make_unique<QSignalSpy>(
            RecebimentosSync::notificador(), &RecebimentosSync::Notificador::aviso);
        // Cleared here and again in cleanup(), so neither the shell that started the tests nor a
        // previous test decides whether the network may be used.
        qunsetenv("VINDARA_TESTE_REDE");
    }
    void cleanup()
    {
        // The slice setting is global to RecebimentosSync. Without this, a test that asked for a
        // slice of 0 would change how the following ones run; -1 is the value the data rows use
        // for the ordinary run.
        RecebimentosSync::definirFatia(-1);
        qunsetenv("VINDARA_TESTE_REDE");
        // Released in the reverse order of use: the spies first, then the network manager before
        // the simulator it talks to, and the database last.
        m_baixas.reset();
        m_avisos.reset();
        m_rede.reset();
        m_servico.reset();
        m_banco.reset();
    }

    void primeiraBuscaDesdeOComeco()
    {
        QVERIFY(passar(m_rede.get()));
        // Writing an empty cursor must count the same as having none. Both searches are therefore
        // expected to start from the fixed initial date, which is why the list below holds the
        // same text twice.
        QVERIFY(CfgApp::gravar("recebimentos_desde", ""));
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(desdes(), QStringList(2, "2026-01-01T00:00:00.000Z"));
        QCOMPARE(m_baixas->size(), 0);
    }

    // Do pedido da cobrança ao lançamento pago, pelo simulador.
    void cobrarPagarEBaixar()
    {
        const QString id = cobrarAluguel();
        QVERIFY(!id.isEmpty());
        bool pronto = false;
        // The flag takes r.ok, not just true: a payment refused by the simulator leaves it false
        // and the wait below fails, instead of the test going on without a payment.
        OrvalisRecebimentos::simularPagamento(
            m_rede.get(), id, [&](const OrvalisRecebimentos::Resultado& r) { pronto = r.ok; });
        QVERIFY(Apoio::esperar([&] { return pronto; }));
        QVERIFY(passar(m_rede.get()));
        // texto() joins columns with a bar and rows with a line break, so one comparison covers
        // several fields at once.
        QCOMPARE(Apoio::texto("SELECT situacao, forma_pagamento FROM lancamentos WHERE id = 20"),
            QStringLiteral("pago|pix_auto"));
        QCOMPARE(
            Apoio::texto("SELECT status FROM recebimento_cobrancas"), QStringLiteral("CONCLUIDA"));
        QCOMPARE(
            Apoio::texto("SELECT cobranca_id, situacao, lancamentos FROM recebimento_pagamentos"),
            id + QStringLiteral("|baixado|20"));
        // There is one signal per search, not one per payment. Its first argument is the number of
        // payments settled, the second tells whether they are test ones and the third carries the
        // summary lines.
        QCOMPARE(m_baixas->size(), 1);
        QCOMPARE(m_baixas->first().at(0).toInt(), 1);
        // Only checked for not being empty, because here the registration time comes from the
        // simulator and not from registro().
        QVERIFY(!Apoio::cfg("recebimentos_desde").isEmpty());
    }

    // Quem paga, na página do simulador: cola o copia-e-cola do aviso ou escolhe
    // a cobrança em aberto; na busca seguinte o pagamento entra sozinho.
    void pagaPelaPaginaDeQuemPaga_data()
    {
        QTest::addColumn<bool>("colando");
        QTest::newRow("cola o copia-e-cola") << true;
        QTest::newRow("escolhe a cobrança") << false;
    }
    void pagaPelaPaginaDeQuemPaga()
    {
        QFETCH(bool, colando);
        const QString id = cobrarAluguel();
        QVERIFY(!id.isEmpty());
        const Apoio::Pagina aberta = Apoio::abrirPagina(sim().url() + "/pagar-pix");
        QCOMPARE(aberta.status, 200);
        QVERIFY2(aberta.html.contains("value=\"" + id + "\""), qPrintable(aberta.html));
        // The code is built again from the same contract, month and amount used in
        // cobrarAluguel(). A difference in any of them would give a code that does not lead to the
        // open charge.
        const QString codigo
            = ContasRecebimento::pixCopiaECola("C-12", "2026-03", 100000, OkExigido());
        QVERIFY(!codigo.isEmpty());
        // The same form accepts either field: the pasted code, or the id of a charge picked from
        // the list. Only one is sent in each run.
        const Apoio::Pagina paga = Apoio::mandarFormulario(sim().url() + "/pagar-pix",
            {colando ? qMakePair(QStringLiteral("codigo"), codigo)
                     : qMakePair(QStringLiteral("cobranca"), id)});
        QCOMPARE(paga.status, 200);
        // The simulator's page writes the amount without a thousands separator, unlike the
        // application's own messages, which say R$ 1.000,00.
        QVERIFY2(paga.html.contains("Pago: R$ 1000,00 da cobrança " + id), qPrintable(paga.html));
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(Apoio::texto("SELECT situacao, forma_pagamento FROM lancamentos WHERE id = 20"),
            QStringLiteral("pago|pix_auto"));
        QCOMPARE(m_baixas->size(), 1);
        // Paga uma vez só: a página não acha mais a cobrança em aberto.
        QCOMPARE(Apoio::mandarFormulario(
                     sim().url() + "/pagar-pix", {qMakePair(QStringLiteral("codigo"), codigo)})
                     .status,
            404);
    }

    void resumoComMultaEJuros()
    {
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"));
        // The parts must add up to the amount paid: 100000 of rent + 1500 of fine + 500 of
        // interest = 102000 centavos. The 0 before them is the amount refunded.
        QVariantMap p
            = pagamento("P1", "C-12", "2026-03", 102000, registro(1), "producao", 0, 1500, 500);
        p.insert("pago_em", "2026-03-15T15:00:00.000Z");
        porPagamentos({p});
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(m_baixas->size(), 1);
        const QList<QVariant> sinal = m_baixas->first();
        QCOMPARE(sinal.at(0).toInt(), 1);
        QCOMPARE(sinal.at(1).toBool(), false);
        // The summary and pago_em use the local date, while the service sends UTC. The expected
        // text goes through the same conversion, so the test holds in whatever time zone it runs.
        const QString data = QDateTime::fromString("2026-03-15T15:00:00.000Z", Qt::ISODateWithMs)
                                 .toLocalTime()
                                 .toString("dd/MM/yyyy");
        QCOMPARE(sinal.at(2).toStringList(),
            QStringList{QStringLiteral("Carla Dias — R$ 1.020,00, pago em %1 (com multa e juros: "
                                       "R$ 20,00, 3 dias de atraso)")
                            .arg(data)});
        // valor_pago is stored in reais as a fraction. Rounding before the cast keeps 1020.00 *
        // 100 from losing a centavo to floating point.
        QCOMPARE(Apoio::texto("SELECT CAST(ROUND(valor_pago * 100) AS INTEGER), pago_em FROM "
                              "lancamentos WHERE id = 20"),
            QStringLiteral("102000|")
                + QDateTime::fromString("2026-03-15T15:00:00.000Z", Qt::ISODateWithMs)
                      .toLocalTime()
                      .date()
                      .toString(Qt::ISODate));
        QCOMPARE(Apoio::texto("SELECT situacao, lancamentos FROM recebimento_pagamentos"),
            QStringLiteral("baixado|20"));
        QCOMPARE(m_avisos->size(), 0);
    }

    void mesmoPagamentoDuasVezesNaPaginaEDepois()
    {
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"));
        QVERIFY(lancamento(21, "2026-03", "taxa", 30000, "2026-03-10"));
        // The 120000 paid settle the 100000 of rent and leave 20000 for the fee of 30000. The fee
        // is reduced to 20000 and paid, and the missing 10000 become a new open lançamento, hence
        // three rows in the end.
        porPagamentos({pagamento("P1", "C-12", "2026-03", 120000, registro(1))});
        // Makes the service send P1 twice within the same page. The second search then brings it a
        // third time, and neither repetition may split the fee again.
        sim().estado().insert("recebimentos/repetir", QStringList{"P1"});
        QVERIFY(passar(m_rede.get()));
        const QString depois = livro();
        QVERIFY2(depois.contains("Taxa (restante)"), qPrintable(depois));
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(livro(), depois);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lancamentos").toInt(), 3);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM recebimento_pagamentos").toInt(), 1);
        QCOMPARE(m_baixas->size(), 1);
        QCOMPARE(m_avisos->size(), 0);
        QCOMPARE(desdes().size(), 2);
        // The cursor is the registration time of the last payment treated and the service includes
        // that instant in its answer. P1 therefore comes back, and it is its row in
        // recebimento_pagamentos that stops a second settlement.
        QCOMPARE(desdes().at(1), registro(1));
    }

    // O mesmo id de novo, com outro valor e para outro contrato: não é o mesmo
    // pagamento; fica guardado como veio e é dito, e o primeiro fica como estava.
    void mesmoIdComOutroValor()
    {
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"));
        const QVariantMap primeiro = pagamento("P1", "C-12", "2026-03", 1000, registro(1));
        const QVariantMap outro = pagamento("P1", "C-13", "2026-03", 130000, registro(2));
        porPagamentos({primeiro, outro});
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(Apoio::texto("SELECT pagamento_id, referencia, valor_centavos FROM "
                              "recebimento_pagamentos"),
            QStringLiteral("P1|C-12|1000"));
        QStringList recusas;
        // The first payment may raise a warning of its own, so only the refusals are picked out
        // and counted.
        for (const QList<QVariant>& a : std::as_const(*m_avisos))
            if (a.at(0).toString().contains("não foi aceito"))
                recusas << a.at(0).toString();
        QCOMPARE(recusas.size(), 1);
        QVERIFY2(recusas.first().startsWith(
                     "Chegou do serviço de recebimentos um pagamento que não foi aceito: a "
                     "identificação P1 já veio antes num pagamento de R$ 10,00 (C-12 de 2026-03), "
                     "e agora veio com R$ 1.300,00 (C-13 de 2026-03).\n\nNada foi baixado."),
            qPrintable(recusas.first()));
        const QDir pasta(m_banco->pasta().dados() + "/recebimentos-anomalias");
        const QStringList guardados = pasta.entryList({"*.json"}, QDir::Files);
        QCOMPARE(guardados.size(), 1);
        QFile f(pasta.filePath(guardados.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The stored file must hold the refused payment exactly as it came, including the other
        // contract and amount, because the table keeps only the first one.
        QCOMPARE(QJsonDocument::fromJson(f.readAll()).object().value("pagamento").toObject(),
            QJsonObject::fromVariantMap(outro));
        QVERIFY(recusas.first().contains(QDir::toNativeSeparators(f.fileName())));
        // The cursor goes past the refused payment. If it stopped there, the same refusal would
        // come back and be announced at each search.
        QCOMPARE(Apoio::cfg("recebimentos_desde"), registro(2));
    }

    // Dois pagamentos da mesma cobrança na página (o segundo já na mesma
    // transação do primeiro): o primeiro paga, o segundo não acha nada em aberto.
    // E o cursor de volta ao começo traz os dois de novo sem pagar nada outra vez.
    void duasNaMesmaCobrancaECursorDoComeco_data()
    {
        QTest::addColumn<int>("fatiaMs");
        // With -1 the whole page fits in one slice; with 0 the search hands over after each
        // payment. The result must be the same, wherever the work is interrupted.
        QTest::newRow("uma fatia") << -1;
        QTest::newRow("uma fatia por pagamento") << 0;
    }
    void duasNaMesmaCobrancaECursorDoComeco()
    {
        QFETCH(int, fatiaMs);
        RecebimentosSync::definirFatia(fatiaMs);
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"));
        porPagamentos({pagamento("P1", "C-12", "2026-03", 100000, registro(1)),
            pagamento("P2", "C-12", "2026-03", 100000, registro(2))});
        QVERIFY(passar(m_rede.get()));
        const QString depois = livro();
        QCOMPARE(depois, QStringLiteral("20|100000|pago|100000|pix_auto|Aluguel"));
        QCOMPARE(
            Apoio::texto("SELECT pagamento_id, situacao, lancamentos FROM recebimento_pagamentos "
                         "ORDER BY 1"),
            QStringLiteral("P1|baixado|20\nP2|sem_aberto|"));
        QCOMPARE(m_baixas->size(), 1);
        QCOMPARE(m_baixas->first().at(0).toInt(), 1);
        QCOMPARE(m_avisos->size(), 1);
        QVERIFY(m_avisos->first().at(0).toString().contains("mas não há nada em aberto"));
        QCOMPARE(Apoio::cfg("recebimentos_desde"), registro(2));

        // Erasing the cursor makes the service send P1 and P2 from the beginning. The counts of
        // rows, signals and warnings below must stay as they were, and the cursor must end up at
        // registro(2) again.
        QVERIFY(CfgApp::gravar("recebimentos_desde", ""));
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(desdes().last(), QStringLiteral("2026-01-01T00:00:00.000Z"));
        QCOMPARE(livro(), depois);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM recebimento_pagamentos").toInt(), 2);
        QCOMPARE(m_baixas->size(), 1);
        QCOMPARE(m_avisos->size(), 1);
        QCOMPARE(Apoio::cfg("recebimentos_desde"), registro(2));
    }

    void paginas_data()
    {
        QTest::addColumn<int>("quantos");
        QTest::addColumn<bool>("preso");
        QTest::addColumn<int>("pedidos");
        // A page holds up to 500 payments, and a full one means there may be more. So 1250 take
        // 500 + 500 + 250 in three requests, 499 end in one, and exactly 500 need a second request
        // that comes back empty.
        QTest::newRow("1.250 em três páginas") << 1250 << false << 3;
        QTest::newRow("499 numa") << 499 << false << 1;
        QTest::newRow("500 pede a seguinte") << 500 << false << 2;
        // Here the full page does not move the cursor forward. Asking again would bring the same
        // page for ever, so the search stops after one request.
        QTest::newRow("cursor preso para") << 500 << true << 1;
    }
    void paginas()
    {
        QFETCH(int, quantos);
        QFETCH(bool, preso);
        QFETCH(int, pedidos);
        QVERIFY(ApoioBusca::pagamentosDeContratos(sim(), quantos));
        sim().estado().insert("recebimentos/cursor_preso", preso);
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(desdes().size(), pedidos);
        QCOMPARE(m_baixas->size(), 1);
        // All the pages of a search are added up in a single signal, with one summary line per
        // payment.
        QCOMPARE(m_baixas->first().at(0).toInt(), quantos);
        QCOMPARE(m_baixas->first().at(2).toStringList().size(), quantos);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lancamentos WHERE situacao = 'pago'").toInt(),
            quantos);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM recebimento_pagamentos").toInt(), quantos);
        // With the cursor held back by the simulator its final value is not checked; in the other
        // rows it must be that of the last payment.
        if (!preso)
            QCOMPARE(Apoio::cfg("recebimentos_desde"), registro(quantos));
    }

    // O terceiro falha: os outros da página são tratados, o cursor fica no
    // registro dele e nenhuma página a mais é pedida; a busca seguinte o paga.
    void falhaNoTerceiro_data()
    {
        QTest::addColumn<bool>("semRegistro");
        QTest::addColumn<int>("fatiaMs");
        QTest::newRow("com registrado_em") << false << -1;
        QTest::newRow("sem registrado_em") << true << -1;
        QTest::newRow("com registrado_em, uma fatia por pagamento") << false << 0;
        QTest::newRow("sem registrado_em, uma fatia por pagamento") << true << 0;
    }
    void falhaNoTerceiro()
    {
        QFETCH(bool, semRegistro);
        QFETCH(int, fatiaMs);
        RecebimentosSync::definirFatia(fatiaMs);
        QVERIFY(ApoioBusca::pagamentosDeContratos(sim(), 500));
        // Only lançamento 5002, the one paid by P3, refuses to be updated. ABORT turns the update
        // into an error, and being TEMP the trigger exists only on the connection that created it,
        // so the search must be using that same connection.
        QVERIFY(Apoio::sql("CREATE TEMP TRIGGER quebra BEFORE UPDATE ON lancamentos WHEN OLD.id = "
                           "5002 BEGIN SELECT RAISE(ABORT, 'falhou'); END"));
        if (semRegistro)
            sim().estado().insert("recebimentos/sem_registrado", QStringList{"P3"});
        QVERIFY(passar(m_rede.get()));
        // A full page of 500 would normally lead to a second request, as in paginas(). The failure
        // prevents it, since a later page would carry the cursor past P3.
        QCOMPARE(desdes().size(), 1);
        QCOMPARE(m_baixas->size(), 1);
        QCOMPARE(m_baixas->first().at(0).toInt(), 499);
        QCOMPARE(Apoio::valor("SELECT situacao FROM lancamentos WHERE id = 5002").toString(),
            QStringLiteral("aberto"));
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM recebimento_pagamentos WHERE pagamento_id = 'P3'")
                .toInt(),
            0);
        // Without registrado_em there is no instant to go back to, so the cursor stays as it was,
        // empty, and the next search starts from the initial date.
        QCOMPARE(Apoio::cfg("recebimentos_desde"), semRegistro ? QString() : registro(3));

        QVERIFY(Apoio::sql("DROP TRIGGER quebra"));
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(
            desdes().at(1), semRegistro ? QStringLiteral("2026-01-01T00:00:00.000Z") : registro(3));
        QCOMPARE(m_baixas->size(), 2);
        // The second search brings back the later payments together with P3, but they already have
        // their rows. Only P3 counts, so the signal says 1.
        QCOMPARE(m_baixas->at(1).at(0).toInt(), 1);
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM lancamentos WHERE situacao = 'pago'").toInt(), 500);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lancamentos").toInt(), 500);
        QCOMPARE(m_avisos->size(), 0);
    }

    // Uma falha em cada passo da baixa de um pagamento (a linha do pagamento
    // e a cobrança CONCLUIDA incluídas): nada fica gravado, e a busca seguinte
    // paga cada lançamento uma vez, com um restante só e sem aviso falso.
    void falhaEmCadaPasso_data()
    {
        QTest::addColumn<QString>("gatilho");
        // Each row blocks one write of the same settlement. UPDATE OF fires only when the
        // statement sets that column, which separates paying the lançamento from the other changes
        // made to it.
        QTest::newRow("restante") << "BEFORE INSERT ON lancamentos";
        QTest::newRow("pagar") << "BEFORE UPDATE OF situacao ON lancamentos";
        QTest::newRow("cobrança concluída") << "BEFORE UPDATE OF status ON recebimento_cobrancas";
        QTest::newRow("linha do pagamento") << "BEFORE INSERT ON recebimento_pagamentos";
    }
    void falhaEmCadaPasso()
    {
        QFETCH(QString, gatilho);
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"));
        QVERIFY(lancamento(21, "2026-03", "taxa", 30000, "2026-03-10"));
        // The charge is written straight into the table, already ATIVA and with the id cP1, the
        // one that payment P1 refers to. Without it there would be no status to turn into
        // CONCLUIDA, and that step could not fail.
        QVERIFY(Apoio::sql("INSERT INTO recebimento_cobrancas (id, referencia, competencia, "
                           "valor_centavos, conta_id, ambiente, idempotencia, cobranca_id, status) "
                           "VALUES (1, 'C-12', '2026-03', 120000, 'conta-77', 'producao', 'k1', "
                           "'cP1', 'ATIVA')"));
        porPagamentos({pagamento("P1", "C-12", "2026-03", 120000, registro(1))});
        const QString antes = livro();
        QVERIFY(Apoio::sql(
            QStringLiteral("CREATE TEMP TRIGGER quebra %1 BEGIN SELECT RAISE(ABORT, 'falhou'); END")
                .arg(gatilho)));
        QVERIFY(passar(m_rede.get()));
        // The writes before the blocked one must be undone as well. Otherwise the next search
        // would find the fee already reduced, or a remainder already created, and would split it
        // again.
        QCOMPARE(livro(), antes);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM recebimento_pagamentos").toInt(), 0);
        QCOMPARE(Apoio::valor("SELECT status FROM recebimento_cobrancas").toString(),
            QStringLiteral("ATIVA"));
        QCOMPARE(m_baixas->size(), 0);

        QVERIFY(Apoio::sql("DROP TRIGGER quebra"));
        // The first of these two searches settles the payment; the second shows that it is not
        // settled again when it comes back at the cursor.
        QVERIFY(passar(m_rede.get()));
        QVERIFY(passar(m_rede.get()));
        // livro() gives id, amount, situation, amount paid, form of payment and description. The
        // remainder, 22, shows 0 paid and no form of payment because it is still open.
        QCOMPARE(livro(),
            QStringLiteral("20|100000|pago|100000|pix_auto|Aluguel\n21|20000|pago|20000|pix_auto|"
                           "Taxa\n22|10000|aberto|0||Taxa (restante)"));
        QCOMPARE(
            Apoio::texto("SELECT pagamento_id, situacao, lancamentos FROM recebimento_pagamentos"),
            QStringLiteral("P1|baixado|20,21"));
        QCOMPARE(Apoio::valor("SELECT status FROM recebimento_cobrancas").toString(),
            QStringLiteral("CONCLUIDA"));
        QCOMPARE(m_baixas->size(), 1);
        QCOMPARE(m_avisos->size(), 0);
    }

    void devolucoes()
    {
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"));
        QVERIFY(lancamento(30, "2026-03", "aluguel", 50000, "2026-03-10", 13));
        porPagamentos({pagamento("P1", "C-12", "2026-03", 100000, registro(1)),
            pagamento("P2", "C-13", "2026-03", 50000, registro(2), "producao", 1000)});
        QVERIFY(passar(m_rede.get()));
        // O que já veio com devolução é baixado pelo valor pago e avisado.
        QCOMPARE(m_avisos->size(), 1);
        QVERIFY2(m_avisos->at(0).at(0).toString().startsWith(
                     "O PIX de R$ 500,00 de Carla Dias (pago em "),
            qPrintable(m_avisos->at(0).at(0).toString()));
        QVERIFY(m_avisos->at(0).at(0).toString().contains("já veio com R$ 10,00 DEVOLVIDOS"));
        QCOMPARE(Apoio::valor("SELECT situacao FROM lancamentos WHERE id = 30").toString(),
            QStringLiteral("pago"));

        // A devolução que aparece depois é avisada uma vez.
        const QString antes = livro();
        // The same id with the same amount is still the same payment, so it is not refused. The
        // new registration time, registro(3), puts it past the cursor, and the 30000 refunded are
        // compared with what the row had stored.
        QVariantMap p1 = pagamento("P1", "C-12", "2026-03", 100000, registro(3), "producao", 30000);
        porPagamentos({p1});
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(m_avisos->size(), 2);
        QVERIFY(m_avisos->at(1).at(0).toString().startsWith("O PIX de R$ 1.000,00 de Carla Dias"));
        QVERIFY(m_avisos->at(1).at(0).toString().contains("teve R$ 300,00 DEVOLVIDOS"));
        QCOMPARE(Apoio::valor("SELECT devolvido_centavos FROM recebimento_pagamentos WHERE "
                              "pagamento_id = 'P1'")
                     .toLongLong(),
            qint64(30000));
        // Comes once more with a later time but the same refund. As devolvido_centavos already
        // says 30000, nothing is new and no warning is raised.
        p1.insert("registrado_em", registro(4));
        porPagamentos({p1});
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(m_avisos->size(), 2);
        // A refund is only announced and recorded: the lançamentos stay paid, and reopening them
        // is left to whoever reads the warning.
        QCOMPARE(livro(), antes);
    }

    void pagamentoDeTeste_data()
    {
        QTest::addColumn<QString>("ambiente");
        QTest::newRow("escritório em produção") << "producao";
        QTest::newRow("escritório em teste") << "sandbox";
    }
    void pagamentoDeTeste()
    {
        QFETCH(QString, ambiente);
        QVERIFY(RecebimentosLocal::definirAmbiente(ambiente));
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"));
        porPagamentos({pagamento("P1", "C-12", "2026-03", 100000, registro(1), "sandbox")});
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(m_avisos->size(), 0);
        if (ambiente == QLatin1String("producao")) {
            // In production a test payment gets a row, so it is known when it comes back, but it
            // settles nothing and raises neither a signal nor a warning.
            QCOMPARE(Apoio::texto("SELECT situacao FROM recebimento_pagamentos"),
                QStringLiteral("ignorado_teste"));
            QCOMPARE(Apoio::valor("SELECT situacao FROM lancamentos").toString(),
                QStringLiteral("aberto"));
            QCOMPARE(m_baixas->size(), 0);
            return;
        }
        // With the office itself in sandbox the payment does settle the lançamento, but under
        // pix_teste, so it can be told apart from a real pix_auto.
        QCOMPARE(Apoio::texto("SELECT situacao, forma_pagamento FROM lancamentos"),
            QStringLiteral("pago|pix_teste"));
        QCOMPARE(m_baixas->size(), 1);
        QCOMPARE(m_baixas->first().at(1).toBool(), true);
        QVERIFY(m_baixas->first().at(2).toStringList().first().endsWith(" (TESTE)"));
    }

    void nadaEmAberto()
    {
        // Neither contract has a lançamento in this test. The second charge has an empty
        // cobranca_id, as one with no id from the service yet.
        QVERIFY(Apoio::sql("INSERT INTO recebimento_cobrancas (id, referencia, competencia, "
                           "valor_centavos, idempotencia, cobranca_id, status) VALUES (1, 'C-44', "
                           "'2026-03', 100, 'k1', 'cP1', 'ATIVA'), (2, 'C-45', '2026-03', 100, "
                           "'k2', '', '')"));
        QVariantMap p = pagamento("P1", "C-44", "2026-03", 100000, registro(1));
        QVariantMap semCobranca = pagamento("P2", "C-45", "2026-03", 100, registro(2));
        // A payment without cobranca_id must not be matched to the charge whose id is empty too.
        // If it were, charge 2 would be closed by comparing empty with empty.
        semCobranca.remove("cobranca_id");
        porPagamentos({p, semCobranca});
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(Apoio::texto("SELECT situacao FROM recebimento_pagamentos ORDER BY pagamento_id"),
            QStringLiteral("sem_aberto\nsem_aberto"));
        // The charge is closed even when there is nothing to settle and although its 100 centavos
        // differ from the 100000 paid: the id is what links them. The line break followed by
        // nothing is the empty status of charge 2.
        QCOMPARE(Apoio::texto("SELECT status FROM recebimento_cobrancas ORDER BY id"),
            QStringLiteral("CONCLUIDA\n"));
        QCOMPARE(m_baixas->size(), 0);
        QCOMPARE(m_avisos->size(), 2);
        const QString texto = m_avisos->first().at(0).toString();
        QVERIFY2(
            texto.startsWith("Chegou um PIX de R$ 1.000,00 de C-44 (pago em "), qPrintable(texto));
        QVERIFY(texto.contains(", C-44 de 2026-03), mas não há nada em aberto para ele"));
    }

    // Respostas que não valem: nada baixado, a resposta guardada e mostrada, e o
    // pagamento bom que vem depois baixado como sempre.
    void pagamentoQueNaoVale_data()
    {
        // campo is usually a key of the payment, to be replaced by valor, or removed when valor is
        // an invalid QVariant. The texts "multa" and "multa e juros" are not keys: the test treats
        // them apart and builds the encargos.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("motivo");
        const QString semId = "sem a sua identificação";
        const QString valorRuim = "o valor pago não é um valor em centavos válido";
        QTest::newRow("sem id") << "pagamento_id" << QVariant() << semId;
        QTest::newRow("id vazio") << "pagamento_id" << QVariant("") << semId;
        QTest::newRow("id número") << "pagamento_id" << QVariant(7) << semId;
        QTest::newRow("valor zero") << "valor_centavos" << QVariant(0) << valorRuim;
        QTest::newRow("valor negativo") << "valor_centavos" << QVariant(-100000) << valorRuim;
        // The type counts, not just the content: digits sent as text are refused, and so is 1000.5
        // in the next row, instead of being converted or cut to whole centavos.
        QTest::newRow("valor texto") << "valor_centavos" << QVariant("100000") << valorRuim;
        QTest::newRow("valor fracionado") << "valor_centavos" << QVariant(1000.5) << valorRuim;
        QTest::newRow("valor acima do PIX")
            << "valor_centavos" << QVariant(qint64(1000000000000000)) << valorRuim;
        QTest::newRow("devolvido acima do pago")
            << "devolvido_centavos" << QVariant(200000) << "o valor devolvido não vale";
        QTest::newRow("pago em 2099")
            << "pago_em" << QVariant("2099-03-15T15:00:00.000Z") << "a data do pagamento não vale";
        QTest::newRow("pago em texto")
            << "pago_em" << QVariant("ontem") << "a data do pagamento não vale";
        // Fine and interest both equal the amount paid, so together they are twice what came in.
        // The amount paid alone is still accepted, and the refusal has to come from the check on
        // the charges.
        QTest::newRow("multa e juros de bilhões, somando mais que o pago")
            << "multa e juros" << QVariant(qint64(999999999999))
            << "a multa e os juros não são valores válidos";
        // The sums agree, 100000 + 90000 = 190000 paid, so the arithmetic finds nothing wrong.
        // What refuses it is the comparison with what the contract's rules give for the delay.
        QTest::newRow("multa além das regras do contrato")
            << "multa" << QVariant(90000) << "passam do que as regras do contrato dão";
    }

    void pagamentoQueNaoVale()
    {
        QFETCH(QString, campo);
        QFETCH(QVariant, valor);
        QFETCH(QString, motivo);
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"));
        QVERIFY(lancamento(21, "2026-04", "aluguel", 100000, "2026-04-10"));
        QVariantMap ruim = pagamento("P1", "C-12", "2026-03", 100000, registro(1));
        // Five days after the due date of 10 March, in agreement with the dias_atraso of 5 used
        // below, so the delay is not what gets the payment refused.
        ruim.insert("pago_em", "2026-03-15T15:00:00.000Z");
        if (campo == "multa") {
            ruim.insert("valor_centavos", 100000 + valor.toLongLong());
            ruim.insert("encargos",
                QVariantMap{{"multa_centavos", valor}, {"juros_centavos", 0}, {"dias_atraso", 5}});
        } else if (campo == "multa e juros") {
            ruim.insert("valor_centavos", valor);
            ruim.insert("encargos",
                QVariantMap{
                    {"multa_centavos", valor}, {"juros_centavos", valor}, {"dias_atraso", 5}});
        } else if (valor.isValid()) {
            ruim.insert(campo, valor);
        } else {
            ruim.remove(campo);
        }
        // Registered after the bad payment and for another month, so it shows that a refusal does
        // not stop the rest of the page.
        const QVariantMap bom = pagamento("P2", "C-12", "2026-04", 100000, registro(2));
        porPagamentos({ruim, bom});
        QVERIFY(passar(m_rede.get()));

        QCOMPARE(Apoio::texto("SELECT id, situacao FROM lancamentos ORDER BY id"),
            QStringLiteral("20|aberto\n21|pago"));
        // A refused payment leaves no row in the table; its only traces are the stored file and
        // the warning that names it.
        QCOMPARE(Apoio::texto("SELECT pagamento_id, situacao FROM recebimento_pagamentos"),
            QStringLiteral("P2|baixado"));
        QCOMPARE(m_avisos->size(), 1);
        const QString texto = m_avisos->first().at(0).toString();
        QVERIFY2(texto.startsWith("Chegou do serviço de recebimentos um pagamento que não foi "
                                  "aceito: "),
            qPrintable(texto));
        QVERIFY2(texto.contains(motivo), qPrintable(texto));
        QVERIFY2(texto.contains("Nada foi baixado"), qPrintable(texto));
        const QDir pasta(m_banco->pasta().dados() + "/recebimentos-anomalias");
        const QStringList guardados = pasta.entryList({"*.json"}, QDir::Files);
        QCOMPARE(guardados.size(), 1);
        QFile f(pasta.filePath(guardados.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(o.value("pagamento").toObject(), QJsonObject::fromVariantMap(ruim));
        QVERIFY(texto.contains(QDir::toNativeSeparators(f.fileName())));
        // The stored answer must not be readable by the group or by other users of the machine.
        QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        // O cursor passou dos dois: a busca seguinte não os traz de novo.
        QCOMPARE(Apoio::cfg("recebimentos_desde"), registro(2));
    }

    void portoes()
    {
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100, "2026-03-10"));
        porPagamentos({pagamento("P1", "C-12", "2026-03", 100, registro(1))});
        RecebimentosSync::sincronizar(nullptr);
        QVERIFY(!RecebimentosSync::sincronizando());

        Apoio::redeDeTeste("outro");
        RecebimentosSync::sincronizar(m_rede.get());
        QVERIFY(!RecebimentosSync::sincronizando());
        Apoio::redeDeTeste("responsavel");
        QVERIFY(passar(m_rede.get()));
        // Counts the requests since the start of the test: only the third call sent one, so
        // neither the null network manager nor the "outro" setting got as far as the service.
        QCOMPARE(desdes().size(), 1);

        // Uma segunda chamada com a busca em andamento não faz nada.
        sim().limparPedidos();
        // sincronizar() returns with the search still running, since the reply needs the event
        // loop. The second call below therefore surely finds it in progress, and the single
        // request shows it was ignored.
        RecebimentosSync::sincronizar(m_rede.get());
        QVERIFY(RecebimentosSync::sincronizando());
        RecebimentosSync::sincronizar(m_rede.get());
        QVERIFY(Apoio::esperar([] { return !RecebimentosSync::sincronizando(); }));
        QCOMPARE(desdes().size(), 1);

        // Nada a acompanhar: nenhuma conta ligada, cobrança aberta no serviço nem
        // baixa dos últimos 90 dias.
        sim().limparPedidos();
        // The conditions are switched off first and then tried one at a time, so each check of
        // haTrabalho() depends on a single reason.
        QVERIFY(Apoio::sql("UPDATE contas_recebimento SET conta_servidor = ''"));
        QVERIFY(
            Apoio::sql("UPDATE recebimento_pagamentos SET pago_em = '2025-01-01T00:00:00.000Z'"));
        QVERIFY(!RecebimentosSync::haTrabalho());
        RecebimentosSync::sincronizar(m_rede.get());
        QVERIFY(!RecebimentosSync::sincronizando());
        QVERIFY(Apoio::sql("INSERT INTO recebimento_cobrancas (id, referencia, valor_centavos, "
                           "idempotencia, cobranca_id, status) VALUES (1, 'C-1', 1, 'k', '9', "
                           "'ATIVA')"));
        QVERIFY(RecebimentosSync::haTrabalho());
        // Cancelling the charge takes that reason away again, leaving only the recent settlement.
        // Its 89 days keep it inside the limit of 90 with a day to spare.
        QVERIFY(Apoio::sql("UPDATE recebimento_cobrancas SET status = 'CANCELADA'"));
        QVERIFY(Apoio::sql("UPDATE recebimento_pagamentos SET pago_em = ?",
            {isoMs(QDateTime::currentDateTimeUtc().addDays(-89))}));
        QVERIFY(RecebimentosSync::haTrabalho());
        // Covers the whole last part: with nothing to follow the search sends no request, and
        // haTrabalho() answers from the local database alone.
        QCOMPARE(sim().pedidos().size(), 0);
    }

    void falhaDoServicoNaoMexeNoCursor()
    {
        // A cursor other than the initial date shows that the error neither erases it nor moves
        // it. The single request below also shows that the search does not insist after a 500.
        QVERIFY(CfgApp::gravar("recebimentos_desde", registro(7)));
        sim().roteirizar(caminhoPagamentos, Simulador::Resposta::json({{"erro", "x"}}, 500));
        QVERIFY(passar(m_rede.get()));
        QCOMPARE(Apoio::cfg("recebimentos_desde"), registro(7));
        QCOMPARE(desdes(), QStringList{registro(7)});
    }

    // As consultas que rodam a cada cinco minutos vão pelo índice.
    void planosPorIndice_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("indice");
        // The queries are written out here, so what is checked is this text. When one of them
        // changes in the application, it has to be changed here as well.
        QTest::newRow("cobrança aberta no serviço")
            << "SELECT 1 FROM recebimento_cobrancas WHERE status IN ('', 'ATIVA') AND cobranca_id "
               "<> '' LIMIT 1"
            << "receb_cob_status";
        QTest::newRow("baixa dos últimos 90 dias")
            << "SELECT 1 FROM recebimento_pagamentos WHERE situacao = 'baixado' AND pago_em >= ? "
               "LIMIT 1"
            << "receb_pag_situacao";
        QTest::newRow("reaproveitar a intenção")
            << "SELECT idempotencia FROM recebimento_cobrancas WHERE referencia = ? AND "
               "competencia = ? AND valor_centavos = ? AND conta_id = ? AND ambiente = ? AND "
               "status IN ('', 'ATIVA') AND (link_expira_em = '' OR link_expira_em > ?) ORDER BY "
               "id DESC LIMIT 1"
            << "receb_cob_ref";
    }
    void planosPorIndice()
    {
        QFETCH(QString, consulta);
        QFETCH(QString, indice);
        // EXPLAIN QUERY PLAN does not run the query, so a dummy text is enough for each parameter;
        // only their number has to match the question marks.
        const QString plano = Apoio::texto("EXPLAIN QUERY PLAN " + consulta,
            QVariantList(consulta.count('?'), QStringLiteral("x")));
        // Both words are needed: SQLite can name an index in a SCAN too, which walks through all
        // of it, while SEARCH goes straight to the matching rows.
        QVERIFY2(plano.contains("SEARCH") && plano.contains(indice), qPrintable(plano));
    }
};

// Starts a QCoreApplication, without a graphical interface but with the event loop that the
// network and the waits depend on. The moc file is included below because the class with Q_OBJECT
// is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TesteBusca)
#include "tst_recebimentos_busca.moc"
