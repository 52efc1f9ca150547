/*
 * Sends notices through Avisos to a simulator of the HTTP service and checks the outcome in three
 * places: the requests the simulator received, the database and the counts handed to the callback.
 * init() gives each test a new database, a fake clock, a token and a cleared simulator. A test
 * then adds a person and an amount due, starts a round or sends a list, and reads the tables:
 * avisos_log keeps the outcomes, avisos_controle marks a notice as settled, and avisos_enviando
 * holds the keys of sends still open. Sending is asynchronous, so the helpers wait for the
 * callback before the checks.
 */
#include "ApiHttp.h"
#include "Apoio.h"
#include "ApoioAvisos.h"
#include "Avisos.h"
#include "AvisosPix.h"
#include "CofreToken.h"
#include "OkExigido.h"
#include "RelogioDeTeste.h"
#include "Simulador.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ApoioAvisos;

namespace {

// The day the fake clock starts on. Due dates are written as offsets from it, so the results do
// not move with the real calendar.
const QDate kHoje(2026, 3, 10);

// The counts start at -1 so that a callback that did not come cannot pass for a round with nothing
// to send, which reports 0 and 0.
struct Rodada
{
    bool chegou = false;
    int enviados = -1;
    int falhas = -1;
};

// A body that is not valid JSON gives an empty object, so the failure shows up as an empty or zero
// field in the comparison that follows.
QJsonObject corpo(const Simulador::Pedido& p)
{
    return QJsonDocument::fromJson(p.corpo).object();
}

} // namespace

