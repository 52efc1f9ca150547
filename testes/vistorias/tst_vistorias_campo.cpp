/*
 * Exercises the phone inspection session end to end: opening it, encrypting the package, fetching
 * what the phone sent and applying it to the inspection in the database. Each test gets a new
 * database and inspection, while one simulator in this process plays the service for the whole
 * run. Celular plays the phone, with its own OpenSSL cipher and real HTTP requests. Tests open a
 * session, post as the phone or edit the simulator's state, run a fetch, then compare database,
 * files and pending entries. Waits must keep the event loop turning, because the simulator answers
 * from it.
 */
#include "Anuncios.h"
#include "ApoioVistorias.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "OkExigido.h"
#include "Simulador.h"
#include "VistoriaCampo.h"
#include "Vistorias.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/rand.h>

using Apoio::sql;
using Apoio::valor;

namespace {

// Prefix of the labels that Celular authenticates with each envelope. It has to match the prefix
// the program uses, or neither side opens what the other wrote; envelopeComOCelular compares the
// full label text.
const QString rotuloDoCelular = QStringLiteral("vindara-vistoria-campo-1");

// O celular, em código do teste: a própria cifra pelo OpenSSL, com a chave que
// veio no link, e os pedidos que a página faz ao serviço.
class Celular
{
public:
    // Splits the link at '#': the key is after it, the page address before it. A link ending in
    // /v/abc#K gives m_base "/v/abc", m_codigo "abc" and the key decoded from K. The host is
    // dropped, because requests go to the simulator's own URL.
    Celular(Simulador* sim, const QString& link)
        : m_sim(sim)
    {
        const int i = link.indexOf(QLatin1Char('#'));
        m_chave = QByteArray::fromBase64(link.mid(i + 1).toLatin1(), QByteArray::Base64UrlEncoding);
        m_base = QUrl(link.left(i)).path();
        m_codigo = m_base.section(QLatin1Char('/'), -1);
    }

    // Lets a test seal an envelope itself and place it in the service, without going through
    // enviar.
    QByteArray chave() const { return m_chave; }
    QString codigo() const { return m_codigo; }

    // Seals text with AES-256-GCM as one format byte (1), a 12-byte nonce, the ciphertext and a
    // 16-byte tag, so the result is 29 bytes longer than the text. The label is authenticated but
    // not sent. The key must have 32 bytes: OpenSSL reads that many from the pointer without
    // knowing its length.
    static QByteArray fechar(const QByteArray& chave, const QByteArray& rotulo, const QByteArray& t)
    {
        // A new random nonce per envelope; repeating one under the same key would break GCM.
        QByteArray iv(12, 0);
        RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), 12);
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        // GCM does not pad, so the ciphertext is as long as the text, and the extra 16 bytes hold
        // the tag.
        QByteArray saida(t.size() + 16, 0);
        int n = 0;
        EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr,
            reinterpret_cast<const unsigned char*>(chave.constData()),
            reinterpret_cast<const unsigned char*>(iv.constData()));
        // With a null output, OpenSSL takes the input as additional authenticated data. This has
        // to come before the text is encrypted.
        EVP_EncryptUpdate(c, nullptr, &n,
            reinterpret_cast<const unsigned char*>(rotulo.constData()), int(rotulo.size()));
        EVP_EncryptUpdate(c, reinterpret_cast<unsigned char*>(saida.data()), &n,
            reinterpret_cast<const unsigned char*>(t.constData()), int(t.size()));
        // Adds no bytes in GCM, but it completes the tag, which can't be read before this call.
        EVP_EncryptFinal_ex(c, reinterpret_cast<unsigned char*>(saida.data()) + n, &n);
        // The tag goes right after the ciphertext: for a 10-byte text, at bytes 10 to 25 of saida.
        EVP_CIPHER_CTX_ctrl(
            c, EVP_CTRL_GCM_GET_TAG, 16, reinterpret_cast<unsigned char*>(saida.data()) + t.size());
        EVP_CIPHER_CTX_free(c);
        return QByteArray(1, 1) + iv + saida;
    }

    // The reverse of fechar. It gives the text and sets ok only when the tag matches the key, the
    // nonce, the label and the ciphertext; otherwise it returns an empty array.
    static QByteArray abrir(
        const QByteArray& chave, const QByteArray& rotulo, const QByteArray& e, bool* ok)
    {
        *ok = false;
        // 29 is 1 + 12 + 16, the size of an envelope with an empty text. Anything shorter would
        // make the slices below overlap or go negative.
        if (e.size() < 29 || e.at(0) != 1)
            return {};
        const QByteArray iv = e.mid(1, 12);
        // For a 39-byte envelope this takes the 10 bytes from 13 to 22, and the tag is bytes 23 to
        // 38.
        const QByteArray cifrado = e.mid(13, e.size() - 29);
        QByteArray tag = e.right(16);
        QByteArray t(cifrado.size(), 0);
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        int n = 0;
        EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr,
            reinterpret_cast<const unsigned char*>(chave.constData()),
            reinterpret_cast<const unsigned char*>(iv.constData()));
        EVP_DecryptUpdate(c, nullptr, &n,
            reinterpret_cast<const unsigned char*>(rotulo.constData()), int(rotulo.size()));
        EVP_DecryptUpdate(c, reinterpret_cast<unsigned char*>(t.data()), &n,
            reinterpret_cast<const unsigned char*>(cifrado.constData()), int(cifrado.size()));
        // The expected tag has to be in place before the final call, which does the comparison.
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, 16, tag.data());
        *ok = EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char*>(t.data()) + n, &n) == 1;
        EVP_CIPHER_CTX_free(c);
        // The decryption above already produced bytes before the tag was checked, so they are
        // thrown away when it fails. An empty text also returns an empty array, hence the separate
        // ok.
        return *ok ? t : QByteArray();
    }

    // Ties an envelope to one session and one entry id: the same bytes served under another id no
    // longer open.
    QByteArray rotulo(const QString& id) const
    {
        // For the code c0d and the id f-1 this gives "vindara-vistoria-campo-1|c0d|f-1".
        return (rotuloDoCelular + QLatin1Char('|') + m_codigo + QLatin1Char('|') + id).toUtf8();
    }

    // Como a página: o envio cifrado com o rótulo do seu id. O status da resposta.
    int enviar(const QString& tipo, const QString& id, const QByteArray& texto)
    {
        // The id goes both into the label and into the query, and the two must agree for the
        // program to open the entry.
        return postar(tipo, id, fechar(m_chave, rotulo(id), texto));
    }
    int enviarJson(const QString& id, const QJsonObject& o)
    {
        // Everything that isn't a photo file travels as type "dados", with its real kind in the
        // JSON field "tipo".
        return enviar(QStringLiteral("dados"), id, QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    // Sends the body exactly as given, so a test can repeat the same envelope byte for byte or
    // send something that isn't one. Returns the HTTP status, or 0 when no answer came.
    int postar(const QString& tipo, const QString& id, const QByteArray& corpo)
    {
        QUrl url(m_sim->url() + m_base + QStringLiteral("/envios"));
        url.setQuery(QUrlQuery{{QStringLiteral("id"), id}, {QStringLiteral("tipo"), tipo}});
        QNetworkRequest req(url);
        req.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        return esperar(m_rede.post(req, corpo)).first;
    }
    // The argument is appended to the session's path, so an empty string fetches the page itself.
    QPair<int, QByteArray> obter(const QString& resto)
    {
        return esperar(m_rede.get(QNetworkRequest(QUrl(m_sim->url() + m_base + resto))));
    }
    // Fetches and opens the package as the page would. Its label ends in "|pacote" and has no
    // session code. An envelope that doesn't open gives an empty object, so the caller's field
    // checks fail.
    QJsonObject pacote()
    {
        const auto r = obter(QStringLiteral("/pacote"));
        bool ok = false;
        const QByteArray t
            = abrir(m_chave, (rotuloDoCelular + QStringLiteral("|pacote")).toUtf8(), r.second, &ok);
        return ok ? QJsonDocument::fromJson(t).object() : QJsonObject();
    }

private:
    // Waits up to 20 seconds for the reply and returns status and body. Without an HTTP answer the
    // status is 0.
    static QPair<int, QByteArray> esperar(QNetworkReply* r)
    {
        // The wait runs the event loop, which the simulator needs in order to answer from this
        // same process.
        QSignalSpy fim(r, &QNetworkReply::finished);
        // A reply that has already finished won't emit the signal again, so waiting for it would
        // use up the whole limit.
        if (!r->isFinished() && !fim.wait(20000))
            return {0, {}};
        // Deletion is left to the event loop, so the reply can still be read on the next line.
        r->deleteLater();
        return {r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll()};
    }

    // Not owned: the simulator has to outlive the phone.
    Simulador* m_sim;
    QNetworkAccessManager m_rede;
    QByteArray m_chave;
    // Path of the page without the host, such as "/v/abc"; the phone's requests hang from it.
    QString m_base;
    QString m_codigo;
};

// A test photo as JPEG bytes. The seed picks the image: fotoEmDuasMetades uses 7 twice to send one
// photo under two ids.
QByteArray jpeg(int semente)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    ApoioVistorias::imagem(semente).save(&buf, "JPEG", 90);
    return b;
}

// What a callback brought back. The lambdas fill it by position, as {true, ok, r, erro}, so the
// order of the fields matters. chegou is what the waits poll, because ok alone can't tell "failed"
// from "not back yet".
struct Fim
{
    bool chegou = false;
    bool ok = false;
    VistoriaCampo::Recebido r;
    QString erro;
};

struct Consulta
{
    bool achou = false;
    QString segredo;
};

// Looks the key up in the system vault under the service name derived from "Vindara", the same
// name that init configures. An empty secret counts as not found.
Consulta noCofre(const QString& chave)
{
    Consulta c;
    c.segredo = Apoio::segredoNoCofre(CofreToken::servico(QStringLiteral("Vindara")), chave);
    c.achou = !c.segredo.isEmpty();
    return c;
}

// Filled while guardarMensagem is the installed handler. Messages caught this way aren't passed
// on, so nothing is printed in the meantime.
QStringList mensagensDoLog;
void guardarMensagem(QtMsgType, const QMessageLogContext&, const QString& m)
{
    mensagensDoLog << m;
}

} // namespace

