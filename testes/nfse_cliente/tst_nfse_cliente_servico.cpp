/*
 * Drives issuing, cancelling, fetching and certificate checking from end to end against a local
 * TLS simulator that speaks for the Sefin. initTestCase runs once to start the simulator, point
 * the client at it through an environment variable and open two certificates, one of them from
 * another CA. Before each test or data row, init wipes the scripted replies, the recorded requests
 * and the shortened time limits. A test then scripts replies if it needs them, starts an
 * asynchronous operation, waits for its callback, and compares both the reply and the requests the
 * simulator recorded. cleanup waits until no network manager is left, so one test's traffic can't
 * reach the next.
 */
#include "Apoio.h"
#include "CertificadoA1.h"
#include "Danfse.h"
#include "DpsTeste.h"
#include "LeituraHttp.h"
#include "OrvalisNfse.h"
#include "Texto.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSslKey>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace OrvalisNfse;
using Resp = Simulador::Resposta;
using Apoio::DpsTeste::cota;
using Apoio::DpsTeste::honorarios;

namespace {

// Common prefix of the requests the client makes. The address set in initTestCase stops at
// /nfse-nacional, so the last segment is added by the client. Scripts and request filters both
// append to this value, for example "/nfse" or "/dps/".
const QString caminho = QStringLiteral("/nfse-nacional/SefinNacional");

// Resultado de uma emissão, preenchido pelo retorno.
struct Saida
{
    // A counter rather than a flag, so that a test can tell a second callback from the first.
    int chamadas = 0;
    Resposta resposta;
};

// Undoes the packing of a request body: JSON field, then Base64, then gzip, giving the XML. The
// result of the gunzip goes to certo, which must not be null; a test has to check it as well as
// the text.
QString corpoJson(const Simulador::Pedido& p, const QString& campo, bool* certo)
{
    // A body that isn't JSON, or lacks the field, gives an empty string here instead of an error,
    // so the problem shows up only in the later checks.
    const QString b64 = QJsonDocument::fromJson(p.corpo).object().value(campo).toString();
    std::string xml;
    *certo = NfseCore::gunzip(QByteArray::fromBase64(b64.toLatin1()).toStdString(), xml, nullptr);
    return QString::fromStdString(xml);
}

} // namespace