// O envio dos avisos de ponta a ponta no simulador do serviço do fornecedor:
// a ordem dos canais, as chaves de idempotência, as novas tentativas, o
// portal e o registro de cada pedido respondido.
class TstAvisosEnvio : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Started once in initTestCase() and shared by the tests, which is why init() has to clear
    // what it remembers.
    std::unique_ptr<Simulador> m_sim;
    // The clock set in init() returns this member, so assigning to it is enough to move time
    // forward and make keys grow old.
    QDateTime m_agora;

    // Runs a round that picks the due notices itself and waits up to 20 seconds for its callback.
    // If the time runs out, the counts are still -1 and the comparison in the test fails.
    Rodada rodar()
    {
        Rodada r;
        Avisos::rodar(
            [&r](int e, int f) {
                r.chegou = true;
                r.enviados = e;
                r.falhas = f;
            },
            false);
        Apoio::esperar([&r] { return r.chegou; }, 20000);
        return r;
    }

    // Sends exactly the list given, the way a person does by hand. Unlike rodar(), it goes out
    // late in the evening too, as recusas() shows.
    Rodada enviar(const QList<Avisos::Pendente>& lista)
    {
        Rodada r;
        Avisos::enviar(lista, [&r](int e, int f) {
            r.chegou = true;
            r.enviados = e;
            r.falhas = f;
        });
        Apoio::esperar([&r] { return r.chegou; }, 20000);
        return r;
    }

    // Counts deliveries, not requests: a request repeated with the same key reaches the simulator
    // but adds nothing here.
    int entregues(const QString& canal)
    {
        int n = 0;
        for (const QVariant& v : m_sim->estado().value("avisos.entregues").toList())
            if (v.toMap().value("canal").toString() == canal)
                ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }

    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(), [] { return QStringLiteral("tk"); },
            [](const QString&) {});
        // The simulator outlives the test, so an old request, a scripted answer or a flag such as
        // avisos.whatsapp_indisponivel would change the result of the next one.
        m_sim->limparPedidos();
        m_sim->limparRoteiro();
        m_sim->estado().clear();
        m_agora = QDateTime(kHoje, QTime(10, 0));
        RelogioDeTeste::definir([this] { return m_agora; });
        QVERIFY(ligar(3, 7));
    }

    void cleanup()
    {
        // A send still running uses the clock and the database, so its end is awaited before
        // either is taken away.
        QTRY_VERIFY(!Avisos::rodando());
        RelogioDeTeste::soltar();
        // The parts a test installs can hold references to its local variables, as cobrados in
        // portalEDepoisOPix(), so they must not stay in place for the next test.
        AvisosPix::definirPecas({});
        m_banco.reset();
    }

    void osDoisCanais()
    {
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "(48) 99999-0000"));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje.addDays(2), "1234.565"));
        const Rodada r = rodar();
        // The count is of notices, not of channels: two requests leave and enviados is 1.
        QCOMPARE(r.enviados, 1);
        QCOMPARE(r.falhas, 0);
        const QList<Simulador::Pedido> p = m_sim->pedidosEm("/v1/avisos/");
        QCOMPARE(p.size(), 2);
        QCOMPARE(p[0].caminho, QStringLiteral("/v1/avisos/email"));
        QCOMPARE(p[1].caminho, QStringLiteral("/v1/avisos/whatsapp"));
        QCOMPARE(p[0].cabecalho("Authorization"), QByteArray("Bearer tk"));
        const QJsonObject c = corpo(p[0]);
        QCOMPARE(c["tipo"].toString(), QStringLiteral("lembrete"));
        QCOMPARE(c["destino"].toString(), QStringLiteral("ana@x.com"));
        QCOMPARE(corpo(p[1])["destino"].toString(), QStringLiteral("5548999990000"));
        QCOMPARE(c["referencia"].toObject()["id_paciente"].toString(), QStringLiteral("C-5"));
        const QJsonObject d = c["dados"].toObject();
        // 1234.565 is 123456.5 centavos, and the half rounds up to 123457.
        QCOMPARE(d["valor_centavos"].toInteger(), 123457);
        QCOMPARE(d["vencimento_iso"].toString(), QStringLiteral("2026-03-12"));
        // No receiving account is set up here, so no payment field may appear. portalEDepoisOPix()
        // and cobrancaDoBancoVaiNoPedido() cover the cases where they do.
        for (const char* k : {"portal", "pix_copia_cola", "recebimento_cobranca_id"})
            QVERIFY(!d.contains(QLatin1String(k)));
        // 36 characters is the length of a UUID with hyphens and without braces.
        QCOMPARE(c["chave_envio"].toString().size(), 36);
        QCOMPARE(
            Apoio::texto("SELECT canal, sucesso, destino, aviso_id FROM avisos_log ORDER BY id"),
            QStringLiteral("email|1|ana@x.com|1\nwhatsapp|1|5548999990000|2"));
        // Two lines in the log, one per channel, but a single mark: what gets settled is the
        // notice.
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM avisos_controle WHERE tipo = 'lembrete'").toInt(),
            1);
        // With the notice settled, its keys are no longer needed for a repeat and are gone.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_enviando").toInt(), 0);
        // Registrado: a próxima rodada não manda de novo.
        QCOMPARE(rodar().enviados, 0);
    }

    // A marca de enviado que não grava leva junto o fim da chave: o envio
    // seguinte repete o pedido com a mesma chave, e o serviço não manda de novo.
    void marcaQueNaoGravaGuardaAChave()
    {
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "", 1, 0));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje.addDays(2), "100.00"));
        // Only the insert into avisos_controle fails, after the service has already accepted the
        // notice. That is the moment when a notice is out and the program cannot record it as
        // done.
        QVERIFY(Apoio::sql("CREATE TRIGGER recusar_controle BEFORE INSERT ON avisos_controle "
                           "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
        // ignoreMessage() also demands the message: the test fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("não foi anotado"));
        QCOMPARE(rodar().enviados, 1);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_controle").toInt(), 0);
        const QString chave = corpo(m_sim->pedidos().first())["chave_envio"].toString();
        QCOMPARE(Apoio::texto("SELECT chave FROM avisos_enviando"), chave);

        // Sem a marca, o aviso continua na lista; mandado de novo à mão, vai com a mesma chave.
        QVERIFY(Apoio::sql("DROP TRIGGER recusar_controle"));
        m_sim->limparPedidos();
        const QList<Avisos::Pendente> lista = Avisos::pendentes(kHoje, OkExigido());
        QCOMPARE(lista.size(), 1);
        enviar(lista);
        const QList<Simulador::Pedido> p = m_sim->pedidosEm("/v1/avisos/");
        QCOMPARE(p.size(), 1);
        QCOMPARE(corpo(p.first())["chave_envio"].toString(), chave);
        // Still one delivery after two requests, because the simulator recognised the key.
        QCOMPARE(entregues("email"), 1);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_controle").toInt(), 1);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_enviando").toInt(), 0);
    }

    void nomeEImovelCortados()
    {
        // Both texts are ten characters over what is sent: the name goes from 130 to 120 and the
        // property from 90 to 80.
        QVERIFY(pessoa(1, QString(130, QLatin1Char('n')), "ana@x.com", "", 1, 0));
        QVERIFY(Apoio::sql("INSERT INTO imoveis (id, identificacao, tipo) VALUES (4, ?, 'sala')",
            {QString(90, QLatin1Char('i'))}));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje, "0.125", 4));
        QCOMPARE(rodar().enviados, 1);
        const QJsonObject d = corpo(m_sim->pedidos().first())["dados"].toObject();
        QCOMPARE(d["nome"].toString().size(), 120);
        QCOMPARE(d["imovel"].toString().size(), 80);
        // 0.125 is 12.5 centavos and becomes 13; rounding half to even would give 12.
        QCOMPARE(d["valor_centavos"].toInteger(), 13);
    }

    // Um só canal (e-mail), a resposta roteirizada; a segunda rodada mostra se
    // a nova tentativa reusa a chave.
    void respostas_data()
    {
        // detalhe is the beginning of the logged text, and an empty one means nothing may be
        // logged there. tentaDeNovo says whether the notice stays open: then no control mark is
        // written, and the next round repeats the request with the same key.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<bool>("derrubar");
        QTest::addColumn<bool>("saiu");
        QTest::addColumn<QString>("detalhe");
        QTest::addColumn<bool>("tentaDeNovo");
        // The status is not enough: a 200 whose body lacks ok is a failure, and a final one.
        QTest::newRow("200 sem ok") << 200 << QByteArray("{}") << false << false
                                    << "O servidor recusou (código 200)." << false;
        QTest::newRow("503 vazio")
            << 503 << QByteArray() << false << false
            << "O servidor recusou (código 503). Tenta de novo depois." << true;
        QTest::newRow("429") << 429 << QByteArray("{\"erro\":\"devagar\"}") << false << false
                             << "O servidor recusou (código 429, devagar). Tenta de novo depois."
                             << true;
        QTest::newRow("400 final")
            << 400 << QByteArray("{\"ok\":false,\"erro\":\"recusado\"}") << false << false
            << "O servidor recusou (código 400, recusado)." << false;
        // A 400 is final by itself, as in the row above, but tentar_de_novo with "minutos" turns
        // it into one to repeat.
        QTest::newRow("400 minutos")
            << 400 << QByteArray("{\"erro\":\"x\",\"tentar_de_novo\":\"minutos\"}") << false
            << false << "O servidor recusou (código 400, x). Tenta de novo depois." << true;
        // A mensagem from the server takes the place of the built text, with the spaces around it
        // trimmed.
        QTest::newRow("400 nao com mensagem")
            << 400
            << QByteArray("{\"erro\":\"x\",\"tentar_de_novo\":\"nao\",\"mensagem\":\" Não. \"}")
            << false << false << "Não." << false;
        // Unlike the 400 without instructions, this 409 leaves the notice open, so the key being
        // processed is the one sent again.
        QTest::newRow("em processamento")
            << 409 << QByteArray("{\"erro\":\"chave_em_processamento\"}") << false << false
            << "O servidor recusou (código 409, "
               "chave_em_processamento). Tenta de novo depois."
            << true;
        // The expected text stops at the bracket because the network error that follows varies.
        // respostas() checks the ending apart.
        QTest::newRow("sem resposta") << 0 << QByteArray() << true << false
                                      << "Sem conexão com o servidor do Vindara (" << true;
        // A repeat counts as sent. Each fact adds its piece to the detail: repetido gives "(já
        // tinha saído)" and pix gives "com o PIX". The 42 is looked up in the log as aviso_id.
        QTest::newRow("repetido com PIX")
            << 200 << QByteArray("{\"ok\":true,\"repetido\":true,\"pix\":{},\"aviso_id\":42}")
            << false << true << "(já tinha saído) com o PIX" << false;
        // This reason leaves the detail empty, while the one in the next row is written out.
        QTest::newRow("PIX de fora sem motivo")
            << 200 << QByteArray("{\"ok\":true,\"pix_ignorado\":\"template_desligado\"}") << false
            << true << "" << false;
        QTest::newRow("PIX de fora")
            << 200 << QByteArray("{\"ok\":true,\"pix_ignorado\":\"outro\"}") << false << true
            << "(sem o botão do PIX: outro)" << false;
    }

    void respostas()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, resposta);
        QFETCH(bool, derrubar);
        QFETCH(bool, saiu);
        QFETCH(QString, detalhe);
        QFETCH(bool, tentaDeNovo);
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "", 1, 0));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje.addDays(-1), "100.00"));
        Simulador::Resposta resp = Simulador::Resposta::texto(resposta, status, "application/json");
        if (derrubar)
            resp.falha = Simulador::Falha::DerrubarConexao;
        // A conexão derrubada vale para as novas tentativas do próprio Qt também.
        m_sim->roteirizar(QStringLiteral("/v1/avisos/email"), resp, derrubar ? -1 : 1);
        const Rodada r = rodar();
        // The dropped connection is scripted with -1 and would otherwise meet the second round
        // too, which has to succeed.
        m_sim->limparRoteiro();
        QCOMPARE(r.enviados, saiu ? 1 : 0);
        QCOMPARE(r.falhas, saiu ? 0 : 1);
        const QString gravado = Apoio::texto("SELECT detalhe FROM avisos_log");
        QVERIFY2(detalhe.isEmpty() ? gravado.isEmpty() : gravado.startsWith(detalhe),
            qPrintable(gravado));
        if (derrubar)
            QVERIFY(gravado.endsWith(QStringLiteral(". Tenta de novo depois.")));
        QCOMPARE(Apoio::valor("SELECT sucesso FROM avisos_log").toInt(), saiu ? 1 : 0);
        if (resposta.contains("42"))
            QCOMPARE(Apoio::texto("SELECT aviso_id FROM avisos_log"), QStringLiteral("42"));
        // A final refusal leaves the same mark as a success, so the notice is not tried at every
        // round: the plain 400 gives 1 here and the 503 gives 0.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_controle").toInt(), tentaDeNovo ? 0 : 1);
        if (!tentaDeNovo) {
            QCOMPARE(rodar().enviados, 0);
            // Still the single request of the first round: the second one did not reach the
            // service.
            QCOMPARE(m_sim->pedidosEm("/v1/avisos/").size(), 1);
            return;
        }
        // A rodada seguinte repete o pedido com a mesma chave.
        m_agora = m_agora.addSecs(1800);
        // Only half an hour has passed, well under the 25 hours after which
        // chaveDe25HorasTrocada() expects a new key.
        QCOMPARE(rodar().enviados, 1);
        const QList<Simulador::Pedido> p = m_sim->pedidosEm("/v1/avisos/");
        QVERIFY(p.size() >= 2); // o Qt repete sozinho o pedido da conexão derrubada
        QCOMPARE(
            corpo(p.last())["chave_envio"].toString(), corpo(p.first())["chave_envio"].toString());
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_controle").toInt(), 1);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_enviando").toInt(), 0);
    }

    void whatsappNaoConfiguradoVaiPorEmail()
    {
        // The last two numbers leave e-mail off and WhatsApp on, so the e-mail seen in the log
        // went out as a replacement.
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "48999990000", 0, 1));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje, "100.00"));
        m_sim->estado().insert("avisos.whatsapp_nao_configurado", true);
        const Rodada r = rodar();
        QCOMPARE(r.enviados, 1);
        // Both attempts are logged, the WhatsApp one as a failure, yet the notice counts as sent
        // once and is settled.
        QCOMPARE(Apoio::texto("SELECT canal, sucesso, detalhe FROM avisos_log ORDER BY id"),
            QStringLiteral(
                "whatsapp|0|O WhatsApp do Vindara ainda não está configurado no servidor "
                "(foi só o e-mail).\nemail|1|"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_controle").toInt(), 1);
    }

    // The bank refuses the charge because its deadline has passed, so the notice first points to
    // the portal. The service answers that the person has no access there, and within the same
    // round the notice goes again with the PIX text instead.
    void portalEDepoisOPix()
    {
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "", 1, 0));
        QVERIFY(lancamento(1, 5, 0, "2026-02", kHoje.addDays(-20), "100.00"));
        QStringList cobrados;
        // The three parts are, in order, the choice of the receiving account, the creation of the
        // charge at the bank and the making of the PIX text.
        AvisosPix::definirPecas({[](const QString&) {
                                     return AvisosPix::Conta{"automatica", "srv-1"};
                                 },
            [&cobrados](QNetworkAccessManager*, const QString& ref, const QString&, qint64,
                AvisosPix::AoCobrar cb) {
                cobrados << ref;
                AvisosPix::Resultado r;
                r.erro = QStringLiteral("prazo_do_pix_vencido");
                // The answer comes before the function returns, so the sender must cope with its
                // callback running inside its own call.
                cb(r);
            },
            [](const QString&, const QString&, qint64) { return QStringLiteral("PIXCOPIA"); }});
        m_sim->estado().insert("avisos.sem_acesso_portal", true);
        QCOMPARE(rodar().enviados, 1);
        QCOMPARE(cobrados, QStringList{"C-5"});
        const QList<Simulador::Pedido> p = m_sim->pedidosEm("/v1/avisos/");
        QCOMPARE(p.size(), 2);
        const QJsonObject a = corpo(p[0]), b = corpo(p[1]);
        QVERIFY(a["dados"].toObject()["portal"].toBool());
        QVERIFY(a["chave_envio"].toString().endsWith("-portal"));
        QVERIFY(!b["dados"].toObject().contains("portal"));
        QCOMPARE(b["dados"].toObject()["pix_copia_cola"].toString(), QStringLiteral("PIXCOPIA"));
        // The two requests have different bodies and therefore different keys, both built on the
        // same base: the portal one is that base plus "-portal".
        QCOMPARE(b["chave_envio"].toString() + "-portal", a["chave_envio"].toString());
        // The portal attempt leaves no line of its own; the log shows only how the notice ended.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_log").toInt(), 1);
        QCOMPARE(Apoio::texto("SELECT detalhe FROM avisos_log"), QStringLiteral("com o PIX"));
    }

    // The bank refuses just as in portalEDepoisOPix(), but this entry has 0 and 9 where that one
    // has 5 and 0. The portal step is skipped, and the first request already carries the PIX text.
    void cotaNuncaVaiAoPortal()
    {
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "", 1, 0));
        QVERIFY(lancamento(1, 0, 9, "2026-02", kHoje.addDays(-20), "100.00"));
        AvisosPix::definirPecas({[](const QString&) {
                                     return AvisosPix::Conta{"automatica", "srv-1"};
                                 },
            [](QNetworkAccessManager*, const QString&, const QString&, qint64,
                AvisosPix::AoCobrar cb) {
                AvisosPix::Resultado r;
                r.erro = QStringLiteral("prazo_do_pix_vencido");
                cb(r);
            },
            [](const QString&, const QString&, qint64) { return QStringLiteral("PIXCOPIA"); }});
        QCOMPARE(rodar().enviados, 1);
        const QJsonObject d = corpo(m_sim->pedidos().first())["dados"].toObject();
        QVERIFY(!d.contains("portal"));
        QCOMPARE(d["pix_copia_cola"].toString(), QStringLiteral("PIXCOPIA"));
    }

    void cobrancaDoBancoVaiNoPedido()
    {
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "", 1, 0));
        QVERIFY(lancamento(1, 5, 0, "2026-02", kHoje.addDays(-2), "100.00"));
        AvisosPix::definirPecas({[](const QString&) {
                                     return AvisosPix::Conta{"automatica", "srv-1"};
                                 },
            [](QNetworkAccessManager*, const QString&, const QString&, qint64 centavos,
                AvisosPix::AoCobrar cb) {
                AvisosPix::Resultado r;
                // Ties success to the amount: 100.00 must arrive as 10000 centavos, or the charge
                // fails and the id checked below is missing.
                r.ok = centavos == 10000;
                r.json = QJsonObject{{"cobranca_id", 77}};
                cb(r);
            },
            {}});
        QCOMPARE(rodar().enviados, 1);
        const QJsonObject d = corpo(m_sim->pedidos().first())["dados"].toObject();
        // The bank gives the id as a number and the request carries it as text.
        QCOMPARE(d["recebimento_cobranca_id"].toString(), QStringLiteral("77"));
        // With a charge created at the bank, the PIX text does not go along with it.
        QVERIFY(!d.contains("pix_copia_cola"));
    }

    // Sem ler a conta que recebe, a cobrança não sai sem o PIX: fica para a
    // próxima rodada, com o motivo no registro.
    void cobrancaSemLeituraDaConta_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("detalhe");
        QTest::newRow("contas")
            << "contas_recebimento"
            << "Não foi possível ler a conta que recebe a cobrança. Tenta de novo depois.";
        QTest::newRow("escritório")
            << "meu_cadastro"
            << "Não foi possível ler a conta do PIX da cobrança. Tenta de novo depois.";
    }
    void cobrancaSemLeituraDaConta()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, detalhe);
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "", 1, 0));
        QVERIFY(lancamento(1, 5, 0, "2026-02", kHoje.addDays(-2), "100.00"));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO contas_recebimento (id, id_grupo, tipo, "
                                          "pix_tipo, pix_chave, padrao) VALUES (1, 0, 'pix', "
                                          "'email', 'escritorio@x.com', 1)")));
        // With the table renamed, reading it is an error. An empty table would be a different
        // case, since it is a valid answer that no account exists.
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^\\[Recebimentos\\]")));
        const Rodada r = rodar();
        QCOMPARE(r.enviados, 0);
        QCOMPARE(r.falhas, 1);
        // The failure is counted and logged without a request leaving. The missing control mark
        // below is what lets the next round try again.
        QVERIFY(m_sim->pedidosEm("/v1/avisos/").isEmpty());
        QCOMPARE(Apoio::texto("SELECT canal, sucesso, detalhe FROM avisos_log"),
            QStringLiteral("email|0|") + detalhe);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_controle").toInt(), 0);
    }

    // A key left over from 25 hours earlier is too old to repeat: the send makes a new one, which
    // takes its row.
    void chaveDe25HorasTrocada()
    {
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "", 1, 0));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje, "100.00"));
        QVERIFY(
            Apoio::sql("INSERT INTO avisos_enviando (chave, tipo, canal, referencia, competencia, "
                       "criado_em) VALUES ('velha', 'lembrete', 'email', 'C-5', '2026-03', ?)",
                {m_agora.addSecs(-25 * 3600).toString("yyyy-MM-dd HH:mm:ss")}));
        // The 503 keeps the send open, so the new key stays in avisos_enviando to be read. A
        // success would have removed it.
        m_sim->roteirizar(QStringLiteral("/v1/avisos/email"),
            Simulador::Resposta::texto(QByteArray(), 503, "application/json"));
        QCOMPARE(enviar(Avisos::pendentes(kHoje, OkExigido())).falhas, 1);
        const QString chave = corpo(m_sim->pedidos().first())["chave_envio"].toString();
        QVERIFY(chave != QLatin1String("velha"));
        QCOMPARE(Apoio::texto("SELECT chave FROM avisos_enviando"), chave);
    }

    // O WhatsApp fora do ar dois dias: o e-mail que saiu no primeiro não sai de novo.
    void canalAceitoNaoVaiDeNovo()
    {
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "48999990000"));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje.addDays(-1), "100.00"));
        m_sim->estado().insert("avisos.whatsapp_indisponivel", true);
        Rodada r = rodar();
        QCOMPARE(r.enviados, 1);
        QCOMPARE(entregues("email"), 1);
        // One channel accepted and the other waiting: the round reports the notice as sent, but
        // without the mark, so that WhatsApp is tried again.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_controle").toInt(), 0);
        for (int dia = 1; dia <= 2; ++dia) {
            // Each step goes past the age at which a key is replaced, so the service could not
            // recognise a second e-mail as a repeat. The program itself has to leave the accepted
            // channel out.
            m_agora = m_agora.addSecs(25 * 3600);
            r = rodar();
            QCOMPARE(r.enviados, 1);
            QCOMPARE(entregues("email"), 1);
        }
        QCOMPARE(m_sim->pedidosEm("/v1/avisos/email").size(), 1);
        // The first round and the two daily ones make three WhatsApp requests, against a single
        // e-mail.
        QCOMPARE(m_sim->pedidosEm("/v1/avisos/whatsapp").size(), 3);
        m_sim->estado().remove("avisos.whatsapp_indisponivel");
        m_agora = m_agora.addSecs(3600);
        QCOMPARE(rodar().enviados, 1);
        QCOMPARE(entregues("whatsapp"), 1);
        QCOMPARE(entregues("email"), 1);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_controle").toInt(), 1);
        // A próxima cobrança (7 dias depois) vai outra vez pelos dois.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_enviando").toInt(), 0);
        // The settled notice left no row in avisos_enviando, so nothing from it holds back the
        // e-mail of the next charge.
        m_agora = m_agora.addDays(7);
        QCOMPARE(rodar().enviados, 1);
        QCOMPARE(entregues("email"), 2);
        QCOMPARE(entregues("whatsapp"), 2);
    }

    // À mão, a pessoa pede o canal: ele vai mesmo com o e-mail já aceito e o
    // WhatsApp esperando nova tentativa.
    void envioAMaoNaoPulaOCanal()
    {
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "48999990000"));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje.addDays(-1), "100.00"));
        m_sim->estado().insert("avisos.whatsapp_indisponivel", true);
        QCOMPARE(rodar().enviados, 1);
        // More than a day later the key of the first e-mail is too old to be reused, so a second
        // e-mail can count as a new delivery.
        m_agora = m_agora.addSecs(25 * 3600);
        const Avisos::Registro r = linha("C-5", "2026-03", 1);
        Avisos::Pendente p;
        QString erro;
        // The notice is rebuilt from its record instead of being taken from the list of what is
        // due.
        QVERIFY(Avisos::pendenteDe(r, p, erro));
        QCOMPARE(enviar({p}).enviados, 1);
        QCOMPARE(entregues("email"), 2);
    }

    void recusas()
    {
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "", 1, 0));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje, "100.00"));
        QVERIFY(
            Apoio::sql("INSERT INTO avisos_enviando (chave, tipo, canal, referencia, competencia, "
                       "criado_em) VALUES ('velha', 'lembrete', 'email', 'C-9', '2026-03', "
                       "'2000-01-01 00:00:00')"));
        // At 21:10 an automatic round sends nothing although a notice is due. It still calls back,
        // with 0 and 0.
        m_agora = QDateTime(kHoje, QTime(21, 10));
        Rodada r = rodar();
        QVERIFY(r.chegou);
        QCOMPARE(r.enviados, 0);
        QCOMPARE(r.falhas, 0);
        // The refused round does not clean up either: the key from the year 2000 is still there.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_enviando").toInt(), 1);
        // An empty list must call back too, or whoever waits for the end would wait for nothing.
        r = enviar({});
        QVERIFY(r.chegou);
        QCOMPARE(r.enviados + r.falhas, 0);
        QVERIFY(m_sim->pedidos().isEmpty());
        // À mão, às 22h, sai.
        m_agora = QDateTime(kHoje, QTime(22, 0));
        QCOMPARE(enviar(Avisos::pendentes(kHoje, OkExigido())).enviados, 1);
        // Uma rodada saindo recusa a outra, na hora.
        QVERIFY(Apoio::sql("DELETE FROM avisos_controle"));
        // The enviar() helper waits for the end, and here the send has to be still under way when
        // the second one is asked for, so Avisos is called directly.
        Rodada primeira;
        Avisos::enviar(Avisos::pendentes(kHoje, OkExigido()), [&primeira](int e, int f) {
            primeira.chegou = true;
            primeira.enviados = e;
            primeira.falhas = f;
        });
        QVERIFY(Avisos::rodando());
        Rodada segunda;
        Avisos::rodar(
            [&segunda](int e, int f) {
                segunda.chegou = true;
                segunda.enviados = e + f;
            },
            true);
        // Checked with no wait in between: the refusal calls back before rodar() returns.
        QVERIFY(segunda.chegou);
        QCOMPARE(segunda.enviados, 0);
        QVERIFY(Apoio::esperar([&primeira] { return primeira.chegou; }, 20000));
        QCOMPARE(primeira.enviados, 1);
        // Once the callback has been seen, the sender must already be free for another round.
        QVERIFY(!Avisos::rodando());
    }

    // Uma leitura que falha não vira uma rodada sem nada a mandar: a rodada
    // para, diz no log e nenhum pedido sai.
    void rodadaSemLeitura_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::newRow("lançamentos") << "lancamentos";
        QTest::newRow("marcas de envio") << "avisos_controle";
        QTest::newRow("imóveis") << "imoveis";
    }
    void rodadaSemLeitura()
    {
        QFETCH(QString, tabela);
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "(48) 99999-0000"));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje.addDays(2), "100.00"));
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral(
                "^\\[Avisos\\] a rodada parou: os avisos devidos não foram lidos$")));
        // Counts of 0 and 0 also describe a round with nothing due. The warning required above is
        // what tells the two apart.
        const Rodada r = rodar();
        QVERIFY(r.chegou);
        QCOMPARE(r.enviados, 0);
        QCOMPARE(r.falhas, 0);
        QVERIFY(m_sim->pedidosEm("/v1/avisos/").isEmpty());
    }

    void semToken()
    {
        // Replaces the token reader set in init() with one that finds no token.
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(), [] { return QString(); },
            [](const QString&) {});
        QVERIFY(pessoa(1, "Ana", "ana@x.com", "", 1, 0));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje, "100.00"));
        QCOMPARE(rodar().falhas, 1);
        QCOMPARE(Apoio::texto("SELECT detalhe FROM avisos_log"),
            QStringLiteral("Sem acesso ao serviço de avisos: o token da API não está neste "
                           "computador ou foi recusado. ")
                + CofreToken::ondeObterAcesso());
        // A mensagem aponta só para o que existe: o suporte, a recuperação e a rede.
        QVERIFY(CofreToken::ondeObterAcesso().contains(QStringLiteral("Já possuo um ID...")));
        // Lack of access is treated as a final failure: nothing was sent, but the notice is marked
        // and later rounds leave it alone.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM avisos_controle").toInt(), 1);
    }

    // O serviço de avisos do simulador: envelope, repetição pela chave, prévia e token.
    void servicoDoSimulador()
    {
        // The other tests rely on the simulator's answers, so here it is called directly, without
        // Avisos in between.
        QNetworkAccessManager rede;
        // Turns the asynchronous request into a call that returns status and JSON. If no answer
        // comes in time, the result is status 0 and an empty object.
        auto pedir = [&rede](const QString& caminho, const QJsonObject& corpo) {
            struct R
            {
                bool chegou = false;
                int status = 0;
                QJsonObject json;
            } r;
            ApiHttp::requisitar(&rede, "POST", caminho, &corpo,
                [&r](int status, const QJsonObject& json, const QString&) {
                    r.chegou = true;
                    r.status = status;
                    r.json = json;
                });
            Apoio::esperar([&r] { return r.chegou; });
            return std::make_pair(r.status, r.json);
        };
        const QJsonObject dados{{"nome", "Ana"}, {"assunto", "aluguel"}, {"valor_centavos", 100},
            {"pix_copia_cola", "000201"}};
        QJsonObject envelope{{"tipo", "cobranca"}, {"destino", "5548999990000"}, {"dados", dados},
            {"chave_envio", "k1"}};
        auto [s1, r1] = pedir("/v1/avisos/whatsapp", envelope);
        QCOMPARE(s1, 200);
        QVERIFY(r1["ok"].toBool());
        QVERIFY(r1["pix"].isObject());
        QVERIFY(!r1["mensagem_id"].toString().isEmpty());
        auto [s2, r2] = pedir("/v1/avisos/whatsapp", envelope);
        // Same envelope and same key: the service answers with the first aviso_id and delivers
        // nothing more.
        QVERIFY(r2["repetido"].toBool());
        QCOMPARE(r2["aviso_id"].toInteger(), r1["aviso_id"].toInteger());
        QCOMPARE(entregues("whatsapp"), 1);

        // simular asks for a preview, which returns what would be sent and delivers nothing. The
        // key is removed so that the answer cannot be the repeat of k1.
        envelope.insert("simular", true);
        envelope.remove("chave_envio");
        auto [s3, r3] = pedir("/v1/avisos/whatsapp", envelope);
        QCOMPARE(r3["parametros"].toObject()["valores"].toArray().size(), 4);
        auto [s4, r4] = pedir("/v1/avisos/email", envelope);
        QVERIFY(!r4["assunto"].toString().isEmpty());
        QCOMPARE(entregues("email"), 0);

        // The portal and the PIX text together are two ways to pay in one charge, and the service
        // refuses to choose.
        QJsonObject duas = dados;
        duas.insert("portal", true);
        auto [s5, r5] = pedir(
            "/v1/avisos/email", {{"tipo", "cobranca"}, {"destino", "a@x.com"}, {"dados", duas}});
        QCOMPARE(s5, 400);
        QCOMPARE(r5["erro"].toString(), QStringLiteral("cobranca_ambigua"));

        m_sim->estado().insert("avisos.pix_invalido", "crc");
        auto [s6, r6] = pedir(
            "/v1/avisos/email", {{"tipo", "cobranca"}, {"destino", "a@x.com"}, {"dados", dados}});
        QCOMPARE(r6["erro"].toString(), QStringLiteral("pix_invalido"));
        QCOMPARE(r6["motivo"].toString(), QStringLiteral("crc"));
        // While this flag is set a PIX text is refused, and the next request needs it to be
        // accepted but left out.
        m_sim->estado().remove("avisos.pix_invalido");
        m_sim->estado().insert("avisos.pix_ignorado", "template_desligado");
        auto [s7, r7] = pedir(
            "/v1/avisos/whatsapp", {{"tipo", "cobranca"}, {"destino", "55489"}, {"dados", dados}});
        QCOMPARE(r7["pix_ignorado"].toString(), QStringLiteral("template_desligado"));
        // An ignored PIX is not an error: the answer gives the reason and simply has no pix
        // object.
        QVERIFY(!r7.contains("pix"));

        const QList<Simulador::Pedido> todos = m_sim->pedidos();
        QVERIFY(!todos.isEmpty());
        QCOMPARE(todos.first().cabecalho("Authorization"), QByteArray("Bearer tk"));

        // Sem o token o serviço recusa e não entrega (o cliente nunca manda assim).
        QNetworkRequest semToken(QUrl(m_sim->url() + "/v1/avisos/email"));
        semToken.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Posted straight through Qt, because a request made with ApiHttp carries the token.
        QNetworkReply* resposta = rede.post(semToken,
            QJsonDocument(
                QJsonObject{{"tipo", "lembrete"}, {"destino", "a@x.com"}, {"dados", dados}})
                .toJson());
        // The spy can be attached after post() because finished is emitted later, from the event
        // loop.
        QSignalSpy fim(resposta, &QNetworkReply::finished);
        QVERIFY(fim.wait(10000));
        QCOMPARE(resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        resposta->deleteLater();
        QCOMPARE(entregues("email"), 0);
    }

    void textoDoErro_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("texto");
        // Status 0 means there was no answer, so the mensagem in the body is ignored and the
        // network error goes into the text.
        QTest::newRow("sem conexão") << 0 << QByteArray("{\"mensagem\":\"m\"}") << "tempo esgotado"
                                     << "Sem conexão com o servidor do Vindara (tempo esgotado). "
                                        "Confira a internet e tente de novo.";
        QTest::newRow("mensagem") << 400
                                  << QByteArray(
                                         "{\"mensagem\":\"  Olhe a ficha. \",\"erro\":\"x\"}")
                                  << ""
                                  << "Olhe a ficha.";
        // A message made only of spaces counts as none, and the text falls back to the status and
        // the error code.
        QTest::newRow("mensagem em branco")
            << 400 << QByteArray("{\"mensagem\":\"  \",\"erro\":\"x\"}") << ""
            << "O servidor recusou (código 400, x).";
        // The two WhatsApp codes have sentences of their own, which show neither the status nor
        // the code.
        QTest::newRow("não configurado")
            << 400 << QByteArray("{\"erro\":\"whatsapp_nao_configurado\"}") << ""
            << "O WhatsApp do Vindara ainda não está configurado no "
               "servidor (foi só o e-mail).";
        QTest::newRow("fora do ar")
            << 503 << QByteArray("{\"erro\":\"whatsapp_indisponivel\"}") << ""
            << "O WhatsApp está fora do ar agora; o envio é tentado de novo.";
        // The "Tenta de novo depois." that respostas() finds in the log for a 503 is not part of
        // this text, so it is added elsewhere in the send.
        QTest::newRow("sem erro") << 503 << QByteArray("{}") << ""
                                  << "O servidor recusou (código 503).";
    }

    void textoDoErro()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, resposta);
        QFETCH(QString, erro);
        const QJsonObject r = QJsonDocument::fromJson(resposta).object();
        // QTEST compares with the "texto" column of the current row, which is why that column is
        // not fetched above.
        QTEST(Avisos::textoDoErro(status, r, erro), "texto");
    }
};

QTEST_MAIN(TstAvisosEnvio)
#include "tst_avisos_envio.moc"