// A sessão, o envelope, o pacote e a busca do que o celular mandou, contra o
// serviço simulado em 127.0.0.1; o celular é o próprio teste.
class TstVistoriasCampo : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Rebuilt by init for each test, so rows and renamed tables don't carry over to the next one.
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // The entry inspection that init creates; the helpers without an id argument work on it.
    qint64 m_id = 0;

    // Opens a phone session for the inspection and waits for the answer. False means either that
    // creation failed or that 20 seconds passed.
    bool abrirSessao(qint64 id, int dias = 3)
    {
        // Shared with the callback: if the wait gives up, this function returns and a late
        // callback still has somewhere to write.
        auto f = std::make_shared<Fim>();
        VistoriaCampo::criar(id, dias, [f](bool ok, const QString& e) { *f = {true, ok, {}, e}; });
        if (!QTest::qWaitFor([f] { return f->chegou; }, 20000))
            return false;
        // The caller sees just true or false, so the reason is printed here.
        if (!f->ok)
            qWarning() << f->erro;
        return f->ok;
    }
    // A busca inteira; "não voltou" quando passa do limite.
    Fim receber(qint64 id)
    {
        // Shared for the same reason as in abrirSessao, since the callback may come after the
        // limit.
        auto f = std::make_shared<Fim>();
        VistoriaCampo::receber(
            id, [f](bool ok, const VistoriaCampo::Recebido& r, const QString& e) {
                *f = {true, ok, r, e};
            });
        // A timeout is returned as an arrived failure, so callers that check chegou go on and show
        // "não voltou" as the error.
        if (!QTest::qWaitFor([f] { return f->chegou; }, 30000))
            return {true, false, {}, QStringLiteral("não voltou")};
        return *f;
    }
    // A copy of what the service holds for the session of m_id. Changing it has no effect until
    // porNoEstado puts it back. The session must still be readable, because its code is part of
    // the key.
    QVariantMap estadoDaSessao()
    {
        return m_sim->estado()
            .value(QStringLiteral("vistoria_campo/")
                + VistoriaCampo::carregarSessao(m_id, OkExigido()).codigo)
            .toMap();
    }
    // Replaces the session's whole record, so the map should start from estadoDaSessao or the
    // other fields are lost.
    void porNoEstado(const QVariantMap& e)
    {
        m_sim->estado().insert(QStringLiteral("vistoria_campo/")
                + VistoriaCampo::carregarSessao(m_id, OkExigido()).codigo,
            e);
    }
    // Builds the phone from the link of the saved session, so abrirSessao has to come first.
    std::unique_ptr<Celular> celular()
    {
        return std::make_unique<Celular>(
            m_sim.get(), VistoriaCampo::link(VistoriaCampo::carregarSessao(m_id, OkExigido())));
    }
    // An empty list gives the id of a default Comodo instead of an out-of-range access.
    qint64 primeiroComodo(qint64 id)
    {
        return Vistorias::comodos(id, OkExigido(), nullptr).value(0).id;
    }
    // Uma entrada posta direto no registro do serviço, com o número dado.
    void servir(const QVariant& seq, const QString& id, const QByteArray& envelope,
        const QString& tipo = QStringLiteral("dados"))
    {
        // Adds an entry without posting it, so a test can choose numbers and ids that a normal
        // send wouldn't produce, such as -5, 6.5 or "a/b". The digest is computed from the
        // envelope, so a rejection comes from the number, the id or the content.
        QVariantMap e = estadoDaSessao();
        QVariantList l = e.value("lancamentos").toList();
        l << QVariantMap{{"seq", seq}, {"id", id}, {"tipo", tipo},
            {"sha256", VistoriaCampo::sha256Hex(envelope)}};
        QVariantMap arquivos = e.value("arquivos").toMap();
        // Files are keyed by id: serving an id again replaces its envelope but adds a second line
        // to the list.
        arquivos.insert(id, envelope);
        e.insert("lancamentos", l);
        e.insert("arquivos", arquivos);
        porNoEstado(e);
    }
    // Compact JSON for envelopes that the tests seal themselves.
    static QByteArray json(const QJsonObject& o)
    {
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    // O recebimento noutro processo, que morre com SIGKILL na escrita pedida;
    // 9 quando morreu, senão o código de saída.
    int receberNoutroProcesso(int escrita)
    {
        // Runs the fetch in a helper program given the test folder, the inspection id and the
        // number of the write to die in. It works on the same database, so what it leaves behind
        // can be examined here afterwards.
        QProcess p;
        // Lets the helper's own messages appear in the test output.
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(PROGRAMA_QUEDA),
            {m_banco->pasta().raiz(), QString::number(m_id), QString::number(escrita)});
        if (!p.waitForStarted())
            return -1;
        // O simulador responde neste processo: o laço de eventos tem que girar.
        if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 60000)) {
            // After 60 seconds the helper is killed and -2 is returned, so a hang isn't mistaken
            // for the expected death.
            p.kill();
            p.waitForFinished();
            return -2;
        }
        // Any abnormal end is reported as 9; QProcess tells a crash exit apart from a normal one,
        // not which signal caused it.
        return p.exitStatus() == QProcess::CrashExit ? 9 : p.exitCode();
    }

