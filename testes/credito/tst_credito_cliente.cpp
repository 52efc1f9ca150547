/*
 * Drives the credit client over real HTTPS against a local simulated bureau and checks both
 * directions: the exact bytes of each kind of request, and the result or message the user gets
 * back. The helpers consultar() and listar() turn the callback interface into a plain return value
 * and also check that the password buffer was emptied. A Bureau lives for one test, so scripted
 * answers and failed-password counts do not carry over. Environment variables, the log handler and
 * the deadline cap are global to the process, so tests that change them put them back or rely on
 * cleanup().
 */
#include "Apoio.h"
#include "ApoioCredito.h"
#include "ConsultaCredito.h"
#include "LeituraHttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QtTest>

#include <optional>

using namespace ConsultaCredito;
using ApoioCredito::Bureau;

namespace {

// A message handler is a plain function and cannot capture anything, so the collected lines live
// in a static list shared by the tests; cleanup() empties it.
QStringList& linhasDoLog()
{
    static QStringList l;
    return l;
}

// While installed, this replaces Qt's normal output: messages are kept for checking and not
// printed.
void anotar(QtMsgType, const QMessageLogContext&, const QString& m)
{
    linhasDoLog() << m;
}

Config producao()
{
    Config c;
    // The spaces are deliberate: the request must carry the operator trimmed, as the Authorization
    // check shows.
    c.operador = QStringLiteral(" 100200 ");
    c.produto_pf = QStringLiteral("325");
    // Differs from the product for people, so the request body reveals which of the two was
    // chosen.
    c.produto_pj = QStringLiteral("326");
    c.ambiente = QStringLiteral("producao");
    return c;
}

Config treinamento()
{
    Config c;
    c.operador = QStringLiteral("900100");
    c.produto_pf = QStringLiteral("325");
    c.produto_pj = QStringLiteral("325");
    c.ambiente = QStringLiteral("treinamento");
    return c;
}

// Keeps the parsed result beside the raw body, since the body must arrive byte for byte as the
// bureau sent it.
struct Respondido
{
    Resultado resultado;
    QByteArray corpo;
};

// An empty erro means the listing worked; on failure the list of products is empty.
struct Lista
{
    QList<Produto> produtos;
    QString erro;
};

const QString kRecusada
    = QStringLiteral("O SPC recusou a conexão: o endereço do serviço não está atendendo agora. "
                     "Nada chegou ao SPC; tente de novo daqui a pouco.");
// Ends at an open parenthesis because a variable detail follows it; compare with startsWith, not
// for equality.
const QString kTlsRecusado
    = QStringLiteral("A conexão segura com o SPC foi recusada: o certificado do servidor não foi "
                     "aceito. Nada chegou ao SPC. Confira a data e a hora deste computador; se "
                     "estiverem certas, fale com a CDL. (");
// Unlike the two messages above, this one cannot say that nothing reached the bureau: the request
// went out and may have been charged, so the user is told to check before repeating.
const QString kSemTempo = QStringLiteral(
    "O SPC não respondeu a tempo. A consulta pode ter sido feita e cobrada: antes de repetir, "
    "confira no extrato de consultas do SPC se ela aparece.");

} // namespace

