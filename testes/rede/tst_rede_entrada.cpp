/*
 * Drives SyncRede through its ways of joining an office network (an approved request, a backup
 * password or recovery key, or turning the network on) against a simulated service. Calls under
 * test are asynchronous: esperar and consultar hand them a callback, wait for it, and return a
 * copy of what it wrote. Checks then look at the reply text, the local database, the token store
 * and the requests the simulator recorded. A new database and simulator are opened before each
 * test, but SyncRede is one shared instance, so init resets its situation and cleanup waits for
 * its work to end. Tests with a _data twin run once per row of that table.
 */
#include "Apoio.h"
#include "ApoioBackup.h"
#include "ApoioRede.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "OkExigido.h"
#include "RedeNoPortao.h"
#include "SyncLotes.h"
#include "SyncRede.h"
#include "SyncRedeNosTestes.h"

#include <sodium.h>

#include <QCryptographicHash>
#include <QDate>
#include <QJsonArray>
#include <QtTest>

// Ligar a rede e entrar nela. Este processo é o computador que liga ou entra;
// o computador 1 da rede ("Recepção", instalação "inst-outro", o responsável)
// fala pelo cliente cru do ApoioRede.
namespace {

// The trailing space is part of the secret. entrarComSegredoErrado offers the same words without
// it and expects a refusal, so a trim anywhere between the typed text and the key derivation would
// show up there.
const QString senha = QStringLiteral("senha do backup ");
// Text that CofreToken::ondeEstaGuardado() must return for the checks on an emptied token_api
// column to run; it is compared whole, so a change of wording there must be repeated here.
const QString cofre = QStringLiteral("cofre de senhas do sistema");

// Quanto uma chamada espera a resposta. Entrar com a senha deriva a chave
// (Argon2id de 256 MB) duas vezes e traz e manda a foto do banco: numa máquina
// carregada isso passa de 30 s. O limite só conta quando algo não responde.
constexpr int kLimiteMs = 120000;

// Outcome of a call that answers with success and text. Until the callback runs it reads as not
// finished, not ok and without text, which is also what a timeout returns; tests that expect a
// failure should check terminou or the text, since ok == false alone would accept silence.
struct Fim
{
    bool terminou = false;
    bool ok = false;
    QString texto;
};

// Same idea for a query of the join request. The starting state is Falha, a value the service can
// also cause, so only terminou or the text tells a real failure from an answer that never came.
struct FimPedido
{
    bool terminou = false;
    SyncRede::EstadoPedido estado = SyncRede::Falha;
    QString texto;
};

// Reads one value of the local network state by its key. The value comes back as text, which is
// why numbers and flags are compared with strings such as "2" or "1" in the tests.
QString estado(const char* chave)
{
    return SyncRede::valorEstado(QString::fromLatin1(chave), OkExigido());
}

// The column name is pasted into the SQL because a bound parameter can stand for a value but not
// for a column, so pass only literals. NULL and an empty text both come back as an empty string;
// tests that need to know that no row exists count the rows instead.
QString doCadastro(const char* coluna)
{
    return Apoio::valor(QStringLiteral("SELECT %1 FROM meu_cadastro ORDER BY id LIMIT 1")
                            .arg(QLatin1String(coluna)))
        .toString();
}

// A body that is not a JSON object, or a default Pedido taken from an empty list with value(0),
// gives an empty object, so the comparison that follows fails instead of crashing.
QJsonObject corpo(const Simulador::Pedido& p)
{
    return QJsonDocument::fromJson(p.corpo).object();
}

// O código como o outro computador o calcula, feito aqui à parte.
QString codigoAParte(const QByteArray& chave, const QString& id)
{
    // The key bytes come first and the id follows as text, with no separator. Both computers must
    // join them in this order, or the two people comparing codes would read different numbers.
    const QByteArray d = QCryptographicHash::hash(chave + id.toUtf8(), QCryptographicHash::Sha256);
    quint64 n = 0;
    // Builds a 64-bit number with the first digest byte as the most significant. The cast to
    // quint8 matters: a char of 0x80 or more may be negative, and its sign bits would overwrite
    // the bytes already shifted in.
    for (int i = 0; i < 8; ++i)
        n = (n << 8) | quint8(d.at(i));
    // Padding keeps the code at six digits when the remainder is small: 56422 becomes "056422" and
    // is then split as "056 422"; 1919 becomes "001 919".
    const QString s = QString::number(n % 1000000).rightJustified(6, QLatin1Char('0'));
    return s.left(3) + QLatin1Char(' ') + s.mid(3);
}

} // namespace

// Lets the enum travel inside a QVariant, which QTest::addColumn and QFETCH need for the
// "esperado" column. The macro specialises a Qt template, so it has to stay at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(SyncRede::EstadoPedido)

