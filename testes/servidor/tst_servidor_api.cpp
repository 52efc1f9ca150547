/*
 * Runs the ApiHttp request functions against a local simulator and checks both ends: what the
 * network manager was asked to send and what the simulator received. A test passes a Retorno
 * through guardar or guardarBinario, spins the event loop until chegou turns true, then compares
 * status, body and error text. The simulator, the token in CofreToken and the VINDARA_API variable
 * are shared by the tests, so init puts them back to a known state before each data row. The
 * program also starts itself as a child process to check that the installation id survives a
 * restart; main picks that mode from an environment variable.
 */
#include "ApiHttp.h"
#include "Apoio.h"
#include "ApoioServidor.h"
#include "CofreToken.h"
#include "LeituraHttp.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <cstdio>

// QtTest keeps column values in a QVariant, so this type must be known to the meta-type system
// before respostas_data can use it as a column and respostas can QFETCH it.
Q_DECLARE_METATYPE(Simulador::Resposta)

namespace {

// Token só destes testes. Nunca vai para a saída: nada de QCOMPARE com ele.
const QString tokenTeste = QStringLiteral("tk_teste_7Qm2xR9");

// Picks which ApiHttp function pedidoComoRecebido calls. Rows store it as int, which spares the
// enum a meta-type declaration of its own.
enum Tipo { Json, Bytes, Binario, SemToken };

// O gerenciador de rede de verdade, só anotando o que lhe pedem; pode encurtar o
// tempo limite de transferência para os testes de resposta lenta.
class RedeObservada : public QNetworkAccessManager
{
public:
    // One entry per createRequest call, in call order. It describes the request as ApiHttp built
    // it, before limiteForcadoMs changes anything.
    struct Envio
    {
        Operation operacao;
        // Filled by Qt only for requests sent with a custom verb; it stays empty for a plain GET
        // or POST.
        QByteArray verboProprio;
        // The transfer timeout ApiHttp asked for, which can differ from the one in force when
        // limiteForcadoMs is set.
        int limiteMs;
        QUrl url;
    };
    QList<Envio> envios;
    // Zero leaves the request's own timeout alone. A positive value replaces it after the entry
    // has been recorded.
    int limiteForcadoMs = 0;

protected:
    // QNetworkAccessManager routes get, post, put and custom requests through this virtual method,
    // so one override sees them all. It runs inside the call that starts the request, which lets
    // tests read envios without waiting for the event loop.
    QNetworkReply* createRequest(
        Operation op, const QNetworkRequest& req, QIODevice* dados) override
    {
        // Must come before the override below. With limiteForcadoMs at 300, a JSON request is
        // still recorded with 60000, and respostas checks exactly that.
        envios.append({op, req.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray(),
            req.transferTimeout(), req.url()});
        // The request arrives as a const reference, so the shorter timeout has to go on a copy.
        QNetworkRequest r(req);
        if (limiteForcadoMs > 0)
            r.setTransferTimeout(limiteForcadoMs);
        return QNetworkAccessManager::createRequest(op, r, dados);
    }
};

// What a callback delivered. The initial status of -1 never matches an expected value here, so it
// cannot be mistaken for 0, which stands for a request that got no usable HTTP response.
struct Retorno
{
    bool chegou = false;
    int status = -1;
    QByteArray bruto;
    QJsonObject objeto;
    QString erro;
};

// The lambda holds a reference, so r must outlive the request; callers wait for chegou before
// leaving scope. This callback form carries no raw bytes, so r.bruto stays empty.
ApiHttp::Callback guardar(Retorno& r)
{
    return [&r](int status, const QJsonObject& o, const QString& erro) {
        r.chegou = true;
        r.status = status;
        r.objeto = o;
        r.erro = erro;
    };
}

// Same lifetime rule as guardar, for the functions that also hand back the raw body. It fills
// bruto beside the parsed object, so a body that is not a JSON object can still be compared.
ApiHttp::CallbackBinario guardarBinario(Retorno& r)
{
    return [&r](int status, const QByteArray& bruto, const QJsonObject& o, const QString& erro) {
        r.chegou = true;
        r.status = status;
        r.bruto = bruto;
        r.objeto = o;
        r.erro = erro;
    };
}

// QJsonObject keeps its keys sorted, so equal objects give equal text whatever their insertion
// order: valor, nome, lista comes out as lista, nome, valor. An empty object gives {}.
QByteArray compacto(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The read callback owns a copy of the token, so it stays valid after the caller returns; the
// write callback drops what it is given. An empty token sets up the state with no token.
void configurarToken(const QString& pasta, const QString& token)
{
    CofreToken::configurar(
        QStringLiteral("Vindara"), pasta, [token] { return token; }, [](const QString&) {});
}

// Cabeçalhos que o próprio cliente de rede do Qt põe em todo pedido.
const QSet<QByteArray> cabecalhosDoQt
    = {"host", "connection", "accept-encoding", "accept-language", "user-agent", "content-length"};

} // namespace

// QtTest runs the private slots in declaration order, calls a _data slot once to build its rows,
// and calls init before each row. A failed QVERIFY or QCOMPARE returns from the slot at once, so
// anything that must be undone belongs in init or in a scope guard.
class TstServidorApi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<Apoio::PastaTeste> m_pasta; // QSettings deste processo ficam nela
    // Shared by the whole run. init clears the recorded requests and the scripted answers, but the
    // default route set in initTestCase has to remain.
    std::unique_ptr<Simulador> m_sim;
    // Holds the message handler in place from initTestCase to cleanupTestCase. The recorded lines
    // live in static storage, so contem needs no access through this pointer.
    std::unique_ptr<ApoioServidor::LogGravado> m_log;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_pasta = std::make_unique<Apoio::PastaTeste>();
        // Installed before the simulator starts and before any request, so their messages are
        // recorded too.
        m_log = std::make_unique<ApoioServidor::LogGravado>();
        // Sem Secret Service neste processo: o token fica só na memória e no
        // "banco" de mentira, e nenhum cofre de verdade é tocado.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
            QFile::encodeName(QStringLiteral("unix:path=%1/sem-barramento").arg(m_tmp.path())));
        m_sim = Apoio::iniciarSimulador();
        // QVERIFY leaves the function on failure, so the null pointer never reaches the calls
        // below.
        QVERIFY(m_sim);
        // Default answer for any method under /v1/: status 200 with {"ok":true}. Tests that script
        // nothing depend on it.
        m_sim->rota(
            "*", QStringLiteral("/v1/.*"), [](const Simulador::Pedido&, const QStringList&) {
                return Simulador::Resposta::json({{QStringLiteral("ok"), true}});
            });
    }

    void cleanupTestCase()
    {
        // Placed in the final slot so that it covers messages from all the tests in this process.
        // QVERIFY2 with a fixed message keeps the token itself out of the failure output.
        QVERIFY2(!ApoioServidor::LogGravado::contem(tokenTeste), "o token apareceu no log");
        m_log.reset();
    }

    // Several tests change VINDARA_API or the token and do not put them back; they rely on this
    // running before the next row. Clearing the request list also lets tests compare absolute
    // counts such as pedidos().size() == 1.
    void init()
    {
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        m_sim->limparPedidos();
        m_sim->limparRoteiro();
        configurarToken(m_tmp.path(), tokenTeste);
    }

    // An unset variable and an empty one both give urlPadrao. Any other value comes back
    // untouched, so the spaces and the final slash in the last case must survive. Only text is
    // compared here and nothing is sent.
    void urlBaseVemDoAmbiente()
    {
        qunsetenv("VINDARA_API");
        QCOMPARE(ApiHttp::urlBase(), QString::fromLatin1(ApiHttp::urlPadrao));
        QVERIFY(ApiHttp::urlBase().startsWith(QLatin1String("https://")));
        QVERIFY(!ApiHttp::urlBase().endsWith(QLatin1Char('/')));
        qputenv("VINDARA_API", "");
        QCOMPARE(ApiHttp::urlBase(), QString::fromLatin1(ApiHttp::urlPadrao));
        qputenv("VINDARA_API", " http://exemplo.invalid:81/ ");
        QCOMPARE(ApiHttp::urlBase(), QStringLiteral(" http://exemplo.invalid:81/ "));
    }

    // Compares inside QVERIFY2 because QCOMPARE would print both values on a mismatch. The second
    // half shows that configuring the vault again takes effect at once: an empty token must not
    // leave the earlier one behind.
    void tokenApiEhODoCofre()
    {
        QVERIFY2(ApiHttp::tokenApi() == tokenTeste, "tokenApi difere do token configurado");
        configurarToken(m_tmp.path(), QString());
        QVERIFY(ApiHttp::tokenApi().isEmpty());
    }

    // The first seven columns are inputs and the remaining five are what should come out. An input
    // that the chosen function does not take, such as limiteMs in the json rows, is left empty or
    // 0.
    void pedidoComoRecebido_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QByteArray>("verbo");
        QTest::addColumn<bool>("temJson");
        QTest::addColumn<QByteArray>("bruto");
        QTest::addColumn<QByteArray>("tipoConteudo");
        QTest::addColumn<ApiHttp::Cabecalhos>("extras");
        QTest::addColumn<int>("limiteMs");
        // O que o simulador deve receber.
        QTest::addColumn<QByteArray>("corpoRecebido");
        // Empty means the header must be absent, not merely blank; the test checks its presence
        // separately.
        QTest::addColumn<QByteArray>("tipoRecebido");
        QTest::addColumn<int>("autorizacao"); // 0 sem, 1 Bearer + token, 2 a dos extras
        QTest::addColumn<QByteArray>("instalacaoRecebida"); // vazio: o id da instalação
        // The JSON, bytes and tokenless calls take no limit and must ask for 60000. The binary
        // call must ask for precisely what it was given, such as 4321.
        QTest::addColumn<int>("limiteEsperado");

        // Written as ApiHttp should send it: keys in alphabetical order, no spaces, and the
        // accented letter as UTF-8 rather than an escape.
        const QByteArray json = R"({"lista":[1,2],"nome":"Ana Lúcia","valor":12.5})";
        const ApiHttp::Cabecalhos nenhum;
        const ApiHttp::Cabecalhos arquivo
            = {{"Content-Type", "application/octet-stream"}, {"X-Arquivo", "backup 01.db"}};

        QTest::newRow("json POST")
            << int(Json) << QByteArray("POST") << true << QByteArray() << QByteArray() << nenhum
            << 0 << json << QByteArray("application/json") << 1 << QByteArray() << 60000;
        QTest::newRow("json PUT") << int(Json) << QByteArray("PUT") << true << QByteArray()
                                  << QByteArray() << nenhum << 0 << json
                                  << QByteArray("application/json") << 1 << QByteArray() << 60000;
        // GET não leva corpo, mas o tipo do conteúdo continua indo.
        QTest::newRow("json GET com corpo")
            << int(Json) << QByteArray("GET") << true << QByteArray() << QByteArray() << nenhum << 0
            << QByteArray() << QByteArray("application/json") << 1 << QByteArray() << 60000;
        // Without a body there must be no Content-Type either, unlike the GET above that was
        // handed a JSON object.
        QTest::newRow("GET sem corpo")
            << int(Json) << QByteArray("GET") << false << QByteArray() << QByteArray() << nenhum
            << 0 << QByteArray() << QByteArray() << 1 << QByteArray() << 60000;
        QTest::newRow("DELETE sem corpo")
            << int(Json) << QByteArray("DELETE") << false << QByteArray() << QByteArray() << nenhum
            << 0 << QByteArray() << QByteArray() << 1 << QByteArray() << 60000;
        // The explicit length keeps the binary data independent of string termination. The space
        // after \xe0 matters: f is a hex digit and would otherwise be read as part of the escape.
        QTest::newRow("bytes POST")
            << int(Bytes) << QByteArray("POST") << false << QByteArray("\xff\xd8\xff\xe0 foto", 9)
            << QByteArray("image/jpeg") << nenhum << 0 << QByteArray("\xff\xd8\xff\xe0 foto", 9)
            << QByteArray("image/jpeg") << 1 << QByteArray() << 60000;
        // An empty content type makes requisitarBytes send no body at all, so the bytes passed in
        // must not reach the simulator.
        QTest::newRow("bytes sem tipo")
            << int(Bytes) << QByteArray("POST") << false << QByteArray("ignorado") << QByteArray()
            << nenhum << 0 << QByteArray() << QByteArray() << 1 << QByteArray() << 60000;
        // The data begins with a zero byte, so without an explicit length QByteArray would stop
        // there and be empty.
        QTest::newRow("binario com extras")
            << int(Binario) << QByteArray("PUT") << false << QByteArray("\x00\x01\x02 dados", 8)
            << QByteArray() << arquivo << 4321 << QByteArray("\x00\x01\x02 dados", 8)
            << QByteArray("application/octet-stream") << 1 << QByteArray() << 4321;
        // Extra headers replace the client's own values instead of being added beside them. The
        // simulator must see one X-Instalacao, with the value from the row.
        QTest::newRow("binario troca X-Instalacao")
            << int(Binario) << QByteArray("POST") << false << QByteArray("{}") << QByteArray()
            << ApiHttp::Cabecalhos{{"Content-Type", "application/json"},
                   {"X-Instalacao", "outra-instalacao"}}
            << 1500 << QByteArray("{}") << QByteArray("application/json") << 1
            << QByteArray("outra-instalacao") << 1500;
        // The same replacement applied to Authorization: the Basic value takes the place of Bearer
        // plus token, hence mode 2.
        QTest::newRow("binario troca Authorization")
            << int(Binario) << QByteArray("DELETE") << false << QByteArray() << QByteArray()
            << ApiHttp::Cabecalhos{{"Authorization", "Basic abc"}} << 2000 << QByteArray()
            << QByteArray() << 2 << QByteArray() << 2000;
        QTest::newRow("binario cabecalho repetido: o último vence")
            << int(Binario) << QByteArray("PUT") << false << QByteArray("x") << QByteArray()
            << ApiHttp::Cabecalhos{{"Content-Type", "text/plain"},
                   {"Content-Type", "application/x-vindara"}}
            << 2500 << QByteArray("x") << QByteArray("application/x-vindara") << 1 << QByteArray()
            << 2500;
        // The one row in which Authorization must be missing, although init has configured a
        // token.
        QTest::newRow("sem token")
            << int(SemToken) << QByteArray("POST") << false << QByteArray(R"({"chave":"AAEC"})")
            << QByteArray() << ApiHttp::Cabecalhos{{"Content-Type", "application/json"}} << 0
            << QByteArray(R"({"chave":"AAEC"})") << QByteArray("application/json") << 0
            << QByteArray() << 60000;
    }

    // Sends one request per row, then checks it in three places: the callback result, the entry in
    // RedeObservada and the request as the simulator read it. The header checks work from an
    // allowed list, so a header added to ApiHttp makes this fail until it is listed.
    void pedidoComoRecebido()
    {
        QFETCH(int, tipo);
        QFETCH(QByteArray, verbo);
        QFETCH(bool, temJson);
        QFETCH(QByteArray, bruto);
        QFETCH(QByteArray, tipoConteudo);
        QFETCH(ApiHttp::Cabecalhos, extras);
        QFETCH(int, limiteMs);
        QFETCH(QByteArray, corpoRecebido);
        QFETCH(QByteArray, tipoRecebido);
        QFETCH(int, autorizacao);
        QFETCH(QByteArray, instalacaoRecebida);
        QFETCH(int, limiteEsperado);

        // The keys are inserted in a different order from the expected text; QJsonObject sorts
        // them, so the bytes still match the json constant in the data slot.
        const QJsonObject corpo{{QStringLiteral("valor"), 12.5},
            {QStringLiteral("nome"), QStringLiteral("Ana Lúcia")},
            {QStringLiteral("lista"), QJsonArray{1, 2}}};
        const QString caminho = QStringLiteral("/v1/escritorio/teste");
        RedeObservada rede;
        Retorno r;
        switch (tipo) {
        case Json:
            // A null pointer means no body, which differs from a pointer to an empty object.
            ApiHttp::requisitar(&rede, verbo, caminho, temJson ? &corpo : nullptr, guardar(r));
            break;
        case Bytes:
            ApiHttp::requisitarBytes(&rede, verbo, caminho, bruto, tipoConteudo, guardar(r));
            break;
        case Binario:
            ApiHttp::requisitarBinario(
                &rede, verbo, caminho, bruto, extras, guardarBinario(r), limiteMs);
            break;
        case SemToken:
            ApiHttp::requisitarBinarioSemToken(
                &rede, verbo, caminho, bruto, extras, guardarBinario(r));
            break;
        }
        QVERIFY(!r.chegou); // só pelo laço de eventos
        QVERIFY(Apoio::esperar([&] { return r.chegou; }));
        QCOMPARE(r.status, 200);
        QCOMPARE(compacto(r.objeto), QByteArray(R"({"ok":true})"));

        QCOMPARE(rede.envios.size(), 1);
        QCOMPARE(rede.envios[0].limiteMs, limiteEsperado);

        const auto pedidos = m_sim->pedidos();
        QCOMPARE(pedidos.size(), 1);
        const Simulador::Pedido& p = pedidos[0];
        QCOMPARE(p.metodo, verbo);
        QCOMPARE(p.caminho, caminho);
        QCOMPARE(p.corpo, corpoRecebido);

        // Todos os cabeçalhos: os do Qt, os nossos, uma vez cada, e nada mais.
        QSet<QByteArray> permitidos = cabecalhosDoQt;
        permitidos << "authorization"
                   << "x-instalacao"
                   << "content-type";
        for (const auto& c : extras)
            permitidos << c.first.toLower();
        // Counts by lowercase name, because header names ignore case: Content-Type and
        // content-type sent together would count as 2 and fail below.
        QMap<QByteArray, int> vezes;
        for (const auto& c : p.cabecalhos) {
            const QByteArray nome = c.first.toLower();
            QVERIFY2(permitidos.contains(nome), nome.constData());
            ++vezes[nome];
            if (nome != "authorization")
                QVERIFY2(!c.second.contains(tokenTeste.toUtf8()), "token fora do Authorization");
        }
        for (auto it = vezes.cbegin(); it != vezes.cend(); ++it)
            QVERIFY2(it.value() == 1, it.key().constData());

        QCOMPARE(p.cabecalho("Content-Type"), tipoRecebido);
        // cabecalho alone cannot tell a missing header from an empty one, so presence is checked
        // through the counts.
        QCOMPARE(vezes.contains("content-type"), !tipoRecebido.isEmpty());
        // An empty column means the client's own id, which is known only at run time and so cannot
        // be written in the row.
        const QByteArray instalacao = instalacaoRecebida.isEmpty()
            ? ApiHttp::idInstalacao().toLatin1()
            : instalacaoRecebida;
        QCOMPARE(p.cabecalho("X-Instalacao"), instalacao);
        switch (autorizacao) {
        case 0:
            QVERIFY(!vezes.contains("authorization"));
            break;
        case 1:
            QVERIFY2(p.cabecalho("Authorization") == "Bearer " + tokenTeste.toUtf8(),
                "Authorization não é Bearer com o token");
            break;
        case 2:
            QCOMPARE(p.cabecalho("Authorization"), QByteArray("Basic abc"));
            break;
        }
        // Reduces the extras to one value per name by overwriting. For the repeated Content-Type
        // row, text/plain is stored first and application/x-vindara replaces it. Authorization is
        // skipped below because the switch has already checked it.
        QMap<QByteArray, QByteArray> ultimos; // o último de mesmo nome vence
        for (const auto& c : extras)
            ultimos[c.first.toLower()] = c.second;
        for (auto it = ultimos.cbegin(); it != ultimos.cend(); ++it)
            if (it.key() != "authorization")
                QCOMPARE(p.cabecalho(it.key()), it.value());
        QVERIFY(!p.corpo.contains(tokenTeste.toUtf8()));
    }

    // O verbo é comparado como veio: "get" minúsculo vai como pedido próprio.
    void verboMinusculoNaoViraGet()
    {
        RedeObservada rede;
        Retorno r;
        ApiHttp::requisitar(&rede, "get", QStringLiteral("/v1/x"), nullptr, guardar(r));
        QVERIFY(Apoio::esperar([&] { return r.chegou; }));
        QCOMPARE(rede.envios.size(), 1);
        // The lowercase verb must go out as a custom operation carrying its own text. Matching
        // without regard to case would turn it into a plain GET and leave verboProprio empty.
        QCOMPARE(rede.envios[0].operacao, QNetworkAccessManager::CustomOperation);
        QCOMPARE(rede.envios[0].verboProprio, QByteArray("get"));

        ApiHttp::requisitar(&rede, "GET", QStringLiteral("/v1/x"), nullptr, nullptr);
        ApiHttp::requisitar(&rede, "POST", QStringLiteral("/v1/x"), nullptr, nullptr);
        // The count is already 3 without running the event loop, since createRequest records the
        // entry during the call.
        QCOMPARE(rede.envios.size(), 3);
        QCOMPARE(rede.envios[1].operacao, QNetworkAccessManager::GetOperation);
        QCOMPARE(rede.envios[2].operacao, QNetworkAccessManager::PostOperation);
        // Sem callback nada quebra quando as respostas chegam.
        QVERIFY(Apoio::esperar([&] { return m_sim->pedidos().size() >= 3; }));
        // As respostas chegam e as três respostas são desfeitas.
        QTRY_VERIFY(rede.findChildren<QNetworkReply*>().isEmpty());
    }

    // The base ends in a slash and the path begins with one. ApiHttp just joins them, so the URL
    // handed to the manager contains //v1/x, while the simulator reads /v1/x with the query
    // intact.
    void barraNoFimDaBaseNaoEhAjeitada()
    {
        qputenv("VINDARA_API", (m_sim->url() + QStringLiteral("/")).toUtf8());
        RedeObservada rede;
        Retorno r;
        ApiHttp::requisitar(&rede, "GET", QStringLiteral("/v1/x?y=1"), nullptr, guardar(r));
        QVERIFY(Apoio::esperar([&] { return r.chegou; }));
        QCOMPARE(rede.envios.size(), 1);
        QCOMPARE(rede.envios[0].url.toString(), m_sim->url() + QStringLiteral("//v1/x?y=1"));
        // Quem junta as barras na linha do pedido é a camada de rede do Qt.
        QCOMPARE(m_sim->pedidos().size(), 1);
        QCOMPARE(m_sim->pedidos()[0].caminho, QStringLiteral("/v1/x"));
        QCOMPARE(
            m_sim->pedidos()[0].consulta.queryItemValue(QStringLiteral("y")), QStringLiteral("1"));
    }

    // Each row gives an answer and what both request styles must make of it. A status of 0 means
    // that no complete HTTP response arrived; an HTTP error keeps its own status and body but must
    // also bring an error text.
    void respostas_data()
    {
        QTest::addColumn<Simulador::Resposta>("resposta");
        QTest::addColumn<int>("limiteMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("objeto");
        QTest::addColumn<QByteArray>("bruto");
        QTest::addColumn<bool>("comErro");

        using R = Simulador::Resposta;
        // A generous limit for rows where time is not what is being tested, so a slow machine does
        // not turn them into timeouts.
        const int folga = 10000;
        QTest::newRow("objeto") << R::json({{"id", 7}, {"nome", "Sala 2"}}) << folga << 200
                                << QByteArray(R"({"id":7,"nome":"Sala 2"})")
                                << QByteArray(R"({"id":7,"nome":"Sala 2"})") << false;
        QTest::newRow("criado") << R::json({{"id", 8}}, 201) << folga << 201
                                << QByteArray(R"({"id":8})") << QByteArray(R"({"id":8})") << false;
        // Valid JSON, but an array at the top level: the object stays empty, the raw bytes are
        // kept and the status is still 200. Invalid JSON and HTML are treated the same way.
        QTest::newRow("lista") << R::texto("[1,2,3]", 200, "application/json") << folga << 200
                               << QByteArray("{}") << QByteArray("[1,2,3]") << false;
        QTest::newRow("nao json") << R::texto("<html>oi</html>", 200, "text/html") << folga << 200
                                  << QByteArray("{}") << QByteArray("<html>oi</html>") << false;
        QTest::newRow("json quebrado")
            << R::texto(R"({"a":)", 200, "application/json") << folga << 200 << QByteArray("{}")
            << QByteArray(R"({"a":)") << false;
        QTest::newRow("vazio") << R::texto("", 200) << folga << 200 << QByteArray("{}")
                               << QByteArray() << false;
        QTest::newRow("500 com erro do servico")
            << R::json({{"erro", "falha_interna"}}, 500) << folga << 500
            << QByteArray(R"({"erro":"falha_interna"})")
            << QByteArray(R"({"erro":"falha_interna"})") << true;
        QTest::newRow("401 do servico") << R::json({{"erro", "token_invalido"}}, 401) << folga
                                        << 401 << QByteArray(R"({"erro":"token_invalido"})")
                                        << QByteArray(R"({"erro":"token_invalido"})") << true;
        QTest::newRow("404 texto") << R::texto("nada", 404) << folga << 404 << QByteArray("{}")
                                   << QByteArray("nada") << true;

        // The answer takes 3000 ms against a limit of 300, so the transfer is aborted long before
        // it arrives and the status is 0.
        R lenta = R::json({{"ok", true}});
        lenta.atrasoMs = 3000;
        QTest::newRow("mais lenta que o limite")
            << lenta << 300 << 0 << QByteArray("{}") << QByteArray() << true;
        R muda;
        muda.falha = Simulador::Falha::SemResposta;
        QTest::newRow("sem resposta")
            << muda << 300 << 0 << QByteArray("{}") << QByteArray() << true;
        R cai;
        cai.falha = Simulador::Falha::DerrubarConexao;
        QTest::newRow("conexao derrubada")
            << cai << folga << 0 << QByteArray("{}") << QByteArray() << true;
        // Cabeçalhos 200 e corpo cortado: não é resposta, é falha de transferência.
        R quebrada;
        quebrada.falha = Simulador::Falha::RespostaQuebrada;
        QTest::newRow("corpo cortado")
            << quebrada << folga << 0 << QByteArray("{}") << QByteArray() << true;
    }

    // Cada resposta, pelo pedido JSON e pelo de corpo bruto.
    void respostas()
    {
        QFETCH(Simulador::Resposta, resposta);
        QFETCH(int, limiteMs);
        QFETCH(int, status);
        QFETCH(QByteArray, objeto);
        QFETCH(QByteArray, bruto);
        QFETCH(bool, comErro);

        // Para sempre: o Qt repete uma vez o pedido cuja conexão caiu.
        m_sim->roteirizar(QStringLiteral("/v1/"), resposta, -1);
        const QJsonObject corpo{{QStringLiteral("a"), 1}};

        RedeObservada rede;
        rede.limiteForcadoMs = limiteMs; // o pedido JSON pede 60 s; aqui vai o do caso
        Retorno j;
        ApiHttp::requisitar(&rede, "POST", QStringLiteral("/v1/resposta"), &corpo, guardar(j));
        QVERIFY(Apoio::esperar([&] { return j.chegou; }, 20000));
        // The entry holds ApiHttp's own 60 s, not the forced value. value(0) returns a default
        // entry if the list is empty, so a missing request fails the comparison instead of
        // aborting the program.
        QCOMPARE(rede.envios.value(0).limiteMs, 60000);
        QCOMPARE(j.status, status);
        QCOMPARE(compacto(j.objeto), objeto);
        // Rows with comErro false make no claim about the error text; only the failing rows
        // require one.
        if (comErro)
            QVERIFY(!j.erro.isEmpty());

        // No forced limit is needed here, because requisitarBinario takes the row's limit as an
        // argument.
        QNetworkAccessManager rede2;
        Retorno b;
        ApiHttp::requisitarBinario(&rede2, "POST", QStringLiteral("/v1/resposta"), "x",
            {{"Content-Type", "text/plain"}}, guardarBinario(b), limiteMs);
        QVERIFY(Apoio::esperar([&] { return b.chegou; }, 20000));
        QCOMPARE(b.status, status);
        QCOMPARE(compacto(b.objeto), objeto);
        QCOMPARE(b.bruto, bruto);
        if (comErro)
            QVERIFY(!b.erro.isEmpty());
        QVERIFY(!j.erro.contains(tokenTeste) && !b.erro.contains(tokenTeste));
    }

    // Uma resposta que não acaba é interrompida no limite, sem ir inteira para a
    // memória; uma que pinga um byte de cada vez, no prazo total.
    void corpoSemFimEhInterrompido_data()
    {
        QTest::addColumn<int>("falha");
        QTest::addColumn<int>("tetoMs");
        QTest::addColumn<QString>("texto");
        const QString grande
            = QStringLiteral("A resposta do servidor passou de 64 MB e foi interrompida.");
        QTest::newRow("corpo sem fim") << int(Simulador::Falha::CorpoSemFim) << 0 << grande;
        QTest::newRow("tamanho enorme") << int(Simulador::Falha::TamanhoEnorme) << 0 << grande;
        // The ceiling is lowered to 600 ms to keep the row short. The message must read 1 s; plain
        // integer division by 1000 would show 0 s.
        QTest::newRow("gotejamento")
            << int(Simulador::Falha::Gotejamento) << 600
            << QStringLiteral("A resposta do servidor não terminou em 1 s e foi interrompida.");
    }
    void corpoSemFimEhInterrompido()
    {
        QFETCH(int, falha);
        QFETCH(int, tetoMs);
        QFETCH(QString, texto);
        Simulador::Resposta semFim;
        semFim.falha = Simulador::Falha(falha);
        // A JSON object that opens an array and never closes it, so what has arrived when the
        // transfer is cut is not a complete document.
        semFim.corpo = "{\"pagamentos\":[" + QByteArray(4096, ' ');
        m_sim->roteirizar(QStringLiteral("/v1/"), semFim, -1);
        LeituraHttp::definirTetoDoPrazo(tetoMs);
        // The ceiling is state shared by the process. The guard puts it back to 0 even when a
        // failed check returns early; otherwise later tests would run with the 600 ms limit.
        const auto voltar = qScopeGuard([] { LeituraHttp::definirTetoDoPrazo(0); });

        QNetworkAccessManager rede;
        Retorno j;
        ApiHttp::requisitar(&rede, "GET", QStringLiteral("/v1/sem-fim"), nullptr, guardar(j));
        QVERIFY(Apoio::esperar([&] { return j.chegou; }, 30000));
        // An interrupted answer must look like a transport failure, even though the server had
        // begun to reply. No partial object or bytes may reach the caller, only the error text.
        QCOMPARE(j.status, 0);
        QVERIFY(j.objeto.isEmpty());
        QCOMPARE(j.erro, texto);

        Retorno b;
        ApiHttp::requisitarBinario(&rede, "GET", QStringLiteral("/v1/sem-fim"), QByteArray(), {},
            guardarBinario(b), 60000);
        QVERIFY(Apoio::esperar([&] { return b.chegou; }, 30000));
        QCOMPARE(b.status, 0);
        QVERIFY(b.bruto.isEmpty());
        QCOMPARE(b.erro, texto);
    }

    // Gets a port that nobody listens on by letting the system choose a free one and closing it
    // again. The connection attempt then fails, which must give status 0, an empty object and an
    // error text.
    void semServidorEhStatusZero()
    {
        QTcpServer porta;
        QVERIFY(porta.listen(QHostAddress::LocalHost));
        // Read before close, because a closed QTcpServer reports port 0.
        const quint16 n = porta.serverPort();
        porta.close();
        qputenv("VINDARA_API", QStringLiteral("http://127.0.0.1:%1").arg(n).toUtf8());
        QNetworkAccessManager rede;
        Retorno r;
        ApiHttp::requisitar(&rede, "GET", QStringLiteral("/v1/x"), nullptr, guardar(r));
        QVERIFY(Apoio::esperar([&] { return r.chegou; }));
        QCOMPARE(r.status, 0);
        QVERIFY(r.objeto.isEmpty());
        QVERIFY(!r.erro.isEmpty());
    }

    // Sem token ou sem gerenciador de rede: 401 local, na hora, e nada enviado.
    void semTokenRespondeNaHora_data()
    {
        QTest::addColumn<bool>("comToken");
        QTest::addColumn<bool>("comRede");
        QTest::newRow("sem token") << false << true;
        QTest::newRow("sem rede") << true << false;
    }

    // The four functions that need a token must call back before they return, so chegou is checked
    // with no event loop in between. The tokenless call is then tried under the same conditions:
    // it needs only a manager.
    void semTokenRespondeNaHora()
    {
        QFETCH(bool, comToken);
        QFETCH(bool, comRede);
        configurarToken(m_tmp.path(), comToken ? tokenTeste : QString());
        RedeObservada gerenciador;
        // A null manager must yield the same local 401 even with a token configured.
        QNetworkAccessManager* rede = comRede ? &gerenciador : nullptr;
        const QJsonObject corpo{{QStringLiteral("a"), 1}};
        const QByteArray local = R"({"erro":"token_ausente"})";

        Retorno a, b, c, d;
        ApiHttp::requisitar(rede, "POST", QStringLiteral("/v1/a"), &corpo, guardar(a));
        ApiHttp::requisitar(rede, "GET", QStringLiteral("/v1/b"), nullptr, guardar(b));
        ApiHttp::requisitarBytes(
            rede, "POST", QStringLiteral("/v1/c"), "img", "image/png", guardar(c));
        ApiHttp::requisitarBinario(
            rede, "PUT", QStringLiteral("/v1/d"), "x", {}, guardarBinario(d), 5000);
        for (Retorno* r : {&a, &b, &c, &d}) {
            QVERIFY(r->chegou);
            QCOMPARE(r->status, 401);
            QCOMPARE(compacto(r->objeto), local);
            // The reason travels in the object as token_ausente; the error text stays empty,
            // unlike in a 401 sent by the server.
            QVERIFY(r->erro.isEmpty());
            QVERIFY(r->bruto.isEmpty());
        }
        // Sem callback também não quebra.
        ApiHttp::requisitar(rede, "GET", QStringLiteral("/v1/e"), nullptr, nullptr);

        Retorno e;
        ApiHttp::requisitarBinarioSemToken(rede, "POST", QStringLiteral("/v1/rede/entrar"), "{}",
            {{"Content-Type", "application/json"}}, guardarBinario(e));
        if (comRede) {
            // Sem token ainda se pode pedir para entrar numa rede.
            QVERIFY(!e.chegou);
            QVERIFY(Apoio::esperar([&] { return e.chegou; }));
            QCOMPARE(e.status, 200);
            const auto pedidos = m_sim->pedidos();
            QCOMPARE(pedidos.size(), 1);
            QCOMPARE(pedidos[0].caminho, QStringLiteral("/v1/rede/entrar"));
            QVERIFY(pedidos[0].cabecalho("Authorization").isEmpty());
        } else {
            QVERIFY(e.chegou);
            QCOMPARE(e.status, 401);
            QCOMPARE(compacto(e.objeto), local);
        }
        // Só o pedido para entrar saiu para a rede; o simulador não viu outro.
        QCOMPARE(gerenciador.envios.size(), comRede ? 1 : 0);
        QCOMPARE(m_sim->pedidos().size(), comRede ? 1 : 0);
    }

    // A size of 36 means 32 hex digits and 4 hyphens. QUuid::fromString also accepts the form in
    // braces, which has 38 characters, so the parse alone would not prove the format.
    void idInstalacaoNaMemoria()
    {
        const QString id = ApiHttp::idInstalacao();
        QCOMPARE(id.size(), 36);
        QCOMPARE(id, id.toLower());
        QVERIFY(!QUuid::fromString(id).isNull());
        QCOMPARE(ApiHttp::idInstalacao(), id);
        QNetworkRequest req;
        ApiHttp::colocarIdInstalacao(req);
        QCOMPARE(req.rawHeader("X-Instalacao"), id.toLatin1());
    }

    // Cada caso num processo novo: o id fica guardado na memória do processo.
    void idInstalacaoGuardado_data()
    {
        QTest::addColumn<QString>("guardado"); // vazio: sem arquivo
        QTest::addColumn<QString>("usado"); // vazio: um id novo
        QTest::newRow("sem arquivo") << QString() << QString();
        // Outer spaces and capital letters are tolerated: the value is trimmed and lowered for
        // use, not replaced by a new id.
        QTest::newRow("maiusculas e espacos")
            << QStringLiteral("  6F1C2B9A-0D3E-4A5B-8C7D-1E2F3A4B5C6D ")
            << QStringLiteral("6f1c2b9a-0d3e-4a5b-8c7d-1e2f3a4b5c6d");
        QTest::newRow("nao eh uuid") << QStringLiteral("computador-da-recepcao") << QString();
        QTest::newRow("uuid nulo")
            << QStringLiteral("00000000-0000-0000-0000-000000000000") << QString();
        // QUuid could parse this, yet it must be rejected: the form in braces does not count as a
        // stored id, and a new one takes its place.
        QTest::newRow("entre chaves")
            << QStringLiteral("{6f1c2b9a-0d3e-4a5b-8c7d-1e2f3a4b5c6d}") << QString();
    }

    // Writes the stored value, runs this program as a child, and compares what the child printed
    // with what the file holds afterwards. A last run must print the same id again, whether it was
    // accepted from the file or newly created.
    void idInstalacaoGuardado()
    {
        QFETCH(QString, guardado);
        QFETCH(QString, usado);
        Apoio::PastaTeste pasta;
        QVERIFY(pasta.valida());
        const QString arquivo = pasta.raiz() + QStringLiteral("/config/Orvalis/Vindara.conf");
        // Tests for null rather than empty: the row without a file uses a default QString, and
        // then no settings file is created.
        if (!guardado.isNull()) {
            // The inner scope matters: QSettings writes pending changes when destroyed, so the
            // file is on disk before the child starts.
            QSettings s(arquivo, QSettings::IniFormat);
            s.setValue(QStringLiteral("instalacao/id"), guardado);
        }

        // Returns the two words printed by the child, or an empty list if it did not finish in 20
        // s or exited with an error. The size check after the first run turns that into a test
        // failure.
        auto rodar = [] {
            QProcess filho;
            // Starts from this process's current environment, so variables set here with qputenv
            // reach the child; only the mode switch is added.
            QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
            amb.insert(QStringLiteral("VINDARA_FILHO_INSTALACAO"), QStringLiteral("1"));
            filho.setProcessEnvironment(amb);
            filho.start(QCoreApplication::applicationFilePath(), {});
            if (!filho.waitForFinished(20000) || filho.exitCode() != 0)
                return QStringList();
            return QString::fromLatin1(filho.readAllStandardOutput()).trimmed().split(u' ');
        };
        const QStringList primeiro = rodar();
        QCOMPARE(primeiro.size(), 2);
        const QString id = primeiro[0];
        QCOMPARE(primeiro[1], id); // o cabeçalho leva o mesmo id
        QCOMPARE(id.size(), 36);
        QCOMPARE(id, id.toLower());
        QVERIFY(!QUuid::fromString(id).isNull());

        const QString noArquivo = QSettings(arquivo, QSettings::IniFormat)
                                      .value(QStringLiteral("instalacao/id"))
                                      .toString();
        if (!usado.isEmpty()) {
            QCOMPARE(id, usado);
            // The id in use is the trimmed lowercase form, while the file must keep the original
            // text with its spaces and capitals.
            QCOMPARE(noArquivo, guardado); // o arquivo não é reescrito
        } else {
            QVERIFY(id != guardado.trimmed().toLower());
            // A new id has to be written back before the child exits, or the next process would
            // create yet another one.
            QCOMPARE(noArquivo, id);
        }
        // O próximo processo lê o mesmo id.
        QCOMPARE(rodar().value(0), id);
    }
};

// The application object comes first because applicationFilePath and the network classes depend on
// it. The child branch must return before the tests start; otherwise a child would run the suite
// and launch further children.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Modo filho de idInstalacaoGuardado: mostra o id lido num processo novo.
    if (qEnvironmentVariableIsSet("VINDARA_FILHO_INSTALACAO")) {
        QNetworkRequest req;
        ApiHttp::colocarIdInstalacao(req);
        // Prints the id and then the header value, separated by one space. rodar splits on that
        // space and expects two words, so nothing else may be written to standard output in this
        // mode.
        std::printf("%s %s\n", qPrintable(ApiHttp::idInstalacao()),
            req.rawHeader("X-Instalacao").constData());
        return 0;
    }
    TstServidorApi t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_servidor_api.moc"
