/*
 * Sends bank credentials sealed with the simulator's public key and checks the text it opened, the
 * request bodies and the refusals. A send first fetches the key, compares its fingerprint with the
 * trusted list, seals the credentials and then calls the accounts route, so the number of requests
 * per route shows how far it got. The certificate is created once and shared by the tests, while
 * the database, the simulator and the trusted list are set again before each one.
 */
#include "Apoio.h"
#include "ApoioRecebimentos.h"
#include "CertificadoA1.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QtTest>

#include <sodium.h>

using OrvalisRecebimentos::Resultado;
using namespace ApoioRecebimentos;

namespace {

// These two prefixes separate the simulator's requests: the key is fetched from one route, the
// accounts are sent to the other.
const QString prefixoContas = QStringLiteral("/v1/recebimentos/contas");
const QString prefixoChave = QStringLiteral("/v1/recebimentos/chave-publica");

// A repeated byte gives a key of the wanted length that is not the simulator's: 32 bytes for a
// well-formed one, 31 and 33 for sizes to be refused.
QString base64(int bytes)
{
    return QString::fromLatin1(QByteArray(bytes, '\x07').toBase64());
}

} // namespace

// As credenciais do banco seladas para a chave do servidor, abertas pelo simulador.
class TesteSelo : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Servico> m_servico;
    QNetworkAccessManager m_rede;
    // Filled once in initTestCase and used by all the sends that need a certificate.
    QByteArray m_pfx;

    // Valid between init and cleanup, while m_servico exists.
    Simulador& sim() { return *m_servico->sim; }
    QString chaveDoServidor()
    {
        return sim().estado().value("recebimentos/chave_servidor").toString();
    }

    // O programa passa a confiar nestas impressões (a do simulador pelo ambiente).
    void confiar(const QStringList& chaves)
    {
        // Starts from the current configuration, so that replacing the list keeps the other
        // settings made by init.
        OrvalisRecebimentos::Configuracao c = OrvalisRecebimentos::configuracao();
        c.chavesConfiaveis = chaves;
        OrvalisRecebimentos::configurar(c);
    }

    // Turns the callback into a return value by waiting for it. Without an answer in time it logs
    // a warning and returns a default Resultado, which the caller's checks then have to reject.
    Resultado enviar(const QString& contaId, const QByteArray& pfx, const QString& senha,
        const QString& token, const QString& apelido = QStringLiteral("Conta PJ"))
    {
        Resultado r;
        bool chegou = false;
        // These fixed values appear again in the expected JSON of corpoDoPostEDoPut; change both
        // together.
        OrvalisRecebimentos::enviarConta(&m_rede, contaId, "sandbox", true, apelido, "banco-x",
            "cli-1", "12345678000190", pfx, senha, token, [&](const Resultado& x) {
                r = x;
                chegou = true;
            });
        if (!Apoio::esperar([&] { return chegou; }))
            qWarning() << "o envio da conta não respondeu";
        return r;
    }

