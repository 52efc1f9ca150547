/*
 * Runs the real SyncRede object of this process against a simulated server, with a new database
 * and a new simulator for each test. Most tests capture local changes or plant server state, run
 * one pass with passada(), and then compare the database, the stored position, the shown situation
 * and the requests the simulator recorded. The other computer of the network is played by raw
 * ApoioRede requests, which the request filters leave out by their installation id. The SyncRede
 * object is a singleton that outlives the tests, so its situation, last check times and announced
 * requests carry over unless a test resets them. Failures are caused by renamed tables, views,
 * triggers or scripted replies, mostly followed by a repair and a second pass that has to succeed.
 */
#include "Apoio.h"
#include "ApoioBackup.h"
#include "ApoioRede.h"
#include "BackupNuvem.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "MudancasPendentes.h"
#include "OkExigido.h"
#include "PortaoDaRede.h"
#include "RedeNoPortao.h"
#include "RelogioDeTeste.h"
#include "SyncLotes.h"
#include "SyncRede.h"
#include "SyncRedeNosTestes.h"
#include "Usuarios.h"

#include <sodium.h>

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>
#include <QtTest>

// O objeto da rede: portões, estado, textos, a regra do tique e a passada de
// sincronização contra o serviço do simulador. Este processo é o computador 1
// (responsável); o outro computador (2) fala pelo cliente cru do ApoioRede.
class TstSyncRede : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Created before the database and released after it, so requests of this process have a server
    // for as long as its database exists.
    std::unique_ptr<Simulador> m_sim;
    // The data key of the office, known to both computers. init stores it in this database, and
    // the tests seal the other computer's lots and photos with it.
    const QByteArray m_chave = QByteArray(32, 'k');

    // The same object serves all tests, so a test that forces a situation such as revoked puts it
    // back at the end; otherwise the next one would start from it.
    SyncRede* rede() { return SyncRede::instancia(); }

    static void capturar(const QString& sql)
    {
        // Capture is what turns a write into a row of sync_mudancas, and it stays on afterwards.
        // Plain Apoio::sql calls before the first capturar() therefore prepare data without
        // creating anything to send.
        DbLocal::ligarCaptura(true);
        QVERIFY(Apoio::sql(sql));
    }

    // Uma passada inteira; devolve (ok, texto).
    QPair<bool, QString> passada() { return ApoioRede::passada(); }

    // Keeps what the photo callback reported, so that the test can check it after the wait.
    struct FimFotoResultado
    {
        bool ok = false;
        // A failed photo reports 0, so -1 can only mean that the callback never came.
        qint64 ateSeq = -1;
        QString erro;
    };

    QByteArray loteDoOutro(const QJsonArray& mudancas, qint64 computador = 2) const
    {
        // Builds a lot as the other computer would send it. The inner lote_id is new on each call,
        // so repeating the same changes still makes a different lot; a test that needs a true
        // repeat has to send the same bytes twice.
        const QByteArray json = QJsonDocument(
            QJsonObject{{"formato", 1}, {"computador", computador}, {"nome", "Balcão"},
                {"lote_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                {"mudancas",
                    mudancas}}).toJson(QJsonDocument::Compact);
        return SyncLotes::cifrar(json, m_chave);
    }

    static QJsonObject inclusao(qint64 id, const QString& nome)
    {
        // An insert in the lot's short form, with base 0 and the id present both in the key and
        // among the columns.
        return QJsonObject{{"t", "pessoas"}, {"o", "i"}, {"k", QJsonObject{{"id", id}}}, {"b", 0},
            {"c", QJsonObject{{"id", id}, {"nome", nome}}}};
    }

    QList<Simulador::Pedido> pedidos(const QByteArray& metodo, const QString& caminho) const
    {
        // Counts what this process sent: requests with the installation "inst-outro" come from the
        // raw client that plays the other computer, and would spoil the counts.
        QList<Simulador::Pedido> r;
        for (const Simulador::Pedido& p : m_sim->pedidos())
            if (p.metodo == metodo && p.caminho == caminho
                && p.cabecalho("X-Instalacao") != "inst-outro")
                r << p;
        return r;
    }

    // O conteúdo de uma foto enviada, aberto por fora e gravado num arquivo.
    QString abrirFoto(const QByteArray& cifrada, const QString& nome)
    {
        // Returns the path of the written file, or an empty string if the photo does not open with
        // m_chave or cannot be written. The file goes into the temporary folder of the test
        // database.
        const QByteArray claro = ApoioBackup::decifrarReferencia(cifrada, m_chave);
        if (claro.isEmpty())
            return QString();
        const QString caminho = m_banco->pasta().raiz() + QLatin1Char('/') + nome;
        return ApoioBackup::escrever(caminho, claro) ? caminho : QString();
    }

    // Os pedidos da passada ao serviço da rede (lotes, fotos, arquivos).
    QStringList pedidosDaPassada() const
    {
        // Restricted to /v1/sync/ and to this process, so an empty list shows that the pass
        // stopped before it asked the service for anything.
        QStringList r;
        for (const Simulador::Pedido& p : m_sim->pedidos())
            if (p.caminho.startsWith("/v1/sync/") && p.cabecalho("X-Instalacao") != "inst-outro")
                r << QString::fromLatin1(p.metodo) + QLatin1Char(' ') + p.caminho;
        return r;
    }

    // A foto guardada tem uma pessoa que o banco daqui não tem, e falta trazê-la.
    void fotoPendenteComUmaPessoa()
    {
        // The photo is taken while the person exists and the row is deleted afterwards, so finding
        // 'Da foto' later proves that the photo was applied. Capture is switched off here, which
        // lets the callers check that the pass turns it on again.
        Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (20000001, 'Da foto')");
        guardarFoto(0);
        Apoio::sql("DELETE FROM pessoas");
        SyncRede::gravarValorEstado("foto_pendente", "1");
        DbLocal::ligarCaptura(false);
    }