class TesteCreditoCliente : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_rede;

    // Returns an empty optional if no answer comes within the wait, so callers must test it before
    // reading the result.
    std::optional<Respondido> consultar(
        const Config& c, const QString& tipo, const QString& documento, const QString& senha)
    {
        // Held by a shared pointer that the callback copies: if the answer arrives after the wait
        // has given up, it still has somewhere valid to write.
        auto r = std::make_shared<std::optional<Respondido>>();
        QByteArray bytes = senha.toUtf8();
        ConsultaCredito::consultar(
            &m_rede, c, tipo, documento, bytes, [r](const Resultado& res, const QByteArray& corpo) {
                *r = Respondido{res, corpo};
            });
        // The client must wipe the password in the caller's buffer before returning, not when the
        // answer arrives. qFail() is called directly because QVERIFY contains a bare return, which
        // does not compile in a function that returns a value.
        if (!bytes.isEmpty())
            QTest::qFail("a senha ficou no buffer", __FILE__, __LINE__);
        Apoio::esperar([r] { return r->has_value(); }, 30000);
        return *r;
    }

    // Works like consultar(), with the same rules for the late callback, the wiped password and
    // the empty optional.
    std::optional<Lista> listar(const Config& c, const QString& senha)
    {
        auto r = std::make_shared<std::optional<Lista>>();
        QByteArray bytes = senha.toUtf8();
        ConsultaCredito::listarProdutos(
            &m_rede, c, bytes, [r](const QList<Produto>& p, const QString& e) {
                *r = Lista{p, e};
            });
        if (!bytes.isEmpty())
            QTest::qFail("a senha ficou no buffer", __FILE__, __LINE__);
        Apoio::esperar([r] { return r->has_value(); }, 30000);
        return *r;
    }

private slots:
    void initTestCase();
    void cleanup();
    void pedidoDaConsulta_data();
    void pedidoDaConsulta();
    void respostaInteira();
    void errosDoBiro_data();
    void errosDoBiro();
    void senhaErradaTresVezesBloqueia();
    void produtos();
    void produtosComFalha_data();
    void produtosComFalha();
    void semRedeUmaLinhaNoLog();
    void semTempoUmaLinhaNoLog();
    void certificadoDeOutraAc();
    void acSoParaOEnderecoLocal();
    void nadaSecretoNoLog();
};

void TesteCreditoCliente::initTestCase()
{
    // Checked once for the whole class, before any test creates its simulated bureau.
    EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
}

void TesteCreditoCliente::cleanup()
{
    // Runs even when a test stopped at a failed check, so a handler left installed does not
    // swallow the messages of the next test.
    qInstallMessageHandler(nullptr);
    linhasDoLog().clear();
}

void TesteCreditoCliente::pedidoDaConsulta_data()
{
    QTest::addColumn<bool>("emProducao");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QByteArray>("corpo");
    // Bodies are compared byte for byte: compact JSON with the keys in alphabetical order, which
    // is how QJsonObject writes them.
    QTest::newRow("CPF com máscara")
        << true << "F"
        << "529.982.247-25"
        << QByteArray("{\"codigoInsumoOpcional\":[],\"codigoProduto\":\"325\","
                      "\"documentoConsumidor\":\"52998224725\",\"tipoConsumidor\":\"F\"}");
    QTest::newRow("CNPJ com máscara")
        << true << "J"
        << "11.222.333/0001-81"
        << QByteArray("{\"codigoInsumoOpcional\":[],\"codigoProduto\":\"326\","
                      "\"documentoConsumidor\":\"11222333000181\",\"tipoConsumidor\":\"J\"}");
    // Only an uppercase J means a company here. The lowercase one is sent as F, and the product
    // follows the type sent: 325, not 326.
    QTest::newRow("j minúsculo vale pessoa")
        << true << "j"
        << "52998224725"
        << QByteArray("{\"codigoInsumoOpcional\":[],\"codigoProduto\":\"325\","
                      "\"documentoConsumidor\":\"52998224725\",\"tipoConsumidor\":\"F\"}");
    QTest::newRow("treinamento")
        << false << ""
        << "111.444.777-35"
        << QByteArray("{\"codigoInsumoOpcional\":[],\"codigoProduto\":\"325\","
                      "\"documentoConsumidor\":\"11144477735\",\"tipoConsumidor\":\"F\"}");
}

