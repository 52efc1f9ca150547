/*
 * Checks the receipts client with no network: a recording transport answers inside the call
 * itself, so verb, path and body can be compared right after it. The other tests feed statuses and
 * JSON bodies straight to the functions that turn them into a result or a message. The
 * configuration is shared by the whole OrvalisRecebimentos namespace, so it is emptied before each
 * test, and the tests that need a program name, a transport or an error hook set their own.
 */
#include "OrvalisRecebimentos.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using OrvalisRecebimentos::Resultado;

namespace {

// O transporte dos testes: anota o pedido e responde na hora com `resposta`.
struct Gravador
{
    QByteArray verbo;
    QString caminho;
    // Kept apart from `corpo` because an absent body and an empty object are different requests:
    // listing sends none, simulating a payment sends {}.
    bool temCorpo = false;
    QJsonObject corpo;
    int vezes = 0;
    // From here on, what the test wants answered; the fields above are what the call left behind.
    int status = 200;
    QJsonObject resposta;
    QString erroRede;

    // The returned function points to this object, so the Gravador must stay alive and in place
    // while calls are made. init drops the stored transport before the next test.
    OrvalisRecebimentos::Transporte transporte()
    {
        return [this](QNetworkAccessManager*, const QByteArray& v, const QString& c,
                   const QJsonObject* b, OrvalisRecebimentos::Resposta r) {
            ++vezes;
            verbo = v;
            caminho = c;
            temCorpo = b != nullptr;
            corpo = b ? *b : QJsonObject();
            // The answer is delivered before the call returns, so no test here needs an event
            // loop.
            if (r)
                r(status, resposta, erroRede);
        };
    }
};

// Text that is not a JSON object gives an empty object, without an error.
QJsonObject json(const char* texto)
{
    return QJsonDocument::fromJson(texto).object();
}

using Operacao = std::function<void(OrvalisRecebimentos::Retorno)>;

} // namespace

// Lets a std::function travel through a QTest data column. It must stay outside the anonymous
// namespace, at global scope.
Q_DECLARE_METATYPE(Operacao)