// Holds what is costly to create and is shared by the tests: the folder, the simulator and the two
// certificates. The DPS counter is shared too and isn't reset between tests.
class TesteServico : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Declared after m_pasta, so it is destroyed before the folder it was started from is removed.
    std::unique_ptr<Simulador> m_sim;
    // Shared ownership lets the operations and the XML builders keep the certificate for as long
    // as their callbacks may run.
    std::shared_ptr<NfseCore::Certificado> m_cert;
    std::shared_ptr<NfseCore::Certificado> m_estranho; // de outra AC
    // Incremented before each use, so the first DPS is number 101. A number that was already
    // issued gets a 409 from the simulator, as conflitoJaEmitida shows, so new tests must take
    // their number from here too.
    int m_numero = 100;

    // Makes the function that emitir calls when it needs the signed XML. The record is copied into
    // it, since the call may come after a query has been answered. The counter is held as a bare
    // pointer and must outlive the operation.
    template <typename Registro> MontarXml montador(const Registro& r, int* vezes)
    {
        // A local copy of the shared pointer lets the lambda capture the certificate itself
        // instead of the test object.
        auto c = m_cert;
        return [r, c, vezes](QString* erro) {
            // Counts before generating, so a build that fails is counted as well. Tests use this
            // to prove that nothing was signed when the note already existed or the query failed.
            ++*vezes;
            std::string e;
            // gerarDps reports its error as std::string while emitir expects a QString, so the
            // text passes through a local variable and is converted.
            std::string xml = NfseCore::gerarDps(r, *c, e);
            *erro = QString::fromStdString(e);
            return xml;
        };
    }

    // Emite e espera o retorno; `id` recebe o Id da DPS.
    Saida emitirEEsperar(
        const NfseCore::Dps& dps, bool consultarAntes, int* construcoes, QObject* dono = nullptr)
    {
        // The result lives on the heap and the callback shares it. If the wait below runs out, a
        // late reply still writes to valid memory instead of a finished stack frame.
        auto s = std::make_shared<Saida>();
        emitir(
            m_cert, QStringLiteral("2"), QString::fromStdString(NfseCore::idDps(dps)),
            consultarAntes, montador(dps, construcoes),
            [s](const Resposta& r) {
                ++s->chamadas;
                s->resposta = r;
            },
            dono);
        // The wait ends at the first callback or after 30 s, and its outcome isn't returned. After
        // a timeout the caller gets chamadas at 0 and a Resposta that was not filled in, so its
        // own comparisons have to catch that.
        Apoio::esperar([s] { return s->chamadas > 0; }, 30000);
        return *s;
    }

    // Gives the tests a real note to cancel or download. It returns the key without looking at the
    // status, and its POST stays in the simulator's records, which is why callers clear the
    // requests before counting their own.
    QString emitirUma()
    {
        int n = 0;
        const Saida s = emitirEEsperar(honorarios(++m_numero), false, &n);
        return s.resposta.chaveAcesso;
    }

    // Cancela e espera o retorno; `chamadas` conta quantas vezes ele veio.
    struct Cancelamento
    {
        int chamadas = 0;
        RespostaCancelamento r;
    };
    // Same scheme as emitirEEsperar: shared result, wait for the first callback, return a copy.
    // Passing no owner means no object's destruction can silence the callback.
    Cancelamento cancelarEEsperar(
        const QString& chave, const QString& codigo, const QString& motivo)
    {
        auto s = std::make_shared<Cancelamento>();
        cancelar(
            m_cert, QStringLiteral("2"), chave, codigo, motivo,
            [s](const RespostaCancelamento& x) {
                ++s->chamadas;
                s->r = x;
            },
            nullptr);
        Apoio::esperar([s] { return s->chamadas > 0; }, 30000);
        return *s;
    }

    // Result of a certificate test. respostasHostis borrows it for a download, where aceito gets a
    // wider meaning.
    struct Teste
    {
        int chamadas = 0;
        bool aceito = false;
        QString mensagem;
    };
    // Takes the certificate as a parameter so that tests can pass the good one, the one from
    // another CA, or a default-constructed one that stands for no certificate at all.
    Teste testarEEsperar(std::shared_ptr<NfseCore::Certificado> cert)
    {
        auto s = std::make_shared<Teste>();
        testarCertificado(
            QStringLiteral("2"), std::move(cert),
            [s](bool a, const QString& m) {
                ++s->chamadas;
                s->aceito = a;
                s->mensagem = m;
            },
            nullptr);
        Apoio::esperar([s] { return s->chamadas > 0; }, 30000);
        return *s;
    }

    // Filters the recorded requests by method and by the start of the path. The slash matters:
    // "/nfse" matches both an issue and "/nfse/<key>/eventos", while "/nfse/" leaves out the plain
    // issue request.
    QList<Simulador::Pedido> pedidos(const QByteArray& metodo, const QString& sufixo)
    {
        QList<Simulador::Pedido> r;
        for (const auto& p : m_sim->pedidosEm(caminho))
            if (p.metodo == metodo && p.caminho.startsWith(caminho + sufixo))
                r << p;
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        // openssl is also started directly by servidorDeVerdadeSemCertificado, and the simulator
        // checks signatures with xmlsec1.
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmlsec1"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmllint"));
        QString erro;
        // The simulator and the first PFX use the same folder, and that is what makes m_cert
        // acceptable to the server. A PFX made in another folder is refused as coming from another
        // CA.
        m_sim = Apoio::CertificadoA1::simuladorTls(m_pasta.path(), &erro);
        QVERIFY2(m_sim, qPrintable(erro));
        // Must be set before the first operation, since this is how the client finds the
        // simulator. One test replaces it for a while and puts it back.
        qputenv("VINDARA_NFSE_URL", (m_sim->urlTls() + QStringLiteral("/nfse-nacional")).toUtf8());

        // The same request is used for both PFX files, so the two certificates carry the same
        // names and differ in who issued them. The common name is compared later with the one the
        // simulator saw on the connection.
        Apoio::CertificadoA1::Pedido p;
        p.nomeComum = QStringLiteral("IMOBILIARIA TESTE LTDA:11222333000181");
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
        const QString pfx
            = Apoio::CertificadoA1::criarPfx(m_pasta.path(), QStringLiteral("a1"), p, &erro);
        QVERIFY2(!pfx.isEmpty(), qPrintable(erro));
        m_cert = abrirCertificado(pfx, p.senha, erro);
        QVERIFY2(m_cert, qPrintable(erro));

        // A separate folder leads to a separate CA. With the names unchanged, a refusal of this
        // certificate can only come from its issuer, not from the identity in it.
        const QString outra = m_pasta.filePath(QStringLiteral("outra-ac"));
        QVERIFY(QDir().mkpath(outra));
        const QString pfx2 = Apoio::CertificadoA1::criarPfx(outra, QStringLiteral("a1"), p, &erro);
        QVERIFY2(!pfx2.isEmpty(), qPrintable(erro));
        m_estranho = abrirCertificado(pfx2, p.senha, erro);
        QVERIFY2(m_estranho, qPrintable(erro));

        // The program name set here ends up in messages shown to the user; conflitoNumeroUsado and
        // roteirizadas expect "Vindara" in their texts.
        Textos t;
        t.programa = QStringLiteral("Vindara");
        t.versaoAplicativo = QStringLiteral("Vindara 0.0.24");
        configurar(t);
    }

    void init()
    {
        // O simulador é do próprio projeto: sem ele cada teste falha, nunca é pulado.
        QVERIFY2(m_sim, "o simulador não subiu (veja o initTestCase)");
        // Some tests script a reply with a count of -1, which has no end. Without this reset it
        // would go on answering the tests that follow.
        m_sim->limparRoteiro();
        // Makes request counts relative to the current data row, so a check such as "one POST"
        // doesn't see earlier rows.
        m_sim->limparPedidos();
        // Puts back the default limits after tests that lowered them to 1500 ms.
        configurarServidores(Servidores());
    }

    // The check keeps the event loop running for up to 10 s, which the pending operations need in
    // order to finish. It also fails a test that got the right answer but left a network manager
    // behind.
    void cleanup()
    {
        // Toda operação solta o seu gerenciador de rede.
        QTRY_COMPARE_WITH_TIMEOUT(gerenciadoresAtivos(), 0, 10000);
    }

    // A Sefin que promete um corpo enorme ou manda um byte de cada vez: a busca
    // da nota termina com erro, em segundos, sem guardar nada. (O corpo sem fim
    // do simulador só anda na escuta sem TLS; o leitor é o mesmo das outras
    // famílias, que o testam.)
    void respostasHostis_data()
    {
        // The failure kind travels as a plain int and is cast back to the enum in the test.
        QTest::addColumn<int>("falha");
        QTest::addColumn<int>("tetoMs");
        QTest::addColumn<QString>("erro");
        // A resposta veio, grande demais: não é falta de internet.
        const QString grande = QStringLiteral(
            "A Sefin Nacional mandou uma resposta grande demais (mais de 8 MB), e ela foi "
            "interrompida sem ser usada. Não é a internet: tente de novo mais tarde e, se "
            "repetir, fale com o suporte.");
        QTest::newRow("tamanho enorme") << int(Simulador::Falha::TamanhoEnorme) << 0 << grande;
        // The ceiling is 600 ms but the message says 1 s: the time is shown in whole seconds and
        // must not come out as 0.
        QTest::newRow("gotejamento")
            << int(Simulador::Falha::Gotejamento) << 600
            << QStringLiteral("A Sefin Nacional não respondeu em 1 s, e o pedido foi "
                              "interrompido. Tente de novo daqui a pouco.");
    }
    void respostasHostis()
    {
        QFETCH(int, falha);
        QFETCH(int, tetoMs);
        QFETCH(QString, erro);
        // The body opens a JSON string and doesn't close it, so whatever part arrives before the
        // cut is not a usable reply.
        Simulador::Resposta r = Simulador::Resposta::texto("{\"nfseXmlGZipB64\":\"");
        r.falha = Simulador::Falha(falha);
        // Scripted paths match by prefix, so the bare prefix covers the download route. The count
        // of -1 keeps the failure in place if the request is sent again.
        m_sim->roteirizar(caminho, r, -1);
        LeituraHttp::definirTetoDoPrazo(tetoMs);
        // A failed QVERIFY or QCOMPARE returns from the function at once. The guard restores the
        // ceiling on that way out too; otherwise the later tests would run with 600 ms.
        const auto voltar = qScopeGuard([] { LeituraHttp::definirTetoDoPrazo(0); });
        auto s = std::make_shared<Teste>();
        buscarNota(
            m_cert, QStringLiteral("2"), QString(50, QLatin1Char('1')),
            [s](bool ok, const QString& xml, const QString& m) {
                ++s->chamadas;
                // Becomes true on success or if XML was handed over, so the single negative check
                // below covers both "reported as failed" and "nothing delivered".
                s->aceito = ok || !xml.isEmpty();
                s->mensagem = m;
            },
            nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(s->chamadas > 0, 12000);
        QCOMPARE(s->chamadas, 1);
        QVERIFY(!s->aceito);
        QCOMPARE(s->mensagem, erro);
    }

    void emissao_data()
    {
        QTest::addColumn<bool>("condominio");
        QTest::newRow("honorários, conferida pelo esquema 1.01") << false;
        QTest::newRow("condomínio, fora do leiaute 1.01") << true;
    }

    // Follows one note all the way: the reply given to the caller, the compressed XML inside it,
    // the data read back for the DANFSE, and finally the request as the simulator received it.
    void emissao()
    {
        QFETCH(bool, condominio);
        int construcoes = 0;
        auto s = std::make_shared<Saida>();
        auto aoResponder = [s](const Resposta& r) {
            ++s->chamadas;
            s->resposta = r;
        };
        // The branches look alike, but each keeps d in the type its factory returns, so montador
        // is instantiated with that type. Going through emitirEEsperar would pass the record on as
        // a plain NfseCore::Dps.
        if (condominio) {
            const auto d = cota(++m_numero);
            emitir(m_cert, QStringLiteral("2"), QString::fromStdString(NfseCore::idDps(d)), false,
                montador(d, &construcoes), aoResponder, nullptr);
        } else {
            const auto d = honorarios(++m_numero);
            emitir(m_cert, QStringLiteral("2"), QString::fromStdString(NfseCore::idDps(d)), false,
                montador(d, &construcoes), aoResponder, nullptr);
        }
        QVERIFY(Apoio::esperar([s] { return s->chamadas > 0; }, 30000));
        const Resposta& r = s->resposta;
        QCOMPARE(r.situacao, QStringLiteral("emitida"));
        QCOMPARE(r.mensagem, QStringLiteral("Emitida."));
        QCOMPARE(r.chaveAcesso.size(), 50);
        // Comparing the key with its own digits proves that it holds nothing else. Together with
        // the size check, that means exactly 50 digits.
        QCOMPARE(Texto::soDigitos(r.chaveAcesso), r.chaveAcesso);
        QVERIFY(!r.numeroJaUsado);
        // The XML is built and signed a single time for one submission.
        QCOMPARE(construcoes, 1);
        std::string nota;
        QVERIFY(NfseCore::gunzip(
            QByteArray::fromBase64(r.nfseXmlGZipB64.toLatin1()).toStdString(), nota, nullptr));
        QVERIFY(QString::fromStdString(nota).contains(
            QStringLiteral("<infNFSe Id=\"NFS") + r.chaveAcesso));
        // A nota que volta vira a DANFSE: o número é o da Sefin, não o da assinatura.
        Danfse::Dados dados;
        QString erro;
        // Reads the note in the same compressed Base64 form that emitir returned, so a caller can
        // hand the reply over without unpacking it.
        QVERIFY2(Danfse::lerNota(r.nfseXmlGZipB64, dados, &erro), qPrintable(erro));
        QCOMPARE(dados.chaveAcesso, r.chaveAcesso);
        QVERIFY(!dados.numeroNfse.isEmpty());
        QVERIFY(dados.numeroNfse != QLatin1String("999999"));
        QCOMPARE(dados.tomadorNome,
            condominio ? QStringLiteral("Diego Alves") : QStringLiteral("Carla Dias"));
        // The condominium record brings two charge lines into the DANFSE and the fee record brings
        // none, so both the filled and the empty list are covered.
        QCOMPARE(dados.cobrancas.size(), condominio ? 2 : 0);

        const auto posts = pedidos("POST", QStringLiteral("/nfse"));
        QCOMPARE(posts.size(), 1);
        const Simulador::Pedido& p = posts.first();
        // pedidos matches only the start of the path, so this comparison is what shows that
        // nothing follows "/nfse".
        QCOMPARE(p.caminho, caminho + QStringLiteral("/nfse"));
        QCOMPARE(p.cabecalho("Content-Type"), QByteArray("application/json"));
        QCOMPARE(p.cabecalho("Accept"), QByteArray("application/json"));
        // The name comes from the certificate presented in the TLS handshake, which proves that
        // the client identified itself with m_cert.
        QCOMPARE(p.certificadoCliente, QStringLiteral("IMOBILIARIA TESTE LTDA:11222333000181"));
        bool certo = false;
        QVERIFY(corpoJson(p, QStringLiteral("dpsXmlGZipB64"), &certo)
                    .contains(QStringLiteral("<infDPS Id=\"DPS")));
        QVERIFY(certo);
        // Comparing the whole key list also catches an extra field in the body, which a lookup by
        // name would miss.
        QCOMPARE(QJsonDocument::fromJson(p.corpo).object().keys(),
            QStringList{QStringLiteral("dpsXmlGZipB64")});
        QCOMPARE(s->chamadas, 1);
    }

    void assinaturaEstragada()
    {
        // O simulador confere a assinatura com o xmlsec1: um byte mexido é 400.
        const auto d = honorarios(++m_numero);
        auto c = m_cert;
        auto s = std::make_shared<Saida>();
        emitir(
            m_cert, QStringLiteral("2"), QString::fromStdString(NfseCore::idDps(d)), false,
            [d, c](QString*) {
                std::string e;
                std::string xml = NfseCore::gerarDps(d, *c, e);
                // The change is made after gerarDps has signed the XML. Swapping one letter keeps
                // the length and the markup intact, so only the signature check can object. It
                // depends on honorarios naming the customer "Carla Dias".
                const auto i = xml.find("Carla");
                xml[i] = 'K';
                return xml;
            },
            [s](const Resposta& r) {
                ++s->chamadas;
                s->resposta = r;
            },
            nullptr);
        QVERIFY(Apoio::esperar([s] { return s->chamadas > 0; }, 30000));
        QCOMPARE(s->resposta.situacao, QStringLiteral("rejeitada"));
        // Só o código e o texto do serviço: nada da saída da ferramenta que conferiu.
        QCOMPARE(s->resposta.mensagem,
            QStringLiteral("E0714 - Assinatura digital do documento inválida."));
    }

    void montagemFalha_data()
    {
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("mensagem");
        // The builder's own text reaches the user unchanged; the other row shows the general
        // sentence used when the builder gives no text.
        QTest::newRow("com texto") << "CPF do tomador inválido."
                                   << "CPF do tomador inválido.";
        QTest::newRow("sem texto") << ""
                                   << "Não foi possível montar a nota.";
    }

    void montagemFalha()
    {
        QFETCH(QString, erro);
        QFETCH(QString, mensagem);
        // Plain locals captured by reference are enough here, unlike in the other issuing tests,
        // because the callback runs before emitir returns.
        Resposta r;
        int chamadas = 0;
        emitir(
            m_cert, QStringLiteral("2"), QStringLiteral("DPS") + QString(42, QLatin1Char('1')),
            false,
            [erro](QString* e) {
                *e = erro;
                // The empty XML is what signals the failure. In the row without text the error is
                // empty as well, and the note is still rejected.
                return std::string();
            },
            [&](const Resposta& x) {
                ++chamadas;
                r = x;
            },
            nullptr);
        // Sem nada a mandar, o retorno vem antes de emitir voltar.
        QCOMPARE(chamadas, 1);
        QCOMPARE(r.situacao, QStringLiteral("rejeitada"));
        QCOMPARE(r.mensagem, mensagem);
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
    }

    // Sends the same record twice. The second time the caller doesn't ask first, so the duplicate
    // is discovered through the 409 and settled by a query.
    void conflitoJaEmitida()
    {
        int n = 0;
        const auto d = honorarios(++m_numero);
        const Saida primeira = emitirEEsperar(d, false, &n);
        QCOMPARE(primeira.resposta.situacao, QStringLiteral("emitida"));
        // O mesmo Id de novo: 409, e a pergunta pela DPS acha a nota.
        const Saida segunda = emitirEEsperar(d, false, &n);
        QCOMPARE(segunda.resposta.situacao, QStringLiteral("emitida"));
        QCOMPARE(segunda.resposta.mensagem, QStringLiteral("Emitida (já estava na Sefin)."));
        QCOMPARE(segunda.resposta.chaveAcesso, primeira.resposta.chaveAcesso);
        // This route brings back only the access key, so code that needs the XML can't count on
        // this reply for it.
        QVERIFY(segunda.resposta.nfseXmlGZipB64.isEmpty());
        // The single query belongs to the second submission. The first one was accepted directly
        // and had no reason to ask.
        QCOMPARE(pedidos("GET", QStringLiteral("/dps/")).size(), 1);
    }

    // The other outcome of a 409: the simulator is scripted to refuse, but it has no note for this
    // DPS. The query finds nothing, so the number is reported as used and the note as rejected.
    void conflitoNumeroUsado()
    {
        m_sim->roteirizar(caminho + QStringLiteral("/nfse"),
            Resp::json(
                {{QStringLiteral("erros"),
                    QVariantList{QVariantMap{{QStringLiteral("codigo"), QStringLiteral("E0014")},
                        {QStringLiteral("descricao"), QStringLiteral("DPS repetida")}}}}},
                409));
        int n = 0;
        const Saida s = emitirEEsperar(honorarios(++m_numero), false, &n);
        QCOMPARE(s.resposta.situacao, QStringLiteral("rejeitada"));
        QCOMPARE(s.resposta.mensagem,
            QStringLiteral("E0014 - DPS repetida\nO número da DPS já tinha sido usado; na próxima "
                           "tentativa o Vindara usa outro."));
        QVERIFY(s.resposta.numeroJaUsado);
        // The conflict has been settled by the query at this point, so the reply carries
        // numeroJaUsado and no open conflict.
        QVERIFY(!s.resposta.conflito);
        QCOMPARE(pedidos("GET", QStringLiteral("/dps/")).size(), 1);
    }

    // Three steps in a fixed order: the DPS is unknown, then already a note, then the query gets
    // no answer. The second step needs the note issued by the first, and the last check counts
    // requests over the whole test.
    void consultarAntes()
    {
        // DPS desconhecida: 404, monta uma vez e manda.
        int construcoes = 0;
        const auto nova = honorarios(++m_numero);
        const Saida a = emitirEEsperar(nova, true, &construcoes);
        QCOMPARE(a.resposta.situacao, QStringLiteral("emitida"));
        QCOMPARE(a.resposta.mensagem, QStringLiteral("Emitida."));
        QCOMPARE(construcoes, 1);
        // The order of the two requests is the point: the query has to be answered before anything
        // is sent, or a note that already exists could be submitted again.
        const auto todos = m_sim->pedidosEm(caminho);
        QCOMPARE(todos.size(), 2);
        QCOMPARE(todos.at(0).metodo, QByteArray("GET"));
        QCOMPARE(todos.at(0).caminho,
            caminho + QStringLiteral("/dps/") + QString::fromStdString(NfseCore::idDps(nova)));
        QCOMPARE(todos.at(1).metodo, QByteArray("POST"));

        // Já virou nota: 200 com a chave, nada é montado.
        construcoes = 0;
        // Same DPS as before, now known to the simulator. The key has to equal the one from the
        // first step, which shows that the existing note was found and no second one was made.
        const Saida b = emitirEEsperar(nova, true, &construcoes);
        QCOMPARE(b.resposta.situacao, QStringLiteral("emitida"));
        QCOMPARE(b.resposta.mensagem, QStringLiteral("Emitida (confirmada depois)."));
        QCOMPARE(b.resposta.chaveAcesso, a.resposta.chaveAcesso);
        QCOMPARE(construcoes, 0);

        // A consulta não responde: pendente, nada montado.
        Servidores curto;
        // Shortens the wait for a server that stays silent to 1.5 s. init restores the normal
        // limits before the next test.
        curto.limiteMs = 1500;
        configurarServidores(curto);
        Resp sem;
        sem.falha = Simulador::Falha::SemResposta;
        m_sim->roteirizar(caminho + QStringLiteral("/dps/"), sem);
        const Saida c = emitirEEsperar(honorarios(++m_numero), true, &construcoes);
        // With no answer it is unknown whether the note exists, so the state can be neither issued
        // nor rejected. Nothing is built or sent until a later attempt gets an answer.
        QCOMPARE(c.resposta.situacao, QStringLiteral("pendente"));
        QVERIFY2(c.resposta.mensagem.startsWith(QStringLiteral("Sem conexão com a Sefin Nacional")),
            qPrintable(c.resposta.mensagem));
        QVERIFY(c.resposta.mensagem.endsWith(QStringLiteral("\nTente de novo daqui a pouco.")));
        QCOMPARE(construcoes, 0);
        // The one POST is from the first step; neither of the other two added another.
        QVERIFY(pedidos("POST", QStringLiteral("/nfse")).size() == 1);
    }

    // Maps a reply to the state and message the user gets. Rows with a network failure have status
    // 0, since no HTTP reply arrives. The last column holds only the start of the message, because
    // some texts go on with details.
    void roteirizadas_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<int>("falha");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("comeco");
        // Advice that closes a pending message. It is added only to the rows that compare the text
        // as far as that point.
        const QString pendente
            = QStringLiteral("\nTente de novo: o Vindara confere antes se a nota já foi gerada.");
        QTest::newRow("400 erros")
            << 400 << QByteArray(R"({"erros":[{"codigo":"E0312","descricao":"CNPJ"}]})") << 0
            << "rejeitada"
            << "E0312 - CNPJ";
        QTest::newRow("400 erro") << 400
                                  << QByteArray(
                                         R"({"erro":{"codigo":"E1235","descricao":"schema"}})")
                                  << 0 << "rejeitada"
                                  << "E1235 - schema";
        QTest::newRow("422") << 422 << QByteArray(R"({"erros":[{"codigo":"E9","descricao":"x"}]})")
                             << 0 << "rejeitada"
                             << "E9 - x";
        QTest::newRow("429") << 429 << QByteArray() << 0 << "pendente"
                             << "A Sefin Nacional pediu para esperar: recebeu pedidos demais "
                                "(código 429). Tente de novo "
                                "daqui a pouco.";
        // The next few rows show that the status alone doesn't decide. E999 with a 500 or 502
        // leaves the note pending, while a 503 with E0001 is a rejection.
        QTest::newRow("500 E999")
            << 500 << QByteArray(R"({"erros":[{"codigo":"E999","descricao":"interno"}]})") << 0
            << "pendente"
            << "A Sefin Nacional está com problema agora (código 500). Tente de novo daqui a "
               "pouco.\nResposta: E999 - interno"
                + pendente;
        QTest::newRow("502 E999") << 502 << QByteArray(R"({"erros":[{"codigo":"E999"}]})") << 0
                                  << "pendente"
                                  << "A Sefin Nacional está com problema agora (código 502). Tente "
                                     "de novo daqui a pouco.";
        QTest::newRow("503 outro código")
            << 503 << QByteArray(R"({"erros":[{"codigo":"E0001","descricao":"série"}]})") << 0
            << "rejeitada"
            << "E0001 - série";
        // A body that isn't JSON is quoted in the message as it came, and the note stays pending.
        QTest::newRow("503 HTML")
            << 503 << QByteArray("<html><body>manutenção</body></html>") << 0 << "pendente"
            << "A Sefin Nacional está com problema agora (código 503). Tente de novo daqui a "
               "pouco.\nResposta: <html><body>manutenção</body></html>"
                + pendente;
        // Four statuses are treated as a refusal of the certificate when the body is empty, and
        // they share one message that differs only in the number.
        for (int st : {401, 403, 495, 496})
            QTest::newRow(qPrintable(QStringLiteral("%1 vazio").arg(st)))
                << st << QByteArray() << 0 << "rejeitada"
                << QStringLiteral("A Sefin não aceitou o certificado (código %1).").arg(st);
        // A success status without an access key isn't taken as issued. The raw body becomes the
        // message.
        QTest::newRow("201 sem chave") << 201 << QByteArray("{}") << 0 << "rejeitada"
                                       << "{}";
        QTest::newRow("sem resposta")
            << 0 << QByteArray() << int(Simulador::Falha::SemResposta) << "pendente"
            << "Sem conexão com a Sefin Nacional";
        QTest::newRow("conexão derrubada")
            << 0 << QByteArray() << int(Simulador::Falha::DerrubarConexao) << "pendente"
            << "Sem conexão com a Sefin Nacional";
    }

    void roteirizadas()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(int, falha);
        QFETCH(QString, situacao);
        QFETCH(QString, comeco);
        Servidores curto;
        curto.limiteMs = 1500;
        configurarServidores(curto);
        // Picks the content type from the first byte, so the HTML row is served as a page and the
        // others, including the empty ones, as JSON.
        Resp r
            = Resp::texto(corpo, status, corpo.startsWith('<') ? "text/html" : "application/json");
        r.falha = static_cast<Simulador::Falha>(falha);
        // O Qt manda de novo um pedido cuja conexão caiu antes da resposta: a
        // falha vale para todas as tentativas.
        m_sim->roteirizar(caminho + QStringLiteral("/nfse"), r, falha ? -1 : 1);
        int n = 0;
        const Saida s = emitirEEsperar(honorarios(++m_numero), false, &n);
        QCOMPARE(s.chamadas, 1);
        QCOMPARE(s.resposta.situacao, situacao);
        QVERIFY2(s.resposta.mensagem.startsWith(comeco), qPrintable(s.resposta.mensagem));
        // Only a conflict may mark the number as used. A rejection for other reasons leaves the
        // flag off, and none of these replies may leave a key behind.
        QVERIFY(!s.resposta.numeroJaUsado);
        QVERIFY(s.resposta.chaveAcesso.isEmpty());
    }

    // Destroys the owner at two moments: while the submission is waiting for its reply, and while
    // the earlier query is. In both cases the callback must stay silent and the network manager
    // must still be released.
    void donoDestruido()
    {
        auto* dono = new QObject;
        Resp atrasada
            = Resp::json({{QStringLiteral("chaveAcesso"), QString(50, QLatin1Char('1'))}}, 201);
        // One second of delay leaves room to delete the owner after the request has arrived but
        // before the reply goes out.
        atrasada.atrasoMs = 1000;
        m_sim->roteirizar(caminho + QStringLiteral("/nfse"), atrasada);
        int chamadas = 0;
        int construcoes = 0;
        const auto d = honorarios(++m_numero);
        emitir(
            m_cert, QStringLiteral("2"), QString::fromStdString(NfseCore::idDps(d)), false,
            montador(d, &construcoes), [&chamadas](const Resposta&) { ++chamadas; }, dono);
        // Waiting for the request to reach the simulator ensures that the owner is deleted in the
        // middle of the operation and not before it started.
        QVERIFY(
            Apoio::esperar([this] { return !pedidos("POST", QStringLiteral("/nfse")).isEmpty(); }));
        // Confirms that the operation is still running, so the later drop to zero means something.
        QCOMPARE(gerenciadoresAtivos(), 1);
        delete dono;
        // A resposta chega, o gerenciador vai embora e ninguém é chamado.
        QTRY_COMPARE_WITH_TIMEOUT(gerenciadoresAtivos(), 0, 10000);
        QCOMPARE(chamadas, 0);
        QCOMPARE(construcoes, 1);

        // Dono já destruído antes da consulta responder: nada é montado.
        auto* outro = new QObject;
        // A 404 to the query would normally lead to building and sending the note, as in
        // consultarAntes. Zero builds at the end therefore show that the missing owner stopped the
        // sequence.
        Resp lenta = Resp::json({}, 404);
        lenta.atrasoMs = 1000;
        m_sim->roteirizar(caminho + QStringLiteral("/dps/"), lenta);
        construcoes = 0;
        const auto e = honorarios(++m_numero);
        emitir(
            m_cert, QStringLiteral("2"), QString::fromStdString(NfseCore::idDps(e)), true,
            montador(e, &construcoes), [&chamadas](const Resposta&) { ++chamadas; }, outro);
        QVERIFY(
            Apoio::esperar([this] { return !pedidos("GET", QStringLiteral("/dps/")).isEmpty(); }));
        delete outro;
        // The callbacks hold references to local counters, so the test has to see the operation
        // finish before it returns.
        QTRY_COMPARE_WITH_TIMEOUT(gerenciadoresAtivos(), 0, 10000);
        QCOMPARE(chamadas, 0);
        QCOMPARE(construcoes, 0);
    }

    void cancelamentoComRepeticao_data()
    {
        QTest::addColumn<bool>("segundaTambemRecusa");
        QTest::newRow("1.00 aceito") << false;
        QTest::newRow("1.00 recusado, sem terceira") << true;
    }

    // A schema refusal (E0002) of the 1.01 request makes the client try once more in layout 1.00.
    // The test reads both requests and then compares the reply with what the simulator recorded
    // about the note.
    void cancelamentoComRepeticao()
    {
        QFETCH(bool, segundaTambemRecusa);
        const QString chave = emitirUma();
        QCOMPARE(chave.size(), 50);
        // Drops the POST made by emitirUma, leaving only the cancellation requests to be counted.
        m_sim->limparPedidos();
        const Resp schema = Resp::json(
            {{QStringLiteral("erros"),
                QVariantList{QVariantMap{{QStringLiteral("codigo"), QStringLiteral("E0002")},
                    {QStringLiteral("descricao"), QStringLiteral("Falha no Schema XML")}}}}},
            400);
        // With a count of 1 the second request reaches the simulator's own logic and is accepted.
        // With 2 both are refused, and a third attempt would be accepted, so it would show up in
        // the request count and in the note's state.
        m_sim->roteirizar(caminho + QStringLiteral("/nfse/"), schema, segundaTambemRecusa ? 2 : 1);

        // A chave vem com separadores; o caminho leva só os 50 dígitos.
        const QString comEspacos = chave.left(7) + QStringLiteral(" ") + chave.mid(7, 20)
            + QStringLiteral(".") + chave.mid(27);
        const Cancelamento c = cancelarEEsperar(
            comEspacos, QStringLiteral("1"), QStringLiteral("Nota emitida com o valor errado"));
        QCOMPARE(c.chamadas, 1);
        const RespostaCancelamento& r = c.r;
        const auto posts = pedidos("POST", QStringLiteral("/nfse/"));
        QCOMPARE(posts.size(), 2); // nunca uma terceira
        for (const auto& p : posts) {
            QCOMPARE(
                p.caminho, caminho + QStringLiteral("/nfse/") + chave + QStringLiteral("/eventos"));
            QCOMPARE(p.certificadoCliente, QStringLiteral("IMOBILIARIA TESTE LTDA:11222333000181"));
        }
        bool certo = false;
        const QString primeira
            = corpoJson(posts.at(0), QStringLiteral("pedidoRegistroEventoXmlGZipB64"), &certo);
        QVERIFY(certo);
        QVERIFY(primeira.contains(QStringLiteral("versao=\"1.01\"")));
        // The two layouts differ in more than the version number: nPedRegEvento is absent from
        // 1.01 and present in 1.00, so the retry needs a newly built document.
        QVERIFY(!primeira.contains(QStringLiteral("nPedRegEvento")));
        const QString segunda
            = corpoJson(posts.at(1), QStringLiteral("pedidoRegistroEventoXmlGZipB64"), &certo);
        QVERIFY(certo);
        QVERIFY(segunda.contains(QStringLiteral("versao=\"1.00\"")));
        QVERIFY(segunda.contains(QStringLiteral("<nPedRegEvento>")));
        // In this layout the Id is "PRE", the 50 digits of the key and nine more digits, 62
        // characters in total. The key appears in it without the separators that were passed in.
        QVERIFY(
            segunda.contains(QStringLiteral("Id=\"PRE") + chave + QStringLiteral("101101001\"")));

        // Looks the note up in the simulator's own state. A missing entry turns into an empty map
        // and then into false, so an unknown note counts as not cancelled.
        const bool cancelada = m_sim->estado()
                                   .value(QStringLiteral("nfse/nota/") + chave)
                                   .toMap()
                                   .value(QStringLiteral("cancelada"))
                                   .toBool();
        if (segundaTambemRecusa) {
            QVERIFY(!r.ok);
            QCOMPARE(r.mensagem,
                QStringLiteral("A Sefin recusou o cancelamento:\nE0002 - Falha no Schema XML"));
            QVERIFY(!cancelada);
        } else {
            QVERIFY2(r.ok, qPrintable(r.mensagem));
            QCOMPARE(r.mensagem,
                QStringLiteral("A Sefin aceitou o cancelamento. A nota está cancelada."));
            std::string evento;
            QVERIFY(NfseCore::gunzip(
                QByteArray::fromBase64(r.eventoXmlGZipB64.toLatin1()).toStdString(), evento,
                nullptr));
            QVERIFY(QString::fromStdString(evento).contains(chave));
            QVERIFY(cancelada);
        }
    }

    // The counterpart of cancelamentoComRepeticao: when the first request is accepted, the
    // fallback layout must not be sent.
    void cancelamentoDireto()
    {
        // Aceito de primeira no leiaute 1.01 (o simulador confere assinatura e esquema).
        const QString chave = emitirUma();
        m_sim->limparPedidos();
        const Cancelamento c = cancelarEEsperar(
            chave, QStringLiteral("2"), QStringLiteral("Serviço não foi prestado ao cliente"));
        QCOMPARE(c.chamadas, 1);
        QVERIFY2(c.r.ok, qPrintable(c.r.mensagem));
        QCOMPARE(pedidos("POST", QStringLiteral("/nfse/")).size(), 1);
    }

    void cancelamentoRecusadoAntes_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("motivo");
        // One digit short of the required 50.
        QTest::newRow("chave incompleta")
            << QString(49, QLatin1Char('3')) << "Nota emitida com o valor errado";
        // The key has the right length here, so the reason is what gets refused. It is 9
        // characters long with its spaces and 5 without them.
        QTest::newRow("motivo curto") << QString(50, QLatin1Char('3')) << "  curto  ";
    }

    void cancelamentoRecusadoAntes()
    {
        QFETCH(QString, chave);
        QFETCH(QString, motivo);
        // Recusado pelo núcleo antes de qualquer requisição.
        const Cancelamento c = cancelarEEsperar(chave, QStringLiteral("1"), motivo);
        QCOMPARE(c.chamadas, 1);
        QVERIFY(!c.r.ok);
        QVERIFY(!c.r.mensagem.isEmpty());
        // No request at all, not even a query, may leave for input that is refused locally.
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
    }

    // Four downloads in a row: found, unknown, a success without the note, and an incomplete key.
    // They share one result object, so the call counter has to go back to 0 before each new
    // request.
    void download()
    {
        const QString chave = emitirUma();
        m_sim->limparPedidos();
        struct
        {
            int chamadas = 0;
            bool ok = false;
            QString xml, erro;
        } s;
        // Holds a reference to a local object and writes every field on each call, so values from
        // the previous download don't survive into the next check.
        auto retorno = [&s](bool ok, const QString& xml, const QString& erro) {
            ++s.chamadas;
            s.ok = ok;
            s.xml = xml;
            s.erro = erro;
        };
        // A hyphen after the 20th digit shows that separators are removed; the path compared below
        // has only the digits.
        buscarNota(m_cert, QStringLiteral("2"),
            chave.left(20) + QStringLiteral("-") + chave.mid(20), retorno, nullptr);
        QVERIFY(Apoio::esperar([&s] { return s.chamadas > 0; }, 30000));
        QVERIFY(s.ok);
        QVERIFY(s.erro.isEmpty());
        std::string nota;
        QVERIFY(NfseCore::gunzip(
            QByteArray::fromBase64(s.xml.toLatin1()).toStdString(), nota, nullptr));
        QVERIFY(QString::fromStdString(nota).contains(QStringLiteral("NFS") + chave));
        QCOMPARE(pedidos("GET", QStringLiteral("/nfse/")).at(0).caminho,
            caminho + QStringLiteral("/nfse/") + chave);

        // Nota que a Sefin não conhece.
        s.chamadas = 0;
        buscarNota(m_cert, QStringLiteral("2"), QString(50, QLatin1Char('9')), retorno, nullptr);
        QVERIFY(Apoio::esperar([&s] { return s.chamadas > 0; }, 30000));
        QVERIFY(!s.ok);
        QVERIFY(s.xml.isEmpty());
        QCOMPARE(s.erro, QStringLiteral("A Sefin Nacional recusou o pedido (código 404)."));

        // 200 sem a nota.
        s.chamadas = 0;
        // An empty JSON object with status 200: the transport succeeded but there is no note, so
        // it has to be reported as an error.
        m_sim->roteirizar(caminho + QStringLiteral("/nfse/"), Resp::json({}, 200));
        buscarNota(m_cert, QStringLiteral("2"), chave, retorno, nullptr);
        QVERIFY(Apoio::esperar([&s] { return s.chamadas > 0; }, 30000));
        QVERIFY(!s.ok);
        QCOMPARE(s.erro,
            QStringLiteral("A Sefin Nacional respondeu de um jeito inesperado (código 200)."));

        // Chave sem os 50 dígitos: nenhuma requisição.
        m_sim->limparPedidos();
        s.chamadas = 0;
        // Only 11 digits remain once the slash is removed, 7 before it and 4 after. The callback
        // comes before buscarNota returns, so the count is checked without waiting.
        buscarNota(m_cert, QStringLiteral("2"), QStringLiteral("3509502/1234"), retorno, nullptr);
        QCOMPARE(s.chamadas, 1);
        QVERIFY(!s.ok);
        QCOMPARE(s.erro,
            QStringLiteral("A chave de acesso da nota está incompleta (precisa de 50 dígitos)."));
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
    }

    // A status of -1 means that nothing is scripted and the simulator answers by itself. That 404
    // counts as acceptance, because the server could only answer after the secure connection had
    // let the certificate through.
    void testeDoCertificado_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("semResposta");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QString>("comeco");
        QTest::newRow("404 da rota")
            << -1 << false << true << "A Sefin Nacional aceitou o certificado.";
        QTest::newRow("200") << 200 << false << true << "A Sefin Nacional aceitou o certificado.";
        QTest::newRow("403") << 403 << false << false
                             << "A Sefin não aceitou o certificado (código 403).";
        QTest::newRow("500") << 500 << false << false
                             << "A Sefin Nacional está com problema agora (código 500). Tente de "
                                "novo daqui a pouco.";
        QTest::newRow("sem resposta") << 0 << true << false << "Sem conexão com a Sefin Nacional";
    }

    void testeDoCertificado()
    {
        QFETCH(int, status);
        QFETCH(bool, semResposta);
        QFETCH(bool, aceito);
        QFETCH(QString, comeco);
        // Chooses between a silent server with a short limit, a scripted status with an empty
        // body, and no script at all for the row with -1.
        if (semResposta) {
            Servidores curto;
            curto.limiteMs = 1500;
            configurarServidores(curto);
            Resp r;
            r.falha = Simulador::Falha::SemResposta;
            m_sim->roteirizar(caminho + QStringLiteral("/dps/"), r);
        } else if (status > 0) {
            m_sim->roteirizar(
                caminho + QStringLiteral("/dps/"), Resp::texto(QByteArray(), status, QByteArray()));
        }
        const Teste t = testarEEsperar(m_cert);
        QCOMPARE(t.chamadas, 1);
        QCOMPARE(t.aceito, aceito);
        QVERIFY2(t.mensagem.startsWith(comeco), qPrintable(t.mensagem));
        // The check uses HEAD, which brings no body back, so the verdict rests on the status
        // alone. It makes one request and doesn't repeat it on failure.
        const auto heads = pedidos("HEAD", QStringLiteral("/dps/"));
        QCOMPARE(heads.size(), 1);
        QCOMPARE(heads.at(0).caminho,
            caminho + QStringLiteral("/dps/DPS") + QString(42, QLatin1Char('0')));
    }

    void servidorRecusaCliente_data()
    {
        QTest::addColumn<bool>("semCertificado");
        QTest::newRow("sem certificado") << true;
        QTest::newRow("certificado de outra AC") << false;
    }

    // A recusa do certificado na conexão segura é dita como tal (não como falta
    // de resposta), com o que conferir e o texto técnico depois; sem certificado
    // nenhum, diz que faltou mandar um.
    static void conferirRecusa(const QString& mensagem, bool semCertificado = false)
    {
        // This helper sits among the slots, but Qt Test doesn't run it because it takes arguments.
        // A failed check here returns only from the helper; the test is marked as failed and the
        // caller carries on.
        const QStringList linhas = mensagem.split(QLatin1Char('\n'));
        // Exactly two lines are required, the explanation and the technical detail, and the second
        // is read by index below.
        QVERIFY2(linhas.size() == 2, qPrintable(mensagem));
        QCOMPARE(linhas.at(0),
            semCertificado
                ? QStringLiteral("A Sefin Nacional recusou a conexão porque nenhum certificado foi "
                                 "enviado: ela só atende quem se identifica com o certificado A1. "
                                 "Confira se o certificado (.pfx) está escolhido na configuração "
                                 "da nota, se a senha dele abre o arquivo e se é o A1 ICP-Brasil "
                                 "de quem emite a nota.")
                : QStringLiteral("A Sefin Nacional recusou o certificado na conexão segura (o "
                                 "pedido nem chegou a ela). Confira se o certificado está dentro "
                                 "da validade, se não foi revogado e se é o A1 ICP-Brasil de quem "
                                 "emite a nota."));
        QVERIFY2(
            linhas.at(1).startsWith(QStringLiteral("(Detalhe técnico: ")), qPrintable(mensagem));
    }

    // Both kinds of refusal happen during the handshake, so the simulator has no HTTP request to
    // record. What it does have is a count of refused TLS connections.
    void servidorRecusaCliente()
    {
        QFETCH(bool, semCertificado);
        // The count is compared with its value at the start, so refusals from earlier rows don't
        // matter.
        const int antes = m_sim->recusasTls();
        auto cert = semCertificado ? std::make_shared<NfseCore::Certificado>() : m_estranho;
        const Teste t = testarEEsperar(cert);
        QCOMPARE(t.chamadas, 1);
        QVERIFY(!t.aceito);
        conferirRecusa(t.mensagem, semCertificado);
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
        // Polled because the server may register the refusal slightly after the client has already
        // reported it.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->recusasTls() > antes, 10000);
    }

    // Um servidor TLS de verdade (o s_server do OpenSSL) que exige o
    // certificado do cliente termina o aperto de mão com um alerta: "handshake
    // failure" no TLS 1.2, "certificate required" logo depois dele no 1.3. Sem
    // certificado, os dois são ditos como falta dele.
    void servidorDeVerdadeSemCertificado_data()
    {
        QTest::addColumn<QString>("versao");
        QTest::newRow("TLS 1.2") << "-tls1_2";
        QTest::newRow("TLS 1.3") << "-tls1_3";
    }
    // Repeats the refusal against OpenSSL's own server, since its alerts differ between the TLS
    // versions. The set-up goes in order: certificate files, a free port, the process, and then
    // the switch of the client's address.
    void servidorDeVerdadeSemCertificado()
    {
        QFETCH(QString, versao);
        QTemporaryDir pasta;
        QVERIFY(pasta.isValid());
        QString erro;
        // Taken from the same folder as the simulator's, so the client meets a server certificate
        // of the same origin and only its own missing one is at issue.
        const QSslConfiguration servidor
            = Apoio::CertificadoA1::configuracaoServidor(m_pasta.path(), &erro);
        QVERIFY2(!servidor.localCertificate().isNull(), qPrintable(erro));
        const QString cert = pasta.filePath(QStringLiteral("servidor.pem"));
        const QString chave = pasta.filePath(QStringLiteral("chave.pem"));
        // Succeeds only if the whole text was written. The file is closed when the lambda returns,
        // so the content is on disk before openssl opens it.
        const auto gravar = [](const QString& caminho, const QByteArray& pem) {
            QFile f(caminho);
            return f.open(QIODevice::WriteOnly) && f.write(pem) == pem.size();
        };
        QVERIFY(gravar(cert, servidor.localCertificate().toPem()));
        QVERIFY(gravar(chave, servidor.privateKey().toPem()));
        quint16 porta = 0;
        {
            // Port 0 asks the system for any free port. The listener lives only in this inner
            // block, because it has to release the port before s_server can bind it.
            QTcpServer livre;
            QVERIFY(livre.listen(QHostAddress::LocalHost, 0));
            porta = livre.serverPort();
        }
        QProcess s_server;
        // Joins the error output to the normal output, so a start-up problem ends up in the text
        // shown when the check below fails.
        s_server.setProcessChannelMode(QProcess::MergedChannels);
        // The capital -Verify makes s_server demand a client certificate, where the lower-case
        // option would only ask for one. -www makes it answer HTTP requests by itself.
        s_server.start(QStringLiteral("openssl"),
            {QStringLiteral("s_server"), QStringLiteral("-accept"),
                QStringLiteral("127.0.0.1:%1").arg(porta), QStringLiteral("-cert"), cert,
                QStringLiteral("-key"), chave, QStringLiteral("-Verify"), QStringLiteral("1"),
                versao, QStringLiteral("-www")});
        // Declared after the process, so it runs before the process object is destroyed, on every
        // return from here on, including a failed check.
        const auto parar = qScopeGuard([&s_server] {
            s_server.kill();
            s_server.waitForFinished(5000);
        });
        QByteArray saida;
        // Gathers the output piece by piece, since the word may arrive in a later read. It stops
        // as soon as the process ends, so a bad start doesn't use up the full 10 s.
        QTRY_VERIFY_WITH_TIMEOUT((saida += s_server.readAll()).contains("ACCEPT")
                || s_server.state() == QProcess::NotRunning,
            10000);
        QVERIFY2(saida.contains("ACCEPT"), saida.constData());
        // Saved so that the guard below can put the simulator's address back; every later test
        // depends on it.
        const QByteArray antes = qgetenv("VINDARA_NFSE_URL");
        qputenv("VINDARA_NFSE_URL", QStringLiteral("https://127.0.0.1:%1").arg(porta).toUtf8());
        const auto voltar = qScopeGuard([antes] { qputenv("VINDARA_NFSE_URL", antes); });
        const Teste t = testarEEsperar(std::make_shared<NfseCore::Certificado>());
        QCOMPARE(t.chamadas, 1);
        QVERIFY(!t.aceito);
        conferirRecusa(t.mensagem, true);
    }

    // Emitir com o certificado de outra AC, ou sem nenhum: a nota sai rejeitada
    // na primeira resposta, sem ficar pendente para ser repetida.
    void emissaoComCertificadoRecusado_data()
    {
        // Crosses two choices, whether the client asks about the DPS first and whether it has any
        // certificate, into four rows.
        QTest::addColumn<bool>("perguntarAntes");
        QTest::addColumn<bool>("semCertificado");
        QTest::newRow("envio") << false << false;
        QTest::newRow("consulta antes") << true << false;
        QTest::newRow("envio sem certificado") << false << true;
        QTest::newRow("consulta antes, sem certificado") << true << true;
    }

    void emissaoComCertificadoRecusado()
    {
        QFETCH(bool, perguntarAntes);
        QFETCH(bool, semCertificado);
        auto s = std::make_shared<Saida>();
        int construcoes = 0;
        const NfseCore::Dps d = honorarios(++m_numero);
        // A default-constructed certificate stands for having none. The builder still signs with
        // m_cert, so the XML is valid and only the connection can fail.
        emitir(
            semCertificado ? std::make_shared<NfseCore::Certificado>() : m_estranho,
            QStringLiteral("2"), QString::fromStdString(NfseCore::idDps(d)), perguntarAntes,
            montador(d, &construcoes),
            [s](const Resposta& r) {
                ++s->chamadas;
                s->resposta = r;
            },
            nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(s->chamadas > 0, 30000);
        QCOMPARE(s->chamadas, 1);
        // A refused submission is final, because the note can't have arrived. A refused query says
        // nothing about whether the note exists, so the state stays pending.
        QCOMPARE(s->resposta.situacao,
            perguntarAntes ? QStringLiteral("pendente") : QStringLiteral("rejeitada"));
        // False in all four rows: the reply doesn't ask for a repeat, even when the state is
        // pending.
        QVERIFY(!s->resposta.repetir);
        conferirRecusa(s->resposta.mensagem, semCertificado);
        // When the query comes first and is refused, the sequence stops before the XML is built. A
        // direct submission has to build it before connecting.
        QCOMPARE(construcoes, perguntarAntes ? 0 : 1);
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
    }
};

// Creates an application without a graphical interface, which still provides the event loop that
// the network operations and the waits need. The include that follows brings in the moc output,
// needed because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TesteServico)
#include "tst_nfse_cliente_servico.moc"
