/*
 * Checks what Avisos reads back from avisos_log, on a new test database per test and with the
 * clock held still. A test inserts log rows by plain SQL, calls historico, falhasPendentes or
 * resumoFalhas, and compares the lists that come back. The rows point by default to the one open
 * charge that init seeds, C-5 of 2026-02 for person 1, so a row is tied to a real debt unless the
 * test says otherwise. The row id travels inside the detail text, which is how a result is matched
 * to its row.
 */
#include "Apoio.h"
#include "ApoioAvisos.h"
#include "Avisos.h"
#include "OkExigido.h"
#include "RelogioDeTeste.h"

#include <QTest>

using namespace ApoioAvisos;

namespace {

// Every age in days is counted from here: 30 days back is 8 February 2026 at 10:00, the edge used
// by the window case in falhas_data.
const QDateTime kAgora(QDate(2026, 3, 10), QTime(10, 0));

bool linha(qint64 id, const QString& quando, const QString& canal, int sucesso,
    const QString& referencia = QStringLiteral("C-5"), qint64 pessoa = 1)
{
    return Apoio::sql(
        QStringLiteral("INSERT INTO avisos_log (id, data_hora, tipo, canal, referencia, "
                       "competencia, id_pessoa, destino, valor, sucesso, detalhe) "
                       "VALUES (?, ?, 'cobranca', ?, ?, '2026-02', ?, 'd', 100, ?, ?)"),
        {id, quando, canal, referencia, pessoa, sucesso, QStringLiteral("linha %1").arg(id)});
}

// Cuts the six characters of "linha " and keeps the order of the list, so "linha 2" and "linha 1"
// give "2,1" and one comparison covers both content and order.
QString ids(const QList<Avisos::Falha>& l)
{
    QStringList r;
    for (const Avisos::Falha& f : l)
        r << f.registro.detalhe.mid(6);
    return r.join(QLatin1Char(','));
}

} // namespace

// O que o registro dos avisos responde: o histórico e as falhas que nenhum
// envio depois resolveu.
class TstAvisosHistorico : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        RelogioDeTeste::definir([] { return kAgora; });
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "48999990000"));
        QVERIFY(lancamento(1, 5, 0, "2026-02", QDate(2026, 2, 10), "100.00"));
    }

    void cleanup()
    {
        RelogioDeTeste::soltar();
        m_banco.reset();
    }

    // With three rows and a limit of 2, the oldest is the one left out. Row 2 names person 99, who
    // is not registered: it must still be listed, with an empty name, and not vanish for lack of a
    // match.
    void historicoDoMaisNovo()
    {
        QVERIFY(linha(1, "2026-03-01 10:00:00", "email", 1));
        QVERIFY(linha(2, "2026-03-02 10:00:00", "whatsapp", 0, "C-5", 99));
        QVERIFY(linha(3, "2026-03-03 10:00:00", "email", 0));
        const QList<Avisos::Registro> h = Avisos::historico(2, OkExigido());
        QCOMPARE(h.size(), 2);
        QCOMPARE(h[0].detalhe, QStringLiteral("linha 3"));
        QCOMPARE(h[0].nome, QStringLiteral("Ana"));
        QCOMPARE(h[1].nome, QString()); // pessoa que não existe mais
        QCOMPARE(h[1].valorCentavos, 10000);
        QVERIFY(!h[1].sucesso);
    }

    void falhas_data()
    {
        QTest::addColumn<QStringList>("linhas"); // id|quando|canal|sucesso
        QTest::addColumn<QString>("falhas");
        QTest::newRow("a mesma hora: o id maior vence")
            << QStringList{"1|2026-03-05 10:00:00|email|0", "2|2026-03-05 10:00:00|email|0"} << "2";
        // The success in row 2 clears row 1, on the same channel. Row 3 is older than that success
        // but went by email, so it stays.
        QTest::newRow("sucesso depois resolve só o seu canal") << QStringList{
            "1|2026-03-05 10:00:00|whatsapp|0", "2|2026-03-05 11:00:00|whatsapp|1",
            "3|2026-03-05 09:00:00|email|0"} << "3";
        QTest::newRow("falha depois toma o lugar")
            << QStringList{"1|2026-03-05 10:00:00|email|0", "2|2026-03-06 10:00:00|email|0"} << "2";
        // Row 1 is 31 days old and row 2 exactly 30, which still counts. The channels differ so
        // that neither failure can replace the other and only the window decides.
        QTest::newRow("31 dias fora")
            << QStringList{"1|2026-02-07 10:00:00|email|0", "2|2026-02-08 10:00:00|whatsapp|0"}
            << "2";
        QTest::newRow("do mais novo")
            << QStringList{"1|2026-03-05 10:00:00|email|0", "2|2026-03-07 10:00:00|whatsapp|0"}
            << "2,1";
    }

    void falhas()
    {
        QFETCH(QStringList, linhas);
        for (const QString& l : linhas) {
            const QStringList c = l.split(QLatin1Char('|'));
            QVERIFY(linha(c[0].toLongLong(), c[1], c[2], c[3].toInt()));
        }
        const QList<Avisos::Falha> f = Avisos::falhasPendentes(30, OkExigido());
        QTEST(ids(f), "falhas");
        for (const Avisos::Falha& x : f)
            QVERIFY(x.podeMandar);
    }

    // A paid charge stays in falhasPendentes, marked as not sendable and with the reason, while
    // resumoFalhas drops it.
    void pagaNaoPodeMandar()
    {
        QVERIFY(linha(1, "2026-03-05 10:00:00", "email", 0));
        QVERIFY(Apoio::sql("UPDATE lancamentos SET situacao = 'pago'"));
        const QList<Avisos::Falha> f = Avisos::falhasPendentes(30, OkExigido());
        QCOMPARE(f.size(), 1);
        QVERIFY(!f[0].podeMandar);
        QCOMPARE(f[0].motivo,
            QStringLiteral(
                "Esta cobrança já foi paga (ou não está mais em aberto): não há o que mandar."));
        QVERIFY(Avisos::resumoFalhas({}, 30, OkExigido()).isEmpty());
    }

    // The notice already due today covers WhatsApp for the same reference, month and person, so
    // only the email failure is left. With no notice for today, both failures return.
    void resumoTiraOQueJaVaiHoje()
    {
        QVERIFY(linha(1, "2026-03-05 10:00:00", "email", 0));
        QVERIFY(linha(2, "2026-03-05 10:00:00", "whatsapp", 0));
        Avisos::Pendente hoje;
        hoje.referencia = "C-5";
        hoje.competencia = "2026-02";
        hoje.idPessoa = 1;
        hoje.avisarWhats = true;
        const QList<Avisos::FalhaResumida> r = Avisos::resumoFalhas({hoje}, 30, OkExigido());
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].detalhe, QStringLiteral("linha 1"));
        QCOMPARE(r[0].quando, QStringLiteral("05/03/2026 10h00"));
        QVERIFY(r[0].pendente.avisarEmail);
        QCOMPARE(r[0].pendente.tipo, QStringLiteral("cobranca"));
        QCOMPARE(Avisos::resumoFalhas({}, 30, OkExigido()).size(), 2);
    }
};

QTEST_MAIN(TstAvisosHistorico)
#include "tst_avisos_historico.moc"