class TesteCliente : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row too, so no row inherits the transport or the hook of the previous
    // one.
    void init() { OrvalisRecebimentos::configurar({}); }

    // With nothing configured the caller still gets its answer, immediately and with status 0. The
    // program name falls back to "programa", and the reason goes in parentheses in the message.
    void semConfiguracao()
    {
        QCOMPARE(OrvalisRecebimentos::programa(), QStringLiteral("programa"));
        Resultado r;
        bool chegou = false;
        OrvalisRecebimentos::listarBancos(nullptr, [&](const Resultado& x) {
            r = x;
            chegou = true;
        });
        QVERIFY(chegou);
        QVERIFY(!r.ok);
        QCOMPARE(r.status, 0);
        QVERIFY(r.erro.isEmpty());
        QCOMPARE(r.mensagem,
            QStringLiteral(
                "Sem conexão com o servidor do programa (recebimentos sem configurar). Confira a "
                "internet e tente de novo."));
    }

    // Both edges of the 2xx range: 200 and 299 are success, 199 and 300 are not.
    void resultado_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("199") << 199 << false;
        QTest::newRow("200") << 200 << true;
        QTest::newRow("201") << 201 << true;
        QTest::newRow("299") << 299 << true;
        QTest::newRow("300") << 300 << false;
    }
    void resultado()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        // The same body, with an error code in it, serves all the rows: on success the code must
        // be ignored and the message stay empty, while the JSON is passed on whole.
        const QJsonObject resposta = json(R"({"erro":"payload_invalido","x":1})");
        const Resultado r = OrvalisRecebimentos::montarResultado(status, resposta, QString());
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.status, status);
        QCOMPARE(r.json, resposta);
        QCOMPARE(r.erro, ok ? QString() : QStringLiteral("payload_invalido"));
        QCOMPARE(r.mensagem.isEmpty(), ok);
    }

    void pedidos_data()
    {
        QTest::addColumn<Operacao>("operacao");
        QTest::addColumn<QByteArray>("verbo");
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("corpo"); // "nulo": sem corpo
        using namespace OrvalisRecebimentos;
        // Converts the literals to the exact column types, which QTest requires of each value
        // streamed into a row.
        auto linha = [](const char* nome, Operacao op, const char* verbo, const QString& caminho,
                         const char* corpo) {
            QTest::newRow(nome) << op << QByteArray(verbo) << caminho << QString::fromUtf8(corpo);
        };
        linha(
            "bancos", [](Retorno r) { listarBancos(nullptr, r); }, "GET", "/v1/recebimentos/bancos",
            "nulo");
        // QJsonObject keeps its keys sorted, so the expected text lists them alphabetically, not
        // in the order of the arguments.
        linha(
            "cobrança",
            [](Retorno r) {
                criarCobranca(nullptr, 150000, "C-12", "2026-03", "k-1", "conta-9", r,
                    QJsonObject{{"multa_percentual", 2}});
            },
            "POST", "/v1/recebimentos/cobrancas",
            R"({"conta_id":"conta-9","encargos":{"multa_percentual":2},"idempotencia":"k-1",)"
            R"("referencia":{"competencia":"2026-03","id_paciente":"C-12"},"valor_centavos":150000})");
        // An empty month and empty charges leave their keys out of the body instead of sending
        // them blank.
        linha(
            "cobrança sem mês nem encargos",
            [](Retorno r) { criarCobranca(nullptr, 5, "U-3", "", "k", "c", r, {}); }, "POST",
            "/v1/recebimentos/cobrancas",
            R"({"conta_id":"c","idempotencia":"k","referencia":{"id_paciente":"U-3"},)"
            R"("valor_centavos":5})");
        linha(
            "consultar", [](Retorno r) { consultarCobranca(nullptr, "77", r); }, "GET",
            "/v1/recebimentos/cobrancas/77", "nulo");
        // Letters, digits and the marks - _ . ~ need no escaping in a URL and must arrive
        // untouched.
        linha(
            "cancelar", [](Retorno r) { cancelarCobranca(nullptr, "a-b_c.d~9", r); }, "DELETE",
            "/v1/recebimentos/cobrancas/a-b_c.d~9", "nulo");
        // The id is escaped as one path segment. Without that, the slashes and the question mark
        // would turn the cancellation into a request to another route.
        linha(
            "cancelar id com barra e interrogação",
            [](Retorno r) { cancelarCobranca(nullptr, "1/../contas?x=1", r); }, "DELETE",
            "/v1/recebimentos/cobrancas/1%2F..%2Fcontas%3Fx%3D1", "nulo");
        linha(
            "contas", [](Retorno r) { listarContas(nullptr, "sandbox", r); }, "GET",
            "/v1/recebimentos/contas?ambiente=sandbox", "nulo");
        linha(
            "remover conta", [](Retorno r) { removerConta(nullptr, "c/1", r); }, "DELETE",
            "/v1/recebimentos/contas/c%2F1", "nulo");
        linha(
            "simular pagamento", [](Retorno r) { simularPagamento(nullptr, "5", r); }, "POST",
            "/v1/recebimentos/simulado/pagar/5", "{}");
        linha(
            "simular devolução", [](Retorno r) { simularDevolucao(nullptr, "5", 3000, r); }, "POST",
            "/v1/recebimentos/simulado/devolver/5", R"({"valor_centavos":3000})");
        // The colons of the time are escaped in the query, so 00:00:00 becomes 00%3A00%3A00.
        linha(
            "pagamentos",
            [](Retorno r) { buscarPagamentos(nullptr, "2026-01-01T00:00:00.000Z", r); }, "GET",
            "/v1/recebimentos/pagamentos?desde=2026-01-01T00%3A00%3A00.000Z", "nulo");
        // Spaces are trimmed before the cut at 40: 45 letters become 40. Cutting first would count
        // the two leading spaces and leave 38.
        linha(
            "renomear longo",
            [](Retorno r) { renomearConta(nullptr, "9", "  " + QString(45, 'a') + "  ", r); },
            "PATCH", "/v1/recebimentos/contas/9",
            qPrintable(QStringLiteral(R"({"apelido":"%1"})").arg(QString(40, 'a'))));
        // A blank nickname is sent as an empty text, not refused or left out.
        linha(
            "renomear em branco", [](Retorno r) { renomearConta(nullptr, "9", "   ", r); }, "PATCH",
            "/v1/recebimentos/contas/9", R"({"apelido":""})");
        linha(
            "confirmar", [](Retorno r) { confirmarConta(nullptr, "9", " 123456 ", r); }, "POST",
            "/v1/recebimentos/contas/9/confirmar", R"({"codigo":"123456"})");
    }
    void pedidos()
    {
        QFETCH(Operacao, operacao);
        QFETCH(QByteArray, verbo);
        QFETCH(QString, caminho);
        QFETCH(QString, corpo);
        Gravador g;
        g.resposta = json(R"({"status":"ATIVA"})");
        // The first value is the program name used in messages, the third the transport; mensagens
        // fills the fourth with the error hook and the fifth with the token hint.
        OrvalisRecebimentos::configurar({QStringLiteral("Vindara"), {}, g.transporte(), {}, {}});
        // Counted apart from g.vezes so that a callback run twice, or not at all, is noticed even
        // when one request went out.
        int respostas = 0;
        operacao([&](const Resultado& r) {
            ++respostas;
            QVERIFY(r.ok);
            QCOMPARE(r.json, g.resposta);
        });
        QCOMPARE(g.vezes, 1);
        QCOMPARE(respostas, 1);
        QCOMPARE(g.verbo, verbo);
        QCOMPARE(g.caminho, caminho);
        if (corpo == QLatin1String("nulo")) {
            QVERIFY(!g.temCorpo);
        } else {
            QVERIFY(g.temCorpo);
            QCOMPARE(
                QString::fromUtf8(QJsonDocument(g.corpo).toJson(QJsonDocument::Compact)), corpo);
        }
    }

    // Without a callback the request must still go out: leaving it empty means not caring about
    // the answer.
    void semRetorno()
    {
        Gravador g;
        OrvalisRecebimentos::configurar({QStringLiteral("Vindara"), {}, g.transporte(), {}, {}});
        OrvalisRecebimentos::cancelarCobranca(nullptr, "1", {});
        QCOMPARE(g.vezes, 1);
    }

    // Lowercase UUID layout without braces, different at each call. Two charges sharing a key
    // would be taken for the same one.
    void chave()
    {
        const QString a = OrvalisRecebimentos::novaChaveIdempotencia();
        QVERIFY(QRegularExpression(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(a)
                    .hasMatch());
        QVERIFY(a != OrvalisRecebimentos::novaChaveIdempotencia());
    }

    void mensagens_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("esperado");
        auto linha = [](const char* nome, int status, const char* resposta, const QString& texto) {
            QTest::newRow(nome) << status << QString::fromUtf8(resposta) << texto;
        };
        // Status 0 means there was no answer, so it outranks the code in the body and the network
        // error is shown.
        linha("sem resposta", 0, R"({"erro":"payload_invalido"})",
            "Sem conexão com o servidor do Vindara (Connection refused). Confira a internet e "
            "tente de novo.");
        // A 401 outranks the table of codes, even for a code the table knows. The last sentence of
        // the text is the configured token hint.
        linha("401 com código da tabela", 401, R"({"erro":"cobranca_paga"})",
            "Sem acesso ao serviço do Vindara: o token da API não está neste computador ou foi "
            "recusado. O token vem do cadastro no fornecedor.");
        // token_ausente has the same effect under a status other than 401.
        linha("token ausente", 403, R"({"erro":"token_ausente"})",
            "Sem acesso ao serviço do Vindara: o token da API não está neste computador ou foi "
            "recusado. O token vem do cadastro no fornecedor.");
        linha("gancho vence a tabela", 409, R"({"erro":"muitas_cobrancas"})", "do gancho");
        linha("gancho vazio deixa a tabela", 409, R"({"erro":"cobranca_paga"})",
            "Essa cobrança já foi paga.");
        // The same code reads differently by status: 503 is a passing failure, 409 a bank that is
        // not offered yet.
        linha("banco 503", 503, R"({"erro":"banco_nao_disponivel"})",
            "O banco desta conta está temporariamente indisponível.");
        linha("banco 409", 409, R"({"erro":"banco_nao_disponivel"})",
            "Este banco ainda não está disponível no Vindara.");
        linha("vencido sem data", 422, R"({"erro":"certificado_vencido"})",
            "O certificado está vencido.");
        // A date that cannot be read is shown as it came.
        linha("vencido com palavra", 422, R"({"erro":"certificado_vencido","vence_em":"ontem"})",
            "O certificado venceu em ontem.");
        // 23:30 UTC can fall on another local day: still 31 March at UTC-3, already 1 April at
        // UTC+1. The expected text is therefore computed in local time.
        linha("vencido com data", 422,
            R"({"erro":"certificado_vencido","vence_em":"2026-03-31T23:30:00.000Z"})",
            "O certificado venceu em "
                + QDateTime::fromString("2026-03-31T23:30:00.000Z", Qt::ISODateWithMs)
                      .toLocalTime()
                      .toString("dd/MM/yyyy")
                + ".");
        linha("código incorreto sem tentativas", 400, R"({"erro":"codigo_incorreto"})",
            "Código incorreto.");
        // Zero attempts left is worth telling, so the presence of the field decides, not its
        // value.
        linha("código incorreto com 0", 400,
            R"({"erro":"codigo_incorreto","tentativas_restantes":0})",
            "Código incorreto. Tentativas restantes: 0.");
        linha("limite sem número", 409, R"({"erro":"limite_contas"})",
            "Limite de contas com baixa automática atingido (0). Desative uma antes de cadastrar "
            "outra.");
        linha("outro cnpj", 422,
            R"({"erro":"certificado_outro_cnpj","documento_do_certificado":"12.345.678/0001-90"})",
            "O certificado é de outro CNPJ (12.345.678/0001-90). Na conta da empresa, o "
            "certificado tem que ser do CNPJ da empresa.");
        // The item that is not text turns into an empty one and keeps its place, hence the two
        // commas.
        linha("escopos", 422, R"({"erro":"escopo_perigoso","escopos":["pix.write",3,"cob.x"]})",
            "O aplicativo no portal do banco tem permissões que movem dinheiro (pix.write, , "
            "cob.x). Crie o aplicativo só com: cob.read, cob.write, pix.read, webhook.read e "
            "webhook.write.");
        linha("banco recusou com detalhe", 502,
            R"({"erro":"banco_recusou","detalhes":"sem saldo"})",
            "O banco recusou a operação.\n\nDetalhe: sem saldo");
        linha("código desconhecido com detalhe", 422, R"({"erro":"novo","detalhes":"campo x"})",
            "Erro no servidor (código 422).\n\nDetalhe: campo x");
        linha("sem código", 500, R"({})", "Erro no servidor (código 500).");
        // Codes are compared with their exact case; in capitals this one is unknown and gets the
        // general text.
        linha("caixa do código conta", 409, R"({"erro":"COBRANCA_PAGA"})",
            "Erro no servidor (código 409).");
    }
    void mensagens()
    {
        QFETCH(int, status);
        QFETCH(QString, resposta);
        QFETCH(QString, esperado);
        // Counts the hook's calls, to tell "was not asked" from "was asked and had nothing to
        // say".
        int chamadasDoGancho = 0;
        OrvalisRecebimentos::configurar({QStringLiteral("Vindara"), {}, {},
            [&](int, const QJsonObject& j) {
                ++chamadasDoGancho;
                return j.value("erro").toString() == QLatin1String("muitas_cobrancas")
                    ? QStringLiteral("do gancho")
                    : QString();
            },
            QStringLiteral("O token vem do cadastro no fornecedor.")});
        QCOMPARE(OrvalisRecebimentos::mensagemDoErro(status, json(resposta.toUtf8().constData()),
                     QStringLiteral("Connection refused")),
            esperado);
        // These three cases are settled before the hook, which therefore cannot replace their
        // texts; in the others it is asked exactly once.
        if (status == 0 || status == 401 || resposta.contains("token_ausente"))
            QCOMPARE(chamadasDoGancho, 0);
        else
            QCOMPARE(chamadasDoGancho, 1);
    }
};

// No widgets are involved, so the core application object is enough.
QTEST_GUILESS_MAIN(TesteCliente)
#include "tst_recebimentos_cliente.moc"