void TesteCreditoCliente::pedidoDaConsulta()
{
    QFETCH(bool, emProducao);
    QFETCH(QString, tipo);
    QFETCH(QString, documento);
    QFETCH(QByteArray, corpo);
    Bureau b;
    QVERIFY2(b.pronto(), qPrintable(b.erro));
    const Config c = emProducao ? producao() : treinamento();
    const QString senha = emProducao ? ApoioCredito::senhaProducao : ApoioCredito::senhaTreinamento;
    const auto r = consultar(c, tipo, documento, senha);
    QVERIFY(r);
    QVERIFY2(r->resultado.ok, qPrintable(r->resultado.erro));
    // Kept in a variable because p below is a reference into this list.
    const auto pedidos = b.sim.pedidos();
    // Queries may be charged, so a single call must produce a single request.
    QCOMPARE(pedidos.size(), 1);
    const Simulador::Pedido& p = pedidos.first();
    QCOMPARE(p.caminho,
        QStringLiteral("/credito/%1/spcconsulta/recurso/consulta/padrao")
            .arg(emProducao ? QStringLiteral("producao") : QStringLiteral("treinamento")));
    QCOMPARE(p.corpo, corpo);
    QCOMPARE(p.cabecalho("Content-Type"), QByteArray("application/json"));
    QCOMPARE(p.cabecalho("Accept"), QByteArray("application/json"));
    // Basic authentication is the Base64 of "operator:password"; the operator enters without the
    // spaces that producao() puts around it.
    QCOMPARE(p.cabecalho("Authorization"),
        "Basic " + (c.operador.trimmed() + QLatin1Char(':') + senha).toUtf8().toBase64());
    QVERIFY(p.certificadoCliente.isEmpty());
}

void TesteCreditoCliente::respostaInteira()
{
    Bureau b;
    QVERIFY(b.pronto());
    // Um corpo que a reescrita do JSON mudaria (espaços, ordem): chega igual.
    const QByteArray corpo = "{ \"resultado\" : {\"protocolo\": {\"numero\": 12, \"digito\": 3},"
                             " \"consumidor\": {}, \"restricao\": false } }\n";
    // Without a repeat count the script serves one request: the second query in this test already
    // gets the simulator's own answer.
    b.sim.roteirizar(QStringLiteral("/credito/producao/spcconsulta"),
        Simulador::Resposta::texto(corpo, 200, "application/json"));
    const auto r = consultar(producao(), QStringLiteral("F"), QStringLiteral("52998224725"),
        ApoioCredito::senhaProducao);
    QVERIFY(r && r->resultado.ok);
    QCOMPARE(r->corpo, corpo);
    // Here the protocol is an object with number 12 and digit 3, joined by a hyphen.
    QCOMPARE(r->resultado.protocolo, QStringLiteral("12-3"));

    // O birô de verdade do simulador: com restrições, sob "resultado".
    const auto d = consultar(producao(), QStringLiteral("F"), QStringLiteral("52998224725"),
        ApoioCredito::senhaProducao);
    QVERIFY(d && d->resultado.ok);
    QVERIFY(d->resultado.restricao);
    QCOMPARE(d->resultado.nome, QStringLiteral("MARIA DEVEDORA"));
    QCOMPARE(d->resultado.protocolo, QStringLiteral("123.456.789-0"));
    QVERIFY(d->resultado.data.isValid());
    QCOMPARE(d->resultado.secoes.size(), 4);
}

