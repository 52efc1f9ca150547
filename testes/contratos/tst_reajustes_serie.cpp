/*
 * Checks Reajustes::buscarSerie end to end: every test gets its own local HTTP simulator, points
 * the service address at it through an environment variable, and looks at the request that
 * arrived, the result given to the callback, or both. tabela fills the simulator with monthly
 * values, while roteirizar scripts a raw or failing answer; either must be in place before the
 * search is sent. buscar turns the asynchronous callback into a Resultado that the test can
 * inspect. The reference month is May 2024 throughout, so values are wanted up to April 2024.
 */
#include "Apoio.h"
#include "Reajustes.h"
#include "Simulador.h"

#include <QNetworkAccessManager>
#include <QtTest>

// A busca do acumulado no serviço de séries do Banco Central (o simulador, por
// um soquete de verdade em 127.0.0.1): o pedido, a leitura e as falhas.
class TesteReajustesSerie : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pedidoExato();
    void janelaUsaOsUltimos12_data();
    void janelaUsaOsUltimos12();
    void respostaForaDaForma_data();
    void respostaForaDaForma();
    void erroDoServidor();
    void servicoMudoDesisteNoLimite();
    void ivarNaoPede();

private:
    // Filled by the callback. chamadas counts the calls, and percentual starts at -1 so that a
    // reported 0 is not confused with an answer that did not come.
    struct Resultado
    {
        int chamadas = 0;
        bool ok = false;
        double percentual = -1;
        QString periodo, erro;
    };
    // Busca e espera a resposta.
    std::shared_ptr<Resultado> buscar(const QString& indice, const QDate& mes);
    // A tabela da série: um valor para cada mês de `de` até `ate` ("yyyy-MM").
    void tabela(int serie, const QString& de, const QString& ate, const QVariant& valor = "1.00");

    std::unique_ptr<Simulador> sim;
    std::unique_ptr<QNetworkAccessManager> rede;
};

void TesteReajustesSerie::init()
{
    sim = Apoio::iniciarSimulador();
    QVERIFY(sim && sim->porta() > 0);
    // The /bcb suffix becomes the path prefix of the requests, which is how the tests select them
    // in pedidosEm and script them in roteirizar.
    qputenv("VINDARA_BCB_URL", (sim->url() + QStringLiteral("/bcb")).toUtf8());
    rede = std::make_unique<QNetworkAccessManager>();
}

// The limit and the environment variable outlive the test object, so they are undone here;
// otherwise the 400 set by servicoMudoDesisteNoLimite would reach the next test. The network
// manager goes before the simulator it may still be connected to.
void TesteReajustesSerie::cleanup()
{
    Reajustes::definirLimite(0);
    rede.reset();
    sim.reset();
    qunsetenv("VINDARA_BCB_URL");
}

std::shared_ptr<TesteReajustesSerie::Resultado> TesteReajustesSerie::buscar(
    const QString& indice, const QDate& mes)
{
    // Shared between the lambda and the caller: if esperar gives up first, a late callback still
    // writes to live memory.
    auto r = std::make_shared<Resultado>();
    Reajustes::buscarSerie(rede.get(), indice, mes,
        [r](bool ok, double percentual, const QString& periodo, const QString& erro) {
            ++r->chamadas;
            r->ok = ok;
            r->percentual = percentual;
            r->periodo = periodo;
            r->erro = erro;
        });
    Apoio::esperar([r] { return r->chamadas > 0; }, 15000);
    return r;
}

// Day 1 keeps addMonths from having to shorten a date. Both ends are included, so 2022-05 to
// 2024-04 gives 24 entries.
void TesteReajustesSerie::tabela(
    int serie, const QString& de, const QString& ate, const QVariant& valor)
{
    QVariantMap meses;
    for (QDate m = QDate::fromString(de + "-01", Qt::ISODate);
         m <= QDate::fromString(ate + "-01", Qt::ISODate); m = m.addMonths(1))
        meses.insert(m.toString("yyyy-MM"), valor);
    sim->estado().insert(QStringLiteral("bcb/%1").arg(serie), meses);
}

