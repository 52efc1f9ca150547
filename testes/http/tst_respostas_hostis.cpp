/*
 * Confronts the HTTP clients with a simulated server that answers badly: bodies without end, huge
 * declared sizes, dripped bytes or silence. Each test scripts an answer, starts a client through a
 * common wrapper and runs the event loop until the callback fills a shared outcome. The clients
 * find the simulator through environment variables, which therefore must be set before a request
 * starts. A process-wide ceiling on deadlines shortens the waits and has to be lifted again after
 * each test. The last tests drive the limiting reader directly, without a client.
 */
#include "Apoio.h"
#include "Assinatura.h"
#include "BackupNuvem.h"
#include "Cep.h"
#include "ConsultaCredito.h"
#include "LeituraHttp.h"
#include "OrvalisVersao.h"
#include "Reajustes.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Falha = Simulador::Falha;

// O que um cliente devolveu: se terminou e se deu por bem-sucedido, com o texto.
struct Desfecho
{
    // The flag the tests wait on. It is kept apart from ok because a request that failed and one
    // that never ended both have ok false.
    bool terminou = false;
    bool ok = false;
    QString texto;
};
using DesfechoPtr = std::shared_ptr<Desfecho>;
using Chamada = std::function<void(QNetworkAccessManager*, const DesfechoPtr&)>;

// The single way an outcome is filled, whatever the client's callback looks like. The callbacks
// hold the outcome by shared pointer, so one that arrives after a test has given up on waiting
// still writes to live memory.
void dar(const DesfechoPtr& d, bool ok, const QString& texto = QString())
{
    d->ok = ok;
    d->texto = texto;
    d->terminou = true;
}

ConsultaCredito::Config configCredito()
{
    ConsultaCredito::Config c;
    c.operador = QStringLiteral("100200");
    c.produto_pf = QStringLiteral("325");
    c.ambiente = QStringLiteral("producao");
    return c;
}

// Cada família de clientes do programa, chamada como as telas chamam.
QMap<QString, Chamada> familias(QObject* dono)
{
    // Building the map sends nothing: a request starts only when a stored function is called. That
    // lets the data slot build it just for the names, while the test builds it again and runs one
    // entry.
    QMap<QString, Chamada> f;
    f.insert(
        QStringLiteral("versão nova"), [dono](QNetworkAccessManager* rede, const DesfechoPtr& d) {
            // The checker belongs to the owner passed in, not to this function, so it survives the
            // return and can finish in the event loop.
            auto* v = new OrvalisVersao::VersaoNova(rede,
                {QStringLiteral("Vindara"), QStringLiteral("Vindara"), QStringLiteral("0.0.24")},
                dono);
            QObject::connect(v, &OrvalisVersao::VersaoNova::disponivel, v,
                [d](const QString& versao) { dar(d, true, versao); });
            v->verificar();
            // The signal connected above only tells of success. To notice a failure, this timer
            // looks every 20 ms whether the checker has stopped without an outcome. It is started
            // after verificar(), so it can't mistake the idle state before the request for a
            // finished one.
            auto* vigia = new QTimer(v);
            QObject::connect(vigia, &QTimer::timeout, v, [v, d] {
                if (!v->verificando() && !d->terminou)
                    dar(d, false);
            });
            vigia->start(20);
        });
    f.insert(QStringLiteral("consulta de crédito"),
        [](QNetworkAccessManager* rede, const DesfechoPtr& d) {
            QByteArray senha("s");
            ConsultaCredito::consultar(rede, configCredito(), QStringLiteral("F"),
                QStringLiteral("52998224725"), senha,
                [d](const ConsultaCredito::Resultado& r, const QByteArray&) {
                    // The error text goes into the outcome unchanged; textoDaConsulta() compares
                    // it word for word.
                    dar(d, r.ok, r.erro);
                });
        });
    f.insert(
        QStringLiteral("produtos do birô"), [](QNetworkAccessManager* rede, const DesfechoPtr& d) {
            QByteArray senha("s");
            ConsultaCredito::listarProdutos(rede, configCredito(), senha,
                [d](const QList<ConsultaCredito::Produto>& p, const QString& erro) {
                    // There is no success flag here, so a list with at least one product counts as
                    // success.
                    dar(d, !p.isEmpty(), erro);
                });
        });
    f.insert(QStringLiteral("CEP"), [](QNetworkAccessManager* rede, const DesfechoPtr& d) {
        // Only a found address is a success; every other situation counts as a failure.
        Cep::buscar(rede, QStringLiteral("01001000"),
            [d](const Cep::Resposta& r) { dar(d, r.situacao == Cep::Situacao::Achou); });
    });
    f.insert(QStringLiteral("série do Banco Central"),
        [](QNetworkAccessManager* rede, const DesfechoPtr& d) {
            Reajustes::buscarSerie(rede, QStringLiteral("IGP-M"), QDate(2025, 3, 1),
                [d](bool ok, double, const QString&, const QString& erro) { dar(d, ok, erro); });
        });
    // The network manager is ignored, since this client isn't given one. It is steered to the
    // simulator by its environment variable alone.
    f.insert(QStringLiteral("assinatura"), [dono](QNetworkAccessManager*, const DesfechoPtr& d) {
        auto* cliente = new Assinatura::Cliente(dono);
        Assinatura::conferirConta(
            cliente, QStringLiteral("chave"), [d](bool ok, const QString& m) { dar(d, ok, m); });
    });
    f.insert(
        QStringLiteral("backup na nuvem"), [](QNetworkAccessManager* rede, const DesfechoPtr& d) {
            BackupNuvem::requisitar(rede, "GET", QStringLiteral("/v1/backup/plano"),
                QStringLiteral("token"), nullptr,
                [d](int status, const QJsonObject&, const QString& erro) {
                    // Only status 200 is a success. The simulator does send 200 with the endless
                    // bodies, so this family passes only if a cut reply is not reported with the
                    // status it began with.
                    dar(d, status == 200, erro);
                });
        });
    return f;
}

} // namespace