class TstRedeEntrada : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Made by init and destroyed by cleanup, so scripted answers, recorded requests and service
    // state don't pass from one test to the next.
    std::unique_ptr<Simulador> m_sim;
    // The office's data key in tests that set it up by hand; 32 bytes is the size the entry code
    // accepts. Tests built on escritorioComBackup use the key that turning the backup on created,
    // not this one.
    const QByteArray m_chave = QByteArray(32, 'k');
    // Se a última chamada já respondeu: a limpeza espera por ela antes de fechar
    // o banco, para que o resto dela não caia no teste seguinte.
    std::function<bool()> m_respondida;

    // The instance outlives the tests, so whatever it keeps in memory carries over unless init or
    // cleanup resets it.
    SyncRede* rede() { return SyncRede::instancia(); }

    // O fim fica fora da pilha: uma resposta que chegue depois do limite (o
    // teste já falhou e saiu) escreve nele, nunca num quadro que já se foi.
    template <typename F> F aguardar(const std::shared_ptr<F>& f, int limiteMs)
    {
        // Captures the shared pointer by value, so the result stays alive until cleanup has asked
        // about it, even when the test function has already returned.
        m_respondida = [f] { return f->terminou; };
        // A timeout only warns here. The caller gets the default values back and its own checks
        // fail, which keeps the failure at the line of the test that made the call.
        if (!Apoio::esperar([&f] { return f->terminou; }, limiteMs))
            qWarning() << "sem resposta em" << limiteMs << "ms";
        // Returns a copy, so an answer arriving later changes the shared object but not the values
        // the test is already comparing.
        return *f;
    }

    // Turns a callback-style call into a blocking one: chamar receives the callback to pass on,
    // and the wait starts after chamar returns. A callback fired at once, before any waiting,
    // works too, because the wait then finds terminou already true.
    Fim esperar(const std::function<void(SyncRede::Fim)>& chamar, int limiteMs = kLimiteMs)
    {
        const auto f = std::make_shared<Fim>();
        chamar([f](bool ok, const QString& t) {
            f->terminou = true;
            f->ok = ok;
            f->texto = t;
        });
        return aguardar(f, limiteMs);
    }

    // Blocking form of consultarPedido. When the reply is an approval, the answer comes only after
    // the entry has been carried out, so tests can check the database straight after this returns.
    FimPedido consultar()
    {
        const auto f = std::make_shared<FimPedido>();
        rede()->consultarPedido([f](SyncRede::EstadoPedido e, const QString& t) {
            f->terminou = true;
            f->estado = e;
            f->texto = t;
        });
        return aguardar(f, kLimiteMs);
    }

    // Both computers talk to the same simulator, so requests of the other installation are dropped
    // here. The method is needed as well as the prefix: creating a request and asking about one
    // share the start "/v1/sync/pedidos". An empty list means nothing matched.
    QList<Simulador::Pedido> pedidosDaqui(const QByteArray& metodo, const QString& prefixo) const
    {
        QList<Simulador::Pedido> r;
        for (const Simulador::Pedido& p : m_sim->pedidosEm(prefixo))
            if (p.metodo == metodo && p.cabecalho("X-Instalacao") != "inst-outro")
                r << p;
        return r;
    }

    // A foto da rede: o banco daqui com a pessoa "Ana da rede", mandada pelo
    // computador 1; depois a pessoa sai daqui.
    void fotoDaRede(const QByteArray& chave)
    {
        // The person exists only while the photo is taken. Once the row is deleted here, finding
        // id 7001 again proves that the photo was brought down and restored, which is what temAna
        // reports.
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (7001, 'Ana da rede')"));
        QCOMPARE(ApoioRede::mandarFotoDaqui(*m_sim, m_banco->pasta().raiz(), chave), 200);
        QVERIFY(Apoio::sql("DELETE FROM pessoas WHERE id = 7001"));
    }

    // True when the network's photo has replaced the local data; false shows that the local data
    // was left alone or that the photo never arrived.
    bool temAna()
    {
        return Apoio::valor("SELECT COUNT(*) FROM pessoas WHERE id = 7001").toInt() == 1;
    }

    // O que o computador 1 vê e responde ao pedido aberto.
    ApoioRede::Resposta aprovarComoOutro(const QString& pedidoId, const QByteArray& chave)
    {
        // Computer 1 takes the public key from the service's list, not from this process's
        // database, so the key sent with the request is tested on its way to the approver too.
        const ApoioRede::Resposta lista
            = ApoioRede::pedir(*m_sim, "GET", "/v1/sync/pedidos", {}, 1);
        QByteArray publica;
        for (const QJsonValue& v : lista.json().value("pedidos").toArray())
            if (v.toObject().value("pedido_id").toVariant().toString() == pedidoId)
                publica = QByteArray::fromBase64(
                    v.toObject().value("chave_publica").toString().toLatin1());
        // The data key is sealed to the requester's public key, so only the holder of pedido_sk
        // can open it. Base64 lets the bytes travel inside JSON.
        const QJsonObject c{
            {"chave_embrulhada", QString::fromLatin1(ApoioRede::selar(chave, publica).toBase64())}};
        return ApoioRede::pedir(*m_sim, "POST", "/v1/sync/pedidos/" + pedidoId + "/aprovar",
            QJsonDocument(c).toJson(QJsonDocument::Compact), 1,
            {{"Content-Type", "application/json"}});
    }

    // Este computador volta a ser novo: sem cadastro nem token.
    static void computadorNovo()
    {
        // The token is cleared apart from the row because it may be held in the system's store,
        // outside the database, where deleting the row would not reach it.
        Apoio::sql("DELETE FROM meu_cadastro");
        CofreToken::definirToken(QString());
    }

    // O escritório com o backup ligado e a foto da rede; devolve a chave de recuperação.
    QByteArray escritorioComBackup()
    {
        // The order matters: the backup must be on before there is a data key to read, and the key
        // has to be read before computadorNovo deletes the row that holds it. The photo is
        // encrypted with that same key, so a later entry by password can open it.
        const QByteArray recuperacao = ApoioRede::ligarBackup(senha);
        const QByteArray chave = SyncRede::chaveDosDados();
        // An empty array is the failure signal, since QtTest macros that return need a void
        // function. Callers therefore check for 32 bytes before going on.
        if (recuperacao.size() != 32 || chave.size() != 32)
            return QByteArray();
        fotoDaRede(chave);
        computadorNovo();
        // Forgets the requests made by this preparation, so that the tests can count the ones made
        // by the entry itself, such as exactly one fetch of the keyring.
        m_sim->limparPedidos();
        return recuperacao;
    }

    // Opens a request and checks that it worked. The check inside a helper returns from the helper
    // only, so a failed call is recorded while the calling test carries on.
    void pedirPronto(const QString& id = QStringLiteral("abc123def456"))
    {
        const Fim f
            = esperar([&](SyncRede::Fim fim) { rede()->pedirEntrada(id, "Notebook", fim); });
        QVERIFY2(f.ok, qPrintable(f.texto));
    }

