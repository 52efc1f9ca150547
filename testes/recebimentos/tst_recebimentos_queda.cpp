/*
 * Stops a separate program at a named step of the payment search, looks at what reached the
 * database, then repeats the search in this process and requires the same final ledger whatever
 * the step was. The simulator that answers the program lives in this process, so the wait for it
 * must keep the event loop running. init prepares three open entries and two payments; each data
 * row says where to stop, what must already be stored and how many payments are left for the
 * second search.
 */
#include "Apoio.h"
#include "ApoioBusca.h"
#include "ApoioRecebimentos.h"
#include "CfgApp.h"
#include "RecebimentosSync.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace ApoioRecebimentos;
using ApoioBusca::livro;
using ApoioBusca::registro;

namespace {

// The path comes from a macro that must expand to a string literal.
const QString programa = QStringLiteral(PROGRAMA_QUEDA);

// One line per payment with the columns joined by "|", sorted by pagamento_id so that the
// comparison is stable.
QString gravados()
{
    return Apoio::texto(QStringLiteral(
        "SELECT pagamento_id, situacao, lancamentos FROM recebimento_pagamentos ORDER BY 1"));
}

} // namespace

// Uma queda do processo no meio da busca e a busca de novo no mesmo banco:
// cada lançamento pago uma vez, uma linha por pagamento.
class TesteQueda : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Servico> m_servico;

    // Roda o processo até ele terminar; devolve o código de saída.
    int rodar(const QString& passo, int fatiaMs, int vez)
    {
        QProcess p;
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(QStringLiteral("VINDARA_TESTE_TOKEN"), tokenTeste);
        p.setProcessEnvironment(amb);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(programa, {passo, QString::number(fatiaMs), QString::number(vez)});
        // The negative codes tell the failures apart: -1 did not start, -2 still running after 60
        // seconds, -3 ended by a crash. None can pass for the exit code the test expects.
        if (!p.waitForStarted())
            return -1;
        // O simulador responde neste processo: o laço de eventos tem que girar.
        if (!Apoio::esperar([&] { return p.state() == QProcess::NotRunning; }, 60000))
            return -2;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
    }

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_servico = std::make_unique<Servico>();
        QVERIFY(montarEscritorio());
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"));
        QVERIFY(lancamento(21, "2026-03", "taxa", 30000, "2026-03-10"));
        QVERIFY(lancamento(30, "2026-03", "aluguel", 50000, "2026-03-10", 13));
        // P1 pays 120000: all of entry 20 (100000) and 20000 of entry 21 (30000), so the missing
        // 10000 becomes the new entry 31. P2 pays entry 30 in full.
        m_servico->sim->estado().insert(QStringLiteral("recebimentos/pagamentos"),
            QVariantList{pagamento("P1", "C-12", "2026-03", 120000, registro(1)),
                pagamento("P2", "C-13", "2026-03", 50000, registro(2))});
    }
    void cleanup()
    {
        m_servico.reset();
        m_banco.reset();
    }

    // A página é tratada em fatias (uma transação cada, o cursor na da última):
    // uma queda deixa cada fatia inteira ou nada dela, e o cursor só anda com a
    // última. Com 0 ms, uma fatia por pagamento.
    void quedaEBuscaDeNovo_data()
    {
        // fatiaMs -1 leaves the page in a single slice, and vez says at which passage through the
        // step the program stops.
        QTest::addColumn<QString>("passo");
        QTest::addColumn<int>("fatiaMs");
        QTest::addColumn<int>("vez");
        QTest::addColumn<QString>("gravadosAntes");
        QTest::addColumn<QString>("cursorAntes");
        QTest::addColumn<int>("baixadosDepois");
        const QString p1 = QStringLiteral("P1|baixado|20,21");
        const QString ambos = QStringLiteral("P1|baixado|20,21\nP2|baixado|30");
        QTest::newRow("antes do COMMIT") << "antes_de_confirmar" << -1 << 1 << ""
                                         << "" << 2;
        QTest::newRow("antes do cursor") << "antes_do_cursor" << -1 << 1 << ""
                                         << "" << 2;
        QTest::newRow("no meio da página, entre as fatias")
            << "entre_fatias" << 0 << 1 << p1 << "" << 1;
        // The first commit has stored P1; the stop comes at the second, so P2 is lost with its
        // slice.
        QTest::newRow("no meio da página, antes do COMMIT da segunda fatia")
            << "antes_de_confirmar" << 0 << 2 << p1 << "" << 1;
        // vez is 1 although this is the second slice: the cursor belongs to the last slice, so the
        // step is reached once.
        QTest::newRow("antes do cursor, na segunda fatia")
            << "antes_do_cursor" << 0 << 1 << p1 << "" << 1;
        // Everything is stored and the cursor is at the second record, which leaves nothing for
        // the next search.
        QTest::newRow("depois do COMMIT da página")
            << "pagina_confirmada" << -1 << 1 << ambos << registro(2) << 0;
    }
    void quedaEBuscaDeNovo()
    {
        QFETCH(QString, passo);
        QFETCH(int, fatiaMs);
        QFETCH(int, vez);
        QFETCH(QString, gravadosAntes);
        QFETCH(QString, cursorAntes);
        QFETCH(int, baixadosDepois);
        // Taken before the program runs, to compare with the ledger it leaves.
        const QString antes = livro();
        QCOMPARE(rodar(passo, fatiaMs, vez), 3);
        QCOMPARE(gravados(), gravadosAntes);
        QCOMPARE(Apoio::cfg("recebimentos_desde"), cursorAntes);
        // With no payment recorded, the ledger must be untouched too: both are undone together.
        if (gravadosAntes.isEmpty())
            QCOMPARE(livro(), antes);

        // A busca de novo, neste processo, no mesmo banco.
        QSignalSpy avisos(RecebimentosSync::notificador(), &RecebimentosSync::Notificador::aviso);
        QSignalSpy baixas(
            RecebimentosSync::notificador(), &RecebimentosSync::Notificador::baixasFeitas);
        QNetworkAccessManager rede;
        QVERIFY(ApoioBusca::passar(&rede));
        // The same result for every row: a payment applied twice or lost would change these
        // amounts or add another remainder.
        QCOMPARE(livro(),
            QStringLiteral("20|100000|pago|100000|pix_auto|Aluguel\n21|20000|pago|20000|pix_auto|"
                           "Taxa\n30|50000|pago|50000|pix_auto|Aluguel\n31|10000|aberto|0||Taxa "
                           "(restante)"));
        QCOMPARE(gravados(), QStringLiteral("P1|baixado|20,21\nP2|baixado|30"));
        QCOMPARE(avisos.size(), 0);
        // One signal for the whole search, carrying the number of payments settled in it; with
        // nothing left to settle, no signal.
        QCOMPARE(baixas.size(), baixadosDepois > 0 ? 1 : 0);
        if (baixadosDepois > 0)
            QCOMPARE(baixas.first().at(0).toInt(), baixadosDepois);
        QCOMPARE(Apoio::cfg("recebimentos_desde"), registro(2));
    }
};

QTEST_GUILESS_MAIN(TesteQueda)
#include "tst_recebimentos_queda.moc"