void TesteCreditoCliente::errosDoBiro_data()
{
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("produto");
    QTest::addColumn<int>("status"); // roteirizado; 0 = o birô responde
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("comeco");
    // Rows with status 0 depend on the simulator's own rules for operators, passwords and
    // products, so each changes one thing in an otherwise valid request.
    const QString certo = ApoioCredito::senhaProducao;
    QTest::newRow("senha errada") << "100200"
                                  << "errada"
                                  << "325" << 0 << QByteArray()
                                  << "O código do operador ou a senha de WebService não conferem.";
    QTest::newRow("bloqueado") << "100300"
                               << "qualquer"
                               << "325" << 0 << QByteArray() << "O operador está BLOQUEADO no SPC.";
    QTest::newRow("produto recusado") << "100200" << certo << "999" << 0 << QByteArray()
                                      << "Este operador não tem acesso ao produto configurado.";
    QTest::newRow("operador de outro ambiente")
        << "900100" << ApoioCredito::senhaTreinamento << "325" << 0 << QByteArray()
        << "O operador não tem acesso ao SPC ou não existe neste ambiente.";
    // An HTML page carries no message from the bureau, so the text has to be chosen by the status
    // code alone. Compare with the first row, where the bureau's answer allows a precise cause.
    QTest::newRow("401 html") << "100200" << certo << "325" << 401 << QByteArray("<html>401</html>")
                              << "O SPC recusou o acesso (código 401)";
    QTest::newRow("403 html") << "100200" << certo << "325" << 403 << QByteArray("<html>403</html>")
                              << "O SPC recusou o acesso (código 403)";
    QTest::newRow("404 html") << "100200" << certo << "325" << 404 << QByteArray("<html>404</html>")
                              << "O SPC não respondeu como esperado (código 404).";
    QTest::newRow("502 html") << "100200" << certo << "325" << 502 << QByteArray("<html>502</html>")
                              << "O SPC está fora do ar ou com problema (código 502).";
    QTest::newRow("500") << "100200" << certo << "325" << 500 << QByteArray("{}")
                         << "O SPC está fora do ar ou com problema (código 500).";
    // Valid JSON with status 200 is still a failure when the "resultado" object is missing.
    QTest::newRow("200 sem resultado")
        << "100200" << certo << "325" << 200 << QByteArray("{\"status\":\"ok\"}")
        << "O SPC não respondeu como esperado (código 200).";
}

void TesteCreditoCliente::errosDoBiro()
{
    QFETCH(QString, operador);
    QFETCH(QString, senha);
    QFETCH(QString, produto);
    QFETCH(int, status);
    QFETCH(QByteArray, corpo);
    QFETCH(QString, comeco);
    Bureau b;
    QVERIFY(b.pronto());
    // The path prefix covers both environments and both services. The content type follows the
    // body, so HTML arrives labelled as HTML.
    if (status != 0)
        b.sim.roteirizar(QStringLiteral("/credito/"),
            Simulador::Resposta::texto(
                corpo, status, corpo.startsWith('<') ? "text/html" : "application/json"));
    Config c = producao();
    c.operador = operador;
    c.produto_pf = produto;
    const auto r = consultar(c, QStringLiteral("F"), QStringLiteral("52998224725"), senha);
    QVERIFY(r);
    QVERIFY(!r->resultado.ok);
    // Compares just the beginning, because the message may go on with advice or with the bureau's
    // own words.
    QVERIFY2(r->resultado.erro.startsWith(comeco), qPrintable(r->resultado.erro));
    // The body is handed over on success alone; a failed query leaves the caller nothing to store.
    QVERIFY(r->corpo.isEmpty());
}

void TesteCreditoCliente::senhaErradaTresVezesBloqueia()
{
    Bureau b;
    QVERIFY(b.pronto());
    // The loop requires an answer, not a success. All four calls must use the same Bureau, since
    // it is the one counting the wrong passwords.
    for (int i = 0; i < 3; ++i)
        QVERIFY(consultar(producao(), {}, QStringLiteral("52998224725"), QStringLiteral("x")));
    // The password is now the right one, so the refusal can only come from the block.
    const auto r
        = consultar(producao(), {}, QStringLiteral("52998224725"), ApoioCredito::senhaProducao);
    QVERIFY(r && !r->resultado.ok);
    QVERIFY2(r->resultado.erro.startsWith(QStringLiteral("O operador está BLOQUEADO")),
        qPrintable(r->resultado.erro));
}