private slots:
    void initTestCase()
    {
        qputenv("VINDARA_TESTE", "1");
        RedeNoPortao::registrar();
        // Removes values that may have been inherited from the shell that started the run, so the
        // outcome does not depend on them.
        qunsetenv("VINDARA_TESTE_REDE");
        qunsetenv("VINDARA_REDE_TESTE");
        BackupNuvem::registrarNaRede();
    }

    // Runs before each test and each data row. The network of computer 1 is set up last, since it
    // is written into the simulator that abrir has just created; tests that need an office without
    // a network remove that state afterwards.
    void init()
    {
        QVERIFY(ApoioRede::abrir(m_sim, m_banco));
        // A token remembered from the previous test would not match the new database, so it is
        // dropped before anything asks for it.
        CofreToken::invalidar();
        SyncRedeNosTestes::mudarSituacao(*rede(), 0, QString());
        ApoioRede::redeDaRecepcao(*m_sim);
    }

    void cleanup()
    {
        // std::exchange takes the predicate out and leaves the member empty, so a test that makes
        // no call does not wait on the previous one's answer. An empty std::function is false and
        // skips the wait.
        if (m_respondida && !Apoio::esperar(std::exchange(m_respondida, {}), kLimiteMs))
            qWarning() << "a última chamada não respondeu na limpeza";
        // An entry may start a sync that goes on after the callback. It has to finish while the
        // database and the simulator still exist, which is why both are released at the end.
        QTRY_VERIFY_WITH_TIMEOUT(!rede()->sincronizando(), 30000);
        CofreToken::definirToken(QString());
        m_banco.reset();
        m_sim.reset();
    }

    // --- O código de conferência ---

    void codigoVerificacao_data()
    {
        // Fixed expected codes, so that an error made in the same way by the program and by
        // codigoAParte would still be noticed. The rows vary the leading zeros, where missing
        // padding would shorten the code, and the id's length and kind.
        QTest::addColumn<QByteArray>("chave");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("codigo");
        // SHA-256 de chave e id; os 8 primeiros bytes (big-endian) mod 10^6.
        QTest::newRow("sem zeros") << QByteArray(32, 'k') << "71"
                                   << "924 123";
        QTest::newRow("um zero na frente") << QByteArray(32, '\0') << "7"
                                           << "056 422";
        QTest::newRow("dois zeros na frente") << QByteArray(32, 't') << "7"
                                              << "001 919";
        QTest::newRow("dois zeros, id de cinco dígitos") << QByteArray(32, 'E') << "12345"
                                                         << "008 562";
        // Bytes 0 to 31 in order. The first one is zero, so code that treated the key as a C
        // string would hash none of it and give another code.
        QByteArray seq(32, '\0');
        for (int i = 0; i < 32; ++i)
            seq[i] = char(i);
        QTest::newRow("id com letras") << seq << "abc-9"
                                       << "439 439";
    }
    void codigoVerificacao()
    {
        QFETCH(QByteArray, chave);
        QFETCH(QString, id);
        QFETCH(QString, codigo);
        QCOMPARE(SyncRede::codigoVerificacao(chave, id), codigo);
        // Checks the test's own calculation against the same constants, because pedirGuardaOPedido
        // relies on it for a key pair that is random and has no fixed answer.
        QCOMPARE(codigoAParte(chave, id), codigo);
    }

    // --- O pedido ---

    void pedirGuardaOPedido()
    {
        // 80 characters: 10 from the padded word and 70 accented ones. The cut to 60 keeps the
        // spaces and 50 of the accented letters. Each takes two bytes in UTF-8, so a cut that
        // counted bytes would keep fewer. The id also has spaces around it, but those must be
        // removed.
        const QString nome = QStringLiteral(" Notebook ") + QString(70, QChar(u'ç'));
        const Fim f = esperar(
            [&](SyncRede::Fim fim) { rede()->pedirEntrada("  abc123def456 ", nome, fim); });
        QVERIFY2(f.ok, qPrintable(f.texto));
        const QJsonObject enviado = corpo(pedidosDaqui("POST", "/v1/sync/pedidos").value(0));
        QCOMPARE(enviado.value("id_sistema").toString(), ApoioBackup::idSistema);
        QCOMPARE(enviado.value("nome").toString(), nome.left(60));
        const QByteArray publica
            = QByteArray::fromBase64(enviado.value("chave_publica").toString().toLatin1());
        QCOMPARE(publica.size(), 32);
        // A computer asking to join has no token yet, so the request must go out without one.
        QVERIFY(!pedidosDaqui("POST", "/v1/sync/pedidos")
                     .value(0)
                     .cabecalho("Authorization")
                     .startsWith("Bearer"));
        // O serviço dá o número como número JSON: vale o texto decimal.
        QCOMPARE(estado("pedido_id"), QStringLiteral("1"));
        // The text handed to the callback is the code people compare, made from this computer's
        // public key and the request number. Both are known only after the service has answered.
        QCOMPARE(f.texto, codigoAParte(publica, "1"));
        QVERIFY(!estado("pedido_segredo").isEmpty());
        QCOMPARE(estado("pedido_pk"), enviado.value("chave_publica").toString());
        const QByteArray secreta = QByteArray::fromBase64(estado("pedido_sk").toLatin1());
        QCOMPARE(secreta.size(), 32);
        // Derives the public key again from the stored secret one. If the saved pair did not
        // match, the request would look fine but the key sealed by the approver could never be
        // opened here.
        QByteArray derivada(32, '\0');
        crypto_scalarmult_base(reinterpret_cast<unsigned char*>(derivada.data()),
            reinterpret_cast<const unsigned char*>(secreta.constData()));
        QCOMPARE(derivada, publica);
        QCOMPARE(estado("pedido_nome"), nome.left(60));
        QCOMPARE(estado("pedido_id_sistema"), ApoioBackup::idSistema);
        QVERIFY(SyncRede::temPedido());
        // A chave secreta não sai daqui.
        for (const Simulador::Pedido& p : m_sim->pedidos())
            QVERIFY(!p.corpo.contains(estado("pedido_sk").toLatin1()));

        // Um pedido novo troca tudo, com um par de chaves novo.
        const QString pkAntes = estado("pedido_pk");
        pedirPronto();
        QCOMPARE(estado("pedido_id"), QStringLiteral("2"));
        QVERIFY(estado("pedido_pk") != pkAntes);
        QCOMPARE(estado("pedido_nome"), QStringLiteral("Notebook"));

        SyncRede::limparPedido();
        QVERIFY(!SyncRede::temPedido());
        // Reads the table directly instead of going through valorEstado, to see that the values,
        // the secret key among them, are gone from the database as well.
        for (const char* c : {"pedido_id", "pedido_segredo", "pedido_pk", "pedido_sk",
                 "pedido_nome", "pedido_id_sistema"})
            QCOMPARE(Apoio::valor("SELECT valor FROM sync_estado WHERE chave = ?", {c}).toString(),
                QString());
    }

    void pedidoRecusadoPeloServico_data()
    {
        // The rows pair a status with an optional error name, because neither is enough alone: the
        // two 429 answers differ only by name, while a 404 with no name must still be understood.
        // The last two rows are successes lacking the number or the secret, without which the
        // request could not be queried later.
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariantMap>("resposta");
        QTest::addColumn<QString>("texto");
        const QString naoAchei
            = "Não encontrei uma rede com esse ID Sistema. Confira o ID (fica na "
              "barra de baixo do Vindara do outro computador).";
        QTest::newRow("id inválido")
            << 400 << QVariantMap{{"erro", "id_sistema_invalido"}} << naoAchei;
        QTest::newRow("404 sem erro") << 404 << QVariantMap() << naoAchei;
        QTest::newRow("não encontrado")
            << 400 << QVariantMap{{"erro", "nao_encontrado"}} << naoAchei;
        QTest::newRow("muitas requisições")
            << 429 << QVariantMap{{"erro", "muitas_requisicoes"}}
            << "Pedidos demais deste lugar na última hora. Espere um pouco e tente de novo.";
        QTest::newRow("pedidos demais")
            << 429 << QVariantMap{{"erro", "pedidos_demais"}}
            << "Há pedidos demais esperando aprovação nessa rede. Espere alguns minutos e tente de "
               "novo.";
        QTest::newRow("500") << 500 << QVariantMap() << "O servidor respondeu 500.";
        QTest::newRow("201 sem segredo") << 201 << QVariantMap{{"pedido_id", 9}}
                                         << "O servidor respondeu sem o número do pedido. Tente de "
                                            "novo.";
        QTest::newRow("200 sem número") << 200 << QVariantMap{{"segredo_consulta", "s"}}
                                        << "O servidor respondeu sem o número do pedido. Tente de "
                                           "novo.";
    }
    void pedidoRecusadoPeloServico()
    {
        QFETCH(int, status);
        QFETCH(QVariantMap, resposta);
        QFETCH(QString, texto);
        // The scripted answer replaces the simulator's own logic for this path, so the test
        // controls exactly what the program reads.
        m_sim->roteirizar("/v1/sync/pedidos", Simulador::Resposta::json(resposta, status));
        const Fim f = esperar(
            [&](SyncRede::Fim fim) { rede()->pedirEntrada("abc123def456", "Notebook", fim); });
        QVERIFY(f.terminou);
        QCOMPARE(f.ok, false);
        QCOMPARE(f.texto, texto);
        // A refused request must leave nothing open, otherwise the program would go on asking
        // about a request the service does not have.
        QVERIFY(!SyncRede::temPedido());
    }

    void pedidoParaRedeQueNaoExiste()
    {
        // Without the list of computers the simulator has no network for this office, so the
        // refusal comes from its own logic and not from a scripted answer.
        m_sim->estado().remove(ApoioRede::chaveEstado("computadores"));
        const Fim f = esperar(
            [&](SyncRede::Fim fim) { rede()->pedirEntrada("abc123def456", "Notebook", fim); });
        QVERIFY(!f.ok);
        QVERIFY2(f.texto.startsWith("Não encontrei uma rede"), qPrintable(f.texto));
    }

    // --- A consulta ---

    void respostasDaConsulta_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariantMap>("resposta");
        QTest::addColumn<bool>("derrubar");
        QTest::addColumn<SyncRede::EstadoPedido>("esperado");
        QTest::addColumn<QString>("texto");
        // "fica" says whether the request must still be open afterwards. It stays after a wait, a
        // lost connection or an answer that may be temporary (500, unknown state), and is dropped
        // when the service's reply is final.
        QTest::addColumn<bool>("fica");
        QTest::newRow("aguardando") << 200 << QVariantMap{{"estado", "aguardando"}} << false
                                    << SyncRede::Aguardando << "" << true;
        // State names are compared without regard to case. The row with "Pensando" shows the same
        // thing from the other side: the message quotes it as "pensando".
        QTest::newRow("em maiúsculas") << 200 << QVariantMap{{"estado", "AGUARDANDO"}} << false
                                       << SyncRede::Aguardando << "" << true;
        QTest::newRow("sem conexão") << 200 << QVariantMap() << true << SyncRede::Aguardando
                                     << "Sem conexão com o servidor (tentando de novo...)" << true;
        QTest::newRow("recusado") << 200 << QVariantMap{{"estado", "recusado"}} << false
                                  << SyncRede::Recusado
                                  << "O pedido foi recusado no outro computador." << false;
        QTest::newRow("expirado") << 200 << QVariantMap{{"estado", "expirado"}} << false
                                  << SyncRede::Expirado
                                  << "O pedido expirou (15 minutos sem resposta). Peça de novo."
                                  << false;
        // "entregue" means the approval has already been handed out once. It cannot be fetched
        // again, so the request is closed and reported as expired.
        QTest::newRow("entregue")
            << 200 << QVariantMap{{"estado", "entregue"}} << false << SyncRede::Expirado
            << "A aprovação se perdeu no caminho (a internet caiu?). Peça de novo." << false;
        QTest::newRow("404") << 404 << QVariantMap{{"erro", "nao_encontrado"}} << false
                             << SyncRede::Expirado << "O pedido expirou. Peça de novo." << false;
        QTest::newRow("410") << 410 << QVariantMap() << false << SyncRede::Expirado
                             << "O pedido expirou. Peça de novo." << false;
        QTest::newRow("estado estranho")
            << 200 << QVariantMap{{"estado", "Pensando"}} << false << SyncRede::Falha
            << "Resposta inesperada do servidor: pensando" << true;
        QTest::newRow("500") << 500 << QVariantMap() << false << SyncRede::Falha
                             << "O servidor respondeu 500." << true;
    }
    void respostasDaConsulta()
    {
        QFETCH(int, status);
        QFETCH(QVariantMap, resposta);
        QFETCH(bool, derrubar);
        QFETCH(SyncRede::EstadoPedido, esperado);
        QFETCH(QString, texto);
        QFETCH(bool, fica);
        pedirPronto();
        // Saved before the query, since a final answer clears the request and the secret sent in
        // the header could no longer be compared.
        const QString segredo = estado("pedido_segredo");
        QVERIFY(!segredo.isEmpty());
        Simulador::Resposta r = Simulador::Resposta::json(resposta, status);
        // With the connection dropped, the status and body of this row are never read, so its 200
        // has no effect.
        if (derrubar)
            r.falha = Simulador::Falha::DerrubarConexao;
        // Conexão derrubada: o Qt tenta de novo sozinho, então cai sempre.
        m_sim->roteirizar("/v1/sync/pedidos/1", r, derrubar ? -1 : 1);
        const FimPedido f = consultar();
        QVERIFY(f.terminou);
        QCOMPARE(f.estado, esperado);
        QCOMPARE(f.texto, texto);
        QCOMPARE(SyncRede::temPedido(), fica);
        const Simulador::Pedido p = m_sim->pedidosEm("/v1/sync/pedidos/1").value(0);
        // The secret given when the request was made is what proves ownership here, in place of a
        // token.
        QCOMPARE(p.cabecalho("X-Segredo-Pedido"), segredo.toLatin1());
        QVERIFY(!p.cabecalho("Authorization").startsWith("Bearer"));
    }

    void consultarSemPedido()
    {
        const FimPedido f = consultar();
        QCOMPARE(f.estado, SyncRede::Falha);
        QCOMPARE(f.texto, QStringLiteral("Não há pedido aberto."));
        // With no open request the answer is given locally, without touching the network.
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // O serviço: segredo errado é 404; aguardando vence em 15 min.
    void pedidoVenceEmQuinzeMinutos()
    {
        pedirPronto();
        ApoioRede::Resposta r = ApoioRede::pedir(
            *m_sim, "GET", "/v1/sync/pedidos/1", {}, 0, {{"X-Segredo-Pedido", "errado"}});
        QCOMPARE(r.status, 404);
        QCOMPARE(consultar().estado, SyncRede::Aguardando);
        // Moves the simulator's clock and not the computer's: 15 minutes are 900 seconds, so 901
        // is just past the limit.
        m_sim->estado().insert(
            "rede/relogio", QDateTime::currentDateTimeUtc().addSecs(901).toString(Qt::ISODate));
        const FimPedido f = consultar();
        QCOMPARE(f.estado, SyncRede::Expirado);
        QCOMPARE(
            f.texto, QStringLiteral("O pedido expirou (15 minutos sem resposta). Peça de novo."));
        QVERIFY(!SyncRede::temPedido());
        // Quem aprovaria depois ouve que venceu.
        r = aprovarComoOutro("1", m_chave);
        QCOMPARE(r.json().value("erro").toString(), QStringLiteral("expirado"));
    }

    void aprovacaoIncompleta_data()
    {
        // Sizes follow libsodium's sealed box, which adds 48 bytes (a 32-byte public key and a
        // 16-byte tag): a 32-byte key becomes 80. At 48 there is no content, so it counts as
        // incomplete; 49 passes that length check and then fails to open.
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<bool>("outraChave");
        QTest::addColumn<QString>("texto");
        const QString incompleta
            = "A aprovação chegou incompleta (sem o token ou sem a chave). Peça de novo.";
        const QString naoAbriu
            = "Não consegui abrir a chave dos dados que veio do outro computador.";
        QTest::newRow("sem token") << "" << 80 << false << incompleta;
        QTest::newRow("selada de 48 bytes")
            << ApoioBackup::tokenEscritorio << 48 << false << incompleta;
        QTest::newRow("selada para outra chave")
            << ApoioBackup::tokenEscritorio << 80 << true << naoAbriu;
        QTest::newRow("selada de 49 bytes")
            << ApoioBackup::tokenEscritorio << 49 << false << naoAbriu;
    }
    void aprovacaoIncompleta()
    {
        QFETCH(QString, token);
        QFETCH(int, tamanho);
        QFETCH(bool, outraChave);
        QFETCH(QString, texto);
        pedirPronto();
        QByteArray publica = QByteArray::fromBase64(estado("pedido_pk").toLatin1());
        // Seals to a new pair whose secret half is thrown away, so the data has the right size and
        // is well formed but this computer cannot open it.
        if (outraChave) {
            QByteArray sk(32, '\0');
            crypto_box_keypair(reinterpret_cast<unsigned char*>(publica.data()),
                reinterpret_cast<unsigned char*>(sk.data()));
        }
        // Only the 80-byte rows are really sealed; other sizes are filler, enough because they
        // fail on length or on opening.
        const QByteArray selada
            = tamanho == 80 ? ApoioRede::selar(m_chave, publica) : QByteArray(tamanho, 's');
        m_sim->roteirizar("/v1/sync/pedidos/1",
            Simulador::Resposta::json({{"estado", "aprovado"}, {"token", token},
                {"chave_embrulhada", QString::fromLatin1(selada.toBase64())}, {"computador", 2}}));
        const FimPedido f = consultar();
        QCOMPARE(f.estado, SyncRede::Falha);
        QCOMPARE(f.texto, texto);
        // The failure is not treated as final: the request stays open, and no computer number or
        // registration has been written. The next query, answered with "entregue", is what closes
        // it.
        QVERIFY(SyncRede::temPedido());
        QCOMPARE(estado("computador"), QStringLiteral("0"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM meu_cadastro").toInt(), 0);
        // A aprovação já saiu do serviço: "entregue" fecha o pedido.
        m_sim->roteirizar(
            "/v1/sync/pedidos/1", Simulador::Resposta::json({{"estado", "entregue"}}));
        QCOMPARE(consultar().estado, SyncRede::Expirado);
        QVERIFY(!SyncRede::temPedido());
    }

    // --- Entrar pelo pedido ---

    void entrarPeloPedido()
    {
        fotoDaRede(m_chave);
        // A version planted in the service that must turn up in the local registration below; 3
        // cannot be confused with a default of 0 or a first version of 1.
        m_sim->estado().insert("backup/" + ApoioBackup::idSistema + "/chaveiro_versao", 3);
        const QString nome = QString(61, 'N');
        const Fim pedido
            = esperar([&](SyncRede::Fim fim) { rede()->pedirEntrada("abc123def456", nome, fim); });
        QVERIFY2(pedido.ok, qPrintable(pedido.texto));
        QCOMPARE(consultar().estado, SyncRede::Aguardando);
        // Read now because the approval clears the request; it is needed at the end to ask the
        // service again as the same requester.
        const QByteArray segredo = estado("pedido_segredo").toLatin1();
        const ApoioRede::Resposta aprovado = aprovarComoOutro("1", m_chave);
        QCOMPARE(aprovado.status, 200);
        QCOMPARE(aprovado.json().value("computador").toInt(), 2);

        const FimPedido f = consultar();
        QCOMPARE(f.estado, SyncRede::Aprovado);
        QCOMPARE(f.texto,
            QStringLiteral("Pronto! Este é o computador 2 da rede e já está com os dados da "
                           "imobiliária.\n\n(Aprovado por \"Recepção\".)"));
        QVERIFY(!SyncRede::temPedido());
        QVERIFY(temAna());
        QCOMPARE(estado("computador"), QStringLiteral("2"));
        QCOMPARE(estado("nome"), nome.left(60));
        // Photo no longer pending and capture on go together: local changes are recorded only once
        // the network's data is in place.
        QCOMPARE(estado("foto_pendente"), QStringLiteral("0"));
        QCOMPARE(estado("responsavel"), QStringLiteral("0"));
        QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
        QCOMPARE(doCadastro("id"), QStringLiteral("1"));
        QCOMPARE(doCadastro("id_sistema"), ApoioBackup::idSistema);
        QCOMPARE(doCadastro("backup_chave_dados"), QString::fromLatin1(m_chave.toBase64()));
        // Joining does not turn this computer's own cloud backup on, although it receives the
        // backup's data key.
        QCOMPARE(doCadastro("backup_nuvem_ativo"), QStringLiteral("0"));
        QCOMPARE(doCadastro("backup_chaveiro_versao"), QStringLiteral("3"));
        QCOMPARE(doCadastro("inicio_uso"), QDate::currentDate().toString("yyyy-MM-dd"));
        // O token passou pelo banco e foi para o cofre do sistema.
        if (!Apoio::exigir(CofreToken::ondeEstaGuardado() == cofre,
                QStringLiteral("o chaveiro de teste (dbus-run-session -- bash "
                               "scripts/lib/com-chaveiro ctest ...)")))
            return;
        QCOMPARE(doCadastro("token_api"), QString());
        QCOMPARE(CofreToken::token(), ApoioBackup::tokenEscritorio);
        // The situation changes after the callback has answered, so this waits for it instead of
        // reading it once.
        QTRY_COMPARE(rede()->situacao(), 1);
        // A aprovação sai uma vez só.
        const ApoioRede::Resposta depois = ApoioRede::pedir(
            *m_sim, "GET", "/v1/sync/pedidos/1", {}, 0, {{"X-Segredo-Pedido", segredo}});
        QCOMPARE(depois.json(), QJsonObject({{"estado", "entregue"}}));
    }

    // --- Gravar a entrada ---

    void entradaInvalidaNaoMudaNada_data()
    {
        // Valid numbers run from 1 to 213, so 0 and 214 sit just outside each end. An invalid
        // QVariant stands for a reply without the field, and 31 bytes is one short of a key.
        QTest::addColumn<QVariant>("computador");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("tamanhoChave");
        QTest::newRow("computador 0") << QVariant(0) << ApoioBackup::tokenEscritorio << 32;
        QTest::newRow("computador 214") << QVariant(214) << ApoioBackup::tokenEscritorio << 32;
        QTest::newRow("sem computador") << QVariant() << ApoioBackup::tokenEscritorio << 32;
        QTest::newRow("sem token") << QVariant(2) << "" << 32;
        QTest::newRow("chave de 31 bytes") << QVariant(2) << ApoioBackup::tokenEscritorio << 31;
    }
    void entradaInvalidaNaoMudaNada()
    {
        QFETCH(QVariant, computador);
        QFETCH(QString, token);
        QFETCH(int, tamanhoChave);
        // The reply claims this computer is the responsible one. Comparing with the earlier value
        // shows that validation comes before any writing, so a bad reply cannot leave half an
        // entry behind.
        const QString responsavelAntes = estado("responsavel");
        QJsonObject resposta{{"token", token}, {"responsavel", true}};
        // Left out, not sent as 0, so the missing field is tested as a separate case.
        if (computador.isValid())
            resposta.insert("computador", computador.toInt());
        const Fim f = esperar([&](SyncRede::Fim fim) {
            rede()->gravarEntrada(
                "abc123def456", "Notebook", QByteArray(tamanhoChave, 'k'), resposta, fim);
        });
        QCOMPARE(f.ok, false);
        QCOMPARE(f.texto,
            QStringLiteral(
                "O servidor respondeu sem o token ou com um número de computador inválido."));
        QCOMPARE(estado("computador"), QStringLiteral("0"));
        QCOMPARE(estado("responsavel"), responsavelAntes);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM meu_cadastro").toInt(), 0);
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // Volta com o número que já tinha: os dados daqui ficam; de outra
    // imobiliária, o mesmo número é uma entrada nova.
    void mesmoNumeroReconecta_data()
    {
        QTest::addColumn<QString>("idAntes");
        QTest::addColumn<bool>("reconecta");
        QTest::newRow("mesma imobiliária") << ApoioBackup::idSistema << true;
        QTest::newRow("outra imobiliária") << "OUTRA0000001" << false;
    }
    void mesmoNumeroReconecta()
    {
        QFETCH(QString, idAntes);
        QFETCH(bool, reconecta);
        // A photo is available in both rows, so its absence after a reconnection shows that the
        // program chose not to fetch it, not that there was none.
        fotoDaRede(m_chave);
        QVERIFY(ApoioBackup::criarCadastro("token_antigo"));
        QVERIFY(Apoio::sql("UPDATE meu_cadastro SET id_sistema = ?, backup_nuvem_ativo = 1, "
                           "backup_chave_dados = 'antiga'",
            {idAntes}));
        // A person who is not in the photo: it survives if the local data is kept and disappears
        // if the photo replaces the database.
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (20000001, 'Só daqui')"));
        // The same number alone is not enough to count as a return; the office id must match too.
        // With idAntes "OUTRA0000001", number 2 belonged to another network and its data must not
        // be mixed into this one.
        SyncRede::gravarValorEstado("computador", "2");
        SyncRede::gravarValorEstado("nome", "Balcão");
        ApoioRede::registrar(*m_sim, 2, 1, 1);
        SyncRedeNosTestes::mudarSituacao(*rede(), 5, "caiu");
        // The situation is read inside the callback, because the sync that starts next may change
        // it before esperar returns. The -1 stays if the callback never runs.
        int situacaoNaResposta = -1;
        const Fim f = esperar([&](SyncRede::Fim fim) {
            rede()->gravarEntrada(" abc123def456", "Notebook", m_chave,
                QJsonObject{{"token", ApoioBackup::tokenEscritorio}, {"computador", 2},
                    {"responsavel", false}},
                [&, fim](bool ok, const QString& t) {
                    situacaoNaResposta = rede()->situacao();
                    fim(ok, t);
                });
        });
        QVERIFY(f.ok);
        QCOMPARE(doCadastro("id_sistema"), ApoioBackup::idSistema);
        QCOMPARE(doCadastro("backup_chave_dados"), QString::fromLatin1(m_chave.toBase64()));
        QCOMPARE(CofreToken::token(), ApoioBackup::tokenEscritorio);
        // A return renews only the credentials (id, key and token); the data, the computer's name
        // and the backup switch stay. A new entry replaces them all: name "Notebook" in place of
        // "Balcão", and the switch goes from 1 to 0.
        if (reconecta) {
            QCOMPARE(f.texto,
                QStringLiteral("Pronto: este computador (nº 2) voltou a conversar com a rede. Os "
                               "dados daqui ficaram como estavam."));
            QCOMPARE(situacaoNaResposta, 3);
            QCOMPARE(Apoio::valor("SELECT nome FROM pessoas WHERE id = 20000001").toString(),
                QStringLiteral("Só daqui"));
            QVERIFY(!temAna());
            QCOMPARE(doCadastro("backup_nuvem_ativo"), QStringLiteral("1"));
            QCOMPARE(estado("nome"), QStringLiteral("Balcão"));
            QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
            // The sync must end before the requests are inspected, or a late request for the photo
            // would go unnoticed.
            QTRY_VERIFY(!rede()->sincronizando());
            QVERIFY(m_sim->pedidosEm("/v1/sync/fotos/ultima").isEmpty());
        } else {
            QCOMPARE(f.texto,
                QStringLiteral("Pronto! Este é o computador 2 da rede e já está com os dados da "
                               "imobiliária."));
            QVERIFY(temAna());
            QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM pessoas WHERE id = 20000001").toInt(), 0);
            QCOMPARE(doCadastro("backup_nuvem_ativo"), QStringLiteral("0"));
            QCOMPARE(estado("nome"), QStringLiteral("Notebook"));
        }
    }

    void fotoQueNaoVemFicaParaDepois()
    {
        ApoioRede::registrar(*m_sim, 2, 1, 1);
        // The number is already granted when the photo fails, so the entry still counts as a
        // success and the download is left pending for a later try.
        m_sim->roteirizar("/v1/sync/fotos/ultima", Simulador::Resposta::texto("", 500));
        const Fim f = esperar([&](SyncRede::Fim fim) {
            // With no name given here, the one in the server's reply is used, as the check on
            // "nome" confirms.
            rede()->gravarEntrada("abc123def456", "", m_chave,
                QJsonObject{{"token", ApoioBackup::tokenEscritorio}, {"computador", 2},
                    {"responsavel", true}, {"nome", "Nome do servidor"}},
                fim);
        });
        QVERIFY(f.ok);
        QCOMPARE(f.texto,
            QStringLiteral("Este é o computador 2 da rede, mas os dados ainda não vieram (O "
                           "servidor respondeu 500.). O Vindara tenta de novo sozinho."));
        QCOMPARE(estado("foto_pendente"), QStringLiteral("1"));
        QCOMPARE(estado("responsavel"), QStringLiteral("1"));
        QCOMPARE(estado("nome"), QStringLiteral("Nome do servidor"));
        // Capture must stay off while the photo is pending: changes recorded now would belong to a
        // database that the photo is going to replace.
        QVERIFY(!DbLocal::capturaLigada(OkExigido(), nullptr));
        QCOMPARE(rede()->situacao(), 5);
        QCOMPARE(doCadastro("backup_chaveiro_versao").toInt(), 0);
    }

    // --- Entrar com o segredo do backup ---

    void entrarComSenha_data()
    {
        // The password and the recovery key open the same data key by different routes; "assumir"
        // also makes the new computer the responsible one.
        QTest::addColumn<bool>("porSenha");
        QTest::addColumn<bool>("assumir");
        QTest::newRow("senha") << true << false;
        QTest::newRow("chave de recuperação") << false << false;
        QTest::newRow("senha, assumindo") << true << true;
    }
    void entrarComSenha()
    {
        QFETCH(bool, porSenha);
        QFETCH(bool, assumir);
        const QByteArray recuperacao = escritorioComBackup();
        QCOMPARE(recuperacao.size(), 32);
        // One parameter carries both kinds of secret, and porSenha says which it is. The recovery
        // key goes in its printed text form, as a person would type it.
        const QString segredo = porSenha ? senha : BackupCripto::textoChaveRecuperacao(recuperacao);
        const Fim f = esperar([&](SyncRede::Fim fim) {
            rede()->entrarComSenha("abc123def456", "Notebook", porSenha, segredo, assumir, fim);
        });
        QVERIFY2(f.ok, qPrintable(f.texto));
        QCOMPARE(f.texto,
            QStringLiteral("Pronto! Este é o computador 2 da rede e já está com os dados da "
                           "imobiliária."));
        QVERIFY(temAna());
        const QJsonObject enviado = corpo(m_sim->pedidosEm("/v1/sync/entrar").value(0));
        QCOMPARE(enviado.value("tipo").toString(),
            porSenha ? QStringLiteral("senha") : QStringLiteral("chave"));
        QCOMPARE(enviado.value("id_sistema").toString(), ApoioBackup::idSistema);
        // The field is left out when not assuming, instead of being sent as false.
        QCOMPARE(enviado.contains("assumir"), assumir);
        if (assumir)
            QCOMPARE(enviado.value("assumir").toBool(), true);
        QCOMPARE(estado("computador"), QStringLiteral("2"));
        QCOMPARE(estado("responsavel"), assumir ? QStringLiteral("1") : QStringLiteral("0"));
        // The service has to agree with the local flag: the responsible computer becomes 2 when
        // assuming and stays 1 otherwise.
        QCOMPARE(
            m_sim->estado().value(ApoioRede::chaveEstado("responsavel")).toInt(), assumir ? 2 : 1);
        QVERIFY(!doCadastro("backup_chave_dados").isEmpty());
        QCOMPARE(SyncRede::chaveDosDados().size(), 32);
        QCOMPARE(doCadastro("backup_chaveiro_versao"), QStringLiteral("1"));
        // O chaveiro veio do serviço, com o token que a entrada deu.
        const QList<Simulador::Pedido> chaveiro = m_sim->pedidosEm("/v1/backup/chaveiro");
        // The data key comes from the keyring, which can be fetched only with the token that the
        // entry returned; a single request shows that order without retries.
        QCOMPARE(chaveiro.size(), 1);
        QCOMPARE(chaveiro.value(0).cabecalho("Authorization"),
            "Bearer " + ApoioBackup::tokenEscritorio.toUtf8());
        QVERIFY(!m_sim->pedidosEm("/v1/sync/entrar")
                     .value(0)
                     .cabecalho("Authorization")
                     .startsWith("Bearer"));
    }

    void entrarComSegredoErrado_data()
    {
        QTest::addColumn<bool>("porSenha");
        QTest::addColumn<QString>("segredo");
        QTest::addColumn<QString>("preparo");
        // False only for the mistyped key: its format is checked locally, so it costs neither a
        // request nor one of the attempts the service counts. A well-formed key from another
        // office can be refused only by the service.
        QTest::addColumn<bool>("chegaAoServico");
        QTest::addColumn<QString>("texto");
        QTest::newRow("senha errada")
            << true << "senha do backup"
            << "" << true << "A senha de backup não confere com esse ID Sistema.";
        QTest::newRow("chave de outra folha")
            << false << BackupCripto::textoChaveRecuperacao(QByteArray(32, 'x')) << "" << true
            << "A chave de recuperação não confere com esse ID Sistema.";
        QTest::newRow("chave mal digitada")
            << false << "ABCD-1234"
            << "" << false
            << "A chave de recuperação está incompleta ou tem caracteres inválidos. Confira com a "
               "folha de recuperação.";
        QTest::newRow("rede não ligada")
            << true << senha << "sem_rede" << true
            << "Essa imobiliária ainda não ligou a rede. No computador principal, vá em "
               "Configurações → Usuários e rede e clique em Ligar a rede.";
        QTest::newRow("tentativas demais")
            << true << senha << "tentativas" << true
            << "Tentativas demais. Espere alguns minutos e tente de novo.";
    }
    void entrarComSegredoErrado()
    {
        QFETCH(bool, porSenha);
        QFETCH(QString, segredo);
        QFETCH(QString, preparo);
        QFETCH(bool, chegaAoServico);
        QFETCH(QString, texto);
        QCOMPARE(escritorioComBackup().size(), 32);
        // The right password is used in this case and the next, so the refusal has to come from
        // the state prepared here and not from the secret.
        if (preparo == QLatin1String("sem_rede"))
            m_sim->estado().remove(ApoioRede::chaveEstado("computadores"));
        if (preparo == QLatin1String("tentativas"))
            m_sim->estado().insert("backup/" + ApoioBackup::idSistema + "/erros", 5);
        const Fim f = esperar([&](SyncRede::Fim fim) {
            rede()->entrarComSenha(
                ApoioBackup::idSistema, "Notebook", porSenha, segredo, false, fim);
        });
        QVERIFY(f.terminou);
        QCOMPARE(f.ok, false);
        QCOMPARE(f.texto, texto);
        QCOMPARE(m_sim->pedidosEm("/v1/sync/entrar").size(), chegaAoServico ? 1 : 0);
        // A failed entry leaves the computer as new: no number, no registration and no data from
        // the network.
        QCOMPARE(estado("computador"), QStringLiteral("0"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM meu_cadastro").toInt(), 0);
        QVERIFY(!temAna());
    }

    // --- Ligar a rede ---

    void ligarPrimeiroComputador()
    {
        // With no computers and no responsible one, the next to register gets number 1 and the
        // responsibility; otherwise init's network would make it computer 2.
        m_sim->estado().remove(ApoioRede::chaveEstado("computadores"));
        m_sim->estado().remove(ApoioRede::chaveEstado("responsavel"));
        QVERIFY(ApoioBackup::criarCadastro());
        QVERIFY(Apoio::sql("UPDATE meu_cadastro SET backup_chave_dados = ?",
            {QString::fromLatin1(m_chave.toBase64())}));
        // The registration was written behind CofreToken's back, so its remembered value is
        // dropped and the token is read again.
        CofreToken::invalidar();
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (7002, 'Bia')"));
        const QString nome = QString(65, 'R');
        bool durante = false;
        const Fim f = esperar([&](SyncRede::Fim fim) {
            rede()->ligar(nome, fim);
            // Read right after ligar returns and before any waiting, to show that the busy flag
            // goes up at once. A second command in that interval can then see that work is in
            // progress.
            durante = rede()->sincronizando();
        });
        QVERIFY(durante);
        QCOMPARE(f.ok, true);
        QCOMPARE(f.texto,
            QStringLiteral("Rede ligada: este é o computador 1 e o responsável. Os outros "
                           "computadores entram pela recuperação do backup e depois por \"Entrar "
                           "na rede\"."));
        QCOMPARE(estado("computador"), QStringLiteral("1"));
        QCOMPARE(estado("responsavel"), QStringLiteral("1"));
        QCOMPARE(estado("nome"), nome.left(60));
        QCOMPARE(corpo(pedidosDaqui("POST", "/v1/sync/computadores").value(0)),
            QJsonObject({{"nome", nome.left(60)}}));
        QCOMPARE(rede()->situacao(), 1);
        QVERIFY(!rede()->sincronizando());
        QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
        // The person was inserted before capture was on, so she is not a recorded change. She
        // travels in the first photo, which therefore covers changes up to 0.
        QCOMPARE(SyncLotes::ultimaSeq(), 0);
        // A primeira foto foi para o serviço, com a pessoa daqui.
        const QVariantList fotos = m_sim->estado().value(ApoioRede::chaveEstado("fotos")).toList();
        QCOMPARE(fotos.size(), 1);
        QCOMPARE(fotos.value(0).toMap().value("ate_seq").toInt(), 0);
    }

    void ligarDepoisDeOutro_data()
    {
        // Computer 2 turns the network on in both rows. If a photo exists its data is taken; if
        // none does, the network is still on. In neither case does this computer send its own
        // photo, which would put its data in place of the responsible one's.
        QTest::addColumn<bool>("comFoto");
        QTest::addColumn<QString>("texto");
        QTest::newRow("com a foto da rede")
            << true << "Este computador entrou na rede (computador 2) e já está com os dados dela.";
        QTest::newRow("sem foto ainda") << false << "Rede ligada: este é o computador 2.";
    }
    void ligarDepoisDeOutro()
    {
        QFETCH(bool, comFoto);
        QFETCH(QString, texto);
        if (comFoto)
            fotoDaRede(m_chave);
        QVERIFY(ApoioBackup::criarCadastro());
        QVERIFY(Apoio::sql("UPDATE meu_cadastro SET backup_chave_dados = ?",
            {QString::fromLatin1(m_chave.toBase64())}));
        CofreToken::invalidar();
        const Fim f = esperar([&](SyncRede::Fim fim) { rede()->ligar("Balcão", fim); });
        QCOMPARE(f.ok, true);
        QCOMPARE(f.texto, texto);
        QCOMPARE(estado("computador"), QStringLiteral("2"));
        QCOMPARE(estado("responsavel"), QStringLiteral("0"));
        QCOMPARE(temAna(), comFoto);
        QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
        QVERIFY(pedidosDaqui("POST", "/v1/sync/fotos").isEmpty());
    }

    void ligarQueFalha_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariantMap>("resposta");
        // "semRede" makes this the first computer, the only one that sends a first photo. The
        // other rows need an existing network, with a photo to ask for and bring down.
        QTest::addColumn<bool>("semRede");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("computador");
        QTest::addColumn<int>("situacao");
        QTest::newRow("primeira foto não vai")
            << "/v1/sync/fotos" << 507 << QVariantMap{{"erro", "cheio"}} << true
            << "Não consegui mandar a primeira foto do banco: O servidor respondeu 507 (cheio)."
            << "0" << 5;
        QTest::newRow("a pergunta da foto falha") << "/v1/sync/fotos/ultima" << 500 << QVariantMap()
                                                  << false << "O servidor respondeu 500."
                                                  << "0" << 5;
        // This path ends in a slash as a mark: the photo's id exists only at run time, and the
        // test appends it before scripting the answer.
        QTest::newRow("a foto da rede não vem")
            << "/v1/sync/fotos/" << 500 << QVariantMap() << false
            << "Não consegui trazer os dados da rede: O servidor respondeu 500."
            << "0" << 5;
        // 214 and 0 arrive with status 200, so a successful reply is not trusted by itself. The
        // number is checked before it is stored, and the computer stays at "0".
        QTest::newRow("número 214")
            << "/v1/sync/computadores" << 200 << QVariantMap{{"computador", 214}} << false
            << "O servidor deu a este computador o número 214, fora do que o Vindara aceita (1 a "
               "213). Fale com o suporte."
            << "0" << 5;
        QTest::newRow("número 0")
            << "/v1/sync/computadores" << 200 << QVariantMap{{"computador", 0}} << false
            << "O servidor deu a este computador o número 0, fora do que o Vindara aceita (1 a "
               "213). Fale com o suporte."
            << "0" << 5;
        QTest::newRow("registro recusado")
            << "/v1/sync/computadores" << 403 << QVariantMap{{"erro", "computador_revogado"}}
            << false
            << "Este computador foi tirado da rede (revogado). Peça a quem administra para "
               "reativar."
            << "0" << 5;
    }
    void ligarQueFalha()
    {
        QFETCH(QString, caminho);
        QFETCH(int, status);
        QFETCH(QVariantMap, resposta);
        QFETCH(bool, semRede);
        QFETCH(QString, texto);
        QFETCH(QString, computador);
        QFETCH(int, situacao);
        if (semRede) {
            m_sim->estado().remove(ApoioRede::chaveEstado("computadores"));
            m_sim->estado().remove(ApoioRede::chaveEstado("responsavel"));
        } else {
            fotoDaRede(m_chave);
        }
        QVERIFY(ApoioBackup::criarCadastro());
        QVERIFY(Apoio::sql("UPDATE meu_cadastro SET backup_chave_dados = ?",
            {QString::fromLatin1(m_chave.toBase64())}));
        CofreToken::invalidar();
        // The id is read from the simulator's state after fotoDaRede has stored the photo. The
        // script then hits the download alone, and the question about the latest photo still gets
        // its normal answer.
        if (caminho == QLatin1String("/v1/sync/fotos/")) {
            const QString fotoId = m_sim->estado()
                                       .value(ApoioRede::chaveEstado("fotos"))
                                       .toList()
                                       .value(0)
                                       .toMap()
                                       .value("foto_id")
                                       .toString();
            caminho += fotoId;
        }
        // A primeira foto é um POST no mesmo prefixo da pergunta: só ele falha.
        if (caminho == QLatin1String("/v1/sync/fotos"))
            m_sim->roteirizar(
                "/v1/sync/fotos/ultima", Simulador::Resposta::json({{"erro", "sem_foto"}}, 404));
        m_sim->roteirizar(caminho, Simulador::Resposta::json(resposta, status));
        const Fim f = esperar([&](SyncRede::Fim fim) { rede()->ligar("Balcão", fim); });
        QVERIFY(f.terminou);
        QCOMPARE(f.ok, false);
        QCOMPARE(f.texto, texto);
        // Even when registration worked and a later step failed, the number goes back to "0", so
        // this computer does not act as a member without having the network's data.
        QCOMPARE(estado("computador"), computador);
        QCOMPARE(rede()->situacao(), situacao);
        QVERIFY(!rede()->sincronizando());
        QVERIFY(!temAna());
        // Registrado e posto para fora: o nome dado fica; recusado antes, nada foi guardado.
        QCOMPARE(estado("nome"), caminho.startsWith("/v1/sync/fotos") ? "Balcão" : QString());
    }

    void ligarSemAChaveDoBackup()
    {
        // The registration exists but its backup_chave_dados was not filled in, unlike in the
        // other tests that turn the network on. Photos could not be encrypted without that key, so
        // the refusal comes before any request.
        QVERIFY(ApoioBackup::criarCadastro());
        const Fim f = esperar([&](SyncRede::Fim fim) { rede()->ligar("Balcão", fim); });
        QCOMPARE(f.ok, false);
        QCOMPARE(f.texto, SyncRede::faltaParaLigar());
        QVERIFY(m_sim->pedidos().isEmpty());
        QVERIFY(!rede()->sincronizando());
    }
};

// Supplies main with a QCoreApplication, which gives the event loop that network replies and waits
// need, without requiring a display. The moc file has to be included after it because the Q_OBJECT
// class is declared in a .cpp.
QTEST_GUILESS_MAIN(TstRedeEntrada)
#include "tst_rede_entrada.moc"