// The request covers the 24 months before the reference month, ending on the last day of April
// 2024. The count of query items is exact, so a new parameter has to be added here too.
void TesteReajustesSerie::pedidoExato()
{
    tabela(433, "2022-05", "2024-04");
    const auto r = buscar("IPCA", QDate(2024, 5, 1));
    QCOMPARE(r->chamadas, 1);
    const QList<Simulador::Pedido> pedidos = sim->pedidosEm(QStringLiteral("/bcb"));
    QCOMPARE(pedidos.size(), 1);
    const Simulador::Pedido& p = pedidos.first();
    QCOMPARE(p.metodo, QByteArray("GET"));
    QCOMPARE(p.caminho, QStringLiteral("/bcb/dados/serie/bcdata.sgs.433/dados"));
    QCOMPARE(p.consulta.queryItemValue("formato"), QStringLiteral("json"));
    QCOMPARE(p.consulta.queryItemValue("dataInicial"), QStringLiteral("01/05/2022"));
    QCOMPARE(p.consulta.queryItemValue("dataFinal"), QStringLiteral("30/04/2024"));
    QCOMPARE(p.consulta.queryItems().size(), 3);
    QVERIFY(p.corpo.isEmpty());
}

// Each row offers more than twelve values and expects just the newest twelve. When the newest is
// March 2024, the window slides back a month instead of coming up short.
void TesteReajustesSerie::janelaUsaOsUltimos12_data()
{
    QTest::addColumn<QString>("indice");
    QTest::addColumn<int>("serie");
    QTest::addColumn<QString>("ate");
    QTest::addColumn<QString>("periodo");
    QTest::newRow("24 valores até 04/2024") << "IPCA" << 433 << "2024-04"
                                            << "05/2023 a 04/2024";
    QTest::newRow("o mais novo é 03/2024") << "IGP-M" << 189 << "2024-03"
                                           << "04/2023 a 03/2024";
    QTest::newRow("INPC") << "INPC" << 188 << "2024-04"
                          << "05/2023 a 04/2024";
}

void TesteReajustesSerie::janelaUsaOsUltimos12()
{
    QFETCH(QString, indice);
    QFETCH(int, serie);
    QFETCH(QString, ate);
    QFETCH(QString, periodo);
    tabela(serie, "2022-05", ate);
    const auto r = buscar(indice, QDate(2024, 5, 1));
    QVERIFY2(r->ok, qPrintable(r->erro));
    QCOMPARE(r->periodo, periodo);
    // Twelve months of 1% are compounded: 1.01 to the 12th is 1.126825, hence 12.6825. A plain sum
    // would give 12.
    QCOMPARE(QString::number(r->percentual, 'f', 4), QStringLiteral("12.6825"));
    QCOMPARE(r->erro, QString());
    QCOMPARE(sim->pedidosEm("/bcb").first().caminho,
        QStringLiteral("/bcb/dados/serie/bcdata.sgs.%1/dados").arg(serie));
}

void TesteReajustesSerie::respostaForaDaForma_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("periodo");
    QTest::addColumn<QString>("percentual");

    // Doze meses de 1% de 05/2023 a 04/2024, com um mês a mais escolhido por linha.
    auto lista = [](const QByteArray& extra, const QByteArray& ultimo = "\"1.00\"") {
        QByteArray c = "[" + extra;
        QDate m(2023, 5, 1);
        for (int i = 0; i < 12; ++i, m = m.addMonths(1)) {
            // With an empty extra there is just the opening bracket, and a comma before the first
            // month would break the JSON.
            if (c.size() > 1)
                c += ',';
            c += "{\"data\":\"" + m.toString("dd/MM/yyyy").toUtf8()
                + "\",\"valor\":" + (i == 11 ? ultimo : QByteArray("\"1.00\"")) + "}";
        }
        return c + "]";
    };
    // chopped(1) removes the closing bracket so that a May 2024 entry can be appended. If its 50%
    // counted, the window would end in 05/2024.
    QTest::newRow("valor depois do limite cai")
        << QByteArray(lista("").chopped(1) + ",{\"data\":\"01/05/2024\",\"valor\":\"50.00\"}]")
        << true << "05/2023 a 04/2024"
        << "12.6825";
    // O número solto do último mês cai; com 04/2023 a mais, sobram 12.
    QTest::newRow("valor numérico cai")
        << lista("{\"data\":\"01/04/2023\",\"valor\":\"2.00\"}", "1.00") << true
        << "04/2023 a 03/2024" << QString::number((std::pow(1.01, 11) * 1.02 - 1) * 100, 'f', 4);
    QTest::newRow("só 11 valores (o último é número)") << lista("", "1.00") << false << ""
                                                       << "";
    QTest::newRow("corpo que não é lista") << QByteArray("{\"erro\": \"fora\"}") << false << ""
                                           << "";
    QTest::newRow("corpo que não é JSON") << QByteArray("<html>manutenção</html>") << false << ""
                                          << "";
    // The date is expected as dd/MM/yyyy. Dropping the ISO one leaves 11 values, one short of the
    // twelve needed.
    QTest::newRow("data ilegível cai")
        << QByteArray(lista("").replace("01/05/2023", "2023-05-01")) << false << ""
        << "";
}