private slots:
    void initTestCase()
    {
        // The test mode is set before the network is registered. The other two variables are
        // cleared so that the developer's own environment cannot change what the gates answer.
        qputenv("VINDARA_TESTE", "1");
        RedeNoPortao::registrar();
        qunsetenv("VINDARA_TESTE_REDE");
        qunsetenv("VINDARA_REDE_TESTE");
    }

    void init()
    {
        // The simulator comes first because its address has to be in VINDARA_API before this
        // process talks to the server.
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // From here on this process is computer 1 and responsible, both in its own database and,
        // after registrar, on the simulator. Tests that need another role change both sides.
        QVERIFY(ApoioRede::entrarComoComputador1(m_banco->pasta().dados(), m_chave));
        SyncRede::gravarValorEstado("responsavel", "1");
        ApoioRede::registrar(*m_sim, 1, 2, 1);
        // A clock defined by an earlier test may refer to that test's local variable, so it must
        // not stay in use. Pending notices are emptied for the same reason: they belong to the
        // test before.
        RelogioDeTeste::soltar();
        SyncLotes::tomarAvisos();
    }

    void cleanup()
    {
        // A pass may still be running when a test ends, and it uses both the database and the
        // simulator. Waiting here keeps the shared object from reaching them after they are
        // released.
        QTRY_VERIFY(!rede()->sincronizando());
        CofreToken::definirToken(QString());
        m_banco.reset();
        m_sim.reset();
    }

    void portoes_data()
    {
        QTest::addColumn<QString>("computador");
        QTest::addColumn<QString>("responsavel");
        QTest::addColumn<QByteArray>("teste");
        QTest::addColumn<bool>("emRede");
        QTest::addColumn<bool>("ehResponsavel");
        QTest::addColumn<bool>("ouSozinho");
        // Computer number 0 means alone. The gate then lets through what belongs to the
        // responsible one, whatever else is stored.
        QTest::newRow("sozinho, mesmo com responsavel 1")
            << "0"
            << "1" << QByteArray() << false << true << true;
        QTest::newRow("na rede, responsável") << "2"
                                              << "1" << QByteArray() << true << true << true;
        QTest::newRow("na rede, outro") << "2"
                                        << "0" << QByteArray() << true << false << false;
        // The test variable wins over the database: "outro" puts this computer in a network
        // without being responsible, although the stored values say otherwise. An unknown value
        // such as "sim" is ignored and the stored values count.
        QTest::newRow("rede de teste: outro")
            << "0"
            << "1" << QByteArray("outro") << true << false << false;
        QTest::newRow("rede de teste: responsável")
            << "0"
            << "0" << QByteArray("responsavel") << true << true << true;
        QTest::newRow("rede de teste: valor qualquer vale o real")
            << "0"
            << "0" << QByteArray("sim") << false << false << true;
    }
    void portoes()
    {
        QFETCH(QString, computador);
        QFETCH(QString, responsavel);
        QFETCH(QByteArray, teste);
        QFETCH(bool, emRede);
        QFETCH(bool, ehResponsavel);
        QFETCH(bool, ouSozinho);
        Apoio::sql("UPDATE sync_estado SET valor = ? WHERE chave = 'computador'", {computador});
        SyncRede::gravarValorEstado("responsavel", responsavel);
        // The variable is set only in the rows that name a value, so the others run with it absent
        // rather than empty.
        if (!teste.isEmpty())
            qputenv("VINDARA_TESTE_REDE", teste);
        QCOMPARE(PortaoDaRede::emRede(), emRede);
        QCOMPARE(PortaoDaRede::ehResponsavel(), ehResponsavel);
        QCOMPARE(PortaoDaRede::ehResponsavelOuSozinho(), ouSozinho);
        qunsetenv("VINDARA_TESTE_REDE");
        Apoio::sql("UPDATE sync_estado SET valor = '1' WHERE chave = 'computador'");
    }

    // Sem o número deste computador lido, o portão não o tem por sozinho: o que
    // só o responsável faz é recusado em vez de sair em dobro, e a passada diz o
    // que não leu.
    void semONumeroLidoNaoFicaSozinho()
    {
        // The starting point is checked first, so that the later "not alone" can only come from
        // the failed read.
        QVERIFY(PortaoDaRede::ehResponsavelOuSozinho());
        // Renaming the table makes every read of sync_estado fail. The answers are collected while
        // it is gone and compared once it is back, because the later checks need the database
        // whole.
        QVERIFY(Apoio::sql("ALTER TABLE sync_estado RENAME TO sync_estado_fora"));
        const bool emRede = PortaoDaRede::emRede();
        const bool ouSozinho = PortaoDaRede::ehResponsavelOuSozinho();
        bool lido = false;
        QString erro;
        const bool backupDaqui = BackupNuvem::enviaDaqui(&lido, &erro);
        const auto [ok, texto] = passada();
        QVERIFY(Apoio::sql("ALTER TABLE sync_estado_fora RENAME TO sync_estado"));

        // Not knowing the number counts as being in a network and not responsible, the choice
        // under which this computer does least. The daily backup is held back by the same rule.
        QVERIFY(emRede);
        QVERIFY(!ouSozinho);
        QVERIFY(!backupDaqui);
        QVERIFY(!ok);
        QVERIFY2(texto.startsWith(QStringLiteral("Não consegui ler o número deste computador")),
            qPrintable(texto));
        // Situation 5 is the error state, whose text is shown with the warning sign. The empty
        // request list shows that the pass gave up before contacting the service.
        QCOMPARE(rede()->situacao(), 5);
        QVERIFY(pedidosDaPassada().isEmpty());
    }

    // O lote fechado sem o número daqui sairia como de um computador 0: não sai,
    // e as mudanças esperam a próxima passada.
    void loteSemONumeroLidoNaoSai()
    {
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')");
        QVERIFY(Apoio::sql("ALTER TABLE sync_estado RENAME TO sync_estado_fora"));
        // fecharLote is called directly here, so the refusal is seen in the lot itself and not
        // only in the result of a pass.
        const SyncLotes::Lote lote = SyncLotes::fecharLote(SyncLotes::limiteLote);
        QVERIFY(Apoio::sql("ALTER TABLE sync_estado_fora RENAME TO sync_estado"));

        QVERIFY2(lote.erro.startsWith(QStringLiteral("Não consegui ler o número deste computador")),
            qPrintable(lote.erro));
        QVERIFY(lote.loteId.isEmpty());
        // The change is still waiting and no lot was recorded, so nothing was half closed. The
        // pass that follows sends it, and the opened lot names computer 1.
        QCOMPARE(Apoio::mudancasPendentes(), 1);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_lotes_enviados").toInt(), 0);

        QVERIFY(passada().first);
        const QList<Simulador::Pedido> posts = pedidos("POST", "/v1/sync/lotes");
        QCOMPARE(posts.size(), 1);
        const QJsonObject enviado
            = QJsonDocument::fromJson(SyncLotes::decifrar(posts[0].corpo, m_chave)).object();
        QCOMPARE(enviado.value("computador").toInteger(), 1);
    }

    void redeDisponivel_data()
    {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<bool>("disponivel");
        // Only the exact text "1" opens the network for testing; "true", "01" and " 1" do not.
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("true") << QByteArray("true") << false;
        QTest::newRow("01") << QByteArray("01") << false;
        QTest::newRow(" 1") << QByteArray(" 1") << false;
    }
    void redeDisponivel()
    {
        QFETCH(QByteArray, valor);
        QFETCH(bool, disponivel);
        // With the number at 0 the variable alone decides, as the last check confirms: without it
        // the network is not available.
        Apoio::sql("UPDATE sync_estado SET valor = '0' WHERE chave = 'computador'");
        qputenv("VINDARA_REDE_TESTE", valor);
        QCOMPARE(SyncRede::redeDisponivel(), disponivel);
        qunsetenv("VINDARA_REDE_TESTE");
        QVERIFY(!SyncRede::redeDisponivel());
    }

    void nomeEChave()
    {
        rede()->definirNome(QStringLiteral("Balcão"));
        // A blank name is ignored and the previous one stays. The next name is trimmed before it
        // is cut, so two spaces and 61 letters end up as 60 letters.
        rede()->definirNome(QStringLiteral("   "));
        QCOMPARE(SyncRede::nomeDoComputador(), QStringLiteral("Balcão"));
        rede()->definirNome(QStringLiteral("  ") + QString(61, 'n'));
        QCOMPARE(SyncRede::nomeDoComputador(), QString(60, 'n'));
        QCOMPARE(SyncRede::chaveDosDados(), m_chave);
        QVERIFY(SyncRede::faltaParaLigar().isEmpty());
        // The key is stored in base64 and has to decode to exactly 32 bytes. One byte less or more
        // counts as having no key, and the message sends the user to turn on the backup first.
        for (int n : {31, 33}) {
            Apoio::sql("UPDATE meu_cadastro SET backup_chave_dados = ?",
                {QString::fromLatin1(QByteArray(n, 'k').toBase64())});
            QVERIFY(SyncRede::chaveDosDados().isEmpty());
            QVERIFY(SyncRede::faltaParaLigar().startsWith("Ligue antes o backup na nuvem"));
        }
    }

    void textoSituacao()
    {
        SyncRede& r = *rede();
        // The situation is forced from outside so that each text can be read without staging a
        // pass. Situations 0 and 7 show nothing.
        SyncRedeNosTestes::mudarSituacao(r, 0, QString());
        QCOMPARE(r.textoSituacao(), QString());
        SyncRedeNosTestes::mudarSituacao(r, 2, QString());
        QCOMPARE(r.textoSituacao(), QStringLiteral("🔄 Rede: sincronizando..."));
        // The number in the text comes from sync_mudancas, so one captured insert shows as one
        // change.
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')");
        SyncRedeNosTestes::mudarSituacao(r, 3, QString());
        QCOMPARE(r.textoSituacao(), QStringLiteral("⏳ Rede: 1 mudança(s) a enviar"));
        // Sem a contagem, nada de "0 mudança(s)".
        QVERIFY(Apoio::sql("ALTER TABLE sync_mudancas RENAME TO sync_mudancas_fora"));
        QCOMPARE(r.textoSituacao(),
            QStringLiteral("⏳ Rede: há mudanças a enviar (não foi possível contá-las)"));
        QVERIFY(Apoio::sql("ALTER TABLE sync_mudancas_fora RENAME TO sync_mudancas"));
        SyncRedeNosTestes::mudarSituacao(r, 5, QStringLiteral("deu ruim"));
        QCOMPARE(r.textoSituacao(), QStringLiteral("⚠ Rede: deu ruim"));
        SyncRedeNosTestes::mudarSituacao(r, 6, QString());
        QCOMPARE(r.textoSituacao(), QStringLiteral("⛔ Rede: computador revogado"));
        SyncRedeNosTestes::mudarSituacao(r, 7, QString());
        QCOMPARE(r.textoSituacao(), QString());
        // Setting the same situation again still emits mudou, so listeners must cope with a signal
        // that brings no visible difference.
        QSignalSpy mudou(&r, &SyncRede::mudou);
        SyncRedeNosTestes::mudarSituacao(r, 7, QString());
        QCOMPARE(mudou.count(), 1);
    }

    void mensagemDoServidor_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("transporte");
        QTest::addColumn<QString>("texto");
        // Status 0 stands for no reply at all. The transport text goes in parentheses, and they
        // disappear when it is empty.
        QTest::newRow("sem resposta") << 0 << ""
                                      << "tempo esgotado"
                                      << "Sem conexão com o servidor do Vindara (tempo esgotado). "
                                         "Confira a internet e tente de novo.";
        QTest::newRow("sem resposta, sem texto") << 0 << ""
                                                 << ""
                                                 << "Sem conexão com o servidor do Vindara. "
                                                    "Confira a internet e tente de novo.";
        // The error code weighs more than the status: a 401 with computador_revogado speaks of the
        // revocation, while another 401 explains how to enter the network again.
        QTest::newRow("401 revogado vale o código")
            << 401 << "computador_revogado"
            << ""
            << "Este computador foi tirado da rede (revogado). Peça a quem administra para "
               "reativar.";
        QTest::newRow("não registrado") << 403 << "computador_nao_registrado"
                                        << ""
                                        << "Este computador não está registrado na rede.";
        QTest::newRow("401")
            << 401 << "token_invalido"
            << ""
            << "O servidor não aceita mais o acesso deste computador (ele caiu: outro computador "
               "recuperou o backup, por exemplo). Em Configurações → Usuários e rede, clique em "
               "\"Entrar numa rede\" e peça para o computador responsável aprovar de novo: o "
               "número e os dados daqui continuam.";
        QTest::newRow("so_responsavel") << 403 << "so_responsavel"
                                        << ""
                                        << "Só o computador RESPONSÁVEL da rede pode fazer isso.";
        QTest::newRow("so_administrador") << 403 << "so_administrador"
                                          << ""
                                          << "Só o computador RESPONSÁVEL da rede pode fazer isso.";
        QTest::newRow("500 sem código") << 500 << ""
                                        << ""
                                        << "O servidor respondeu 500.";
        // A code without a text of its own is shown together with the status, so the user has
        // something to report.
        QTest::newRow("código qualquer") << 409 << "outra_coisa"
                                         << ""
                                         << "O servidor respondeu 409 (outra_coisa).";
    }
    void mensagemDoServidor()
    {
        QFETCH(int, status);
        QFETCH(QString, erro);
        QFETCH(QString, transporte);
        QFETCH(QString, texto);
        // Rows with an empty code send an object without the "erro" field, which is how a reply
        // without a readable body looks.
        QJsonObject json;
        if (!erro.isEmpty())
            json.insert("erro", erro);
        QCOMPARE(SyncRede::mensagemDoServidor(status, json, transporte), texto);
    }

    void regraDoTique()
    {
        // The clock reads this variable by reference, so changing agora moves the time that
        // SyncRede sees, without real waiting.
        QDateTime agora = QDateTime::currentDateTime();
        RelogioDeTeste::definir([&] { return agora; });
        // Puts the last good list at the current instant and leaves nothing pending, which gives
        // the ticks below a known starting point.
        QCOMPARE(passada().first, true); // um recebimento bom agora
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'A'), (10000002, 'B'), "
                 "(10000003, 'C')");
        rede()->aoTique(); // 3: a contagem mexeu e a lista é recente
        QVERIFY(!rede()->sincronizando());
        // Five pending after three means that someone is still typing, so the tick waits. Only
        // when a tick finds the same count as the one before does the pass start.
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000004, 'D'), (10000005, 'E')");
        rede()->aoTique(); // 5 depois de 3: espera, mostrando o estado 3
        QVERIFY(!rede()->sincronizando());
        QCOMPARE(rede()->situacao(), 3);
        rede()->aoTique(); // 5 de novo: vai
        QVERIFY(rede()->sincronizando());
        QTRY_VERIFY(!rede()->sincronizando());
        // After this pass nothing is left to send, so from here on only the age of the last list
        // can start another one: 29 seconds is too early, 29 + 2 = 31 is enough.
        QCOMPARE(Apoio::mudancasPendentes(), 0);
        // Sem nada pendente, só depois de 30 s da última lista boa.
        agora = agora.addSecs(29);
        rede()->aoTique();
        QVERIFY(!rede()->sincronizando());
        agora = agora.addSecs(2);
        rede()->aoTique();
        QVERIFY(rede()->sincronizando());
        QTRY_VERIFY(!rede()->sincronizando());
        // Revogado: o tique não começa nada.
        SyncRedeNosTestes::mudarSituacao(*rede(), 6, QString());
        agora = agora.addSecs(60);
        rede()->aoTique();
        QVERIFY(!rede()->sincronizando());
        SyncRedeNosTestes::mudarSituacao(*rede(), 1, QString());
    }

    void passadaEnviaERecebe()
    {
        rede()->definirNome(QStringLiteral("Sala 1"));
        // An insert and an update of the same person are captured as two separate changes, in that
        // order; the lot opened below still has both.
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')");
        capturar("UPDATE pessoas SET nome = 'Ana Lima' WHERE id = 10000001");
        // The other computer's lot is the first on this server and gets seq 1, so the lot sent by
        // the pass gets 2.
        const qint64 seqDoOutro = ApoioRede::mandarLote(
            *m_sim, loteDoOutro({inclusao(20000001, "Carla")}), 2, "lote-do-outro");
        QCOMPARE(seqDoOutro, 1);

        const auto [ok, texto] = passada();
        QVERIFY2(ok, qPrintable(texto));
        QCOMPARE(texto, QStringLiteral("Sincronizado."));
        QCOMPARE(
            Apoio::texto("SELECT nome FROM pessoas WHERE id = 20000001"), QStringLiteral("Carla"));
        QCOMPARE(Apoio::mudancasPendentes(), 0);
        QCOMPARE(rede()->situacao(), 1);

        // O lote enviado, aberto por fora.
        const QList<Simulador::Pedido> posts = pedidos("POST", "/v1/sync/lotes");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].cabecalho("X-Computador"), QByteArray("1"));
        // The digest header covers the sealed bytes as sent, so the server can check it without
        // holding the key.
        QCOMPARE(posts[0].cabecalho("X-Lote-Sha256"), ApoioRede::sha(posts[0].corpo));
        const QJsonObject enviado
            = QJsonDocument::fromJson(SyncLotes::decifrar(posts[0].corpo, m_chave)).object();
        QCOMPARE(enviado.value("nome").toString(), QStringLiteral("Sala 1"));
        // The id in the header and the one inside the sealed lot have to agree, since the header
        // is all the server can read.
        QCOMPARE(enviado.value("lote_id").toString(),
            QString::fromLatin1(posts[0].cabecalho("X-Lote-Id")));
        const QJsonArray m = enviado.value("mudancas").toArray();
        QCOMPARE(m.size(), 2);
        // The update carries only the column that changed, not the whole person.
        QCOMPARE(m[1].toObject().value("c").toObject(), (QJsonObject{{"nome", "Ana Lima"}}));
        QCOMPARE(m[1].toObject().value("b").toInteger(), 0);

        // Na passada seguinte o próprio lote volta pela lista e só move a posição,
        // sem download.
        m_sim->limparPedidos();
        QVERIFY(passada().first);
        // The position reaches 2 only now: sending a lot does not move it, meeting the lot in the
        // list does.
        QCOMPARE(SyncLotes::ultimaSeq(), 2);
        QVERIFY(pedidos("GET", "/v1/sync/lotes/2").isEmpty());
        // The local book holds the server's number for the lot, and this is how the pass
        // recognises its own lot and avoids downloading it.
        QCOMPARE(Apoio::valor("SELECT seq FROM sync_lotes_enviados").toInt(), 2);
    }

    // O lote que não se lê não sai vazio (para ser aceito, confirmado e limpo
    // com as mudanças nunca mandadas): a passada falha e manda na próxima.
    void loteQueNaoSeLeNaoSaiVazio()
    {
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')");
        // The lot query needs base_seq, so it fails while the captured change itself stays
        // untouched in the table.
        QVERIFY(Apoio::sql("ALTER TABLE sync_mudancas RENAME COLUMN base_seq TO base_fora"));
        const auto [ok, texto] = passada();
        QVERIFY(!ok);
        QVERIFY2(
            texto.startsWith(QStringLiteral("Não consegui montar o lote de mudanças a enviar: ")),
            qPrintable(texto));
        QCOMPARE(rede()->situacao(), 5);
        QVERIFY(pedidos("POST", "/v1/sync/lotes").isEmpty());
        // No lot was recorded for the failed attempt, so the change is still free to join a lot
        // later.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_lotes_enviados").toInt(), 0);

        QVERIFY(Apoio::sql("ALTER TABLE sync_mudancas RENAME COLUMN base_fora TO base_seq"));
        QVERIFY(passada().first);
        const QList<Simulador::Pedido> posts = pedidos("POST", "/v1/sync/lotes");
        QCOMPARE(posts.size(), 1);
        const QJsonObject enviado
            = QJsonDocument::fromJson(SyncLotes::decifrar(posts[0].corpo, m_chave)).object();
        const QJsonArray m = enviado.value("mudancas").toArray();
        // The recovered lot has the one change with its content, which shows that the failed pass
        // neither lost it nor emptied it.
        QCOMPARE(m.size(), 1);
        QCOMPARE(
            m[0].toObject().value("c").toObject().value("nome").toString(), QStringLiteral("Ana"));
        QCOMPARE(Apoio::mudancasPendentes(), 0);
    }

    void envioPerdidoVaiDeNovoComOMesmoId()
    {
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')");
        // A lista responde; o POST do lote não.
        m_sim->roteirizar(
            "/v1/sync/lotes", Simulador::Resposta::json({{"lotes", QVariantList()}}), 1);
        // Both replies are queued for the same path and used in order: the pass first asks for the
        // list and gets an empty one, then posts its lot and gets the 500.
        m_sim->roteirizar("/v1/sync/lotes", Simulador::Resposta::texto("", 500), 1);
        const auto [ok, texto] = passada();
        QVERIFY(!ok);
        QCOMPARE(texto, QStringLiteral("O servidor respondeu 500."));
        QCOMPARE(rede()->situacao(), 5);
        // The lot was closed before it was sent, so its id is already stored although the server
        // did not confirm it.
        const QString id = Apoio::valor("SELECT lote_id FROM sync_lotes_enviados").toString();
        QVERIFY(!id.isEmpty());
        QVERIFY(passada().first);
        const QList<Simulador::Pedido> posts = pedidos("POST", "/v1/sync/lotes");
        // Two posts with one id: the lost one and its repeat. A new id would make the server store
        // the same changes twice if the first post had in fact arrived.
        QCOMPARE(posts.size(), 2);
        QCOMPARE(QString::fromLatin1(posts.last().cabecalho("X-Lote-Id")), id);
        QCOMPARE(
            Apoio::valor("SELECT seq FROM sync_lotes_enviados WHERE lote_id = ?", {id}).toInt(), 1);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_lotes_enviados").toInt(), 1);
        // O servidor guarda um id conhecido uma vez só, com o seq da primeira.
        QCOMPARE(ApoioRede::mandarLote(*m_sim, posts.last().corpo, 2, id.toLatin1()), 1);
        QCOMPARE(m_sim->estado().value("rede/lotes").toList().size(), 1);
    }

    void loteAdulteradoNaoAplicaNada_data()
    {
        QTest::addColumn<QString>("estrago");
        // Tells whether the listed digest matches the damaged bytes. If it does, the damage is
        // found only on opening the lot; if not, the download is refused before that.
        QTest::addColumn<bool>("digestDoEstragado");
        QTest::addColumn<QString>("texto");
        // O resumo da lista não é autenticado: mesmo quando confere com os bytes,
        // quem fala é a marca da cifra, que não separa estrago de outra chave.
        const QString marca = QStringLiteral(
            "Não consegui abrir o lote 1: ele chegou danificado ou foi cifrado com outra chave "
            "dos dados. Se isso acontecer com todos os lotes, entre na rede pela recuperação do "
            "backup.");
        QTest::newRow("byte trocado, resumo que confere") << "byte" << true << marca;
        QTest::newRow("cortado, resumo que confere") << "corte" << true << marca;
        QTest::newRow("outra chave, resumo que confere") << "chave" << true << marca;
        QTest::newRow("digest diferente")
            << "byte" << false
            << "O lote 1 chegou danificado no caminho (diferente do que foi enviado).";
    }
    // Um lote que não abre não aplica nada, conta como falha do lote (a tela
    // oferece pulá-lo depois de repetida) e não para a rede para sempre.
    void loteAdulteradoNaoAplicaNada()
    {
        QFETCH(QString, estrago);
        QFETCH(bool, digestDoEstragado);
        QFETCH(QString, texto);
        const QByteArray bom = loteDoOutro({inclusao(20000001, "Carla")});
        QByteArray ruim = bom;
        if (estrago == QLatin1String("byte")) {
            // Flips one bit near the end, inside the ciphertext. The other cases cut off a third
            // of the bytes, or seal a well-formed lot with a key this computer does not have.
            ruim[ruim.size() - 3] = char(ruim[ruim.size() - 3] ^ 0x10);
        } else if (estrago == QLatin1String("corte")) {
            ruim.chop(ruim.size() / 3);
        } else {
            const QByteArray json = QJsonDocument(
                QJsonObject{{"formato", 1}, {"computador", 2}, {"nome", "Balcão"},
                    {"lote_id", "outra"}, {"mudancas", QJsonArray{inclusao(20000001, "Carla")}}})
                                        .toJson(QJsonDocument::Compact);
            ruim = SyncLotes::cifrar(json, QByteArray(32, '\x5a'));
        }
        // If the digest is to match, the damaged bytes themselves are stored on the server.
        // Otherwise the good lot is stored and only its download is replaced, twice, once for each
        // of the two passes below.
        if (digestDoEstragado) {
            QCOMPARE(ApoioRede::mandarLote(*m_sim, ruim, 2, "L1"), 1);
        } else {
            QCOMPARE(ApoioRede::mandarLote(*m_sim, bom, 2, "L1"), 1);
            m_sim->roteirizar("/v1/sync/lotes/1",
                Simulador::Resposta::texto(ruim, 200, "application/octet-stream"), 2);
        }
        const auto [ok, t] = passada();
        QVERIFY(!ok);
        QCOMPARE(t, texto);
        QCOMPARE(rede()->textoSituacao(), QStringLiteral("⚠ Rede: ") + texto);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM pessoas WHERE id = 20000001").toInt(), 0);
        // The position stays before the failed lot, so the next pass tries it again and the
        // failure count rises to 2.
        QCOMPARE(SyncLotes::ultimaSeq(), 0);
        QVERIFY(!passada().first);
        int vezes = 0;
        QString erro;
        QCOMPARE(SyncLotes::falha(&vezes, &erro), 1);
        QCOMPARE(vezes, 2);
        QCOMPARE(erro, texto);
        // Pulado, a rede segue com o lote seguinte.
        QVERIFY(SyncLotes::pularLote(1));
        QCOMPARE(
            ApoioRede::mandarLote(*m_sim, loteDoOutro({inclusao(20000002, "Davi")}), 2, "L2"), 2);
        QVERIFY(passada().first);
        QCOMPARE(
            Apoio::texto("SELECT nome FROM pessoas WHERE id = 20000002"), QStringLiteral("Davi"));
    }

    // Um servidor que serve de novo um lote antigo (com o número dele ou com um
    // novo) ou que diz que um lote de outro é daqui: nada volta atrás.
    void loteRepetidoPeloServidor()
    {
        // These exact bytes are sent twice below, so both copies carry the same inner lote_id,
        // whatever number the server gives them.
        const QByteArray pago = loteDoOutro({inclusao(20000001, "Carla")});
        QCOMPARE(ApoioRede::mandarLote(*m_sim, pago, 2, "L1"), 1);
        QVERIFY(passada().first);
        // A later local edit: if the old lot were applied again, the name would fall back to
        // 'Carla' and the checks below would notice.
        QVERIFY(Apoio::sql("UPDATE pessoas SET nome = 'Carla Reaberta' WHERE id = 20000001"));
        QCOMPARE(SyncLotes::ultimaSeq(), 1);

        // O mesmo lote outra vez, com o número 2.
        QCOMPARE(ApoioRede::mandarLote(*m_sim, pago, 2, "L1-de-novo"), 2);
        QVERIFY(passada().first);
        QCOMPARE(Apoio::texto("SELECT nome FROM pessoas WHERE id = 20000001"),
            QStringLiteral("Carla Reaberta"));
        QCOMPARE(SyncLotes::ultimaSeq(), 2);

        // A lista traz o número 1 depois do 2: não é aplicado e a posição não recua.
        const QVariantMap velho = m_sim->estado().value("rede/lotes").toList().first().toMap();
        m_sim->roteirizar("/v1/sync/lotes",
            Simulador::Resposta::json({{"lotes",
                                           QVariantList{QVariantMap{{"seq", 1}, {"computador", 2},
                                               {"sha256", velho.value("sha256")}}}},
                {"mais", false}}));
        QVERIFY(passada().first);
        QCOMPARE(Apoio::texto("SELECT nome FROM pessoas WHERE id = 20000001"),
            QStringLiteral("Carla Reaberta"));
        QCOMPARE(SyncLotes::ultimaSeq(), 2);

        // Um lote de outro computador que a lista diz ser daqui é baixado e vale
        // pelo remetente do conteúdo.
        QCOMPARE(
            ApoioRede::mandarLote(*m_sim, loteDoOutro({inclusao(20000003, "Elisa")}), 2, "L3"), 3);
        // Rewrites the sender in the server's list to 1 while the sealed content still says 2.
        // Skipping the lot on the word of the list would lose Elisa for good, because the position
        // moves past it.
        QVariantList comMentira = m_sim->estado().value("rede/lotes").toList();
        QVariantMap terceiro = comMentira.last().toMap();
        terceiro.insert("computador", 1);
        comMentira.last() = terceiro;
        m_sim->estado().insert("rede/lotes", comMentira);
        QVERIFY(passada().first);
        QCOMPARE(
            Apoio::texto("SELECT nome FROM pessoas WHERE id = 20000003"), QStringLiteral("Elisa"));
        QCOMPARE(SyncLotes::ultimaSeq(), 3);
    }

    void loteQueFalhaContaAFalha()
    {
        // This lot opens normally but names a key column that pessoas does not have, so it fails
        // while being applied.
        const QJsonObject ruim{{"t", "pessoas"}, {"o", "u"}, {"k", QJsonObject{{"nada", 1}}},
            {"c", QJsonObject{{"nome", "x"}}}};
        QCOMPARE(ApoioRede::mandarLote(*m_sim, loteDoOutro({ruim}), 2, "L1"), 1);
        QCOMPARE(passada().second,
            QStringLiteral("Não consegui aplicar o lote 1: chave desconhecida em pessoas"));
        QCOMPARE(passada().first, false);
        int vezes = 0;
        // Failures while applying are counted just like lots that do not open: two passes, the
        // same lot, two times.
        QCOMPARE(SyncLotes::falha(&vezes), 1);
        QCOMPARE(vezes, 2);
    }

    void revogado()
    {
        QList<QVariant> revogados{1};
        m_sim->estado().insert(ApoioRede::chaveEstado("revogados"), revogados);
        // Capture is turned on so that finding it off afterwards can be put down to the pass.
        DbLocal::ligarCaptura(true);
        const auto [ok, texto] = passada();
        QVERIFY(!ok);
        QCOMPARE(texto,
            QStringLiteral("Este computador foi tirado da rede (revogado). Peça a "
                           "quem administra para reativar."));
        // Situation 6 is the revoked state, in which the tick starts nothing; it is undone at the
        // end so that the next tests can synchronise.
        QCOMPARE(rede()->situacao(), 6);
        QVERIFY(!DbLocal::capturaLigada(OkExigido(), nullptr));
        SyncRedeNosTestes::mudarSituacao(*rede(), 1, QString());
    }

    void fotoDoDiaSaiLimpa()
    {
        // Puts a login and a password hash in the database, so the empty cfg_acesso in the photo
        // means that it was cleared and not that it had nothing.
        Apoio::sql("INSERT INTO cfg_acesso (id, login, senha_hash) VALUES (1, 'adm', 'hash')");
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')");
        QVERIFY(passada().first);
        const QList<Simulador::Pedido> fotos = pedidos("POST", "/v1/sync/fotos");
        QCOMPARE(fotos.size(), 1);
        // The photo declares the position, which is still 0: this computer's own lot is on the
        // server but has not come back through the list yet.
        QCOMPARE(fotos[0].cabecalho("X-Ate-Seq"), QByteArray("0"));
        QCOMPARE(fotos[0].cabecalho("X-Conteudo-Sha256"), ApoioRede::sha(fotos[0].corpo));
        // The day is stored after the photo is accepted, and the second pass below relies on it to
        // send nothing more.
        QCOMPARE(SyncRede::valorEstado("foto_dia", OkExigido()),
            QDate::currentDate().toString("yyyy-MM-dd"));
        const QString caminho = abrirFoto(fotos[0].corpo, "foto.db");
        QVERIFY(!caminho.isEmpty());
        {
            // The connection and its query live inside this block so that both are gone before
            // removeDatabase, which Qt requires of a connection that is to be removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "conferir_foto");
            db.setDatabaseName(caminho);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The access token and the data key have to be blank in the photo, while the office
            // name stays: the secrets go, the data remain.
            QVERIFY(q.exec("SELECT token_api, backup_chave_dados, nome FROM meu_cadastro"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QString());
            QCOMPARE(q.value(1).toString(), QString());
            QCOMPARE(q.value(2).toString(), QStringLiteral("Imobiliária Horizonte"));
            // The photo carries no logins, no pending changes and no book of sent lots, since
            // these belong to this computer alone.
            for (const char* t : {"cfg_acesso", "sync_mudancas", "sync_lotes_enviados"}) {
                QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)) && q.next());
                QCOMPARE(q.value(0).toInt(), 0);
            }
            QVERIFY(q.exec("SELECT nome FROM pessoas") && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Ana"));
        }
        QSqlDatabase::removeDatabase("conferir_foto");
        // Nada das fotos fica na pasta de trabalho.
        QCOMPARE(QDir(SyncRede::arquivoDeTrabalho()).entryList({"sync-foto*"}), QStringList());

        // No mesmo dia, não de novo.
        QVERIFY(passada().first);
        QCOMPARE(pedidos("POST", "/v1/sync/fotos").size(), 1);
    }

    // Sem conseguir tirar os segredos da cópia, a foto não sai.
    void fotoQueNaoLimpaNaoSai()
    {
        // Without cfg_acesso the step that clears it in the copy fails, and that has to stop the
        // photo.
        Apoio::sql("DROP TABLE cfg_acesso");
        // ok starts as true, so the false checked below must have come from the callback.
        bool terminou = false, ok = true;
        QString erro;
        rede()->mandarFoto(0, [&](bool o, const QString& e) {
            ok = o;
            erro = e;
            terminou = true;
        });
        QTRY_VERIFY(terminou);
        QVERIFY(!ok);
        QVERIFY2(erro.startsWith("Não consegui preparar a foto do banco: "), qPrintable(erro));
        QVERIFY(pedidos("POST", "/v1/sync/fotos").isEmpty());
        // The working copy still has the secrets in it when the cleaning fails, so it must not
        // stay on disk.
        QCOMPARE(QDir(SyncRede::arquivoDeTrabalho()).entryList({"sync-foto*"}), QStringList());
    }

    void fotoDoDiaEsperaPendentesEFalhaTentaDeNovo()
    {
        // The pass succeeds because the lots were synchronised; the photo is an extra. With
        // foto_dia left empty, the next pass tries again.
        m_sim->roteirizar("/v1/sync/fotos", Simulador::Resposta::json({{"erro", "cheio"}}, 507));
        QVERIFY(passada().first); // a foto que falhou não falha a passada
        QCOMPARE(SyncRede::valorEstado("foto_dia", OkExigido()), QString());
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')");
        bool terminou = false;
        // Starts with a text, so the empty string below proves that the callback ran and reported
        // no error.
        QString erroFoto = "nada";
        rede()->depoisDosArquivos([&](bool ok, const QString& e, bool sem) {
            QVERIFY(ok && !sem);
            erroFoto = e;
            terminou = true;
        });
        // There is no event loop between the call and this check, so the answer came inside the
        // call itself and no request was made.
        QVERIFY(terminou); // com pendentes não é devida: responde na hora
        QCOMPARE(erroFoto, QString());
        QVERIFY(passada().first);
        QCOMPARE(SyncRede::valorEstado("foto_dia", OkExigido()),
            QDate::currentDate().toString("yyyy-MM-dd"));
        // One post was answered with 507 and one was accepted; the call made with changes pending
        // added none.
        QCOMPARE(pedidos("POST", "/v1/sync/fotos").size(), 2);
        // Só o responsável manda a foto do dia.
        SyncRede::gravarValorEstado("foto_dia", "");
        SyncRede::gravarValorEstado("responsavel", "0");
        QVERIFY(passada().first);
        QCOMPARE(pedidos("POST", "/v1/sync/fotos").size(), 2);
    }

    // Uma foto feita deste banco como está agora, guardada no simulador como do
    // responsável (o outro computador), com o ate_seq dado.
    void guardarFoto(qint64 ateSeq, const std::function<void(QSqlDatabase&)>& mexer = {})
    {
        // VACUUM INTO needs a target that does not exist or is empty, so the copy of an earlier
        // call is removed first. It writes a complete database file even though this one is open.
        const QString copia = m_banco->pasta().raiz() + "/copia.db";
        QFile::remove(copia);
        QVERIFY(Apoio::sql(QStringLiteral("VACUUM INTO '%1'").arg(copia)));
        // Lets a test alter the copy before it is sealed, without touching the open database. The
        // inner block closes the connection before it is removed and before the file is read.
        if (mexer) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "mexer_foto");
                db.setDatabaseName(copia);
                QVERIFY(db.open());
                mexer(db);
            }
            QSqlDatabase::removeDatabase("mexer_foto");
        }
        const QByteArray cifrada
            = ApoioBackup::cifrarReferencia(qCompress(ApoioBackup::ler(copia), 9), m_chave);
        // The simulator is told that computer 2 is responsible, because the photo is posted in its
        // name. Tests that use this helper leave that role on the server.
        m_sim->estado().insert(ApoioRede::chaveEstado("responsavel"), 2);
        const ApoioRede::Resposta r = ApoioRede::pedir(*m_sim, "POST", "/v1/sync/fotos", cifrada, 2,
            {{"X-Ate-Seq", QByteArray::number(ateSeq)},
                {"X-Conteudo-Sha256", ApoioRede::sha(cifrada)}});
        QCOMPARE(r.status, 200);
    }

    FimFotoResultado trazerFoto()
    {
        // Waits up to 30 seconds for the callback and returns what it reported. QtTest does not
        // run this as a test although it sits among the slots, because it returns a value.
        FimFotoResultado r;
        bool terminou = false;
        SyncRedeNosTestes::baixarEAplicarFoto(
            *rede(), [&](bool ok, qint64 ate, const QString& erro) {
                r = {ok, ate, erro};
                terminou = true;
            });
        Apoio::esperar([&] { return terminou; }, 30000);
        return r;
    }

    void fotoAplicada()
    {
        // The photo is taken in this state; everything changed afterwards stands for a computer
        // whose data differ from the photo.
        Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (20000001, 'Da foto')");
        Apoio::sql("UPDATE meu_cadastro SET cidade = 'Recife'");
        guardarFoto(40);
        Apoio::sql("DELETE FROM pessoas");
        Apoio::sql("UPDATE meu_cadastro SET cidade = 'Natal'");
        // A person that exists only here, with its change still waiting. After the photo both are
        // gone: the photo replaces the table and the queue.
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000009, 'Só aqui')");
        DbLocal::ligarCaptura(true);
        QSignalSpy dados(rede(), &SyncRede::dadosRecebidos);
        const FimFotoResultado r = trazerFoto();
        QVERIFY2(r.ok, qPrintable(r.erro));
        QCOMPARE(r.ateSeq, 40);
        QCOMPARE(Apoio::texto("SELECT id, nome FROM pessoas"), QStringLiteral("20000001|Da foto"));
        // Só as colunas do escritório vêm; a chave e o ID daqui ficam.
        QCOMPARE(Apoio::texto("SELECT cidade, backup_chave_dados, id_sistema FROM meu_cadastro"),
            QStringLiteral("Recife|%1|%2")
                .arg(QString::fromLatin1(m_chave.toBase64()), ApoioBackup::idSistema));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_mudancas").toInt(), 0);
        // The position jumps to the photo's number, so only lots above 40 are asked for next.
        // Capture was on before and is on again after the import.
        QCOMPARE(SyncLotes::ultimaSeq(), 40);
        QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
        // wait() looks for a signal from now on, so dadosRecebidos is emitted after the callback
        // has returned to the event loop.
        QVERIFY(dados.wait(5000));
    }

    void fotoDeOutroEsquema()
    {
        Apoio::sql("INSERT INTO pessoas (id, nome, profissao) VALUES (20000001, 'Da foto', 'x')");
        guardarFoto(7, [](QSqlDatabase& db) {
            QSqlQuery q(db);
            // SQLite refuses to drop a column that a trigger mentions, so the triggers of pessoas
            // go first. Their names are collected before the first DROP because the same query
            // object runs both statements.
            QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = "
                           "'pessoas'"));
            QStringList gatilhos;
            while (q.next())
                gatilhos << q.value(0).toString();
            for (const QString& g : gatilhos)
                QVERIFY(q.exec("DROP TRIGGER " + g));
            QVERIFY2(q.exec("ALTER TABLE pessoas DROP COLUMN profissao"),
                qPrintable(q.lastError().text()));
            // The copy now lacks a column and a whole table that this database has, as a photo
            // from a computer with a smaller schema would.
            QVERIFY(q.exec("DROP TABLE itens_cobranca"));
        });
        // Counted before the photo is applied, so the last check can show that a table missing
        // from the photo keeps its local rows.
        const qint64 itens = Apoio::valor("SELECT COUNT(*) FROM itens_cobranca").toLongLong();
        Apoio::sql("DELETE FROM pessoas");
        const FimFotoResultado r = trazerFoto();
        QVERIFY2(r.ok, qPrintable(r.erro));
        // The column missing from the photo ends up empty, and the rest of the row is imported.
        QCOMPARE(Apoio::texto("SELECT nome, profissao FROM pessoas"), QStringLiteral("Da foto|"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM itens_cobranca").toLongLong(), itens);
    }

    void fotoQueFalhaNaoMudaNada_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("comeco");
        // The first two cases fail in the middle of the import, the others before any table is
        // touched. The expected text is only the beginning, since the rest comes from SQLite or
        // from the decryption.
        QTest::newRow("tabela recusa") << "tabela"
                                       << "imoveis: ";
        QTest::newRow("colunas que não se leem")
            << "colunas"
            << "imoveis: não consegui ler as colunas: falta uma tabela no banco de dados";
        QTest::newRow("adulterada")
            << "adulterada"
            << "A foto do banco chegou diferente da enviada (tente de novo).";
        QTest::newRow("outra chave") << "chave"
                                     << "Não consegui abrir a foto do banco (a chave deste "
                                        "computador é diferente: entre pela recuperação do "
                                        "backup). ";
        QTest::newRow("sem foto") << "sem"
                                  << "O servidor respondeu 404 (sem_foto).";
    }
    void fotoQueFalhaNaoMudaNada()
    {
        QFETCH(QString, caso);
        QFETCH(QString, comeco);
        // The photo needs a property in it, otherwise the import would have no row for the
        // refusing trigger to stop.
        Apoio::sql("INSERT INTO imoveis (id, identificacao) VALUES (5, 'Da foto')");
        if (caso != "sem")
            guardarFoto(9);
        Apoio::sql("DELETE FROM imoveis");
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000009, 'Só aqui')");
        // The trigger is created in this database after the photo was taken, so the photo itself
        // is sound and only the insert here fails.
        if (caso == "tabela")
            Apoio::sql("CREATE TRIGGER recusa BEFORE INSERT ON imoveis BEGIN SELECT "
                       "RAISE(ABORT, 'recusado'); END");
        // Os imóveis daqui viram uma visão de uma tabela que saiu: as colunas
        // deles não se leem.
        if (caso == "colunas")
            for (const char* c : {"DROP TABLE imoveis", "CREATE TABLE imoveis_fora (id INTEGER)",
                     "CREATE VIEW imoveis AS SELECT id FROM imoveis_fora",
                     "DROP TABLE imoveis_fora"})
                QVERIFY2(Apoio::sql(c), c);
        // Replaces the download of the newest photo with other bytes, while the reference still
        // gives the digest of the real one.
        if (caso == "adulterada") {
            const QVariantList fotos
                = m_sim->estado().value(ApoioRede::chaveEstado("fotos")).toList();
            m_sim->roteirizar("/v1/sync/fotos/" + fotos.last().toMap().value("foto_id").toString(),
                Simulador::Resposta::texto(
                    "VNDRBK01 outra coisa", 200, "application/octet-stream"));
        }
        // The local key changes after the photo was sealed: the bytes arrive whole and match the
        // digest, but do not open.
        if (caso == "chave")
            Apoio::sql("UPDATE meu_cadastro SET backup_chave_dados = ?",
                {QString::fromLatin1(QByteArray(32, 'o').toBase64())});
        const FimFotoResultado r = trazerFoto();
        QVERIFY(!r.ok);
        QCOMPARE(r.ateSeq, 0);
        QVERIFY2(r.erro.startsWith(comeco), qPrintable(r.erro));
        // The local person and the waiting change are still there, so a failure halfway through
        // undoes what was already imported.
        QCOMPARE(Apoio::texto("SELECT nome FROM pessoas"), QStringLiteral("Só aqui"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_mudancas").toInt(), 1);
        if (caso != "colunas") // lá os imóveis não se leem
            QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis").toInt(), 0);
        QCOMPARE(SyncLotes::ultimaSeq(), 0);
        // The import must hand capture back even when it fails; otherwise later edits would not be
        // recorded for sending.
        QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
        // Neither the downloaded file nor the attached database may stay behind: an attached
        // 'foto' would get in the way of the next attempt.
        QCOMPARE(QDir(SyncRede::arquivoDeTrabalho()).entryList({"sync-foto*"}), QStringList());
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'foto'").toInt(),
            0);
    }

    void fotoPendenteAntesDaPassada()
    {
        fotoPendenteComUmaPessoa();
        const auto [ok, texto] = passada();
        QVERIFY2(ok, qPrintable(texto));
        QCOMPARE(texto, QStringLiteral("Sincronizado."));
        // The mark is cleared once the photo is in, so the next pass goes straight to the lots.
        // Capture, which the helper had turned off, is on again.
        QCOMPARE(SyncRede::valorEstado("foto_pendente", OkExigido()), QStringLiteral("0"));
        QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
        QCOMPARE(Apoio::texto("SELECT nome FROM pessoas"), QStringLiteral("Da foto"));
    }

    // Sem saber se a foto do banco falta, a passada para antes de pedir qualquer
    // lote; com o estado de volta, a foto vem.
    void fotoPendenteNaoLidaParaAPassada()
    {
        fotoPendenteComUmaPessoa();
        QVERIFY(Apoio::sql("ALTER TABLE sync_estado RENAME TO sync_estado_fora"));
        // The view takes the place of the table and breaks a single row: json('{') raises an SQL
        // error when foto_pendente is read, while the other keys still answer. This separates
        // "could not read" from "there is no value".
        QVERIFY(Apoio::sql("CREATE VIEW sync_estado AS SELECT chave, CASE WHEN chave = "
                           "'foto_pendente' THEN json('{') ELSE valor END AS valor FROM "
                           "sync_estado_fora"));
        m_sim->limparPedidos();
        const auto [ok, texto] = passada();
        QVERIFY(!ok);
        QVERIFY2(texto.startsWith("Não consegui ler se falta trazer os dados da rede"),
            qPrintable(texto));
        QCOMPARE(pedidosDaPassada(), QStringList());
        QCOMPARE(rede()->textoSituacao(), QStringLiteral("⚠ Rede: ") + texto);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM pessoas").toInt(), 0);
        // The mark is read from the renamed table and is still 1, so the photo remains due after
        // the repair.
        QCOMPARE(Apoio::valor("SELECT valor FROM sync_estado_fora WHERE chave = 'foto_pendente'")
                     .toString(),
            QStringLiteral("1"));

        QVERIFY(Apoio::sql("DROP VIEW sync_estado"));
        QVERIFY(Apoio::sql("ALTER TABLE sync_estado_fora RENAME TO sync_estado"));
        const auto [ok2, texto2] = passada();
        QVERIFY2(ok2, qPrintable(texto2));
        QCOMPARE(SyncRede::valorEstado("foto_pendente", OkExigido()), QStringLiteral("0"));
        QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
        QCOMPARE(Apoio::texto("SELECT nome FROM pessoas"), QStringLiteral("Da foto"));
    }

    // Sem saber se o lote listado saiu daqui (ou se, depois de uma foto, volta como
    // de outro), a passada para sem baixá-lo nem pulá-lo; com a tabela de volta,
    // a passada seguinte faz o certo.
    void loteDaquiNaoConferidoParaAPassada_data()
    {
        // Each row pairs the SQL that breaks a read with the SQL that repairs it, so the same test
        // body can check both the stop and the recovery.
        QTest::addColumn<QStringList>("estrago");
        QTest::addColumn<QStringList>("conserto");
        QTest::addColumn<bool>("depoisDaFoto");
        QTest::addColumn<QString>("comeco");
        QTest::newRow("enviados sem o número")
            << QStringList{"ALTER TABLE sync_lotes_enviados RENAME COLUMN seq TO seq_fora"}
            << QStringList{"ALTER TABLE sync_lotes_enviados RENAME COLUMN seq_fora TO seq"} << false
            << QStringLiteral("Não consegui ver se o lote 1 saiu deste computador: ");
        // Only the key proprios_acima is made unreadable through a view; computer number and
        // position can still be read, so the pass gets as far as the lot in doubt.
        QTest::newRow("estado sem os lotes daqui depois da foto")
            << QStringList{"ALTER TABLE sync_estado RENAME TO sync_estado_fora",
                   "CREATE VIEW sync_estado AS SELECT chave, CASE WHEN chave = 'proprios_acima' "
                   "THEN json('{') ELSE valor END AS valor FROM sync_estado_fora"}
            << QStringList{"DROP VIEW sync_estado",
                   "ALTER TABLE sync_estado_fora RENAME TO sync_estado"}
            << true << QStringLiteral("Não consegui ler até onde os lotes daqui já vieram");
    }

    void loteDaquiNaoConferidoParaAPassada()
    {
        QFETCH(QStringList, estrago);
        QFETCH(QStringList, conserto);
        QFETCH(bool, depoisDaFoto);
        QFETCH(QString, comeco);
        capturar("INSERT INTO pessoas (id, nome) VALUES (20000001, 'Daqui')");
        // Sends the local insert, which becomes lot 1. The position is still below it, so the next
        // list brings this lot back and the question of who sent it comes up.
        QVERIFY(passada().first);
        const qint64 seq = Apoio::valor("SELECT seq FROM sync_lotes_enviados").toLongLong();
        QCOMPARE(seq, 1);
        const qint64 antes = SyncLotes::ultimaSeq();
        QVERIFY(antes < seq);
        // Depois de uma foto, o lote daqui acima dela volta como de outro.
        if (depoisDaFoto)
            SyncRede::gravarValorEstado("proprios_acima", QString::number(seq - 1));
        for (const QString& sql : estrago)
            QVERIFY(Apoio::sql(sql));
        m_sim->limparPedidos();
        const auto [ok, texto] = passada();
        QVERIFY(!ok);
        // Both ways of getting it wrong are ruled out: the lot was not downloaded, and the
        // position did not move past it.
        QVERIFY(pedidos("GET", QStringLiteral("/v1/sync/lotes/%1").arg(seq)).isEmpty());
        QCOMPARE(SyncLotes::ultimaSeq(), antes);
        QVERIFY2(texto.startsWith(comeco), qPrintable(texto));
        QCOMPARE(rede()->textoSituacao(), QStringLiteral("⚠ Rede: ") + texto);

        for (const QString& sql : conserto)
            QVERIFY(Apoio::sql(sql));
        m_sim->limparPedidos();
        const auto [ok2, texto2] = passada();
        QVERIFY2(ok2, qPrintable(texto2));
        // After the repair the two cases part: following a photo the lot is downloaded once and
        // applied, otherwise it is recognised as this computer's own and only the position moves.
        QCOMPARE(pedidos("GET", QStringLiteral("/v1/sync/lotes/%1").arg(seq)).size(),
            depoisDaFoto ? 1 : 0);
        QCOMPARE(SyncLotes::ultimaSeq(), seq);
        // Once the position has passed the lots in question the mark is removed, so later own lots
        // are skipped again.
        QCOMPARE(SyncRede::valorEstado("proprios_acima", OkExigido()), QString());
        QCOMPARE(Apoio::texto("SELECT nome FROM pessoas"), QStringLiteral("Daqui"));
    }

    // O servidor jogou fora os lotes antigos e manda começar pela foto: o que
    // este computador tinha a mandar sai antes, e volta depois da foto.
    void fotoForcadaNaoPerdeAsMudancasDaqui()
    {
        // Here the roles are turned around: this process becomes computer 2, not responsible, and
        // the raw client speaks as computer 1.
        ApoioRede::registrar(*m_sim, 2, 1, 1);
        Apoio::sql("UPDATE sync_estado SET valor = '2' WHERE chave = 'computador'");
        SyncRede::gravarValorEstado("responsavel", "0");
        Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')");
        // Lotes velhos do outro, que o servidor depois joga fora.
        for (int i = 0; i < 3; ++i)
            QVERIFY(ApoioRede::mandarLote(*m_sim, loteDoOutro({inclusao(10000010 + i, "Velho")}, 1),
                        1, QByteArray::number(i))
                > 0);
        // The three people are put in the local database just long enough for the photo to contain
        // them; they are deleted again below, because this computer has not received them.
        Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (10000010, 'Velho'), (10000011, "
                   "'Velho'), (10000012, 'Velho')");
        m_sim->estado().insert(ApoioRede::chaveEstado("responsavel"), 1);
        guardarFotoComo(3);
        // Says that the server keeps lots from 4 on. The photo reaches 3 and the position here is
        // 0, so lots 1 to 3 can only come through the photo.
        m_sim->estado().insert(ApoioRede::chaveEstado("guardados_desde"), 4);
        Apoio::sql("DELETE FROM pessoas WHERE id >= 10000010");
        // Este computador mexeu sem rede.
        capturar("UPDATE pessoas SET nome = 'Ana Offline' WHERE id = 10000001");
        capturar("INSERT INTO pessoas (id, nome) VALUES (20000001, 'Nova Offline')");

        const auto [ok, texto] = passada();
        QVERIFY2(ok, qPrintable(texto));
        // The result mixes both sources: the three old people come from the photo, while the
        // changed name and the new person come from this computer's own lot, applied again on top
        // of it.
        QCOMPARE(Apoio::texto("SELECT id, nome FROM pessoas ORDER BY id"),
            QStringLiteral("10000001|Ana Offline\n10000010|Velho\n10000011|Velho\n10000012|Velho\n"
                           "20000001|Nova Offline"));
        // O lote daqui está no servidor para os outros.
        const QList<Simulador::Pedido> posts = pedidos("POST", "/v1/sync/lotes");
        QCOMPARE(posts.size(), 1);
        const QJsonObject enviado
            = QJsonDocument::fromJson(SyncLotes::decifrar(posts.last().corpo, m_chave)).object();
        // Both offline changes left in a single lot before the photo replaced the data they came
        // from.
        QCOMPARE(enviado.value("mudancas").toArray().size(), 2);
        // Lots 1 to 3 came with the photo and this computer's lot is number 4, so the position
        // ends at 4 and the mark for applying own lots is gone.
        QCOMPARE(SyncLotes::ultimaSeq(), 4);
        QCOMPARE(SyncRede::valorEstado("proprios_acima", OkExigido()), QString());
        QCOMPARE(Apoio::mudancasPendentes(), 0);
        // A passada seguinte não aplica de novo o lote daqui.
        m_sim->limparPedidos();
        QVERIFY(passada().first);
        QVERIFY(pedidos("GET", "/v1/sync/lotes/4").isEmpty());
    }

    void textoDoEvento_data()
    {
        QTest::addColumn<QJsonObject>("evento");
        QTest::addColumn<QString>("texto");
        // The expected prefix is computed with the local time zone, because the event time is UTC
        // and the text shows local time.
        const QString em = QStringLiteral("2026-03-05T14:30:00Z");
        const QString data
            = QDateTime::fromString(em, Qt::ISODate).toLocalTime().toString("dd/MM/yyyy HH:mm")
            + QStringLiteral(" — ");
        // A target without a name is shown by its number, in quotes like a name.
        QTest::newRow("revogou, alvo sem nome") << QJsonObject{{"id", 1}, {"acao", "revogou"},
            {"computador", 1}, {"nome", "Recepção"}, {"alvo", 2}, {"alvo_nome", ""},
            {"em", em}} << data + "\"Recepção\" tirou \"computador 2\" da rede";
        // A date that cannot be read drops the whole prefix instead of showing a wrong one. An
        // author without a name is shown by number, without quotes.
        QTest::newRow("sem nome, data ruim") << QJsonObject{{"id", 1}, {"acao", "reativou"},
            {"computador", 4}, {"nome", ""}, {"alvo", 2}, {"alvo_nome", "Caixa"}, {"em", "ontem"}}
                                             << "Computador 4 reativou \"Caixa\"";
        // An action without a text of its own appears as the server sent it, so new kinds of event
        // still show up in the list.
        QTest::newRow("ação desconhecida")
            << QJsonObject{{"id", 1}, {"acao", "mudou_plano"}, {"computador", 1}, {"nome", "A"}}
            << "\"A\": mudou_plano";
        QTest::newRow("assumiu") << QJsonObject{{"acao", "responsavel_assumido"}, {"computador", 3},
            {"nome", "C"}, {"alvo", 1}, {"alvo_nome", "Sala"}}
                                 << "\"C\" assumiu como responsável pela senha do backup (antes: "
                                    "\"Sala\")";
        QTest::newRow("registrou") << QJsonObject{{"acao", "registrou"}, {"computador", 1},
            {"nome", "S"}} << "\"S\" ligou a rede neste cadastro";
    }
    void textoDoEvento()
    {
        QFETCH(QJsonObject, evento);
        QFETCH(QString, texto);
        QCOMPARE(SyncRede::textoDoEvento(evento), texto);
    }

    void eventosDaRede()
    {
        // Forty events already on the server stand for the past of the network; announcing them to
        // a computer on its first look would be noise.
        QVariantList eventos;
        for (int i = 1; i <= 40; ++i)
            eventos << QVariantMap{
                {"id", i}, {"acao", "revogou"}, {"computador", 2}, {"nome", "B"}, {"alvo", 3}};
        m_sim->estado().insert(ApoioRede::chaveEstado("eventos"), eventos);
        // Um relógio adiante de toda conferência feita pelos testes de antes.
        const QDateTime agora = QDateTime::currentDateTime().addDays(1);
        RelogioDeTeste::definir([agora] { return agora; });
        // Kept across both looks, so the count of 1 further down includes the first one, which
        // must add nothing.
        QSignalSpy avisos(rede(), &SyncRede::eventosDaRede);
        rede()->conferirEventos();
        QTRY_COMPARE(SyncRede::valorEstado("evento_id", OkExigido()), QStringLiteral("40"));
        QCOMPARE(avisos.count(), 0); // a primeira olhada só marca onde está

        // Of the four new events only number 41 is announced: 42 was done by this computer, 43 is
        // a refused request and 44 is an action without a text. The stored id still moves to 44,
        // so the silent ones are not looked at again.
        eventos << QVariantMap{{"id", 41}, {"acao", "reativou"}, {"computador", 2}, {"nome", "B"},
            {"alvo", 3}}
                << QVariantMap{{"id", 42}, {"acao", "revogou"}, {"computador", 1}, {"nome", "Eu"},
                       {"alvo", 3}}
                << QVariantMap{{"id", 43}, {"acao", "recusou_pedido"}, {"computador", 2},
                       {"nome", "B"}, {"alvo", 3}}
                << QVariantMap{{"id", 44}, {"acao", "mudou_plano"}, {"computador", 2}};
        m_sim->estado().insert(ApoioRede::chaveEstado("eventos"), eventos);
        // Pela passada: a conferência vem no fim de uma passada boa.
        QVERIFY(passada().first);
        QTRY_COMPARE(avisos.count(), 1);
        QCOMPARE(avisos[0][0].toStringList(), QStringList{"\"B\" reativou \"computador 3\""});
        QCOMPARE(SyncRede::valorEstado("evento_id", OkExigido()), QStringLiteral("44"));
        // Outra passada logo depois não olha de novo (30 s).
        m_sim->limparPedidos();
        QVERIFY(passada().first);
        // This round trip ends after an earlier request would have reached the simulator, so the
        // empty list below is not just a matter of looking too soon.
        ApoioRede::pedir(*m_sim, "GET", "/v1/sync/lotes?depois=0", {}, 2);
        QVERIFY(pedidos("GET", "/v1/sync/eventos").isEmpty());
    }

    void pedidoDeEventosQueFalhaNaoMudaNada()
    {
        // A stored id shows whether the failure disturbs it: moving it would lose events, and
        // clearing it would turn the next look into a first one.
        SyncRede::gravarValorEstado("evento_id", "7");
        m_sim->roteirizar("/v1/sync/eventos", Simulador::Resposta::texto("", 500));
        bool terminou = false;
        QString erro;
        rede()->listarEventos(7, [&](bool ok, const QJsonArray& eventos, const QString& texto) {
            QVERIFY(!ok && eventos.isEmpty());
            erro = texto;
            terminou = true;
        });
        QTRY_VERIFY(terminou);
        QCOMPARE(erro, QStringLiteral("O servidor respondeu 500."));
        // The request asks for events after the given id, at most 500 at a time.
        QCOMPARE(m_sim->pedidosEm("/v1/sync/eventos").value(0).consulta.toString(),
            QStringLiteral("depois=7&limite=500"));
        // Hands the failed result to the step that stores the id, which has to leave it at 7.
        rede()->aplicarEventos(false, QJsonArray(), QStringLiteral("7"));
        QCOMPARE(SyncRede::valorEstado("evento_id", OkExigido()), QStringLiteral("7"));
    }

    QPair<bool, QString> esperarFim(const std::function<void(SyncRede::Fim)>& chamar)
    {
        // Turns a call that answers through a callback into a pair that can be compared. If no
        // answer comes within 20 seconds the result is false with an empty text, which matches
        // none of the texts expected here.
        bool terminou = false, ok = false;
        QString texto;
        chamar([&](bool o, const QString& t) {
            ok = o;
            texto = t;
            terminou = true;
        });
        Apoio::esperar([&] { return terminou; }, 20000);
        return {ok, texto};
    }

    void pedidoNoServidor(const QString& id, const QByteArray& chavePublica,
        const QString& instalacao = QStringLiteral("inst-novo"))
    {
        // Writes the request straight into the simulator's state, as if a new computer had asked
        // to enter. The existing map is read first so that earlier requests stay. The creation
        // time is the real one and counts for expiry.
        QVariantMap pedidos = m_sim->estado().value(ApoioRede::chaveEstado("pedidos")).toMap();
        pedidos.insert(id,
            QVariantMap{{"pedido_id", id}, {"nome", "Notebook"},
                {"chave_publica", QString::fromLatin1(chavePublica.toBase64())},
                {"instalacao", instalacao}, {"estado", "aguardando"},
                {"criado_em", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        m_sim->estado().insert(ApoioRede::chaveEstado("pedidos"), pedidos);
    }

    void pedidosAnunciadosUmaVez()
    {
        // Two days ahead, past the one day used in eventosDaRede: the shared object remembers when
        // it last checked, and a check within 30 seconds of that would be skipped.
        QDateTime agora = QDateTime::currentDateTime().addDays(2);
        RelogioDeTeste::definir([&] { return agora; });
        pedidoNoServidor("71", QByteArray(32, 'p'));
        // A request without an id could not be answered, so it must not be announced; the single
        // signal below is for 71.
        pedidoNoServidor("", QByteArray(32, 'q'));
        QSignalSpy anuncios(rede(), &SyncRede::pedidoDeEntrada);
        QVERIFY(passada().first);
        QTRY_COMPARE(anuncios.count(), 1);
        QCOMPARE(anuncios[0][0].toString(), QStringLiteral("71"));
        QCOMPARE(anuncios[0][1].toString(), QStringLiteral("Notebook"));
        QCOMPARE(anuncios[0][2].toByteArray(), QByteArray(32, 'p'));
        QCOMPARE(anuncios[0][3].toString(), QString());
        // Duas passadas em menos de 30 s: uma conferência só. (A ida e volta do
        // cliente cru garante que um pedido mandado antes já chegou.)
        agora = agora.addSecs(10);
        m_sim->limparPedidos();
        QVERIFY(passada().first);
        ApoioRede::pedir(*m_sim, "GET", "/v1/sync/eventos?depois=0", {}, 2);
        QVERIFY(pedidos("GET", "/v1/sync/pedidos").isEmpty());
        // Listado de novo: não anuncia outra vez; depois de "Decidir depois", sim.
        const QJsonObject lista{{"pedidos",
            QJsonArray{QJsonObject{{"pedido_id", 71}, {"nome", "Notebook"},
                {"chave_publica", QString::fromLatin1(QByteArray(32, 'p').toBase64())}}}}};
        rede()->anunciarPedidos(200, lista);
        QCOMPARE(anuncios.count(), 1);
        // Forgetting the request allows it to be announced again, but the reply with status 500 is
        // ignored even though it carries the same list. Only the good reply brings the second
        // signal.
        rede()->esquecerPedidoAnunciado("71");
        rede()->anunciarPedidos(500, lista);
        QCOMPARE(anuncios.count(), 1);
        rede()->anunciarPedidos(200, lista);
        QCOMPARE(anuncios.count(), 2);
        // Quem não é administrador recebe os eventos, mas não vê pedidos.
        Usuarios::Usuario comum;
        comum.id = 5;
        comum.login = "caixa";
        Usuarios::definirAtual(comum);
        rede()->esquecerPedidoAnunciado("71");
        agora = agora.addSecs(60);
        m_sim->limparPedidos();
        QVERIFY(passada().first);
        // Waiting for the events request shows that the check did run; the missing request for the
        // list of entries is then a decision and not a delay.
        QTRY_COMPARE(pedidos("GET", "/v1/sync/eventos").size(), 1);
        ApoioRede::pedir(*m_sim, "GET", "/v1/sync/eventos?depois=0", {}, 2);
        QVERIFY(pedidos("GET", "/v1/sync/pedidos").isEmpty());
        Usuarios::sair();
    }

    void aprovarSelaAChave()
    {
        QVERIFY(sodium_init() >= 0);
        // The key pair stands for the computer that wants to enter: its public key goes with the
        // request, and the secret one stays here to open the answer.
        QByteArray pk(crypto_box_PUBLICKEYBYTES, '\0'), sk(crypto_box_SECRETKEYBYTES, '\0');
        crypto_box_keypair(reinterpret_cast<unsigned char*>(pk.data()),
            reinterpret_cast<unsigned char*>(sk.data()));
        pedidoNoServidor("71", pk);
        const auto [ok, texto]
            = esperarFim([&](SyncRede::Fim fim) { rede()->aprovarPedido("71", pk, fim); });
        QVERIFY2(ok, qPrintable(texto));
        // Numbers 1 and 2 are already taken on this server, so the newcomer gets 3.
        QCOMPARE(texto, QStringLiteral("Pronto: o computador entrou na rede (computador 3)."));
        const QByteArray selada
            = QByteArray::fromBase64(m_sim->estado()
                                         .value(ApoioRede::chaveEstado("pedidos"))
                                         .toMap()
                                         .value("71")
                                         .toMap()
                                         .value("chave_embrulhada")
                                         .toString()
                                         .toLatin1());
        // A sealed box adds 48 bytes, an ephemeral public key of 32 and a tag of 16, so the
        // 32-byte data key becomes 80. The server stores it without being able to open it.
        QCOMPARE(selada.size(), 80);
        QByteArray aberta(32, '\0');
        QCOMPARE(crypto_box_seal_open(reinterpret_cast<unsigned char*>(aberta.data()),
                     reinterpret_cast<const unsigned char*>(selada.constData()), 80,
                     reinterpret_cast<const unsigned char*>(pk.constData()),
                     reinterpret_cast<const unsigned char*>(sk.constData())),
            0);
        QCOMPARE(aberta, m_chave);
        // Aprovado de novo (de outro computador): já decidido.
        QCOMPARE(
            esperarFim([&](SyncRede::Fim fim) { rede()->aprovarPedido("71", pk, fim); }).second,
            QStringLiteral("Esse pedido já foi respondido (em outro computador da rede)."));
        QCOMPARE(esperarFim([&](SyncRede::Fim fim) { rede()->recusarPedido("71", fim); }),
            qMakePair(false, QStringLiteral("O servidor respondeu 409 (pedido_ja_decidido).")));
        pedidoNoServidor("72", pk, "inst-outra");
        QCOMPARE(esperarFim([&](SyncRede::Fim fim) { rede()->recusarPedido("72", fim); }),
            qMakePair(true, QStringLiteral("Pedido recusado.")));
    }

    void aprovarSemChaveCertaNaoManda_data()
    {
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<bool>("semChaveDosDados");
        // A public key of 31 or 33 bytes cannot be used for sealing, and without the data key
        // there is nothing to seal. The three cases end in the same message.
        QTest::newRow("31") << 31 << false;
        QTest::newRow("33") << 33 << false;
        QTest::newRow("sem a chave dos dados") << 32 << true;
    }
    void aprovarSemChaveCertaNaoManda()
    {
        QFETCH(int, tamanho);
        QFETCH(bool, semChaveDosDados);
        if (semChaveDosDados)
            Apoio::sql("UPDATE meu_cadastro SET backup_chave_dados = ''");
        const auto r = esperarFim(
            [&](SyncRede::Fim fim) { rede()->aprovarPedido("71", QByteArray(tamanho, 'p'), fim); });
        QCOMPARE(r,
            qMakePair(
                false, QStringLiteral("Não consegui preparar a chave para o outro computador.")));
        // The refusal comes before any request, so the server does not mark the entry as answered
        // without a usable key.
        QVERIFY(m_sim->pedidosEm("/v1/sync/pedidos").isEmpty());
    }

    void aprovarExpiradoOuRevogado()
    {
        pedidoNoServidor("80", QByteArray(32, 'p'));
        // The server's clock is moved 901 seconds ahead, one second past fifteen minutes, while
        // the request keeps its real creation time.
        m_sim->estado().insert(
            "rede/relogio", QDateTime::currentDateTimeUtc().addSecs(901).toString(Qt::ISODate));
        QCOMPARE(esperarFim([&](SyncRede::Fim fim) {
            rede()->aprovarPedido("80", QByteArray(32, 'p'), fim);
        }).second,
            QStringLiteral("O pedido já expirou. Peça para o outro computador pedir de novo."));
        m_sim->estado().remove("rede/relogio");
        // This request comes from the installation of computer 2, which is then revoked. Approving
        // would let a removed computer back in unnoticed, so the answer asks for it to be
        // reactivated first.
        pedidoNoServidor("81", QByteArray(32, 'p'), "inst-outro");
        m_sim->estado().insert(ApoioRede::chaveEstado("revogados"), QVariantList{2});
        QCOMPARE(esperarFim([&](SyncRede::Fim fim) {
            rede()->aprovarPedido("81", QByteArray(32, 'p'), fim);
        }).second,
            QStringLiteral("Esse computador tinha sido tirado da rede. Reative-o antes na lista "
                           "de computadores."));
    }

    void computadores()
    {
        // The stored role is made wrong on purpose: the list from the server says that this
        // computer is responsible, and reading it has to correct the value to 1.
        SyncRede::gravarValorEstado("responsavel", "0");
        bool terminou = false;
        QJsonArray lista;
        rede()->listarComputadores([&](bool ok, const QJsonArray& c, const QString&) {
            QVERIFY(ok);
            lista = c;
            terminou = true;
        });
        QTRY_VERIFY(terminou);
        QCOMPARE(lista.size(), 2);
        QCOMPARE(SyncRede::valorEstado("responsavel", OkExigido()), QStringLiteral("1"));

        // The network may not lose its responsible computer, so computer 1 cannot be revoked while
        // it has the role; computer 2 can.
        QCOMPARE(esperarFim([&](SyncRede::Fim fim) { rede()->revogar(1, fim); }).second,
            QStringLiteral("Esse computador é o responsável: passe a responsabilidade para outro "
                           "antes de tirá-lo da rede."));
        QCOMPARE(esperarFim([&](SyncRede::Fim fim) { rede()->revogar(2, fim); }),
            qMakePair(true, QStringLiteral("O computador 2 foi tirado da rede.")));
        QVERIFY(m_sim->estado().value(ApoioRede::chaveEstado("revogados")).toList().contains(2));
        QCOMPARE(esperarFim([&](SyncRede::Fim fim) { rede()->reativar(2, fim); }),
            qMakePair(true,
                QStringLiteral("O computador 2 foi reativado. Para voltar, ele pede para entrar "
                               "de novo (Configurações → Usuários e rede → Entrar "
                               "numa rede) e alguém aqui aprova; o número continua o 2.")));

        QSignalSpy mudou(rede(), &SyncRede::mudou);
        QCOMPARE(esperarFim([&](SyncRede::Fim fim) { rede()->tornarResponsavel(2, false, fim); }),
            qMakePair(true, QStringLiteral("O computador 2 passou a ser o responsável.")));
        // Handing over the role updates the stored value here at once, without waiting for the
        // next list, and mudou lets the screen follow.
        QCOMPARE(SyncRede::valorEstado("responsavel", OkExigido()), QStringLiteral("0"));
        QVERIFY(mudou.count() >= 1);
        const QList<Simulador::Pedido> puts = pedidos("PUT", "/v1/sync/responsavel");
        // An ordinary handover does not mention forcar at all; the field appears only in the
        // forced request further down.
        QCOMPARE(puts.last().corpo, QByteArray(R"({"computador":2})"));
        // Agora só à força, e não com o responsável visto há pouco.
        QCOMPARE(
            esperarFim([&](SyncRede::Fim fim) { rede()->tornarResponsavel(1, false, fim); }).second,
            QStringLiteral("Só o computador RESPONSÁVEL da rede pode fazer isso."));
        // The raw request makes computer 2 look recently active, and for that reason the server
        // refuses even the forced change.
        ApoioRede::pedir(*m_sim, "GET", "/v1/sync/lotes?depois=0", {}, 2); // o 2 aparece
        QCOMPARE(
            esperarFim([&](SyncRede::Fim fim) { rede()->tornarResponsavel(1, true, fim); }).second,
            QStringLiteral("O servidor não aceitou a troca do computador responsável agora. Tente "
                           "de novo em alguns minutos."));
        QCOMPARE(pedidos("PUT", "/v1/sync/responsavel").last().corpo,
            QByteArray(R"({"computador":1,"forcar":true})"));
        // With the server's clock 300 seconds ahead, computer 2 has been silent for long enough
        // and the forced change goes through.
        m_sim->estado().insert(
            "rede/relogio", QDateTime::currentDateTimeUtc().addSecs(300).toString(Qt::ISODate));
        QCOMPARE(esperarFim([&](SyncRede::Fim fim) { rede()->tornarResponsavel(1, true, fim); }),
            qMakePair(true, QStringLiteral("O computador 1 passou a ser o responsável.")));
        QCOMPARE(SyncRede::valorEstado("responsavel", OkExigido()), QStringLiteral("1"));
        m_sim->estado().remove("rede/relogio");
    }

    // Uma foto que não alcança os lotes guardados não faz a passada girar para sempre.
    void fotoAtrasadaParaAPassada()
    {
        ApoioRede::registrar(*m_sim, 2, 1, 1);
        Apoio::sql("UPDATE sync_estado SET valor = '2' WHERE chave = 'computador'");
        // The photo reaches 0 and the server keeps lots from 5 on, so lots 1 to 4 are in neither.
        // Applying the photo would still leave the gap and lead to the same demand for a photo.
        guardarFotoComo(0);
        m_sim->estado().insert(ApoioRede::chaveEstado("guardados_desde"), 5);
        const auto [ok, texto] = passada();
        QVERIFY(!ok);
        QCOMPARE(texto,
            QStringLiteral("A foto do banco da rede está atrasada em relação aos lotes "
                           "guardados (tente de novo mais tarde)."));
        // The photo was asked for once only, so the pass ends with an error instead of repeating
        // the cycle.
        QCOMPARE(pedidos("GET", "/v1/sync/fotos/ultima").size(), 1);
    }

    // O id da foto vem do servidor e vai no caminho do pedido: só o formato simples.
    void referenciaDeFotoEstranha()
    {
        // This id would turn the photo's path into that of a lot. The reply is otherwise complete,
        // so the refusal is about the id.
        m_sim->roteirizar("/v1/sync/fotos/ultima",
            Simulador::Resposta::json({{"foto_id", "../lotes/1"}, {"ate_seq", 3}, {"sha256", ""}}));
        const FimFotoResultado r = trazerFoto();
        QVERIFY(!r.ok);
        QCOMPARE(r.erro, QStringLiteral("O servidor mandou uma referência de foto inválida."));
        // The single request is the one for the reference: nothing was asked for under the strange
        // id.
        QCOMPARE(m_sim->pedidos().size(), 1);
    }

    void guardarFotoComo(qint64 ateSeq)
    {
        // Like guardarFoto, but posted as computer 1 and without changing who is responsible on
        // the simulator. The tests that call it have already made computer 1 the responsible one.
        const QString copia = m_banco->pasta().raiz() + "/copia.db";
        QFile::remove(copia);
        QVERIFY(Apoio::sql(QStringLiteral("VACUUM INTO '%1'").arg(copia)));
        const QByteArray cifrada
            = ApoioBackup::cifrarReferencia(qCompress(ApoioBackup::ler(copia), 9), m_chave);
        const ApoioRede::Resposta r = ApoioRede::pedir(*m_sim, "POST", "/v1/sync/fotos", cifrada, 1,
            {{"X-Ate-Seq", QByteArray::number(ateSeq)},
                {"X-Conteudo-Sha256", ApoioRede::sha(cifrada)}});
        QCOMPARE(r.status, 200);
    }
};

// No GUI is needed, but the event loop is: requests, callbacks and signals are delivered through
// it while the tests wait.
QTEST_GUILESS_MAIN(TstSyncRede)
#include "tst_sync_rede.moc"