private slots:
    // One simulator serves all the tests, which is why init has to wipe what the previous test
    // left in it.
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }
    void init()
    {
        // The old database is dropped by this assignment if a previous cleanup left one.
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_sim->limparRoteiro();
        // keys() returns a separate list, so removing while looping is fine. The prefix has no
        // slash, so it covers both the sessions ("vistoria_campo/...") and the page size that
        // paginas sets ("vistoria_campo.pagina").
        for (const QString& k : m_sim->estado().keys())
            if (k.startsWith(QStringLiteral("vistoria_campo")))
                m_sim->estado().remove(k);
        // Points the program at the simulator. The helper process of receberNoutroProcesso
        // inherits this variable too.
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        // The vault is set up with this test's folder and a fixed token, and the last callback
        // ignores what it receives.
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(),
            [] { return QStringLiteral("tk-vistorias"); }, [](const QString&) {});
        QVERIFY(ApoioVistorias::contrato(5, 50));
        // Contract 5 is the one the tests reuse when they need an exit or intermediate inspection
        // next to this entry one.
        m_id = Vistorias::criar(5, QStringLiteral("entrada"));
        QVERIFY(m_id > 0);
    }
    // The system vault outlives the test database, so an open session is cleared explicitly. This
    // comes before the reset because the session's code is read from that database.
    void cleanup()
    {
        if (VistoriaCampo::carregarSessao(m_id, OkExigido()).existe)
            VistoriaCampo::limpar(VistoriaCampo::carregarSessao(m_id, OkExigido()).codigo, m_id);
        m_banco.reset();
    }

    // Each row changes one thing in an otherwise good envelope sealed with the key k and the label
    // of abc/f1, so a failure points to a single check.
    void envelope_data()
    {
        QTest::addColumn<QByteArray>("chaveAbre");
        QTest::addColumn<QByteArray>("rotuloAbre");
        QTest::addColumn<int>("mexerNoByte"); // -1: nada; senão troca um bit dele
        QTest::addColumn<int>("cortarPara"); // -1: inteiro
        QTest::addColumn<char>("primeiro");
        QTest::addColumn<bool>("abre");
        const QByteArray k(32, 'k');
        const QByteArray r
            = VistoriaCampo::rotuloArquivo(QStringLiteral("abc"), QStringLiteral("f1"));
        QTest::newRow("inteiro") << k << r << -1 << -1 << char(1) << true;
        // One byte below the 29 that an empty text takes.
        QTest::newRow("28 bytes") << k << r << -1 << 28 << char(1) << false;
        // The phone's envelopes authenticate the label and not the first byte, so the tag would
        // still match; the format byte has to be checked on its own.
        QTest::newRow("formato 2") << k << r << -1 << -1 << char(2) << false;
        // A key of the wrong length must be refused before it reaches a cipher that expects 32
        // bytes.
        QTest::newRow("chave de 31") << QByteArray(31, 'k') << r << -1 << -1 << char(1) << false;
        QTest::newRow("outra chave") << QByteArray(32, 'x') << r << -1 << -1 << char(1) << false;
        // Byte 5 is inside the nonce, which takes bytes 1 to 12.
        QTest::newRow("nonce mexido") << k << r << 5 << -1 << char(1) << false;
        // Byte 20 is inside the ciphertext, which starts at byte 13.
        QTest::newRow("texto mexido") << k << r << 20 << -1 << char(1) << false;
        QTest::newRow("etiqueta mexida") << k << r << 40 << -1 << char(1) << false;
        // Same session and key but another file id: an envelope can't be passed off as a different
        // entry.
        QTest::newRow("outro rótulo")
            << k << VistoriaCampo::rotuloArquivo(QStringLiteral("abc"), QStringLiteral("f2")) << -1
            << -1 << char(1) << false;
        // Keeps a file envelope from being accepted as the package, although both use the same
        // key.
        QTest::newRow("rótulo do pacote")
            << k << VistoriaCampo::rotuloPacote() << -1 << -1 << char(1) << false;
    }
    // Seals a fixed text, damages the envelope as the row says and expects decifrar to return
    // either the exact text or nothing.
    void envelope()
    {
        QFETCH(QByteArray, chaveAbre);
        QFETCH(QByteArray, rotuloAbre);
        QFETCH(int, mexerNoByte);
        QFETCH(int, cortarPara);
        QFETCH(char, primeiro);
        QFETCH(bool, abre);
        const QByteArray k(32, 'k');
        const QByteArray texto("Sala: parede com mancha, piso bom.");
        QByteArray e = VistoriaCampo::cifrar(
            k, VistoriaCampo::rotuloArquivo(QStringLiteral("abc"), QStringLiteral("f1")), texto);
        // The text has 34 bytes, so the envelope has 63.
        QCOMPARE(e.size(), texto.size() + 29);
        if (mexerNoByte >= 0)
            e[mexerNoByte] = char(e.at(mexerNoByte) ^ 0x01);
        if (cortarPara >= 0)
            e = e.left(cortarPara);
        // Written in every row; char(1) leaves a good envelope as it was.
        e[0] = primeiro;
        // Starts as the opposite of the expected value, so a decifrar that never writes to it
        // fails the test.
        bool ok = !abre;
        const QByteArray aberto = VistoriaCampo::decifrar(chaveAbre, rotuloAbre, e, &ok);
        QCOMPARE(ok, abre);
        // A failed opening must not leak partly decrypted bytes to the caller.
        QCOMPARE(aberto, abre ? texto : QByteArray());
    }

    // O envelope vazio, a chave errada na cifra, nonces novos e o mesmo formato
    // que a cifra do celular (OpenSSL do teste) lê e escreve.
    void envelopeComOCelular()
    {
        const QByteArray k = VistoriaCampo::gerarChave();
        QCOMPARE(k.size(), 32);
        QVERIFY(k != VistoriaCampo::gerarChave());
        // An empty text is a legal envelope: format byte, nonce and tag with nothing between them,
        // 29 bytes in all.
        const QByteArray vazio = VistoriaCampo::cifrar(k, VistoriaCampo::rotuloPacote(), {});
        QCOMPARE(vazio.size(), 29);
        QCOMPARE(vazio.at(0), char(1));
        bool ok = false;
        QCOMPARE(
            VistoriaCampo::decifrar(k, VistoriaCampo::rotuloPacote(), vazio, &ok), QByteArray());
        // An empty array is also what a failure returns, so here just the flag shows that it
        // opened.
        QVERIFY(ok);
        // Sealing with a key of the wrong length gives an empty result, not a weaker envelope.
        QVERIFY(VistoriaCampo::cifrar(QByteArray(31, 'k'), "r", "x").isEmpty());

        const QByteArray a = VistoriaCampo::cifrar(k, "r", "mesmo texto");
        const QByteArray b = VistoriaCampo::cifrar(k, "r", "mesmo texto");
        QVERIFY(a != b);
        // Bytes 1 to 12 are the nonce. Comparing them directly shows that the two envelopes differ
        // because the nonce is new.
        QVERIFY(a.mid(1, 12) != b.mid(1, 12));

        const QByteArray rotulo
            = VistoriaCampo::rotuloArquivo(QStringLiteral("c0d"), QStringLiteral("f-1"));
        // Written out in full because the phone builds the same text on its own; changing the
        // prefix, the separator or the order breaks phones that already have the page open.
        QCOMPARE(rotulo, QByteArray("vindara-vistoria-campo-1|c0d|f-1"));
        // Each side opens what the other sealed. A mistake repeated in both cifrar and decifrar
        // would pass a test that used just that pair.
        QCOMPARE(Celular::abrir(k, rotulo, VistoriaCampo::cifrar(k, rotulo, "do Vindara"), &ok),
            QByteArray("do Vindara"));
        QVERIFY(ok);
        QCOMPARE(VistoriaCampo::decifrar(k, rotulo, Celular::fechar(k, rotulo, "do celular"), &ok),
            QByteArray("do celular"));
        QVERIFY(ok);

        const QString frag = VistoriaCampo::base64Url(k);
        // 32 bytes are 256 bits, which at 6 bits per character need 43; the padded form would have
        // 44. Without '=', '+' and '/' the key fits in a link fragment as it is.
        QCOMPARE(frag.size(), 43);
        QVERIFY(!frag.contains(QLatin1Char('=')) && !frag.contains(QLatin1Char('+'))
            && !frag.contains(QLatin1Char('/')));
        // The well-known digest of "abc", which also fixes the format: 64 lowercase hex digits.
        QCOMPARE(VistoriaCampo::sha256Hex("abc"),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    // The rows fix which source wins when several could explain the failure: no answer first, then
    // the status or error codes with a text of their own, then the server's message, its details,
    // its error code and last the network text.
    void mensagemErro_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("resposta");
        QTest::addColumn<QString>("rede");
        QTest::addColumn<QString>("texto");
        const QJsonObject demais{{"erro", "sessoes_demais"}};
        // Status 0 means no HTTP answer. The body holds a known error code on purpose, to show
        // that it is ignored in this case.
        QTest::newRow("sem resposta") << 0 << demais << "Connection refused"
                                      << "Sem conexão com o servidor do Vindara (Connection "
                                         "refused). Confira a internet e tente de novo.";
        // The status decides here as well, even with sessoes_demais in the body.
        QTest::newRow("404") << 404 << demais << ""
                             << "Este link do celular não existe mais no servidor (venceu ou foi "
                                "encerrado).";
        QTest::newRow("sessões demais")
            << 409 << demais << ""
            << "Já há 20 vistorias abertas pelo celular. Encerre alguma (\"Encerrar o celular\") "
               "e tente de novo.";
        // 413 is enough by itself, whatever error code comes with it.
        QTest::newRow("413 com outro erro")
            << 413 << QJsonObject{{"erro", "qualquer"}} << ""
            << "A vistoria ficou grande demais para mandar ao celular (mais de 5 MB).";
        // The same text reached the other way: the error code decides although the status is a
        // plain 400.
        QTest::newRow("grande demais")
            << 400 << QJsonObject{{"erro", "grande_demais"}} << ""
            << "A vistoria ficou grande demais para mandar ao celular (mais de 5 MB).";
        QTest::newRow("sha256") << 400 << QJsonObject{{"erro", "sha256_diferente"}} << ""
                                << "O pacote chegou diferente ao servidor (falha na rede). Tente "
                                   "de novo.";
        QTest::newRow("mensagem") << 500
                                  << QJsonObject{{"erro", "x"}, {"mensagem", "banco fora do ar"}}
                                  << ""
                                  << "O servidor respondeu 500: banco fora do ar.";
        // mensagem is the number 3 and not a text, so it is skipped and detalhes is used.
        QTest::newRow("detalhes sem mensagem de texto")
            << 500 << QJsonObject{{"mensagem", 3}, {"detalhes", "fila cheia"}} << ""
            << "O servidor respondeu 500: fila cheia.";
        QTest::newRow("só o código") << 502 << QJsonObject{{"erro", "manutencao"}} << ""
                                     << "O servidor respondeu 502 (manutencao).";
        // With an empty body, what is left is the network layer's own description.
        QTest::newRow("erro da rede") << 503 << QJsonObject{} << "Service Unavailable"
                                      << "O servidor respondeu 503: Service Unavailable.";
        QTest::newRow("nada") << 418 << QJsonObject{} << ""
                              << "O servidor respondeu 418.";
    }
    void mensagemErro()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, resposta);
        QFETCH(QString, rede);
        QFETCH(QString, texto);
        QCOMPARE(VistoriaCampo::mensagemErro(status, resposta, rede), texto);
    }

    // Counts of zero are left out, singular and plural are chosen for each count, and unread
    // entries come as a separate sentence.
    void resumo_data()
    {
        QTest::addColumn<int>("itens");
        QTest::addColumn<int>("fotos");
        QTest::addColumn<int>("comodos");
        QTest::addColumn<bool>("cabecalho");
        QTest::addColumn<int>("naoLidos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("nada") << 0 << 0 << 0 << false << 0 << "Nada novo do celular.";
        // Zero rooms leave no trace in the text, 3 and 1 take plural and singular, and the header
        // flag adds its words without a count.
        QTest::newRow("misto") << 3 << 1 << 0 << true << 2
                               << "Chegaram do celular: 3 itens, 1 foto, "
                                  "leituras/chaves/observações. 2 envio(s) não puderam ser lidos.";
        QTest::newRow("singulares")
            << 1 << 0 << 1 << false << 0 << "Chegaram do celular: 1 item, 1 cômodo novo.";
        QTest::newRow("plurais") << 0 << 4 << 2 << false << 0
                                 << "Chegaram do celular: 4 fotos, 2 cômodos novos.";
        // Unread entries don't count as something that arrived, so the sentence still starts with
        // "Nada novo".
        QTest::newRow("só ilegíveis") << 0 << 0 << 0 << false << 1
                                      << "Nada novo do celular. 1 envio(s) não puderam ser lidos.";
    }
    // Fills the counters by hand, so the wording is tested without a session or a server.
    void resumo()
    {
        QFETCH(int, itens);
        QFETCH(int, fotos);
        QFETCH(int, comodos);
        QFETCH(bool, cabecalho);
        QFETCH(int, naoLidos);
        QFETCH(QString, texto);
        VistoriaCampo::Recebido r;
        r.itens = itens;
        r.fotos = fotos;
        r.comodosNovos = comodos;
        r.cabecalho = cabecalho;
        r.naoLidos = naoLidos;
        QCOMPARE(VistoriaCampo::resumo(r), texto);
    }

    // A chave vai para o cofre do sistema e para o link; nunca para o serviço,
    // a tabela ou o log.
    // Sem a linha do link lida, nenhum passo age como se não houvesse link:
    // nada vai ao serviço, nada é dado por encerrado e a resposta diz que não leu.
    void sessaoQueNaoLe_data()
    {
        // Chooses the operation that sessaoQueNaoLe runs; "situação" is the one that reaches its
        // final else.
        QTest::addColumn<QString>("passo");
        for (const char* p : {"criar", "mandar o pacote", "situação", "encerrar", "receber"})
            QTest::newRow(p) << QString::fromUtf8(p);
    }

    void sessaoQueNaoLe()
    {
        QFETCH(QString, passo);
        QVERIFY(abrirSessao(m_id));
        // Worked out while the table can still be read, since the session's code comes from it.
        const QString noServico = QStringLiteral("vistoria_campo/")
            + VistoriaCampo::carregarSessao(m_id, OkExigido()).codigo;
        QVERIFY(m_sim->estado().contains(noServico));
        // Drops the requests made to open the session, so any that remain at the end come from the
        // step under test.
        m_sim->limparPedidos();
        // Without the table the query fails, which is different from finding no row. Treating the
        // two alike would make the program act as if the inspection had no link.
        QVERIFY(sql("ALTER TABLE vistoria_campo RENAME TO vistoria_campo_fora"));
        auto f = std::make_shared<Fim>();
        const auto fim = [f](bool ok, const QString& e) { *f = {true, ok, {}, e}; };
        if (passo == QLatin1String("criar"))
            VistoriaCampo::criar(m_id, 3, fim);
        else if (passo == QLatin1String("mandar o pacote"))
            VistoriaCampo::atualizarPacote(m_id, fim);
        else if (passo == QLatin1String("encerrar"))
            VistoriaCampo::encerrar(m_id, fim);
        else if (passo == QLatin1String("receber"))
            VistoriaCampo::receber(
                m_id, [f](bool ok, const VistoriaCampo::Recebido&, const QString& e) {
                    *f = {true, ok, {}, e};
                });
        else
            VistoriaCampo::situacao(m_id, [f](bool ok, const QString&, int, const QString& e) {
                *f = {true, ok, {}, e};
            });
        QVERIFY(QTest::qWaitFor([f] { return f->chegou; }, 20000));
        // The table goes back before the checks: a failed check leaves the test at once, and the
        // last one needs to read the session.
        QVERIFY(sql("ALTER TABLE vistoria_campo_fora RENAME TO vistoria_campo"));
        QVERIFY(!f->ok);
        QCOMPARE(f->erro,
            QStringLiteral(
                "Não foi possível ler o link do celular desta vistoria. Tente de novo."));
        // No request may go out: creating would open a second session, and ending would close one
        // that couldn't be identified here.
        QVERIFY(m_sim->pedidos().isEmpty());
        // The session survives on both sides, so the user can simply try again.
        QVERIFY(m_sim->estado().contains(noServico));
        QVERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
    }

    // Captures everything that leaves the program during a full cycle (requests, log, table) and
    // looks for the key in it. The session, a send from the phone and a fetch all happen before
    // the first check.
    void criarGuardaAChaveNoCofre()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("secret-tool"));
        m_sim->limparPedidos();
        mensagensDoLog.clear();
        const QtMessageHandler antes = qInstallMessageHandler(guardarMensagem);
        // Asks for 45 days on purpose; the header compared further down must say 30.
        const bool abriu = abrirSessao(m_id, 45);
        // Measured before the fetch, which writes to the inspection and could change the package
        // size.
        const qsizetype tamanhoDoPacote = VistoriaCampo::montarPacote(m_id).size();
        const VistoriaCampo::Sessao s = VistoriaCampo::carregarSessao(m_id, OkExigido());
        auto cel = celular();
        cel->enviarJson(QStringLiteral("e1"), {{"tipo", "vistoria"}, {"chaves", "2 chaves"}});
        const Fim f = receber(m_id);
        // The handler is put back before any check, because a failed check returns and would leave
        // it swallowing the messages of later tests.
        qInstallMessageHandler(antes);
        QVERIFY(abriu);
        QVERIFY2(f.ok, qPrintable(f.erro));
        QCOMPARE(s.chave.size(), 32);
        // The column exists but stays empty while the vault works.
        QCOMPARE(valor("SELECT chave FROM vistoria_campo WHERE id_vistoria = ?", {m_id}).toString(),
            QString());
        const Consulta c = noCofre(VistoriaCampo::nomeNoCofre(m_id));
        QVERIFY(c.achou);
        // The vault stores text, so the key is kept there in base64.
        QCOMPARE(QByteArray::fromBase64(c.segredo.toLatin1()), s.chave);
        QVERIFY(VistoriaCampo::nomeNoCofre(m_id).endsWith(QStringLiteral("/%1").arg(m_id)));

        // The key travels after '#', the part of an address that a browser doesn't send to the
        // server.
        QCOMPARE(VistoriaCampo::link(s),
            s.linkBase + QLatin1Char('#') + VistoriaCampo::base64Url(s.chave));
        QCOMPARE(s.linkBase, m_sim->url() + QStringLiteral("/v/") + s.codigo);
        // The same key as plain base64, as base64url and as hex, so that a leak in another
        // notation is caught too.
        const QStringList formas{QString::fromLatin1(s.chave.toBase64()),
            VistoriaCampo::base64Url(s.chave), QString::fromLatin1(s.chave.toHex())};
        // Looks through path, query, body and headers of each request. Latin-1 maps every byte to
        // one character, so binary bodies are searched without loss.
        for (const Simulador::Pedido& p : m_sim->pedidos()) {
            QString tudo = p.caminho + p.consulta.toString() + QString::fromLatin1(p.corpo);
            for (const auto& h : p.cabecalhos)
                tudo += QString::fromLatin1(h.first + h.second);
            for (const QString& forma : formas)
                QVERIFY2(!tudo.contains(forma), qPrintable(p.caminho));
        }
        for (const QString& m : mensagensDoLog)
            for (const QString& forma : formas)
                QVERIFY(!m.contains(forma));

        // O pacote como foi: sha256 no cabeçalho, dias no máximo 30.
        const auto criacao = m_sim->pedidosEm(QStringLiteral("/v1/vistorias/campo")).first();
        QCOMPARE(criacao.metodo, QByteArray("POST"));
        QCOMPARE(criacao.cabecalho("X-Expira-Dias"), QByteArray("30"));
        QCOMPARE(criacao.cabecalho("Content-Type"), QByteArray("application/octet-stream"));
        // The digest is of the sealed envelope and not of the text inside it, so the service can
        // check it without the key.
        QCOMPARE(QString::fromLatin1(criacao.cabecalho("X-Conteudo-Sha256")),
            VistoriaCampo::sha256Hex(criacao.corpo));
        // Plain package plus the 29 bytes of envelope overhead: what was uploaded is the encrypted
        // form.
        QCOMPARE(criacao.corpo.size(), tamanhoDoPacote + 29);

        // Criar de novo não pede nada; encerrar tira a chave do cofre.
        m_sim->limparPedidos();
        // Creating over an open session succeeds with the existing one. A new key here would
        // invalidate the link already on the phone.
        QVERIFY(abrirSessao(m_id));
        QVERIFY(m_sim->pedidos().isEmpty());
        Fim fim;
        VistoriaCampo::encerrar(m_id, [&fim](bool ok, const QString& e) {
            fim = {true, ok, {}, e};
        });
        // The callback writes to a local, so the test has to wait for it before leaving this
        // scope.
        QTRY_VERIFY(fim.chegou);
        QVERIFY(fim.ok);
        // Ending the session must remove the secret, or it would stay in the user's vault with
        // nothing pointing to it.
        QVERIFY(!noCofre(VistoriaCampo::nomeNoCofre(m_id)).achou);
    }

    void dias_data()
    {
        QTest::addColumn<int>("dias");
        QTest::addColumn<QByteArray>("cabecalho");
        QTest::newRow("12") << 12 << QByteArray("12");
        // Zero and negative values send no header at all, rather than asking for a session that is
        // already over.
        QTest::newRow("zero") << 0 << QByteArray();
        QTest::newRow("negativo") << -3 << QByteArray();
    }
    void dias()
    {
        QFETCH(int, dias);
        QFETCH(QByteArray, cabecalho);
        m_sim->limparPedidos();
        QVERIFY(abrirSessao(m_id, dias));
        // The list was cleared just before opening, so the first request is the creation. A
        // missing header reads as an empty array, as the two last rows expect.
        QCOMPARE(m_sim->pedidos().first().cabecalho("X-Expira-Dias"), cabecalho);
    }

    // Three ways creation can fail after the server has answered, including a success status with
    // an unusable body.
    void criacaoRecusada_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariantMap>("corpo");
        QTest::addColumn<QString>("texto");
        // A 201 without the code is still a failure: no later request could name the session.
        QTest::newRow("sem código") << 201 << QVariantMap{{"link_base", "http://x/v/1"}}
                                    << "O servidor não devolveu o código da vistoria.";
        QTest::newRow("413") << 413 << QVariantMap{}
                             << "A vistoria ficou grande demais para mandar ao celular (mais de "
                                "5 MB).";
        QTest::newRow("sha256") << 400 << QVariantMap{{"erro", "sha256_diferente"}}
                                << "O pacote chegou diferente ao servidor (falha na rede). Tente "
                                   "de novo.";
    }
    void criacaoRecusada()
    {
        QFETCH(int, status);
        QFETCH(QVariantMap, corpo);
        QFETCH(QString, texto);
        // Replaces the simulator's own answer to the creation with the one in the row.
        m_sim->roteirizar(
            QStringLiteral("/v1/vistorias/campo"), Simulador::Resposta::json(corpo, status));
        Fim f;
        VistoriaCampo::criar(m_id, 3, [&f](bool ok, const QString& e) { f = {true, ok, {}, e}; });
        QTRY_VERIFY(f.chegou);
        QVERIFY(!f.ok);
        QCOMPARE(f.erro, texto);
        // A refused creation must leave no local session, or later operations would use a link
        // that doesn't exist.
        QVERIFY(!VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
    }

    // O serviço de verdade recusa passando de 20 sessões; o simulado também.
    void sessoesDemais()
    {
        // Puts 20 sessions straight into the service's state, with an expiry one day ahead, so the
        // creation below would be the 21st.
        for (int i = 0; i < 20; ++i)
            m_sim->estado().insert(QStringLiteral("vistoria_campo/outra%1").arg(i),
                QVariantMap{{"expira_em",
                    QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODateWithMs)}});
        Fim f;
        VistoriaCampo::criar(m_id, 3, [&f](bool ok, const QString& e) { f = {true, ok, {}, e}; });
        QTRY_VERIFY(f.chegou);
        QVERIFY(!VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
        // Compares just the start of the message; mensagemErro has the full text.
        QVERIFY2(
            f.erro.startsWith(QStringLiteral("Já há 20 vistorias abertas")), qPrintable(f.erro));
    }

    // O estado na entrada que não se lê: nada vai ao celular (ele mostraria a
    // entrada em branco) e o motivo volta a quem pediu.
    void pacoteQueNaoSeLeNaoVai()
    {
        // An exit inspection of the same contract, whose package takes the earlier state from the
        // entry inspection m_id.
        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        QVERIFY(saida > 0);
        // Renamed after both inspections exist, since creating them needs it. It isn't put back:
        // init builds a new database for the next test.
        QVERIFY(sql("ALTER TABLE vistoria_itens RENAME TO fora"));
        // The database's own error text follows this prefix, so the checks use startsWith.
        const QString motivo = QStringLiteral("Não consegui ler os itens da vistoria de entrada: ");
        QString erro;
        // An empty package together with a reason means "could not be built"; criar must pass the
        // same reason on instead of uploading.
        QVERIFY(VistoriaCampo::montarPacote(saida, &erro).isEmpty());
        QVERIFY2(erro.startsWith(motivo), qPrintable(erro));
        Fim f;
        VistoriaCampo::criar(saida, 3, [&f](bool ok, const QString& e) { f = {true, ok, {}, e}; });
        QTRY_VERIFY(f.chegou);
        QVERIFY(!f.ok);
        QVERIFY2(f.erro.startsWith(motivo), qPrintable(f.erro));
        QVERIFY(!VistoriaCampo::carregarSessao(saida, OkExigido()).existe);
    }

    // When the creation answer has no link_base, the link is built from VINDARA_CELULAR_URL, "/v/"
    // and the code.
    void semLinkBaseUsaAPagina()
    {
        // The trailing slash is part of the test: the link expected below has a single slash
        // before "v".
        qputenv("VINDARA_CELULAR_URL", "https://celular.exemplo.test/");
        m_sim->roteirizar(QStringLiteral("/v1/vistorias/campo"),
            Simulador::Resposta::json(
                {{"codigo", "a b"}, {"expira_em", "2030-01-01T00:00:00Z"}}, 201));
        const bool abriu = abrirSessao(m_id);
        // Unset before the first check, because a failed check would leave it in place for the
        // tests that follow.
        qunsetenv("VINDARA_CELULAR_URL");
        QVERIFY(abriu);
        const VistoriaCampo::Sessao s = VistoriaCampo::carregarSessao(m_id, OkExigido());
        // The space in "a b" becomes %20, so the code stays one piece of the path.
        QCOMPARE(s.linkBase, QStringLiteral("https://celular.exemplo.test/v/a%20b"));
        QCOMPARE(s.expiraEm, QStringLiteral("2030-01-01T00:00:00Z"));
        // O código vai codificado como um pedaço do caminho.
        m_sim->limparPedidos();
        // The same encoding has to hold in requests to the service, not just in the link shown to
        // the user.
        Fim f;
        VistoriaCampo::situacao(m_id, [&f](bool ok, const QString&, int, const QString& e) {
            f = {true, ok, {}, e};
        });
        QTRY_VERIFY(f.chegou);
        QCOMPARE(m_sim->pedidos().first().caminhoCodificado,
            QStringLiteral("/v1/vistorias/campo/a%20b"));
    }

    // O serviço esqueceu a sessão: a consulta limpa tudo daqui (linhas, campo-*.jpg e cofre).
    void sessaoEsquecidaNoServidor_data()
    {
        // Whichever operation first learns of the 404 has to do the cleaning, so the same test
        // runs for all four.
        QTest::addColumn<QString>("operacao");
        QTest::newRow("situação") << "situacao";
        QTest::newRow("pacote") << "pacote";
        QTest::newRow("busca") << "receber";
        QTest::newRow("encerrar") << "encerrar";
    }
    void sessaoEsquecidaNoServidor()
    {
        QFETCH(QString, operacao);
        QVERIFY(abrirSessao(m_id));
        const QString codigo = VistoriaCampo::carregarSessao(m_id, OkExigido()).codigo;
        // Leaves something of the session in each place that must be cleaned: an id mapping here,
        // a photo row and a file below.
        QVERIFY(VistoriaCampo::gravarIdReal(codigo, QStringLiteral("p1"), 9));
        QVERIFY(sql(
            "INSERT INTO vistoria_campo_fotos (codigo, arquivo, tem_arquivo) VALUES (?, 'f', 1)",
            {codigo}));
        QDir().mkpath(Vistorias::pastaFotos(m_id));
        const QString campo = VistoriaCampo::caminhoFotoCampo(m_id, QStringLiteral("f"));
        // A photo that already belongs to the inspection. It sits in the same folder but lacks the
        // campo- prefix, so the cleaning has to leave it.
        const QString outra
            = Vistorias::pastaFotos(m_id) + QStringLiteral("/0123456789abcdef-g.jpg");
        for (const QString& a : {campo, outra}) {
            QFile f(a);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // From here on the service doesn't know the code, while the local session still looks
        // open.
        m_sim->estado().remove(QStringLiteral("vistoria_campo/") + codigo);
        Fim f;
        const auto fim = [&f](bool ok, const QString& e) { f = {true, ok, {}, e}; };
        if (operacao == QLatin1String("situacao"))
            VistoriaCampo::situacao(m_id, [&f](bool ok, const QString&, int, const QString& e) {
                f = {true, ok, {}, e};
            });
        else if (operacao == QLatin1String("pacote"))
            VistoriaCampo::atualizarPacote(m_id, fim);
        else if (operacao == QLatin1String("encerrar"))
            VistoriaCampo::encerrar(m_id, fim);
        else
            f = receber(m_id);
        // receber returns with chegou already true; the other branches still need the event loop
        // to run.
        QTRY_VERIFY(f.chegou);
        // Ending a session that is already gone achieves what was asked, so it succeeds; the
        // others needed it and report the error.
        QCOMPARE(f.ok, operacao == QLatin1String("encerrar"));
        if (!f.ok)
            QCOMPARE(f.erro,
                QStringLiteral("Este link do celular não existe mais no servidor (venceu ou foi "
                               "encerrado)."));
        QVERIFY(!VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_campo_ids").toInt(), 0);
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_campo_fotos").toInt(), 0);
        QVERIFY(!QFile::exists(campo));
        QVERIFY(QFile::exists(outra));
        // The vault is checked just where secret-tool is installed, so the rest of the test still
        // runs on other machines.
        if (Apoio::temFerramenta(QStringLiteral("secret-tool")))
            QVERIFY(!noCofre(VistoriaCampo::nomeNoCofre(m_id)).achou);
    }

    void encerrarSemSessao()
    {
        Fim f;
        // There is no wait before the check: without a session the callback has to run before
        // encerrar returns.
        VistoriaCampo::encerrar(m_id, [&f](bool ok, const QString& e) { f = {true, ok, {}, e}; });
        QVERIFY(f.chegou && f.ok);
        VistoriaCampo::atualizarPacote(m_id, [&f](bool ok, const QString& e) {
            f = {true, ok, {}, e};
        });
        // f still holds the success of the previous call, so a false ok also proves that this
        // callback ran.
        QVERIFY(!f.ok);
        QCOMPARE(f.erro, QStringLiteral("Esta vistoria não está aberta no celular."));
        const Fim r = receber(m_id);
        QCOMPARE(r.erro, QStringLiteral("Esta vistoria não está aberta no celular."));
    }

    // O pacote de uma saída: o estado da entrada em cada item, os pontos só nos
    // cômodos com pares, a miniatura vazia quando falta o -m.jpg da entrada.
    void pacoteDaSaida()
    {
        // The photos and the state go into the first room of the entry inspection; the exit
        // package is then expected to show them in its own first room.
        const qint64 sala = primeiroComodo(m_id);
        QString e;
        // adicionarFoto takes a file path, so the lambda writes the image to the test folder and
        // hands over its path.
        const QString f1 = Vistorias::adicionarFoto(
            m_id, sala,
            [this] {
                const QString p = m_banco->pasta().raiz() + QStringLiteral("/a.jpg");
                ApoioVistorias::imagem(1).save(p);
                return p;
            }(),
            &e);
        const QString f2 = Vistorias::adicionarFoto(
            m_id, sala,
            [this] {
                const QString p = m_banco->pasta().raiz() + QStringLiteral("/b.jpg");
                ApoioVistorias::imagem(2).save(p);
                return p;
            }(),
            &e);
        QVERIFY2(!f1.isEmpty() && !f2.isEmpty(), qPrintable(e));
        Vistorias::Comodo c = Vistorias::comodos(m_id, OkExigido(), nullptr).first();
        Vistorias::Item item = c.itens.first();
        item.estado = QStringLiteral("bom");
        QVERIFY(Vistorias::salvarItem(item));
        // Deletes the small version of the second photo while keeping the photo itself, which
        // gives the empty thumbnail checked further down.
        QVERIFY(QFile::remove(Vistorias::caminhoFoto(m_id, f2, false)));

        // An entry inspection has nothing earlier to compare with, so its package must have
        // neither pontos nor estado_entrada.
        const QJsonObject entrada
            = QJsonDocument::fromJson(VistoriaCampo::montarPacote(m_id)).object();
        QCOMPARE(entrada.value("formato").toInt(), 1);
        QCOMPARE(entrada.value("estados").toArray().size(), 5);
        QCOMPARE(entrada.value("estados").toArray().first().toObject(),
            (QJsonObject{{"codigo", "novo"}, {"nome", "Novo"}}));
        for (const QJsonValue& v : entrada.value("comodos").toArray()) {
            QVERIFY(!v.toObject().contains("pontos"));
            for (const QJsonValue& i : v.toObject().value("itens").toArray())
                QVERIFY(!i.toObject().contains("estado_entrada"));
        }
        // The missing small file doesn't affect the count; both photos still belong to the room.
        QCOMPARE(entrada.value("comodos").toArray().first().toObject().value("fotos").toInt(), 2);

        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        QVERIFY(saida > 0);
        const QJsonObject p = QJsonDocument::fromJson(VistoriaCampo::montarPacote(saida)).object();
        const QJsonObject v = p.value("vistoria").toObject();
        QCOMPARE(v.value("tipo").toString(), QStringLiteral("saida"));
        QCOMPARE(v.value("data").toString(), QDate::currentDate().toString(Qt::ISODate));
        // With no address on the property, its name stands alone, without loose separators.
        QCOMPARE(v.value("imovel").toString(), QStringLiteral("Casa do teste"));
        // Com endereço: a rua uma vez só.
        bool lido = false;
        const qint64 imovel = Vistorias::imovelDoContrato(5, &lido);
        QVERIFY(lido);
        QVERIFY(sql("UPDATE imoveis SET endereco = 'Rua das Flores', nr = '12', bairro = "
                    "'Centro', cidade = 'Florianópolis', uf = 'SC' WHERE id = ?",
            {imovel}));
        // The package is built again because it reads the property at that moment; p and v still
        // hold the earlier version.
        QCOMPARE(QJsonDocument::fromJson(VistoriaCampo::montarPacote(saida))
                     .object()
                     .value("vistoria")
                     .toObject()
                     .value("imovel")
                     .toString(),
            QStringLiteral("Casa do teste - Rua das Flores, 12 - Centro - Florianópolis/SC"));
        QVERIFY(!v.contains("acompanhante") && !v.contains("concluida"));
        const QJsonArray comodos = p.value("comodos").toArray();
        // The exit package carries all the rooms of its inspection, not just those that have
        // photos to compare.
        QCOMPARE(comodos.size(), Vistorias::comodos(saida, OkExigido(), nullptr).size());
        const QJsonObject primeiro = comodos.first().toObject();
        QCOMPARE(primeiro.value("nome").toString(), c.nome);
        QCOMPARE(
            primeiro.value("itens").toArray().first().toObject().value("estado_entrada").toString(),
            QStringLiteral("bom"));
        const QJsonArray pontos = primeiro.value("pontos").toArray();
        // One point for each entry photo of the room, numbered from 1. Without an exit photo yet,
        // tem_foto_saida is false.
        QCOMPARE(pontos.size(), 2);
        QCOMPARE(pontos.at(0).toObject().value("ponto").toInt(), 1);
        QCOMPARE(pontos.at(0).toObject().value("foto_entrada").toString(), f1);
        QCOMPARE(pontos.at(0).toObject().value("tem_foto_saida").toBool(), false);
        const QString mini = pontos.at(0).toObject().value("miniatura").toString();
        QVERIFY(mini.startsWith(QStringLiteral("data:image/jpeg;base64,")));
        // 23 is the length of "data:image/jpeg;base64,", so what follows is the image itself.
        const QImage im = QImage::fromData(QByteArray::fromBase64(mini.mid(23).toLatin1()), "JPEG");
        // The thumbnail is limited to 320 on its longer side, which for this image is the width.
        QCOMPARE(im.width(), 320);
        QVERIFY(im.height() <= 320);
        // The point stays in the list with an empty thumbnail, so the phone can still ask for that
        // photo.
        QCOMPARE(pontos.at(1).toObject().value("miniatura").toString(), QString());
        // The other rooms have no entry photos, and the key is absent rather than an empty list.
        for (int i = 1; i < comodos.size(); ++i)
            QVERIFY(!comodos.at(i).toObject().contains("pontos"));
    }

    // De ponta a ponta: o celular abre a página e o pacote, manda cabeçalho,
    // itens e fotos, e tudo entra na vistoria numa busca.
    void idaEVolta()
    {
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        // Without a suffix this is the page's own address. The text looked for is the browser's
        // cryptography interface, which the page needs to open the package.
        const auto pagina = cel->obter(QString());
        QCOMPARE(pagina.first, 200);
        QVERIFY(pagina.second.contains("crypto.subtle"));
        const QJsonObject pacote = cel->pacote();
        QCOMPARE(pacote.value("formato").toInt(), 1);
        Fim s;
        int pendentes = -1;
        QString aberto;
        // The lambda writes to locals by reference, so the wait below has to finish before they
        // are read.
        VistoriaCampo::situacao(m_id, [&](bool ok, const QString& a, int n, const QString& e) {
            s = {true, ok, {}, e};
            aberto = a;
            pendentes = n;
        });
        QTRY_VERIFY(s.chegou);
        QVERIFY(!aberto.isEmpty());
        QCOMPARE(pendentes, 0);

        const QJsonObject comodo = pacote.value("comodos").toArray().first().toObject();
        // JSON numbers are doubles, so the id is converted back to an integer.
        const qint64 sala = qint64(comodo.value("id").toDouble());
        const QJsonObject item = comodo.value("itens").toArray().first().toObject();
        // chaves is sent as the number 7 and not as text; the check after the fetch expects the
        // field to stay empty while the water reading goes in.
        QCOMPARE(
            cel->enviarJson("a1", {{"tipo", "vistoria"}, {"leitura_agua", "123"}, {"chaves", 7}}),
            201);
        QCOMPARE(cel->enviarJson("a2",
                     {{"tipo", "item"}, {"id_comodo", sala}, {"id_item", item.value("id")},
                         {"estado", "ruim"}, {"observacao", "riscado"}}),
            201);
        // A photo takes two sends: the file under its own id, and a description that names that id
        // in "arquivo".
        QCOMPARE(cel->enviar("foto", "a3", jpeg(3)), 201);
        QCOMPARE(
            cel->enviarJson("a4", {{"tipo", "foto"}, {"arquivo", "a3"}, {"id_comodo", sala}}), 201);
        // "c-1" is an id made up by the phone for a room that doesn't exist yet. The spaces around
        // the name must be trimmed.
        QCOMPARE(cel->enviarJson("a5",
                     {{"tipo", "comodo"}, {"id_comodo", "c-1"}, {"comodo_nome", "  Varanda "}}),
            201);
        // Refers to the new room by the phone's id, so it depends on the entry before it having
        // been applied first.
        QCOMPARE(cel->enviarJson("a6",
                     {{"tipo", "item"}, {"id_comodo", "c-1"}, {"id_item", "i-1"},
                         {"item_nome", "Rede"}, {"estado", "novo"}}),
            201);
        // Refused by the service, so it never enters the list and isn't counted anywhere below.
        QCOMPARE(cel->postar("dados", "../x", "nada"), 400);

        const Fim f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        // The 2 items are a2, on an existing room, and a6, on the new one.
        QCOMPARE(VistoriaCampo::resumo(f.r),
            QStringLiteral("Chegaram do celular: 2 itens, 1 foto, 1 cômodo novo, "
                           "leituras/chaves/observações."));
        const Vistorias::Vistoria v = Vistorias::carregar(m_id, OkExigido(), nullptr);
        QCOMPARE(v.leitura_agua, QStringLiteral("123"));
        QCOMPARE(v.chaves, QString());
        QCOMPARE(Vistorias::fotosDoComodo(m_id, sala, OkExigido()).size(), 1);
        const auto comodos = Vistorias::comodos(m_id, OkExigido(), nullptr);
        QCOMPARE(comodos.last().nome, QStringLiteral("Varanda"));
        QCOMPARE(comodos.last().itens.size(), 1);
        QCOMPARE(comodos.last().itens.first().nome, QStringLiteral("Rede"));
        QCOMPARE(comodos.last().itens.first().estado, QStringLiteral("novo"));
        QCOMPARE(comodos.first().itens.first().estado, QStringLiteral("ruim"));
        QCOMPARE(comodos.first().itens.first().observacao, QStringLiteral("riscado"));
        // Six accepted sends, a1 to a6, numbered from 1.
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 6);
        // Confirming removes the entries from the service, and the temporary campo- files and rows
        // go once the photo is in.
        QVERIFY(estadoDaSessao().value("lancamentos").toList().isEmpty());
        QVERIFY(QDir(Vistorias::pastaFotos(m_id)).entryList({"campo-*"}).isEmpty());
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_campo_fotos").toInt(), 0);

        // O que já veio não vem de novo; o celular segue com os mesmos ids.
        QCOMPARE(receber(m_id).r.itens, 0);
        // The phone doesn't learn the real ids, so the mapping from c-1 and i-1 has to survive
        // between fetches.
        QCOMPARE(cel->enviarJson("b1",
                     {{"tipo", "item"}, {"id_comodo", "c-1"}, {"id_item", "i-1"},
                         {"observacao", "nova"}}),
            201);
        const Fim g = receber(m_id);
        QCOMPARE(g.r.itens, 1);
        // A known provisional id must lead to the existing room, not create another one.
        QCOMPARE(g.r.comodosNovos, 0);
        QCOMPARE(Vistorias::comodos(m_id, OkExigido(), nullptr).last().itens.first().observacao,
            QStringLiteral("nova"));
        // A field left out of the send keeps its value: just the note changed.
        QCOMPARE(Vistorias::comodos(m_id, OkExigido(), nullptr).last().itens.first().nome,
            QStringLiteral("Rede"));
    }

    // A foto vem em duas metades, em qualquer ordem: entra uma vez, ligada ao
    // ponto da entrada; um ponto que não é um id de foto fica de fora.
    void fotoEmDuasMetades_data()
    {
        // Crosses the order of the two halves with a fetch in between or not. The last two rows
        // have an entry photo id in the wrong form: the photo still goes in, but without the link.
        QTest::addColumn<bool>("arquivoAntes");
        QTest::addColumn<bool>("buscaNoMeio");
        QTest::addColumn<QString>("fotoEntrada");
        QTest::addColumn<QString>("ligada");
        QTest::newRow("arquivo antes") << true << false << "00112233aabbccdd"
                                       << "00112233aabbccdd";
        QTest::newRow("descrição antes") << false << false << "00112233aabbccdd"
                                         << "00112233aabbccdd";
        QTest::newRow("arquivo antes, duas buscas") << true << true << "00112233aabbccdd"
                                                    << "00112233aabbccdd";
        QTest::newRow("descrição antes, duas buscas") << false << true << "00112233aabbccdd"
                                                      << "00112233aabbccdd";
        // Same 16 digits in capitals: ids are compared in lowercase hex, so this isn't one.
        QTest::newRow("maiúsculas") << true << false << "00112233AABBCCDD"
                                    << "";
        // 14 digits where the accepted rows have 16.
        QTest::newRow("curto") << false << false << "00112233aabbcc"
                               << "";
    }
    void fotoEmDuasMetades()
    {
        QFETCH(bool, arquivoAntes);
        QFETCH(bool, buscaNoMeio);
        QFETCH(QString, fotoEntrada);
        QFETCH(QString, ligada);
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        const qint64 sala = primeiroComodo(m_id);
        // The photo's bytes, under the id "ft" that the description refers to.
        const auto arquivo = [&] { QCOMPARE(cel->enviar("foto", "ft", jpeg(7)), 201); };
        const auto descricao = [&] {
            QCOMPARE(cel->enviarJson("ds",
                         {{"tipo", "foto"}, {"arquivo", "ft"}, {"id_comodo", sala},
                             {"foto_entrada", fotoEntrada}}),
                201);
        };
        // One half goes now and the other after the optional fetch, so each order is tested with
        // the same two sends.
        arquivoAntes ? arquivo() : descricao();
        if (buscaNoMeio) {
            const Fim f = receber(m_id);
            QVERIFY(f.ok);
            // With one half the photo can't go in, but that half has been confirmed to the service
            // and now exists just in this table row.
            QCOMPARE(f.r.fotos, 0);
            QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_campo_fotos").toInt(), 1);
        }
        arquivoAntes ? descricao() : arquivo();
        const Fim f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        QCOMPARE(f.r.fotos, 1);
        // Room and linked entry photo as "id|id"; when the link is refused, the part after the bar
        // is empty.
        QCOMPARE(
            Apoio::texto(
                "SELECT id_comodo, id_foto_base FROM vistoria_fotos WHERE id_vistoria = ?", {m_id}),
            QStringLiteral("%1|%2").arg(sala).arg(ligada));
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_campo_fotos").toInt(), 0);
        QVERIFY(QDir(Vistorias::pastaFotos(m_id)).entryList({"campo-*"}).isEmpty());

        // A mesma foto de novo não entra nem conta.
        QCOMPARE(cel->enviar("foto", "ft2", jpeg(7)), 201);
        QCOMPARE(
            cel->enviarJson("ds2", {{"tipo", "foto"}, {"arquivo", "ft2"}, {"id_comodo", sala}}),
            201);
        QCOMPARE(receber(m_id).r.fotos, 0);
        QCOMPARE(
            valor("SELECT COUNT(*) FROM vistoria_fotos WHERE id_vistoria = ?", {m_id}).toInt(), 1);
    }

    // Cômodos e itens: ids provisórios, nomes, estados e o que é de outra vistoria.
    void comodosEItens()
    {
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        // Another inspection of the same contract, so its room ids are real but don't belong to
        // m_id.
        const qint64 outra = Vistorias::criar(5, QStringLiteral("intermediaria"));
        const qint64 alheio = primeiroComodo(outra);
        const Vistorias::Item item
            = Vistorias::comodos(m_id, OkExigido(), nullptr).first().itens.first();
        const qint64 sala = primeiroComodo(m_id);
        // Gives the item a known state and note, so an unwanted change shows up below.
        Vistorias::Item comEstado = item;
        comEstado.estado = QStringLiteral("bom");
        comEstado.observacao = QStringLiteral("antes");
        QVERIFY(Vistorias::salvarItem(comEstado));
        const int antes = Vistorias::comodos(m_id, OkExigido(), nullptr).size();
        const QString longo(70, QLatin1Char('L'));
        // In order: a blank name, a second send for the same room, a name that is too long, a
        // blank item name, a room of another inspection, an unknown state with a blank name, an id
        // that isn't a number or text, and an unknown kind.
        const QList<QJsonObject> envios{
            {{"tipo", "comodo"}, {"id_comodo", "p1"}, {"comodo_nome", "   "}},
            {{"tipo", "comodo"}, {"id_comodo", "p1"}, {"comodo_nome", "Outro nome"}},
            {{"tipo", "comodo"}, {"id_comodo", "p2"}, {"comodo_nome", longo}},
            {{"tipo", "item"}, {"id_comodo", "p1"}, {"id_item", "q1"}, {"item_nome", " "}},
            {{"tipo", "item"}, {"id_comodo", alheio}, {"id_item", item.id}, {"estado", "ruim"}},
            {{"tipo", "item"}, {"id_comodo", sala}, {"id_item", item.id}, {"estado", "quebrado"},
                {"item_nome", "  "}},
            {{"tipo", "item"}, {"id_comodo", true}, {"id_item", item.id}, {"estado", "ruim"}},
            {{"tipo", "desconhecido"}},
        };
        for (int i = 0; i < envios.size(); ++i)
            QCOMPARE(cel->enviarJson(QStringLiteral("e%1").arg(i), envios.at(i)), 201);
        QCOMPARE(cel->enviar("dados", "vazio", "{}"), 201);
        // Valid JSON, but an array and not an object.
        QCOMPARE(cel->enviar("dados", "lista", "[1, 2]"), 201);
        Fim f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        // p1 and p2; the second send for p1 must not create a third room.
        QCOMPARE(f.r.comodosNovos, 2);
        QCOMPARE(f.r.naoLidos, 2);
        // A entrada com estado inválido ainda salva (conta), mas nada muda.
        QCOMPARE(f.r.itens, 2);
        const auto comodos = Vistorias::comodos(m_id, OkExigido(), nullptr);
        QCOMPARE(comodos.size(), antes + 2);
        // New rooms go to the end, so index antes is p1. It keeps the default name: the later send
        // with "Outro nome" doesn't rename it.
        QCOMPARE(comodos.at(antes).nome, QStringLiteral("Cômodo novo"));
        QCOMPARE(comodos.at(antes).itens.size(), 1);
        QCOMPARE(comodos.at(antes).itens.first().nome, QStringLiteral("Item novo"));
        // The 70 letters are cut to 60.
        QCOMPARE(comodos.at(antes + 1).nome, QString(60, QLatin1Char('L')));
        QCOMPARE(comodos.first().itens.first().estado, QStringLiteral("bom"));
        // A blank name doesn't erase the one the item already had.
        QCOMPARE(comodos.first().itens.first().nome, item.nome);
        // The send pointed at this inspection's room, and its item must remain without a state.
        QCOMPARE(Vistorias::comodos(outra, OkExigido(), nullptr).first().itens.first().estado,
            QString());

        // Estado vazio limpa; o cômodo provisório apagado no editor volta como novo.
        QString erroComodo;
        // Removes the room that p1 is mapped to, so the mapping now leads to a room that is gone.
        QVERIFY2(
            Vistorias::excluirComodo(comodos.at(antes).id, &erroComodo), qPrintable(erroComodo));
        // An empty state is a value and clears the field, unlike an unknown one, which is ignored.
        // The note isn't sent and so stays.
        QCOMPARE(cel->enviarJson("f1",
                     {{"tipo", "item"}, {"id_comodo", sala}, {"id_item", item.id}, {"estado", ""}}),
            201);
        // Room and item are known to the phone but the room no longer exists here, and the send
        // has no names.
        QCOMPARE(cel->enviarJson("f2",
                     {{"tipo", "item"}, {"id_comodo", "p1"}, {"id_item", "q1"}, {"estado", "bom"}}),
            201);
        f = receber(m_id);
        QVERIFY(f.ok);
        // p1 is created again. The one item counted is the state cleared in sala; q1 isn't
        // recreated, so the new room ends up with no items.
        QCOMPARE(f.r.comodosNovos, 1);
        QCOMPARE(f.r.itens, 1);
        QCOMPARE(
            Vistorias::comodos(m_id, OkExigido(), nullptr).first().itens.first().estado, QString());
        QCOMPARE(Vistorias::comodos(m_id, OkExigido(), nullptr).first().itens.first().observacao,
            QStringLiteral("antes"));
        QCOMPARE(Vistorias::comodos(m_id, OkExigido(), nullptr).last().itens.size(), 0);
    }

    // O serviço que manda de novo o que já entrou (o mesmo envelope com o
    // número antigo ou um novo, ou postado de novo com o mesmo id) e números
    // que não são inteiros acima de 0: nada volta a mexer no item que o
    // escritório mudou depois.
    void entradaServidaDeNovo_data()
    {
        // "pagina" and "mesmo" list the applied entry again, "postado" sends it again through the
        // service, and "novo" lists an id not seen before under the number given.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QVariant>("seq");
        QTest::addColumn<QString>("resumo");
        const QString jaEntrou = QStringLiteral("Nada novo do celular. 1 envio(s) já tinham "
                                                "entrado e não foram aplicados de novo.");
        const QString invalido = QStringLiteral("Nada novo do celular. 1 envio(s) não puderam ser "
                                                "lidos: \"i9\" (número de ordem inválido).");
        // 2 is below the last position, 4, so the number alone is enough to know that it has
        // passed.
        QTest::newRow("seq abaixo da última") << "pagina" << QVariant(2) << jaEntrou;
        // 5 is a new position, so it is the id, already marked as applied, that stops it.
        QTest::newRow("mesmo envelope com seq nova") << "mesmo" << QVariant(5) << jaEntrou;
        // No number is given because the service assigns it when the envelope is posted.
        QTest::newRow("postado de novo com o mesmo id") << "postado" << QVariant() << jaEntrou;
        QTest::newRow("seq negativa") << "novo" << QVariant(-5) << invalido;
        // Far outside the range of a 64-bit integer, so converting it before checking would give a
        // meaningless position.
        QTest::newRow("seq enorme") << "novo" << QVariant(9.9e300) << invalido;
        // Rounding it would invent a position that the service never gave.
        QTest::newRow("seq quebrada") << "novo" << QVariant(6.5) << invalido;
        QTest::newRow("seq em texto") << "novo" << QVariant(QStringLiteral("6")) << invalido;
        QTest::newRow("seq zero") << "novo" << QVariant(0) << invalido;
        // Um id que ainda não entrou, servido bem na última posição: já passou,
        // e a busca termina sem pedi-lo.
        QTest::newRow("id novo na última seq") << "novo" << QVariant(4) << jaEntrou;
        // From 2^53 on, a double can't tell every integer from the next (2^53 + 1 reads as 2^53).
        // The number is whole and positive, so it gets a different reason from the rows above.
        QTest::newRow("seq 2^53")
            << "novo" << QVariant(9007199254740992.0)
            << QStringLiteral("Nada novo do celular. 1 envio(s) não puderam ser lidos: \"i9\" "
                              "(número de ordem além do que a página traz).");
    }
    void entradaServidaDeNovo()
    {
        QFETCH(QString, caso);
        QFETCH(QVariant, seq);
        QFETCH(QString, resumo);
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        const qint64 sala = primeiroComodo(m_id);
        Vistorias::Item item = Vistorias::comodos(m_id, OkExigido(), nullptr).first().itens.first();
        // Kept in a variable to be served again byte for byte; sealing it a second time would give
        // another nonce and other bytes.
        const QByteArray envelope = Celular::fechar(cel->chave(), cel->rotulo("i1"),
            json({{"tipo", "item"}, {"id_comodo", sala}, {"id_item", item.id}, {"estado", "ruim"},
                {"observacao", "riscado depois"}}));
        QCOMPARE(cel->postar("dados", "i1", envelope), 201);
        // Three more entries bring the last position to 4, which the numbers in the rows are
        // measured against.
        for (int i = 2; i <= 4; ++i)
            QCOMPARE(cel->enviarJson(QStringLiteral("h%1").arg(i),
                         {{"tipo", "vistoria"}, {"leitura_luz", QString::number(i)}}),
                201);
        Fim f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        QCOMPARE(f.r.itens, 1);
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 4);
        // O escritório muda o item depois.
        item.estado = QStringLiteral("bom");
        // A later edit in the office. If the old entry were applied again, it would bring back
        // "ruim" and "riscado depois".
        item.observacao = QStringLiteral("consertado");
        QVERIFY(Vistorias::salvarItem(item));

        if (caso == QLatin1String("pagina")) {
            servir(seq, "i1", envelope);
            QVariantMap e = estadoDaSessao();
            // A fixed answer for the list, so the old number is shown even though the program asks
            // for what comes after 4.
            m_sim->roteirizar(
                QStringLiteral("/v1/vistorias/campo/") + cel->codigo() + "/lancamentos",
                Simulador::Resposta::json({{"lancamentos", e.value("lancamentos")}}));
        } else if (caso == QLatin1String("mesmo")) {
            servir(seq, "i1", envelope);
        } else if (caso == QLatin1String("postado")) {
            QCOMPARE(cel->postar("dados", "i1", envelope), 201);
        } else {
            // Sealed properly under its own id, so nothing but the number can cause the rejection.
            const QByteArray outro = Celular::fechar(cel->chave(), cel->rotulo("i9"),
                json({{"tipo", "item"}, {"id_comodo", sala}, {"id_item", item.id},
                    {"estado", "regular"}, {"observacao", "de novo"}}));
            servir(seq, "i9", outro);
            m_sim->roteirizar(
                QStringLiteral("/v1/vistorias/campo/") + cel->codigo() + "/lancamentos",
                Simulador::Resposta::json(
                    {{"lancamentos", estadoDaSessao().value("lancamentos")}}));
        }
        f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        // No item may be counted; the summary then says whether the entry was old or had a bad
        // number.
        QCOMPARE(f.r.itens, 0);
        QCOMPARE(VistoriaCampo::resumo(f.r), resumo);
        const Vistorias::Item agora
            = Vistorias::comodos(m_id, OkExigido(), nullptr).first().itens.first();
        QCOMPARE(agora.estado, QStringLiteral("bom"));
        QCOMPARE(agora.observacao, QStringLiteral("consertado"));
        // The position must not go back, and must not jump to a number such as 2^53. 5 is allowed
        // for the rows in which a fifth entry is served.
        QVERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq >= 4);
        QVERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq <= 5);
    }

    // Ids de entrada com espaço ou acento entram; os que não podem virar nome
    // de arquivo ficam anotados com o motivo, e o resumo os nomeia.
    void idsDeEntrada()
    {
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        const QString longo(61, QLatin1Char('x'));
        // The first two must be accepted; the slash, the ".." and the 61-character one can't
        // become file names.
        const QStringList ids{QStringLiteral("sala de estar"), QStringLiteral("cômodo-ç"),
            QStringLiteral("a/b"), QStringLiteral(".."), longo};
        // Put straight into the list, numbered 1 to 5, because the service itself refuses names
        // such as "../x" when they are posted.
        for (int i = 0; i < ids.size(); ++i)
            servir(i + 1, ids.at(i),
                Celular::fechar(cel->chave(), cel->rotulo(ids.at(i)),
                    json({{"tipo", "comodo"}, {"id_comodo", QStringLiteral("p%1").arg(i)},
                        {"comodo_nome", ids.at(i).left(20)}})));
        const int antes = Vistorias::comodos(m_id, OkExigido(), nullptr).size();
        const Fim f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        // From the first two ids, which have spaces and accents.
        QCOMPARE(f.r.comodosNovos, 2);
        QCOMPARE(Vistorias::comodos(m_id, OkExigido(), nullptr).size(), antes + 2);
        QCOMPARE(VistoriaCampo::resumo(f.r),
            QStringLiteral("Chegaram do celular: 2 cômodos novos. 3 envio(s) não puderam ser "
                           "lidos: \"a/b\" (nome de envio inválido); \"..\" (nome de envio "
                           "inválido); \"%1\" (nome de envio inválido).")
                .arg(longo));
        // The refused ones are stored with number, id and reason, so they can still be traced
        // after the service has dropped them.
        QCOMPARE(Apoio::texto("SELECT seq, id_entrada, motivo FROM vistoria_campo_recusadas ORDER "
                              "BY seq"),
            QStringLiteral("3|a/b|nome de envio inválido\n4|..|nome de envio inválido\n5|%1|nome "
                           "de envio inválido")
                .arg(longo));
        // A confirmação passa por elas: não voltam.
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 5);
        QVERIFY(estadoDaSessao().value("lancamentos").toList().isEmpty());
        // O fim da sessão leva tudo dela, de uma vez.
        VistoriaCampo::limpar(VistoriaCampo::carregarSessao(m_id, OkExigido()).codigo, m_id);
        // The tables tied to the session must be empty after limpar, including the marks and the
        // refusals.
        for (const char* t : {"vistoria_campo", "vistoria_campo_ids", "vistoria_campo_aplicadas",
                 "vistoria_campo_recusadas"})
            QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0);
    }

    // Uma leitura do mapa de ids que falha para a busca com o motivo e não
    // grava nada: nem cômodo novo, nem item novo, nem marca.
    void leituraQueFalhaNaoGrava_data()
    {
        // Chooses which lookup fails: a new room's id or a new item's id in an existing room.
        QTest::addColumn<bool>("doItem");
        QTest::newRow("id do cômodo") << false;
        QTest::newRow("id do item") << true;
    }
    void leituraQueFalhaNaoGrava()
    {
        QFETCH(bool, doItem);
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        const qint64 sala = primeiroComodo(m_id);
        // Both use an id made up by the phone, so applying them requires reading the mapping
        // table.
        const QJsonObject o = doItem
            ? QJsonObject{{"tipo", "item"}, {"id_comodo", sala}, {"id_item", "q1"},
                {"item_nome", "Porta"}}
            : QJsonObject{{"tipo", "comodo"}, {"id_comodo", "p1"}, {"comodo_nome", "Varanda"}};
        QCOMPARE(cel->enviarJson("e1", o), 201);
        const auto antes = Vistorias::comodos(m_id, OkExigido(), nullptr);
        // The lookup now fails instead of finding nothing. Taking that as "unknown id" would
        // create a duplicate.
        QVERIFY(sql("ALTER TABLE vistoria_campo_ids RENAME TO ids_fora"));
        Fim f = receber(m_id);
        // Restored before the checks, because the second fetch needs it.
        QVERIFY(sql("ALTER TABLE ids_fora RENAME TO vistoria_campo_ids"));
        QVERIFY(!f.ok);
        QVERIFY2(f.erro.startsWith(QStringLiteral("Não consegui ler a vistoria para aplicar o que "
                                                  "veio do celular: ")),
            qPrintable(f.erro));
        const auto depois = Vistorias::comodos(m_id, OkExigido(), nullptr);
        QCOMPARE(depois.size(), antes.size());
        QCOMPARE(depois.first().itens.size(), antes.first().itens.size());
        // No mark and no advance in position, so the entry is still there to be fetched again.
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_campo_aplicadas").toInt(), 0);
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 0);
        // Com o banco de volta, entra uma vez.
        f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        // The room row adds one room and no item; the item row adds one item and no room.
        QCOMPARE(
            Vistorias::comodos(m_id, OkExigido(), nullptr).size(), antes.size() + (doItem ? 0 : 1));
        QCOMPARE(Vistorias::comodos(m_id, OkExigido(), nullptr).first().itens.size(),
            antes.first().itens.size() + (doItem ? 1 : 0));
    }

    // A página derrubada noutro processo na escrita pedida: cada entrada
    // ficou inteira ou não ficou, e a busca de novo não faz cômodo nem item
    // duas vezes.
    void quedaNoMeioDaPagina_data()
    {
        // The number of the write in which the helper dies. The page has to take at least 61
        // writes: with fewer, the helper would end normally and the comparison with 9 would fail.
        QTest::addColumn<int>("escrita");
        for (const int n : {1, 2, 3, 4, 5, 6, 9, 14, 23, 37, 61})
            QTest::newRow(qPrintable(QStringLiteral("escrita %1").arg(n))) << n;
    }
    void quedaNoMeioDaPagina()
    {
        QFETCH(int, escrita);
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        const int antes = Vistorias::comodos(m_id, OkExigido(), nullptr).size();
        // 15 rooms, each with one item, make 30 entries in the order room, item, room, item.
        constexpr int n = 15;
        for (int i = 0; i < n; ++i) {
            const QString p = QStringLiteral("p%1").arg(i);
            QCOMPARE(cel->enviarJson(QStringLiteral("c%1").arg(i),
                         {{"tipo", "comodo"}, {"id_comodo", p},
                             {"comodo_nome", QStringLiteral("Quarto %1").arg(i)}}),
                201);
            QCOMPARE(
                cel->enviarJson(QStringLiteral("i%1").arg(i),
                    {{"tipo", "item"}, {"id_comodo", p}, {"id_item", QStringLiteral("q%1").arg(i)},
                        {"item_nome", "Janela"}, {"estado", "ruim"}}),
                201);
        }
        // Makes sure that the helper really died on the way; otherwise the checks below would
        // prove nothing about an interruption.
        QCOMPARE(receberNoutroProcesso(escrita), 9);
        // Nada pela metade: cada entrada com marca tem o seu id mapeado e o que
        // ela criou; nada criado sem marca.
        const int comodosNovos = Vistorias::comodos(m_id, OkExigido(), nullptr).size() - antes;
        // Three counts have to agree: rooms created, marks of the c entries and ids mapped from p.
        // A difference means that an entry was cut between its writes.
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_campo_aplicadas WHERE id_entrada LIKE "
                       "'c%'")
                     .toInt(),
            comodosNovos);
        QCOMPARE(
            valor("SELECT COUNT(*) FROM vistoria_campo_ids WHERE provisorio LIKE 'p%'").toInt(),
            comodosNovos);
        // The same comparison for the items, which carry name and state from the same entry.
        const int itens = valor("SELECT COUNT(*) FROM vistoria_itens WHERE nome = 'Janela' AND "
                                "estado = 'ruim'")
                              .toInt();
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_campo_aplicadas WHERE id_entrada LIKE "
                       "'i%'")
                     .toInt(),
            itens);
        QCOMPARE(
            valor("SELECT COUNT(*) FROM vistoria_campo_ids WHERE provisorio LIKE 'q%'").toInt(),
            itens);
        // Counting without the state must give the same number, or an item was created and then
        // left without its state.
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_itens WHERE nome = 'Janela'").toInt(), itens);

        const Fim f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        // Each of the 30 entries is either recognised as already applied or applied now. If the
        // helper completed 3, the fetch reports 3 plus 27.
        QCOMPARE(f.r.jaAplicados + f.r.comodosNovos + f.r.itens, 2 * n);
        const auto comodos = Vistorias::comodos(m_id, OkExigido(), nullptr);
        QCOMPARE(comodos.size(), antes + n);
        // Together with the room count, 15 different names show that no room was created twice.
        QSet<QString> nomes;
        for (int i = antes; i < comodos.size(); ++i) {
            nomes.insert(comodos.at(i).nome);
            QCOMPARE(comodos.at(i).itens.size(), 1);
            QCOMPARE(comodos.at(i).itens.first().estado, QStringLiteral("ruim"));
        }
        QCOMPARE(nomes.size(), n);
        // All 30 confirmed, whether they went in before or after the interruption.
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 2 * n);
    }

    // O que não se lê conta como não lido e é confirmado; nunca vira caminho.
    void enviosIlegiveis_data()
    {
        // Chooses what is damaged in the photo file, which is the first of two entries; the
        // description after it stays good.
        QTest::addColumn<QString>("estrago");
        QTest::newRow("resumo errado") << "sha256";
        QTest::newRow("sem resumo e adulterado") << "adulterado";
        QTest::newRow("outro rótulo") << "rotulo";
        QTest::newRow("id com barra") << "caminho";
        QTest::newRow("arquivo 404") << "404";
    }
    void enviosIlegiveis()
    {
        QFETCH(QString, estrago);
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        const qint64 sala = primeiroComodo(m_id);
        QCOMPARE(cel->enviar("foto", "f1", jpeg(4)), 201);
        QCOMPARE(
            cel->enviarJson("d1", {{"tipo", "foto"}, {"arquivo", "f1"}, {"id_comodo", sala}}), 201);
        // Works on copies of the list and the files, which are put together and stored again after
        // the damage.
        QVariantMap e = estadoDaSessao();
        QVariantList l = e.value("lancamentos").toList();
        QVariantMap primeiro = l.first().toMap();
        QVariantMap arquivos = e.value("arquivos").toMap();
        if (estrago == QLatin1String("sha256")) {
            // A digest of the right length that doesn't match the file.
            primeiro.insert("sha256", QString(64, QLatin1Char('0')));
        } else if (estrago == QLatin1String("adulterado")) {
            // Flips one bit in the middle and blanks the digest, so the GCM tag is what has to
            // notice it.
            QByteArray b = arquivos.value("f1").toByteArray();
            b[b.size() / 2] = char(b.at(b.size() / 2) ^ 0x40);
            arquivos.insert("f1", b);
            primeiro.insert("sha256", QString());
        } else if (estrago == QLatin1String("rotulo")) {
            // Sealed with the right key but for the id f9, and with a correct digest: just the
            // label gives it away.
            const QByteArray b = Celular::fechar(cel->chave(), cel->rotulo("f9"), jpeg(4));
            arquivos.insert("f1", b);
            primeiro.insert("sha256", VistoriaCampo::sha256Hex(b));
        } else if (estrago == QLatin1String("caminho")) {
            // An id that would climb out of the folder if it were used as a file name.
            primeiro.insert("id", "../f1");
        } else {
            // The list still announces the file, but asking for it finds nothing.
            arquivos.remove("f1");
        }
        l[0] = primeiro;
        e.insert("lancamentos", l);
        e.insert("arquivos", arquivos);
        porNoEstado(e);
        m_sim->limparPedidos();
        const Fim f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        // One unread entry and no photo: the description was read, but its file never came.
        QCOMPARE(f.r.naoLidos, 1);
        QCOMPARE(f.r.fotos, 0);
        // Both entries are passed. A damaged one that was never confirmed would come back in each
        // fetch.
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 2);
        QVERIFY(Vistorias::fotosDoComodo(m_id, sala, OkExigido()).isEmpty());
        // The id must be refused before it is used in a request path, not just before writing to
        // disk.
        for (const Simulador::Pedido& p : m_sim->pedidos())
            QVERIFY2(!p.caminhoCodificado.contains(QStringLiteral("..")),
                qPrintable(p.caminhoCodificado));
        QVERIFY(QDir(Vistorias::pastaFotos(m_id)).entryList({"campo-*"}).isEmpty());
        // The path function also refuses such names by itself and returns an empty path.
        QCOMPARE(VistoriaCampo::caminhoFotoCampo(m_id, QStringLiteral("../f1")), QString());
        QCOMPARE(VistoriaCampo::caminhoFotoCampo(m_id, QStringLiteral("..")), QString());
    }

    // O arquivo que o serviço não entrega agora para a busca; nada se confirma.
    void arquivoForaDoAr()
    {
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        QCOMPARE(cel->enviarJson("a", {{"tipo", "vistoria"}, {"chaves", "3"}}), 201);
        QCOMPARE(cel->enviarJson("b", {{"tipo", "vistoria"}, {"leitura_gas", "9"}}), 201);
        // A 503 may pass, unlike the 404 in enviosIlegiveis, so the entry must not be given up as
        // unread.
        m_sim->roteirizar(QStringLiteral("/v1/vistorias/campo/") + cel->codigo() + "/arquivos/b",
            Simulador::Resposta::json({}, 503));
        Fim f = receber(m_id);
        QVERIFY(!f.ok);
        QVERIFY2(f.erro.startsWith(QStringLiteral("O servidor respondeu 503")), qPrintable(f.erro));
        // The failed fetch still reports what it managed to apply before stopping.
        QVERIFY(f.r.cabecalho);
        QCOMPARE(Vistorias::carregar(m_id, OkExigido(), nullptr).chaves, QStringLiteral("3"));
        // Entry a is already applied, but the position moves with the page, and this page didn't
        // finish.
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 0);
        QCOMPARE(estadoDaSessao().value("lancamentos").toList().size(), 2);
        f = receber(m_id);
        QVERIFY(f.ok);
        QCOMPARE(Vistorias::carregar(m_id, OkExigido(), nullptr).leitura_gas, QStringLiteral("9"));
        // The second fetch goes over both entries again and this time reaches the end.
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 2);
    }

    // A confirmação recusada: ultima_seq já andou, a próxima busca pede depois dela.
    void confirmacaoRecusada()
    {
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        QCOMPARE(cel->enviarJson("a", {{"tipo", "vistoria"}, {"chaves", "3"}}), 201);
        // The entry is fetched and applied normally; it is the last request, the confirmation,
        // that fails.
        m_sim->roteirizar(QStringLiteral("/v1/vistorias/campo/") + cel->codigo() + "/confirmar",
            Simulador::Resposta::json({{"mensagem", "fila cheia"}}, 500));
        const Fim f = receber(m_id);
        QVERIFY(!f.ok);
        QCOMPARE(f.erro, QStringLiteral("O servidor respondeu 500: fila cheia."));
        // The position is saved before the service is told, so a lost confirmation doesn't cause
        // the entry to be applied twice.
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 1);
        m_sim->limparPedidos();
        QVERIFY(receber(m_id).ok);
        QCOMPARE(m_sim->pedidos().first().consulta.queryItemValue("depois"), QStringLiteral("1"));
        // Asking after 1 brings nothing new, so the list is the single request and there is
        // nothing to confirm.
        QCOMPARE(m_sim->pedidos().size(), 1);
    }

    // Páginas com "mais": a seguinte pede depois da maior seq já aplicada.
    void paginas()
    {
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        // Makes the simulator give at most two entries per page. init removes this key again, as
        // it starts with the same prefix.
        m_sim->estado().insert(QStringLiteral("vistoria_campo.pagina"), 2);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(
                cel->enviarJson(QStringLiteral("n%1").arg(i),
                    {{"tipo", "vistoria"}, {"observacoes", QStringLiteral("volta %1").arg(i)}}),
                201);
        m_sim->limparPedidos();
        const Fim f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        // All five write the same field, so the last one sent has to be the last one applied.
        QCOMPARE(
            Vistorias::carregar(m_id, OkExigido(), nullptr).observacoes, QStringLiteral("volta 4"));
        QStringList depois;
        for (const Simulador::Pedido& p : m_sim->pedidos())
            if (p.caminho.endsWith(QLatin1String("/lancamentos")))
                depois << p.consulta.queryItemValue("depois");
        // Five entries in pages of two: the first asks after 0, the second after 2 and the third,
        // with one entry, after 4.
        QCOMPARE(depois, (QStringList{"0", "2", "4"}));
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 5);
        // Uma página vazia termina sem confirmar nada.
        m_sim->limparPedidos();
        const Fim g = receber(m_id);
        QVERIFY(g.ok);
        QCOMPARE(VistoriaCampo::resumo(g.r), QStringLiteral("Nada novo do celular."));
        // Just the list was asked for; a confirmation would be a second request.
        QCOMPARE(m_sim->pedidos().size(), 1);
    }

    // Um envio com um número que salta para o fim do que o JSON guarda não vira
    // a posição: o que o celular manda depois dele continua chegando.
    void saltoNaoEscondeOQueVemDepois()
    {
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        // Placed in the list before the phone's real send. The envelope is good, so the number is
        // the reason to refuse it.
        servir(9007199254740992.0, "salto",
            Celular::fechar(cel->chave(), cel->rotulo("salto"),
                json({{"tipo", "vistoria"}, {"chaves", "do salto"}})));
        QCOMPARE(
            cel->enviarJson(QStringLiteral("a1"), {{"tipo", "vistoria"}, {"chaves", "1"}}), 201);
        Fim f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        QCOMPARE(Vistorias::carregar(m_id, OkExigido(), nullptr).chaves, QStringLiteral("1"));
        QCOMPARE(VistoriaCampo::resumo(f.r),
            QStringLiteral("Chegaram do celular: leituras/chaves/observações. 1 envio(s) não "
                           "puderam ser lidos: \"salto\" (número de ordem além do que a página "
                           "traz)."));
        const qint64 depoisDaPrimeira = VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq;
        // If the position had jumped to 2^53, the next fetch would ask for what comes after it and
        // the phone's later sends would never appear.
        QVERIFY(depoisDaPrimeira < 100);
        QCOMPARE(
            cel->enviarJson(QStringLiteral("a2"), {{"tipo", "vistoria"}, {"chaves", "2"}}), 201);
        f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        QCOMPARE(Vistorias::carregar(m_id, OkExigido(), nullptr).chaves, QStringLiteral("2"));
        // It still advances with the normal entries, by small steps.
        QVERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq > depoisDaPrimeira);
        QVERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq < 100);
    }

    // Uma busca por vez no programa inteiro; sem sessão, esse aviso vem antes.
    void umaBuscaPorVez()
    {
        QVERIFY(abrirSessao(m_id));
        // A second session, so the refusal below is about the fetch already running and not about
        // a missing session.
        const qint64 outra = Vistorias::criar(5, QStringLiteral("intermediaria"));
        QVERIFY(abrirSessao(outra));
        Simulador::Resposta lenta = Simulador::Resposta::json({{"lancamentos", QVariantList()}});
        // The delay keeps the first fetch unfinished while the next calls are made.
        lenta.atrasoMs = 300;
        // Given without a session code, so the delay applies to the paths under it.
        m_sim->roteirizar(QStringLiteral("/v1/vistorias/campo/"), lenta);
        Fim primeira;
        VistoriaCampo::receber(
            m_id, [&](bool ok, const VistoriaCampo::Recebido& r, const QString& e) {
                primeira = {true, ok, r, e};
            });
        // True as soon as receber returns, before the event loop has run.
        QVERIFY(VistoriaCampo::recebendo());
        Fim segunda;
        VistoriaCampo::receber(
            outra, [&](bool ok, const VistoriaCampo::Recebido& r, const QString& e) {
                segunda = {true, ok, r, e};
            });
        // Checked without waiting: the refusal has to come before the call returns.
        QVERIFY(segunda.chegou);
        QCOMPARE(segunda.erro,
            QStringLiteral("Já estou buscando o que veio do celular. Espere um pouco."));
        const qint64 semSessao = Vistorias::criar(5, QStringLiteral("intermediaria"));
        VistoriaCampo::receber(
            semSessao, [&](bool ok, const VistoriaCampo::Recebido& r, const QString& e) {
                segunda = {true, ok, r, e};
            });
        // The first fetch is still running, so this message also shows which check is made first.
        // segunda is overwritten by this call.
        QCOMPARE(segunda.erro, QStringLiteral("Esta vistoria não está aberta no celular."));
        // The first fetch has to end inside this test, because its callback writes to a local
        // variable.
        QTRY_VERIFY(primeira.chegou);
        QVERIFY(primeira.ok);
        QVERIFY(!VistoriaCampo::recebendo());
        // cleanup takes care of the session of m_id; this one has to be cleared here.
        VistoriaCampo::limpar(VistoriaCampo::carregarSessao(outra, OkExigido()).codigo, outra);
    }

    // A foto do celular que não grava na pasta da vistoria para a busca: a linha e
    // o arquivo campo ficam, nada se confirma, e a próxima busca a põe.
    void fotoQueNaoGrava()
    {
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        const qint64 sala = primeiroComodo(m_id);
        const QByteArray bytes = jpeg(5);
        // A photo's id comes from the JPEG generated at the large size, not from the bytes the
        // phone sent. Repeating that step here tells which file the fetch will try to write.
        const QString id = Anuncios::idDaFoto(Anuncios::gerarJpeg(
            QImage::fromData(bytes), Anuncios::ladoGrande, Anuncios::bytesGrande));
        const QString bloqueio = Vistorias::caminhoFoto(m_id, id, true);
        // A folder in the place of the file makes the write fail without touching permissions.
        QVERIFY(QDir().mkpath(bloqueio));
        // The description goes first, so the photo is completed, and fails, when the file entry is
        // applied.
        QCOMPARE(
            cel->enviarJson("d", {{"tipo", "foto"}, {"arquivo", "f"}, {"id_comodo", sala}}), 201);
        QCOMPARE(cel->enviar("foto", "f", bytes), 201);
        Fim f = receber(m_id);
        QVERIFY(!f.ok);
        QVERIFY2(f.erro.startsWith(QStringLiteral("Não consegui gravar a foto em ")),
            qPrintable(f.erro));
        // The downloaded file stays on disk although the entry was undone.
        QVERIFY(QFile::exists(VistoriaCampo::caminhoFotoCampo(m_id, QStringLiteral("f"))));
        // A entrada do arquivo voltou atrás inteira: a descrição espera por ela.
        QCOMPARE(Apoio::texto("SELECT id_comodo, tem_arquivo FROM vistoria_campo_fotos"),
            QStringLiteral("%1|0").arg(sala));
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 0);
        // rmdir removes just an empty folder, so this also shows that nothing was written inside
        // it.
        QVERIFY(QDir().rmdir(bloqueio));
        f = receber(m_id);
        QVERIFY2(f.ok, qPrintable(f.erro));
        QCOMPARE(f.r.fotos, 1);
        // The photo has the id predicted above, which confirms that the blocked path was the right
        // one.
        QCOMPARE(Vistorias::fotosDoComodo(m_id, sala, OkExigido()), QStringList{id});
        QVERIFY(!QFile::exists(VistoriaCampo::caminhoFotoCampo(m_id, QStringLiteral("f"))));
    }

    // A foto do celular que não se grava como arquivo campo: a busca para com o caminho.
    void arquivoCampoQueNaoGrava()
    {
        QVERIFY(abrirSessao(m_id));
        auto cel = celular();
        QCOMPARE(cel->enviar("foto", "g", jpeg(6)), 201);
        const QString campo = VistoriaCampo::caminhoFotoCampo(m_id, QStringLiteral("g"));
        // A folder with something inside can't be replaced by a file, so saving the downloaded
        // photo fails.
        QVERIFY(QDir().mkpath(campo + QStringLiteral("/dentro")));
        const Fim f = receber(m_id);
        // Removed before the checks, so a failed one doesn't leave it behind.
        QVERIFY(QDir(campo).removeRecursively());
        QVERIFY(!f.ok);
        QCOMPARE(f.erro,
            QStringLiteral("Não consegui gravar a foto do celular em ")
                + QDir::toNativeSeparators(campo));
        // Nothing was stored here, so the entry must remain unconfirmed in the service.
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 0);
    }
};

// Runs the private slots as tests, calling init and cleanup around each one. The class uses
// Q_OBJECT inside a .cpp, so the file generated by moc has to be included after it.
QTEST_MAIN(TstVistoriasCampo)
#include "tst_vistorias_campo.moc"