// Respostas hostis (corpo sem fim, um byte de cada vez, tamanho declarado
// enorme) contra cada família de clientes, pelo simulador: cada uma termina
// com falha, em segundos, sem guardar o corpo.
class TstRespostasHostis : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::PastaTeste> m_pasta;
    // Must be running before the addresses are exported, because its port is part of each of them.
    std::unique_ptr<Simulador> m_sim;
    QNetworkAccessManager* m_rede = nullptr;

    // Uma resposta do simulador a `caminho`, lida pelo leitor com `limites`.
    QNetworkReply* pedir(const QString& caminho, const LeituraHttp::Limites& limites)
    {
        // The limits are attached right after the request is made, before control returns to the
        // event loop, so no part of the body can arrive unmeasured.
        QNetworkReply* r = m_rede->get(QNetworkRequest(QUrl(m_sim->url() + caminho)));
        LeituraHttp::limitar(r, limites);
        return r;
    }

private slots:
    // Sets up in order of dependence: folder, simulator, addresses, network manager. The suffixes
    // differ because each client adds its own path to its base address.
    void init()
    {
        m_pasta = std::make_unique<Apoio::PastaTeste>();
        QVERIFY(m_pasta->valida());
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim && m_sim->porta() > 0);
        const QByteArray url = m_sim->url().toUtf8();
        qputenv("VINDARA_DOWNLOAD_URL", url + "/baixar/");
        qputenv("VINDARA_CREDITO_URL", url + "/credito");
        qputenv("VINDARA_CEP_URL", url);
        qputenv("VINDARA_BCB_URL", url);
        qputenv("VINDARA_ASSINATURA_URL", url);
        qputenv("VINDARA_API", url);
        m_rede = new QNetworkAccessManager(this);
    }
    void cleanup()
    {
        // The ceiling is global, and zero removes it. A value left behind would cut short the
        // requests of the next test.
        LeituraHttp::definirTetoDoPrazo(0);
        for (const char* v : {"VINDARA_DOWNLOAD_URL", "VINDARA_CREDITO_URL", "VINDARA_CEP_URL",
                 "VINDARA_BCB_URL", "VINDARA_ASSINATURA_URL", "VINDARA_API"})
            qunsetenv(v);
        // The manager goes before the simulator: replies that are still open are its children and
        // are deleted with it while the server is still there.
        delete m_rede;
        m_rede = nullptr;
        m_sim.reset();
        m_pasta.reset();
    }

    // Crosses every family with three faults. The first two are cut by size, so they run with the
    // real deadlines. Dripping stays small and can only be stopped by time; it gets a ceiling of
    // 800 ms, as the real deadline would outlast the 12 s the test is willing to wait.
    void familiasTerminam_data()
    {
        QTest::addColumn<QString>("familia");
        QTest::addColumn<int>("falha");
        QTest::addColumn<int>("tetoMs"); // 0: os prazos de cada chamada
        for (const QString& nome : familias(this).keys()) {
            QTest::addRow("%s, corpo sem fim", qPrintable(nome))
                << nome << int(Falha::CorpoSemFim) << 0;
            QTest::addRow("%s, tamanho enorme", qPrintable(nome))
                << nome << int(Falha::TamanhoEnorme) << 0;
            QTest::addRow("%s, gotejamento", qPrintable(nome))
                << nome << int(Falha::Gotejamento) << 800;
        }
    }
    void familiasTerminam()
    {
        QFETCH(QString, familia);
        QFETCH(int, falha);
        QFETCH(int, tetoMs);
        // Set before the request starts, so that its deadline is already subject to the ceiling.
        LeituraHttp::definirTetoDoPrazo(tetoMs);
        // The text opens a JSON string and never closes it, so a client that parsed what had
        // arrived so far would still find no valid answer.
        Simulador::Resposta r = Simulador::Resposta::texto("{\"a\":\"", 200, "application/json");
        r.falha = Falha(falha);
        // The script sits on the root path because every family asks for a path of its own and all
        // of them must meet the same fault.
        m_sim->roteirizar(QStringLiteral("/"), r, -1);
        auto d = std::make_shared<Desfecho>();
        QElapsedTimer relogio;
        relogio.start();
        familias(this).value(familia)(m_rede, d);
        // Os prazos de verdade são de 15 s para cima: terminar antes disso, sem
        // teto, é o limite de tamanho que cortou.
        QTRY_VERIFY_WITH_TIMEOUT(d->terminou, 12000);
        QVERIFY2(!d->ok, qPrintable(d->texto));
        // Shows that the request did reach the simulator. A client that gave up before sending
        // would also end without success and would otherwise pass.
        QVERIFY(!m_sim->pedidos().isEmpty());
        // With the ceiling in force, ending before it would mean that something other than the
        // deadline stopped the request. The 20 ms of slack allow for timer imprecision: with 800
        // the earliest accepted end is 780 ms.
        if (tetoMs > 0)
            QVERIFY2(
                relogio.elapsed() >= tetoMs - 20, qPrintable(QString::number(relogio.elapsed())));
    }

    // A consulta de crédito diz o que houve: grande demais ou sem tempo, e que
    // pode ter sido cobrada.
    void textoDaConsulta_data()
    {
        QTest::addColumn<int>("falha");
        QTest::addColumn<QString>("texto");
        // The same warning ends all three texts: the bureau may have processed the query even
        // though its answer was lost, so a repeat could be charged twice.
        const QString confira = QStringLiteral(
            " A consulta pode ter sido feita e cobrada: antes de repetir, confira no extrato de "
            "consultas do SPC se ela aparece.");
        QTest::newRow("sem fim") << int(Falha::CorpoSemFim)
                                 << QStringLiteral("A resposta do SPC veio grande demais e foi "
                                                   "interrompida.")
                + confira;
        QTest::newRow("gotejamento")
            << int(Falha::Gotejamento) << QStringLiteral("O SPC não respondeu a tempo.") + confira;
        QTest::newRow("sem resposta")
            << int(Falha::SemResposta) << QStringLiteral("O SPC não respondeu a tempo.") + confira;
    }
    void textoDaConsulta()
    {
        QFETCH(int, falha);
        QFETCH(QString, texto);
        // Applies to all rows. The endless body passes its size limit before the 800 ms are over
        // and so gets the "too big" text; the other two run into the ceiling and get the "no
        // answer in time" text.
        LeituraHttp::definirTetoDoPrazo(800);
        Simulador::Resposta r = Simulador::Resposta::texto("{", 200, "application/json");
        r.falha = Falha(falha);
        m_sim->roteirizar(QStringLiteral("/credito/"), r, -1);
        auto d = std::make_shared<Desfecho>();
        familias(this).value(QStringLiteral("consulta de crédito"))(m_rede, d);
        QTRY_VERIFY_WITH_TIMEOUT(d->terminou, 12000);
        QCOMPARE(d->texto, texto);
    }

    // O leitor sozinho: o teto exato passa, um byte a mais (declarado ou
    // recebido) corta, e o prazo total corta quem não termina.
    void limites_data()
    {
        // The limit under test is 1000 bytes. 1000 pass whole with status 200 and 1001 are cut.
        // The endless row announces no size, so there the cut must come from counting what
        // arrives. In the rows that end in a cut the expected status is 0, whatever the server
        // sent.
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<int>("falha");
        QTest::addColumn<int>("tetoMs");
        QTest::addColumn<int>("corte");
        QTest::addColumn<int>("status");
        const QByteArray mil(1000, 'x');
        QTest::newRow("no limite")
            << mil << int(Falha::Nenhuma) << 0 << int(LeituraHttp::Corte::Nenhum) << 200;
        QTest::newRow("um byte a mais declarado")
            << mil + 'x' << int(Falha::Nenhuma) << 0 << int(LeituraHttp::Corte::Tamanho) << 0;
        QTest::newRow("sem tamanho declarado")
            << mil << int(Falha::CorpoSemFim) << 0 << int(LeituraHttp::Corte::Tamanho) << 0;
        QTest::newRow("sem resposta")
            << mil << int(Falha::SemResposta) << 300 << int(LeituraHttp::Corte::Prazo) << 0;
    }
    void limites()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(int, falha);
        QFETCH(int, tetoMs);
        QFETCH(int, corte);
        QFETCH(int, status);
        LeituraHttp::definirTetoDoPrazo(tetoMs);
        Simulador::Resposta r = Simulador::Resposta::texto(corpo);
        r.falha = Falha(falha);
        m_sim->roteirizar(QStringLiteral("/x"), r, -1);
        // Allows 1000 bytes and a deadline of 60000, which the ceiling of 300 overrides in the
        // silent row; without it that row would outlast the wait below.
        QNetworkReply* resposta = pedir(QStringLiteral("/x"), {1000, 60000});
        // The spy is attached before the event loop runs again, so the signal can't be missed.
        // Waiting for exactly one also refuses a reply that finishes twice, once by the cut and
        // once by itself.
        QSignalSpy fim(resposta, &QNetworkReply::finished);
        QTRY_VERIFY_WITH_TIMEOUT(fim.size() == 1, 12000);
        QCOMPARE(int(LeituraHttp::corte(resposta)), corte);
        QCOMPARE(LeituraHttp::status(resposta), status);
        // After a cut the body is empty, not the part that arrived, so a caller can't take a
        // truncated answer for a whole one.
        QCOMPARE(LeituraHttp::corpo(resposta), status ? corpo : QByteArray());
        if (corte == int(LeituraHttp::Corte::Tamanho))
            QCOMPARE(LeituraHttp::erro(resposta),
                QStringLiteral("A resposta do servidor passou de 1000 bytes e foi interrompida."));
        // The ceiling was 300 ms and the message says 1 s: a fraction of a second is shown as a
        // full one, not as zero.
        if (corte == int(LeituraHttp::Corte::Prazo))
            QCOMPARE(LeituraHttp::erro(resposta),
                QStringLiteral("A resposta do servidor não terminou em 1 s e foi interrompida."));
        delete resposta;
    }

    // Uma resposta que não passou pelo leitor não entrega nada.
    void semLimiteNaoEntrega()
    {
        m_sim->roteirizar(QStringLiteral("/x"), Simulador::Resposta::texto("abc"), -1);
        // Made without pedir() on purpose, so the reply never gets limits. The server answers
        // normally with "abc", which leaves the missing limits as the only reason for an empty
        // body.
        QNetworkReply* r = m_rede->get(QNetworkRequest(QUrl(m_sim->url() + QStringLiteral("/x"))));
        QSignalSpy fim(r, &QNetworkReply::finished);
        QTRY_VERIFY(fim.size() == 1);
        // Has to precede the read that causes the warning. It also makes the warning compulsory:
        // Qt fails the test if the announced message doesn't appear.
        QTest::ignoreMessage(QtWarningMsg, "[LeituraHttp] resposta lida sem limite; nada entregue");
        QVERIFY(LeituraHttp::corpo(r).isEmpty());
        delete r;
    }
};

QTEST_MAIN(TstRespostasHostis)
#include "tst_respostas_hostis.moc"