// Every refused body ends in the same message, even the one that is not JSON, because what matters
// is having fewer than twelve usable values. The month named is the one before the reference
// month.
void TesteReajustesSerie::respostaForaDaForma()
{
    QFETCH(QByteArray, corpo);
    QFETCH(bool, ok);
    QFETCH(QString, periodo);
    QFETCH(QString, percentual);
    sim->roteirizar(
        QStringLiteral("/bcb"), Simulador::Resposta::texto(corpo, 200, "application/json"));
    const auto r = buscar("IPCA", QDate(2024, 5, 1));
    QCOMPARE(r->chamadas, 1);
    QCOMPARE(r->ok, ok);
    QCOMPARE(r->periodo, periodo);
    if (ok) {
        QCOMPARE(QString::number(r->percentual, 'f', 4), percentual);
        QCOMPARE(r->erro, QString());
    } else {
        QCOMPARE(r->percentual, 0.0);
        QCOMPARE(
            r->erro, QStringLiteral("O Banco Central ainda não tem 12 meses do IPCA até 04/2024."));
    }
}

// The table is complete, so the failure comes from the scripted 500 and not from missing months.
// The reason between parentheses is left unchecked.
void TesteReajustesSerie::erroDoServidor()
{
    tabela(433, "2022-05", "2024-04");
    sim->roteirizar(QStringLiteral("/bcb"), Simulador::Resposta::texto("falhou", 500));
    const auto r = buscar("IPCA", QDate(2024, 5, 1));
    QCOMPARE(r->chamadas, 1);
    QVERIFY(!r->ok);
    QCOMPARE(r->percentual, 0.0);
    QCOMPARE(r->periodo, QString());
    QVERIFY2(r->erro.startsWith(QStringLiteral("Sem conexão com o Banco Central (")),
        qPrintable(r->erro));
    QVERIFY(r->erro.endsWith(QStringLiteral("). Confira a internet e tente de novo.")));
}

// The limit set here has to stay below the wait in buscar, or the test would stop waiting before
// the failure arrives. The single recorded request shows that giving up does not lead to a second
// attempt.
void TesteReajustesSerie::servicoMudoDesisteNoLimite()
{
    Reajustes::definirLimite(400);
    Simulador::Resposta muda;
    muda.falha = Simulador::Falha::SemResposta;
    sim->roteirizar(QStringLiteral("/bcb"), muda);
    const auto r = buscar("INPC", QDate(2024, 5, 1));
    QCOMPARE(r->chamadas, 1);
    QVERIFY(!r->ok);
    QVERIFY2(r->erro.startsWith(QStringLiteral("Sem conexão com o Banco Central (")),
        qPrintable(r->erro));
    QCOMPARE(sim->pedidosEm("/bcb").size(), 1);
}

void TesteReajustesSerie::ivarNaoPede()
{
    int chamadas = 0;
    QString erro;
    // Capturing the locals by reference works because the callback runs before buscarSerie returns
    // for this index; a delayed call would write to variables already gone.
    Reajustes::buscarSerie(rede.get(), "IVAR", QDate(2024, 5, 1),
        [&](bool ok, double percentual, const QString& periodo, const QString& e) {
            ++chamadas;
            QVERIFY(!ok);
            QCOMPARE(percentual, 0.0);
            QVERIFY(periodo.isEmpty());
            erro = e;
        });
    // Na hora, sem pedido nenhum.
    QCOMPARE(chamadas, 1);
    QCOMPARE(erro, QStringLiteral("IVAR não está no Banco Central: digite o percentual."));
    QCOMPARE(sim->pedidos().size(), 0);
}

QTEST_MAIN(TesteReajustesSerie)
#include "tst_reajustes_serie.moc"