private slots:
    void initTestCase()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        Apoio::PastaTeste pasta;
        QString erro;
        Apoio::CertificadoA1::Pedido pedido;
        // The simulator reads this name from the certificate, and textoSelado expects it back as
        // "titular".
        pedido.nomeComum = QStringLiteral("IMOBILIARIA HORIZONTE LTDA:12345678000190");
        pedido.senha = QStringLiteral("s3nha");
        const QString arquivo
            = Apoio::CertificadoA1::criarPfx(pasta.raiz(), QStringLiteral("a1"), pedido, &erro);
        QVERIFY2(!arquivo.isEmpty(), qPrintable(erro));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Kept in memory, because the folder is local to this function.
        m_pfx = f.readAll();
    }

    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_servico = std::make_unique<Servico>();
        // A impressão do simulador chega pela variável, só com a API no 127.0.0.1.
        qputenv("VINDARA_RECEBIMENTOS_CHAVE",
            OrvalisRecebimentos::impressaoDigital(chaveDoServidor()).toUtf8());
        // Has to run while the variable is set. The simulator must already exist as well, since
        // the fingerprint is computed from its key.
        RecebimentosVindara::configurar();
        qunsetenv("VINDARA_RECEBIMENTOS_CHAVE");
    }
    void cleanup()
    {
        // The simulator is dropped before the database, the reverse of init.
        m_servico.reset();
        m_banco.reset();
    }

    void textoSelado_data()
    {
        QTest::addColumn<bool>("comPfx");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("claro"); // %1 = o .pfx em base64
        QTest::addColumn<QString>("erro");
        QTest::newRow("certificado e senha") << true << "s3nha"
                                             << ""
                                             << R"({"pfx_base64":"%1","senha":"s3nha"})"
                                             << "";
        // With a certificate the password is sent even when empty, and it is the server that
        // refuses it.
        QTest::newRow("senha vazia") << true << ""
                                     << ""
                                     << R"({"pfx_base64":"%1","senha":""})"
                                     << "certificado_senha_incorreta";
        // Without a certificate the password is left out of the sealed text, even if one was
        // given.
        QTest::newRow("só o token") << false << "ignorada"
                                    << "tk-sb"
                                    << R"({"token_sandbox":"tk-sb"})"
                                    << "certificado_obrigatorio";
        // With nothing to send, an empty object is still sealed and sent, and the refusal comes
        // from the server.
        QTest::newRow("nada") << false << ""
                              << ""
                              << "{}"
                              << "certificado_obrigatorio";
    }
    void textoSelado()
    {
        QFETCH(bool, comPfx);
        QFETCH(QString, senha);
        QFETCH(QString, token);
        QFETCH(QString, claro);
        QFETCH(QString, erro);
        // An empty account id asks for a new account, hence the 201 expected below.
        const Resultado r = enviar({}, comPfx ? m_pfx : QByteArray(), senha, token);
        // The sealed text is compared in the error rows too, as the simulator opens it before
        // refusing. arg() is called just when there is a %1, because it logs a warning without
        // one.
        QCOMPARE(QString::fromUtf8(sim().estado().value("recebimentos/ultimo_selo").toByteArray()),
            claro.contains("%1") ? claro.arg(QString::fromLatin1(m_pfx.toBase64())) : claro);
        QCOMPARE(r.erro, erro);
        QCOMPARE(r.ok, erro.isEmpty());
        if (r.ok) {
            QCOMPARE(r.status, 201);
            QVERIFY(r.json.value("conta_id").toString().startsWith("conta-"));
            QCOMPARE(r.json.value("certificado").toObject().value("titular").toString(),
                QStringLiteral("IMOBILIARIA HORIZONTE LTDA:12345678000190"));
        }
    }

    void corpoDoPostEDoPut()
    {
        // The surrounding spaces are trimmed and the 45 letters cut to 40, as the expected body
        // shows.
        QVERIFY(enviar({}, m_pfx, "s3nha", "", "  " + QString(45, 'x') + "  ").ok);
        QJsonObject corpo = QJsonDocument::fromJson(
            sim().estado().value("recebimentos/ultimo_corpo").toByteArray())
                                .object();
        QVERIFY(!corpo.value("credenciais_seladas").toString().isEmpty());
        // Sealing uses a new temporary key each time, so this field differs on every send and
        // cannot be compared as fixed text.
        corpo.remove("credenciais_seladas");
        const QByteArray doPost = QByteArray("{\"ambiente\":\"sandbox\",\"apelido\":\"")
            + QByteArray(40, 'x')
            + "\",\"banco\":\"banco-x\",\"chave_pix\":\"12345678000190\",\"client_id\":\"cli-1\","
              "\"da_empresa\":true}";
        // QJsonObject keeps its keys sorted, so the compact text can be compared byte by byte.
        QCOMPARE(QJsonDocument(corpo).toJson(QJsonDocument::Compact), doPost);

        // With an id the send becomes a PUT to that account, and here the body carries neither
        // ambiente, apelido nor da_empresa.
        QVERIFY(enviar("conta-1", m_pfx, "s3nha", "", "   ").ok);
        const auto puts = sim().pedidosEm(prefixoContas);
        // The list also holds the earlier POST to the same prefix, so the last request is the one
        // to look at.
        QCOMPARE(puts.last().metodo, QByteArray("PUT"));
        QCOMPARE(puts.last().caminho, QStringLiteral("/v1/recebimentos/contas/conta-1"));
        corpo = QJsonDocument::fromJson(puts.last().corpo).object();
        corpo.remove("credenciais_seladas");
        const QByteArray doPut
            = "{\"banco\":\"banco-x\",\"chave_pix\":\"12345678000190\",\"client_id\":\"cli-1\"}";
        QCOMPARE(QJsonDocument(corpo).toJson(QJsonDocument::Compact), doPut);
    }

    // A chave que não confere não recebe nada.
    void chaveNaoConferida_data()
    {
        QTest::addColumn<QString>("resposta"); // vazio: a chave do simulador
        QTest::addColumn<QStringList>("confiaveis"); // "servidor" = a impressão dele
        QTest::addColumn<QString>("erro");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mensagem");
        const QString naoConferida = QStringLiteral(
            "Não foi possível conferir a chave do servidor. Nada foi enviado.\n\nSe o problema "
            "continuar, atualize o Vindara ou fale com o suporte.");
        // A key of the right size is still refused when its fingerprint is not in the list. The
        // status stays 200, from the request that fetched the key.
        QTest::newRow("chave de outro") << base64(32) << QStringList{"servidor"}
                                        << "chave_nao_conferida" << 200 << naoConferida;
        QTest::newRow("lista vazia")
            << "" << QStringList{} << "chave_nao_conferida" << 200 << naoConferida;
        QTest::newRow("resposta sem a chave")
            << "-" << QStringList{"servidor"} << "chave_nao_conferida" << 200 << naoConferida;
        // "propria" trusts the very key in the reply, so the fingerprint check passes and the size
        // check is reached. That failure is local, hence status 0.
        QTest::newRow("31 bytes confiável") << base64(31) << QStringList{"propria"} << "falha_selo"
                                            << 0 << "Chave do servidor com tamanho inválido.";
        QTest::newRow("33 bytes confiável") << base64(33) << QStringList{"propria"} << "falha_selo"
                                            << 0 << "Chave do servidor com tamanho inválido.";
    }
    void chaveNaoConferida()
    {
        QFETCH(QString, resposta);
        QFETCH(QStringList, confiaveis);
        QFETCH(QString, erro);
        QFETCH(int, status);
        QFETCH(QString, mensagem);
        // "-" makes the simulator answer with an empty key, while an empty value leaves its own
        // key in place.
        if (resposta == QLatin1String("-"))
            sim().estado().insert("recebimentos/chave_publica", QString());
        else if (!resposta.isEmpty())
            sim().estado().insert("recebimentos/chave_publica", resposta);
        QStringList lista;
        for (const QString& c : confiaveis)
            lista << (c == QLatin1String("servidor")
                    ? OrvalisRecebimentos::impressaoDigital(chaveDoServidor())
                    : OrvalisRecebimentos::impressaoDigital(resposta));
        // Replaces the list made by init; with no entries, no key is accepted.
        confiar(lista);
        const Resultado r = enviar({}, m_pfx, "s3nha", "");
        QVERIFY(!r.ok);
        QCOMPARE(r.erro, erro);
        QCOMPARE(r.status, status);
        QCOMPARE(r.mensagem, mensagem);
        QVERIFY(r.json.isEmpty());
        // The key was fetched once and the send stopped there: no request reached the accounts
        // route.
        QCOMPARE(sim().pedidosEm(prefixoChave).size(), 1);
        QCOMPARE(sim().pedidosEm(prefixoContas).size(), 0);
    }

    // A mesma impressão que scripts/executar --simulador passa ao programa.
    void impressaoFixaDoSimulador()
    {
        // A fixed value on purpose: if the simulator's key changes, this test fails and the
        // fingerprint in the script has to change with it.
        QCOMPARE(OrvalisRecebimentos::impressaoDigital(chaveDoServidor()),
            QStringLiteral("1e038e4ddb92a70dda96d773c68581fd198391276ab61c7e0ca79e5fbd7d211c"));
    }

    void impressaoEmMaiusculas()
    {
        // Upper or lower case in the trusted fingerprint makes no difference.
        confiar({OrvalisRecebimentos::impressaoDigital(chaveDoServidor()).toUpper()});
        QVERIFY(enviar({}, m_pfx, "s3nha", "").ok);
    }

    void falhaAoBuscarAChave()
    {
        // An error while fetching the key is handed to the caller with its own status and code,
        // and the credentials are not sent.
        sim().roteirizar(
            prefixoChave, Simulador::Resposta::json({{"erro", "muitas_requisicoes"}}, 429));
        const Resultado r = enviar({}, m_pfx, "s3nha", "");
        QCOMPARE(r.status, 429);
        QCOMPARE(r.erro, QStringLiteral("muitas_requisicoes"));
        QCOMPARE(sim().pedidosEm(prefixoContas).size(), 0);
    }

    void semTransporte()
    {
        OrvalisRecebimentos::configurar({});
        bool chegou = false;
        OrvalisRecebimentos::selarEEnviar(
            nullptr, "POST", prefixoContas, {}, m_pfx, "s", "t", [&](const Resultado& r) {
                chegou = true;
                QCOMPARE(r.status, 0);
                QCOMPARE(r.mensagem,
                    QStringLiteral("Sem conexão com o servidor do programa (recebimentos sem "
                                   "configurar). Confira a internet e tente de novo."));
            });
        // Checked without waiting: with no configuration the callback runs before selarEEnviar
        // returns, and the null network object is enough.
        QVERIFY(chegou);
    }

    void tamanhoDoSelado_data()
    {
        QTest::addColumn<int>("tamanho");
        QTest::newRow("vazio") << 0;
        QTest::newRow("2") << 2;
        QTest::newRow("64 KiB") << 65536;
    }
    void tamanhoDoSelado()
    {
        QFETCH(int, tamanho);
        QByteArray publica(crypto_box_PUBLICKEYBYTES, '\0'),
            privada(crypto_box_SECRETKEYBYTES, '\0');
        // sodium_init returns 1 when the library is already initialized, so any value from 0 up is
        // accepted.
        QVERIFY(sodium_init() >= 0);
        crypto_box_keypair(reinterpret_cast<unsigned char*>(publica.data()),
            reinterpret_cast<unsigned char*>(privada.data()));
        const QByteArray original(tamanho, 'a');
        QByteArray texto = original;
        // Both arrays share one buffer after the copy. Detaching gives texto its own, so that
        // wiping it does not also wipe original, needed for the last comparison.
        texto.detach();
        QString erro;
        const QByteArray selado
            = QByteArray::fromBase64(OrvalisRecebimentos::selar(publica, texto, &erro).toLatin1());
        QVERIFY(texto.isEmpty()); // apagado
        // A sealed box adds 48 bytes: 32 for the temporary public key and 16 for the
        // authentication tag. A text of 2 bytes gives 50, an empty one 48.
        QCOMPARE(selado.size(), tamanho + 48);
        // Must have the full size beforehand, since the call below writes tamanho bytes straight
        // into it and returns 0 on success.
        QByteArray aberto(tamanho, '\0');
        QCOMPARE(
            crypto_box_seal_open(reinterpret_cast<unsigned char*>(aberto.data()),
                reinterpret_cast<const unsigned char*>(selado.constData()), quint64(selado.size()),
                reinterpret_cast<const unsigned char*>(publica.constData()),
                reinterpret_cast<const unsigned char*>(privada.constData())),
            0);
        QCOMPARE(aberto, original);
    }
};

QTEST_GUILESS_MAIN(TesteSelo)
#include "tst_recebimentos_selo.moc"