void TesteCreditoCliente::produtos()
{
    Bureau b;
    QVERIFY(b.pronto());
    const auto r = listar(producao(), ApoioCredito::senhaProducao);
    QVERIFY(r);
    QVERIFY2(r->erro.isEmpty(), qPrintable(r->erro));
    // O item sem código que o simulador manda fica de fora.
    QCOMPARE(r->produtos.size(), 2);
    QCOMPARE(r->produtos.at(0).codigo, QStringLiteral("325"));
    QCOMPARE(r->produtos.at(0).nome, QStringLiteral("SPC MIX MAIS"));
    QCOMPARE(r->produtos.at(1).codigo, QStringLiteral("326"));

    // Listing uses another service under the same environment base: SOAP over XML, not JSON.
    const auto p = b.sim.pedidos().first();
    QCOMPARE(
        p.caminho, QStringLiteral("/credito/producao/spc/remoting/ws/consulta/consultaWebService"));
    // The header holds two quote characters, an empty SOAP action; the operation is named in the
    // envelope's Action element instead.
    QCOMPARE(p.cabecalho("SOAPAction"), QByteArray("\"\""));
    QCOMPARE(p.cabecalho("Content-Type"), QByteArray("text/xml;charset=UTF-8"));
    // The operation takes no arguments, so the body element is empty. The comparison is exact, so
    // any change in spacing or namespaces shows up here.
    QCOMPARE(p.corpo,
        QByteArray("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                   "xmlns:wsa=\"http://www.w3.org/2005/08/addressing\"><soapenv:Header>"
                   "<wsa:Action>https://ws.spc.invalid/consulta/consultaWebService/"
                   "listarProdutosRequest</wsa:Action></soapenv:Header><soapenv:Body/>"
                   "</soapenv:Envelope>"));
    QCOMPARE(p.cabecalho("Authorization"),
        "Basic " + QByteArray("100200:").append(ApoioCredito::senhaProducao.toUtf8()).toBase64());
}

void TesteCreditoCliente::produtosComFalha_data()
{
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("ambiente");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QByteArray>("roteiro"); // corpo de 200 roteirizado; vazio = o birô responde
    QTest::addColumn<QString>("erro");
    // Messages are compared in full in this table, including the bureau's own words at the end,
    // where it sent some.
    QTest::newRow("bloqueado")
        << "100300"
        << "producao"
        << "x" << QByteArray()
        << QStringLiteral(
               "O operador está BLOQUEADO no SPC. Em geral é por tentativas com a senha errada "
               "(por "
               "exemplo, a senha do site no lugar da senha de WebService). Peça à CDL para "
               "desbloquear o operador e, se ainda não tem, para criar a senha de WebService. Não "
               "tente de novo antes disso.\n\n(O SPC respondeu: \"Operador bloqueado\")");
    // The bureau gives no reason with this 401, so the text covers both a wrong password and an
    // operator without access.
    QTest::newRow("401 sem falha")
        << "100200"
        << "producao"
        << "errada" << QByteArray()
        << QStringLiteral("O SPC recusou o acesso (código 401): o código do operador ou a senha de "
                          "WebService não conferem, ou o operador não tem acesso por WebService. A "
                          "senha de WebService é diferente da senha do site; peça à CDL, se ainda "
                          "não tem.");
    QTest::newRow("treinamento") << "900100"
                                 << "treinamento" << ApoioCredito::senhaTreinamento << QByteArray()
                                 << QStringLiteral("O SPC respondeu: Servico disponivel apenas em "
                                                   "producao (código 500).");
    // A 200 answer whose single product has an empty code: the item is discarded, and a list left
    // with nothing is reported as an error, not as an empty success.
    QTest::newRow("nenhum produto")
        << "100200"
        << "producao" << ApoioCredito::senhaProducao
        << QByteArray("<s:Envelope xmlns:s=\"x\"><s:Body><r><produto><codigo></codigo></produto>"
                      "</r></s:Body></s:Envelope>")
        << QStringLiteral(
               "O SPC não mostrou nenhum produto liberado para este operador. Fale com a CDL.");
}

void TesteCreditoCliente::produtosComFalha()
{
    QFETCH(QString, operador);
    QFETCH(QString, ambiente);
    QFETCH(QString, senha);
    QFETCH(QByteArray, roteiro);
    QFETCH(QString, erro);
    Bureau b;
    QVERIFY(b.pronto());
    if (!roteiro.isEmpty())
        b.sim.roteirizar(
            QStringLiteral("/credito/"), Simulador::Resposta::texto(roteiro, 200, "text/xml"));
    // The product codes stay empty on purpose: listing must work before any product has been
    // chosen.
    Config c;
    c.operador = operador;
    c.ambiente = ambiente;
    const auto r = listar(c, senha);
    QVERIFY(r);
    QVERIFY(r->produtos.isEmpty());
    QCOMPARE(r->erro, erro);
}

void TesteCreditoCliente::semRedeUmaLinhaNoLog()
{
    // Listening lets the system pick a free port; closing it leaves an address where nothing
    // answers, so the connection is refused at once.
    QTcpServer fechado;
    QVERIFY(fechado.listen(QHostAddress::LocalHost));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    qputenv(
        "VINDARA_CREDITO_URL", QStringLiteral("https://127.0.0.1:%1/credito").arg(porta).toUtf8());
    qInstallMessageHandler(anotar);
    const auto r = consultar(producao(), {}, QStringLiteral("52998224725"), QStringLiteral("s"));
    const auto l = listar(producao(), QStringLiteral("s"));
    // The handler and the variable are put back before the checks, because a failed QVERIFY leaves
    // the function and the next test would inherit the dead address.
    qInstallMessageHandler(nullptr);
    qunsetenv("VINDARA_CREDITO_URL");
    QVERIFY(r && l);
    QCOMPARE(r->resultado.erro, kRecusada);
    QVERIFY(r->corpo.isEmpty());
    QCOMPARE(l->erro, kRecusada);
    // Uma linha por pedido que falhou.
    QCOMPARE(linhasDoLog().size(), 2);
    for (const QString& linha : linhasDoLog())
        QVERIFY2(linha.startsWith(QStringLiteral("[ConsultaCredito] rede: ")), qPrintable(linha));
}

// Um birô que não responde: o texto diz tempo esgotado e manda conferir o
// extrato antes de repetir; no registro, uma linha só (nada de ler a resposta
// abortada).
void TesteCreditoCliente::semTempoUmaLinhaNoLog()
{
    Bureau b;
    QVERIFY(b.pronto());
    // The text is irrelevant: the failure set next makes the simulator stay silent. The -1 keeps
    // the script active for as many requests as come.
    Simulador::Resposta mudo = Simulador::Resposta::texto("");
    mudo.falha = Simulador::Falha::SemResposta;
    b.sim.roteirizar(QStringLiteral("/credito/"), mudo, -1);
    // Shortens the client's deadline so the test does not wait for the real one. The cap is
    // global, so it goes back to 0 before the checks. A cap of 500 appears as "1 s" in the
    // expected log line.
    LeituraHttp::definirTetoDoPrazo(500);
    qInstallMessageHandler(anotar);
    const auto r = consultar(producao(), {}, QStringLiteral("52998224725"), QStringLiteral("s"));
    qInstallMessageHandler(nullptr);
    LeituraHttp::definirTetoDoPrazo(0);
    QVERIFY(r);
    QCOMPARE(r->resultado.erro, kSemTempo);
    QCOMPARE(linhasDoLog(),
        QStringList{QStringLiteral("[ConsultaCredito] rede: A resposta do servidor não terminou "
                                   "em 1 s e foi interrompida.")});
}

void TesteCreditoCliente::certificadoDeOutraAc()
{
    // With true, the simulator presents a certificate the client must not accept; the rest of the
    // request would be valid, including the password.
    Bureau b(true);
    QVERIFY2(b.pronto(), qPrintable(b.erro));
    const auto r
        = consultar(producao(), {}, QStringLiteral("52998224725"), ApoioCredito::senhaProducao);
    QVERIFY(r);
    QVERIFY2(r->resultado.erro.startsWith(kTlsRecusado), qPrintable(r->resultado.erro));
    // Nenhum pedido chegou ao servidor: a senha não saiu do programa.
    QVERIFY(b.sim.pedidos().isEmpty());
}

void TesteCreditoCliente::acSoParaOEnderecoLocal()
{
    Bureau b;
    QVERIFY(b.pronto());
    const QList<QSslCertificate> ac
        = QSslCertificate::fromPath(QString::fromUtf8(qgetenv("VINDARA_CREDITO_AC")), QSsl::Pem);
    QCOMPARE(ac.size(), 1);
    // Builds the TLS configuration for an address and looks for the test authority in it. Nothing
    // is connected, so the hosts and ports need not exist.
    auto temAc = [&ac](const QString& url) {
        return configuracaoTls(QUrl(url)).caCertificates().contains(ac.first());
    };
    QVERIFY(temAc(QStringLiteral("https://127.0.0.1:9/credito/producao")));
    QVERIFY(temAc(QStringLiteral("https://localhost/x")));
    QVERIFY(!temAc(QStringLiteral("https://spc.exemplo.invalid/producao")));
    // Begins with the loopback address but is another host: the rule must compare the whole host
    // name, not a prefix.
    QVERIFY(!temAc(QStringLiteral("https://127.0.0.1.exemplo.invalid/producao")));
    // Accepting one more authority must not relax the verification of the server itself.
    QCOMPARE(configuracaoTls(QUrl(QStringLiteral("https://127.0.0.1/"))).peerVerifyMode(),
        QSslConfiguration::defaultConfiguration().peerVerifyMode());
    // Sem o simulador, as bases são as do serviço configurado.
    qunsetenv("VINDARA_CREDITO_URL");
    QCOMPARE(urlBaseProducao(), Servico().urlBaseProducao);
    // An unknown environment name falls to training, so a bad setting does not reach production.
    QCOMPARE(urlBase(QStringLiteral("qualquer")), Servico().urlBaseTreinamento);
    // The final slash must not be doubled when the environment name is appended.
    qputenv("VINDARA_CREDITO_URL", "https://127.0.0.1:1/credito/");
    QCOMPARE(urlBaseTreinamento(), QStringLiteral("https://127.0.0.1:1/credito/treinamento"));
}

void TesteCreditoCliente::nadaSecretoNoLog()
{
    Bureau b;
    QVERIFY(b.pronto());
    // Installed before the first request so that the four outcomes are recorded: a success, a
    // wrong password, a listing and a dropped connection.
    qInstallMessageHandler(anotar);
    const QString senha = ApoioCredito::senhaProducao;
    QVERIFY(consultar(producao(), {}, QStringLiteral("52998224725"), senha));
    QVERIFY(consultar(producao(), {}, QStringLiteral("52998224725"), QStringLiteral("errada-1")));
    QVERIFY(listar(producao(), senha));
    b.sim.roteirizar(QStringLiteral("/credito/"),
        Simulador::Resposta{0, {}, {}, {}, 0, Simulador::Falha::DerrubarConexao},
        -1); // o Qt pode repetir o pedido uma vez
    QVERIFY(consultar(producao(), {}, QStringLiteral("52998224725"), senha));
    qInstallMessageHandler(nullptr);
    // The Authorization value is searched for too, since Base64 can be turned straight back into
    // the operator and password.
    const QByteArray basic = QByteArray("100200:").append(senha.toUtf8()).toBase64();
    for (const QString& l : linhasDoLog()) {
        QVERIFY2(!l.contains(senha) && !l.contains(QLatin1String("errada-1")), qPrintable(l));
        QVERIFY2(!l.contains(QString::fromLatin1(basic)), qPrintable(l));
        // The document and the name of the person consulted are personal data and must stay out of
        // the log like the password.
        QVERIFY2(!l.contains(QLatin1String("52998224725")), qPrintable(l));
        QVERIFY2(!l.contains(QLatin1String("MARIA")), qPrintable(l));
    }
    // Just the dropped connection counts as a network failure; a refused password does not. It
    // also proves that the handler was recording, since the loop above would pass with an empty
    // list.
    QCOMPARE(linhasDoLog().filter(QStringLiteral("[ConsultaCredito] rede:")).size(), 1);
}

// No window is needed, but the network replies depend on the event loop of the application object
// created here.
QTEST_GUILESS_MAIN(TesteCreditoCliente)
#include "tst_credito_cliente.moc"
