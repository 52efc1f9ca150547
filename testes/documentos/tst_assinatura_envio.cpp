/*
 * Exercises sending a stored document for signature and later checking the answers, with the
 * service played by a local simulator and the data kept in a test database. Before a test, init()
 * builds the database, starts the simulator, points the client at it through an environment
 * variable and sets a session key; cleanup() undoes that. The helpers enviar() and conferir() turn
 * the callback-based calls into blocking ones that return a small result struct. Tests then
 * compare three places: the message given to the user, the rows in assinaturas and
 * documentos_emitidos, and what the simulator received. Message boxes go to a recorder, so dialog
 * tests can read them without anyone clicking.
 */
#include "Apoio.h"
#include "Assinatura.h"
#include "AssinaturaEnvioDialog.h"
#include "Caixas.h"
#include "CertificadoA1.h"
#include "EscritorioDocumentos.h"
#include "Modais.h"
#include "OkExigido.h"
#include "Paginas.h"

#include "Vendas.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// O envio de um documento para assinar e a conferência das assinaturas,
// contra o serviço do simulador.
class TesteEnvio : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Owns the simulator for one test. cleanup() destroys it before the database, and init()
    // creates a new one, so its state and request log start fresh and the first document sent gets
    // the id doc-1.
    std::unique_ptr<Simulador> m_sim;
    // Filled by the responder installed in init(), in the order the boxes are raised; tests rely
    // on that order when they use at(0) and at(1). It is emptied in init(), not in cleanup().
    QList<Caixas::Pedido> m_caixas;

    // Reads the simulator's state directly rather than through the client, so a test sees what the
    // service really holds. An unknown id gives an empty map, so a later comparison fails instead
    // of crashing.
    QVariantMap doc(const QString& id) const
    {
        return m_sim->estado().value(QStringLiteral("assinatura/docs/") + id).toMap();
    }

    // Um documento no serviço com os signatários nestes estados.
    void noServico(const QString& id, const QStringList& estados, const QString& arquivo = {})
    {
        // The state strings are the ones the simulator uses: "assinado", "recusado", or an empty
        // one for a person who has not answered yet. The name is a constant because the checks
        // that use this helper look at states and totals.
        QVariantList signers;
        for (const QString& e : estados)
            signers << QVariantMap{
                {QStringLiteral("name"), QStringLiteral("x")}, {QStringLiteral("estado"), e}};
        QVariantMap d{{QStringLiteral("signers"), signers}};
        // The key is left out when no address is given; a test that wants the signed PDF to come
        // from a particular address passes it here.
        if (!arquivo.isEmpty())
            d.insert(QStringLiteral("arquivo"), arquivo);
        m_sim->estado().insert(QStringLiteral("assinatura/docs/") + id, d);
    }

    // Stores a document for contract 20000005, so suggestions for it come from that contract's
    // parties. The conteudo parameter is a QVariant bound as given. The size column is fixed at 9,
    // whatever the content, so it must not be used for assertions.
    bool guardarDocumento(qint64 id, const QString& nome, const QVariant& conteudo)
    {
        return Apoio::sql("INSERT INTO documentos_emitidos (id, contexto, id_registro, "
                          "nome_arquivo, tamanho, conteudo, criado_em) VALUES (?, 'contrato', "
                          "20000005, ?, 9, ?, '2026-01-01 10:00:00')",
            {id, nome, conteudo});
    }

    // Writes the row a successful send would leave, without sending anything. The servico argument
    // must match the id given to noServico() for the check to find the document; total is not
    // derived from the signers, so the caller keeps the two in step.
    bool aguardando(
        qint64 id, qint64 idDocumento, const QString& servico, const QString& nome, int total)
    {
        return Apoio::sql("INSERT INTO assinaturas (id, id_documento, autentique_id, nome, total, "
                          "situacao) VALUES (?, ?, ?, ?, ?, 'aguardando')",
            {id, idDocumento, servico, nome, total});
    }

    // Result shared by enviar() and conferir(). Sending fills ok and leaves copias at 0; checking
    // fills copias and leaves ok false, so a test must not read ok after conferir().
    struct Fim
    {
        // Tells an answer from a timeout: it stays false if the callback did not run within the
        // wait, and then the other fields are just their defaults.
        bool chegou = false;
        bool ok = false;
        // Number of signed PDFs stored by the check, not the number of documents checked. Three
        // pending documents with one fully signed give 1.
        int copias = 0;
        QString mensagem;
    };

    // Sends document 50, the one init() stores, and waits up to 30 seconds for the callback. The
    // client and the result are locals captured by reference, so the wait also keeps them alive
    // until the answer comes. The 3-second network limit set in init() ends a stuck request well
    // before that.
    Fim enviar(const QList<Assinatura::Signatario>& quem, const QString& mensagem = {})
    {
        Assinatura::Cliente cliente(nullptr);
        Fim f;
        Assinatura::enviarDocumento(&cliente, 50, quem, mensagem, [&](bool ok, const QString& m) {
            f.chegou = true;
            f.ok = ok;
            f.mensagem = m;
        });
        Apoio::esperar([&] { return f.chegou; }, 30000);
        return f;
    }

    // Runs one check and waits for its callback. With the default 0 the check covers all the
    // waiting rows, as the test with three documents shows.
    Fim conferir(qint64 idDocumento = 0)
    {
        Assinatura::Cliente cliente(nullptr);
        Fim f;
        Assinatura::conferirPendentes(
            &cliente,
            [&](int copias, const QString& m) {
                f.chegou = true;
                f.copias = copias;
                f.mensagem = m;
            },
            idDocumento);
        Apoio::esperar([&] { return f.chegou; }, 30000);
        return f;
    }

    // Builds a signer by hand. Both contacts may be given, but the whatsapp flag picks the
    // channel; marcado = false makes someone who is on the list and must not be sent.
    static Assinatura::Signatario por(const QString& nome, const QString& email,
        const QString& celular, bool whatsapp, bool marcado = true)
    {
        Assinatura::Signatario s;
        s.papel = QStringLiteral("Parte");
        s.nome = nome;
        s.email = email;
        s.celular = celular;
        s.whatsapp = whatsapp;
        s.marcado = marcado;
        return s;
    }

private slots:
    // O contexto "venda", como a partida registra.
    void initTestCase() { Vendas::registrarExtensoes(); }

    // The order matters. The tables must exist before the contact updates, and the simulator must
    // be running before its address can go into the environment variable. QVERIFY leaves the
    // function at the first failure, so later steps can count on the earlier ones.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(EscritorioDocumentos::montar());
        // These contacts decide the channel expected in the suggestions: Ana has an e-mail
        // address, Bruno is expected on WhatsApp with his mobile number, and Carla has both and is
        // expected by e-mail. Changing one of them changes the expected lists below.
        QVERIFY(Apoio::sql("UPDATE pessoas SET email = 'ana@x.com.br' WHERE id = 1"));
        QVERIFY(Apoio::sql("UPDATE pessoas SET celular = '(41) 99999-8888' WHERE id = 2"));
        QVERIFY(Apoio::sql("UPDATE pessoas SET email = 'carla@x.com.br', celular = '41 98888-7777' "
                           "WHERE id = 4"));
        QVERIFY(Apoio::sql("UPDATE meu_cadastro SET email = 'contato@sol.com.br'"));
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        // The client is pointed at the simulator's /assinatura path, the same prefix the tests use
        // when they script replies or filter requests.
        qputenv("VINDARA_ASSINATURA_URL", (m_sim->url() + QStringLiteral("/assinatura")).toUtf8());
        // Em memória: o cofre do sistema fica para os testes da chave.
        Assinatura::definirTokenDaSessao(QStringLiteral("chave-de-teste"));
        // Shortens the network limit to 3 seconds so the slow-reply case ends quickly. Delays
        // scripted in the tests are chosen around this value: 800 ms must still succeed and 10000
        // ms must fail.
        Assinatura::definirLimiteMs(3000);
        m_caixas.clear();
        // Each box is recorded and answered with 0 at once. For the confirmation box that answer
        // lets the send go ahead, as the dialog test shows. The lambda holds this, so cleanup()
        // removes it.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return 0;
        });
        // The name is awkward on purpose for the tests: inner double quotes and an upper-case
        // extension exercise the title, the file name, the confirmation text and the HTML of the
        // signing page.
        QVERIFY(guardarDocumento(
            50, QStringLiteral("Contrato \"Silva\" final.PDF"), QByteArray("%PDF-1.4 contrato")));
    }

    // Runs after failed tests too, so nothing leaks into the next one: open windows, the
    // responder, the key, the limit and both environment variables. VINDARA_TESTE_REDE is unset
    // here although init() does not set it, because the network test may have chosen a role.
    void cleanup()
    {
        Modais::cancelarTodos();
        Caixas::definirRespondedor({});
        Assinatura::esquecerToken();
        Assinatura::definirLimiteMs(0);
        qunsetenv("VINDARA_ASSINATURA_URL");
        qunsetenv("VINDARA_TESTE_REDE");
        m_sim.reset();
        m_banco.reset();
    }

    void sugeridos_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QStringList>("esperados");
        // The office's own signature, expected at the end of the list in all the contexts below,
        // after the parties. The ampersand in the name must come through unescaped.
        const QString eu = QStringLiteral("Imobiliária:Imobiliária Sol & Lua:email");
        // A person who is both owner and tenant must appear once, under the owner's role, which is
        // why this contract shows no "Locatário" at all.
        QTest::newRow("dono que também aluga fica como locador")
            << "contrato" << qint64(20000005)
            << QStringList{"Locador:Ana Souza:email", "Locador:Bruno Lima:whatsapp",
                   "Fiador:Carla Dias:email", eu};
        // Owners come by share: the 70% owner before the 30% one, although sugeridos() inserts the
        // 30% row first.
        QTest::newRow("donos 70/30, locatários na ordem")
            << "contrato" << qint64(20000006)
            << QStringList{"Locador:Carla Dias:email", "Locador:Diego Alves:email",
                   "Locatário:Bruno Lima:whatsapp", "Locatário:Ana Souza:email", eu};
        // Uses 20000005 again, but in the sale context, so the id alone must not decide the roles:
        // the owners become "Vendedor" here and "Locador" in the contract context.
        QTest::newRow("venda sem comprador")
            << "venda" << qint64(20000005)
            << QStringList{"Vendedor:Ana Souza:email", "Vendedor:Bruno Lima:whatsapp", eu};
        QTest::newRow("venda") << "venda" << qint64(7)
                               << QStringList{"Vendedor:Ana Souza:email",
                                      "Vendedor:Bruno Lima:whatsapp", "Comprador:Carla Dias:email",
                                      eu};
        // This context has no party of its own in the expected result, which leaves just the
        // office.
        QTest::newRow("lançamento") << "lancamento" << qint64(101) << QStringList{eu};
        QTest::newRow("pessoa") << "pessoa" << qint64(4)
                                << QStringList{"Destinatário:Carla Dias:email", eu};
        QTest::newRow("repasse") << "repasse" << qint64(2)
                                 << QStringList{"Proprietário:Bruno Lima:whatsapp", eu};
    }

    void sugeridos()
    {
        QFETCH(QString, contexto);
        QFETCH(qint64, id);
        QFETCH(QStringList, esperados);
        // Gives property 2 its two owners for the 70/30 case. It runs for all the rows, so the
        // other expected lists must hold with these owners present.
        QVERIFY(Apoio::sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) "
                           "VALUES (2, 5, 30), (2, 4, 70)"));
        QStringList vistos;
        // Each signer is flattened to role:name:channel, so one list comparison covers who is
        // suggested, in what order and by which channel. OkExigido() takes the place where the
        // failure test passes the address of its own bool.
        for (const auto& s : Assinatura::signatariosSugeridos(contexto, id, OkExigido())) {
            vistos << s.papel + QLatin1Char(':') + s.nome + QLatin1Char(':')
                    + (s.whatsapp ? QStringLiteral("whatsapp") : QStringLiteral("email"));
            // Suggested people start marked, so the user unticks those who should not sign rather
            // than ticking those who should.
            QVERIFY(s.marcado);
        }
        QCOMPARE(vistos, esperados);
    }

    void semEscritorioNinguem()
    {
        // With the office row gone and a context that brings no parties, an empty list is the
        // right answer. It is different from the read failures below, where the list is empty and
        // ok is false.
        QVERIFY(Apoio::sql("DELETE FROM meu_cadastro"));
        QVERIFY(Assinatura::signatariosSugeridos(QStringLiteral("condominio"), 1, OkExigido())
                    .isEmpty());
    }

    // Each row names one table that the suggestion needs for that context. Losing any one of them
    // must fail the whole reading, even if the other tables still give some names.
    void sugeridosQueNaoLeem_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("tabela");
        QTest::newRow("donos do imóvel")
            << "contrato" << qint64(20000005) << "imovel_proprietarios";
        QTest::newRow("partes do contrato") << "contrato" << qint64(20000005) << "contrato_pessoas";
        QTest::newRow("cadastro das partes") << "contrato" << qint64(20000005) << "pessoas";
        QTest::newRow("o escritório") << "contrato" << qint64(20000005) << "meu_cadastro";
        QTest::newRow("a venda") << "venda" << qint64(7) << "vendas";
        QTest::newRow("donos vendedores") << "venda" << qint64(7) << "imovel_proprietarios";
        QTest::newRow("a pessoa") << "pessoa" << qint64(4) << "pessoas";
    }

    // Uma leitura que falha não dá uma lista mais curta de quem assina.
    void sugeridosQueNaoLeem()
    {
        QFETCH(QString, contexto);
        QFETCH(qint64, id);
        QFETCH(QString, tabela);
        QVERIFY(Apoio::sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) "
                           "VALUES (2, 5, 30), (2, 4, 70)"));
        // arg() replaces both places of the marker, so "vendas" becomes "vendas_fora" and the
        // query that reads it fails. Renaming makes a real SQL error, where emptying the table
        // would just give no rows.
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        // Starts as true so that the test passes only if the function itself sets it to false.
        bool ok = true;
        QCOMPARE(Assinatura::signatariosSugeridos(contexto, id, &ok).size(), 0);
        QVERIFY(!ok);
    }

    // Sem saber quem assina, o diálogo não abre com uma parte faltando: diz
    // que não leu e nada vai ao serviço.
    void dialogoSemOsSignatariosNaoAbre()
    {
        // The document itself can still be read here; only the contract's parties cannot. This
        // separates the case from the next test, which takes the document table away.
        QVERIFY(Apoio::sql("ALTER TABLE contrato_pessoas RENAME TO contrato_pessoas_fora"));
        Modais::FechaCaixas janelas;
        QVERIFY(!Assinatura::enviarDialogo(nullptr, 50));
        // No window may have opened, while the explanation must have come as exactly one message
        // box. The two are counted separately: windows here, boxes in m_caixas.
        QCOMPARE(janelas.vistas.size(), 0);
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral("Não foi possível ler quem assina este documento. Nada foi enviado."));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // O documento que não se lê não some calado: o envio diz o motivo.
    void dialogoSemODocumentoDiz()
    {
        QVERIFY(Apoio::sql("ALTER TABLE documentos_emitidos RENAME TO documentos_fora"));
        Modais::FechaCaixas janelas;
        QVERIFY(!Assinatura::enviarDialogo(nullptr, 50));
        QCOMPARE(janelas.vistas.size(), 0);
        QCOMPARE(m_caixas.size(), 1);
        // Only the start of the text is compared, because the rest carries the reason for the
        // failure.
        QVERIFY2(
            m_caixas.first().texto.startsWith(QStringLiteral("Não foi possível ler o documento: ")),
            qPrintable(m_caixas.first().texto));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    void custo()
    {
        // Three people are marked, two by e-mail and one by WhatsApp. The fourth repeats the
        // third's contact but is unmarked, so counting unmarked people would move the total away
        // from 0.206.
        const QList<Assinatura::Signatario> quem
            = {por("a", "a@x", "", false), por("b", "b@x", "", false),
                por("c", "", "41999998888", true), por("d", "", "41999998888", true, false)};
        // The estimate is a floating-point sum, so an exact comparison could fail on rounding
        // alone.
        QVERIFY(qFuzzyCompare(Assinatura::custoEstimado(quem), 0.206));
        // Checks the form shown to the user: three decimals and the Brazilian decimal comma.
        QCOMPARE(QLocale(QLocale::Portuguese, QLocale::Brazil)
                     .toString(Assinatura::custoEstimado(quem), 'f', 3),
            QStringLiteral("0,206"));
    }

    void enviarParteAParte_data()
    {
        QTest::addColumn<bool>("teste");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QVariant>("enviada");
        const QString longa = QString(600, QLatin1Char('m'));
        // The outer spaces are trimmed before the cut to 500. If the cut came first, the text sent
        // would keep the two leading spaces and lose two more letters from the end.
        QTest::newRow("teste, mensagem longa")
            << true << "  " + longa + " " << QVariant(longa.left(500));
        // A message made only of spaces counts as no message: the expected value is an empty
        // QVariant, not a string of spaces.
        QTest::newRow("de verdade, mensagem em branco") << false << "   " << QVariant();
    }

    void enviarParteAParte()
    {
        QFETCH(bool, teste);
        QFETCH(QString, mensagem);
        QFETCH(QVariant, enviada);
        // The mode is saved before sending because enviarDocumento() does not take it as a
        // parameter. It must then show in three places: the final message, the sandbox field and
        // the teste column.
        Assinatura::gravarModoTeste(teste);
        // The third person is unmarked, so the message, the service and the row must all count 2,
        // not 3.
        const Fim f = enviar(
            {por("Ana", "ana@x.com.br", "", false), por("Bruno", "", "(41) 99999-8888", true),
                por("Não assina", "n@x", "", false, false)},
            mensagem);
        QVERIFY(f.chegou);
        QVERIFY2(f.ok, qPrintable(f.mensagem));
        QCOMPARE(f.mensagem,
            QStringLiteral("✅ Enviado para assinar (2 pessoas).")
                + (teste ? QStringLiteral(" MODO DE TESTE: não vale e é apagado em poucos dias.")
                         : QString()));
        const QVariantMap d = doc(QStringLiteral("doc-1"));
        // The title loses its extension even in upper case and keeps its double quotes. The file
        // name does the opposite: it keeps the extension and has the double quotes turned into
        // single ones.
        QCOMPARE(
            d.value(QStringLiteral("name")).toString(), QStringLiteral("Contrato \"Silva\" final"));
        QCOMPARE(d.value(QStringLiteral("filename")).toString(),
            QStringLiteral("Contrato 'Silva' final.PDF"));
        QCOMPARE(d.value(QStringLiteral("sandbox")).toBool(), teste);
        QCOMPARE(d.value(QStringLiteral("message")), enviada);
        const QVariantList signers = d.value(QStringLiteral("signers")).toList();
        QCOMPARE(signers.size(), 2);
        QCOMPARE(signers.at(0).toMap().value(QStringLiteral("email")).toString(),
            QStringLiteral("ana@x.com.br"));
        // The number typed as "(41) 99999-8888" goes out in international form: punctuation
        // removed and +55 put in front.
        QCOMPARE(signers.at(1).toMap().value(QStringLiteral("phone")).toString(),
            QStringLiteral("+5541999998888"));
        // The local row holds the id returned by the service, which later checks use to ask about
        // the document. It starts with total 2, none signed and waiting.
        QCOMPARE(Apoio::texto("SELECT id_documento, autentique_id, nome, total, assinados, "
                              "situacao, teste FROM assinaturas"),
            QStringLiteral("50|doc-1|Contrato \"Silva\" final|2|0|aguardando|%1")
                .arg(teste ? 1 : 0));
        // The signers are also kept in the row as JSON, with the channel under "por" and the
        // contact as it was sent, in the +55 form rather than as typed.
        const QJsonArray locais = QJsonDocument::fromJson(
            Apoio::valor("SELECT signatarios FROM assinaturas").toString().toUtf8())
                                      .array();
        QCOMPARE(locais.size(), 2);
        QCOMPARE(locais.at(1).toObject().value(QStringLiteral("por")).toString(),
            QStringLiteral("whatsapp"));
        QCOMPARE(locais.at(1).toObject().value(QStringLiteral("contato")).toString(),
            QStringLiteral("+5541999998888"));
    }

    void nomeLongoCortado()
    {
        // 250 letters plus the extension: long enough to pass the 200-character limit on the title
        // sent to the service even after the extension is removed.
        QVERIFY(Apoio::sql("UPDATE documentos_emitidos SET nome_arquivo = ? WHERE id = 50",
            {QString(250, QLatin1Char('n')) + QStringLiteral(".pdf")}));
        const Fim f = enviar({por("Ana", "ana@x.com.br", "", false)});
        QVERIFY(f.ok);
        QCOMPARE(doc(QStringLiteral("doc-1")).value(QStringLiteral("name")).toString(),
            QString(200, QLatin1Char('n')));
        // Na linha fica o nome inteiro, sem o ".pdf".
        QCOMPARE(Apoio::valor("SELECT nome FROM assinaturas").toString(),
            QString(250, QLatin1Char('n')));
    }

    // An empty expected message tells the test to check only the fixed beginning of the text,
    // since the rest carries the network error detail.
    void recusasNaoDeixamLinha_data()
    {
        QTest::addColumn<QString>("como");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("chave recusada") << "chave"
                                        << "A Autentique não aceitou a chave (token). "
                                           "Confira em Documentos → Assinatura digital.";
        QTest::newRow("500")
            << "500"
            << "A Autentique está com problema agora (código 500). Tente de novo daqui a pouco.";
        // The reply has both data and errors, with an empty document id. The error text must win;
        // otherwise a row would be created that no later check could match to a document.
        QTest::newRow("dados e erros") << "dados"
                                       << "A Autentique respondeu: sem id";
        QTest::newRow("sem conteúdo")
            << "conteudo"
            << "O PDF deste documento não está guardado aqui (talvez ainda venha pela rede).";
        QTest::newRow("demora") << "demora"
                                << "";
    }

    void recusasNaoDeixamLinha()
    {
        QFETCH(QString, como);
        QFETCH(QString, mensagem);
        // Replaces the session key set in init() with one the simulator refuses. The other cases
        // keep the good key, so they reach their own failure.
        if (como == QLatin1String("chave"))
            Assinatura::definirTokenDaSessao(QStringLiteral("outra"));
        if (como == QLatin1String("500"))
            m_sim->roteirizar(QStringLiteral("/assinatura"), Simulador::Resposta::texto("", 500));
        if (como == QLatin1String("dados"))
            m_sim->roteirizar(QStringLiteral("/assinatura"),
                Simulador::Resposta::texto("{\"data\":{\"createDocument\":{\"id\":\"\"}},"
                                           "\"errors\":[{\"message\":\"sem id\"}]}"));
        if (como == QLatin1String("conteudo"))
            QVERIFY(Apoio::sql("UPDATE documentos_emitidos SET conteudo = NULL WHERE id = 50"));
        if (como == QLatin1String("demora")) {
            Simulador::Resposta lenta = Simulador::Resposta::texto("{}");
            // 10 seconds against the 3-second limit from init(): the client gives up first, and
            // the test sees it as a lost connection.
            lenta.atrasoMs = 10000;
            m_sim->roteirizar(QStringLiteral("/assinatura"), lenta);
        }
        if (como == QLatin1String("derrubada")) {
            Simulador::Resposta caiu;
            caiu.falha = Simulador::Falha::DerrubarConexao;
            m_sim->roteirizar(QStringLiteral("/assinatura"), caiu);
        }
        const Fim f = enviar({por("Ana", "ana@x.com.br", "", false)});
        QVERIFY(f.chegou);
        QVERIFY(!f.ok);
        if (mensagem.isEmpty())
            QVERIFY2(f.mensagem.startsWith(QStringLiteral("Sem conexão com a Autentique (")),
                qPrintable(f.mensagem));
        else
            QCOMPARE(f.mensagem, mensagem);
        // A row left after a failed send would be checked forever for a document the service does
        // not have, so every refusal must leave the table empty.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM assinaturas").toInt(), 0);
        // Missing content is noticed before any network traffic; the other cases fail only after
        // trying the service.
        if (como == QLatin1String("conteudo"))
            QVERIFY(m_sim->pedidos().isEmpty());
    }

    void dialogoNaoFechaEnquantoEnvia()
    {
        Simulador::Resposta lenta = Simulador::Resposta::texto(
            "{\"data\":{\"createDocument\":{\"id\":\"doc-77\"}}}", 200, "application/json");
        // Long enough for the cancel, close and Esc attempts to happen while the request is
        // pending, and short enough to stay under the 3-second limit so that the send still
        // succeeds.
        lenta.atrasoMs = 800;
        m_sim->roteirizar(QStringLiteral("/assinatura"), lenta);
        bool continuouAberto = false;
        QString custo;
        // The action must be registered before enviarDialogo(), because that call does not return
        // until the dialog is finished. It runs inside the open dialog.
        auto dialogo = Modais::quandoAbrir(
            [&](QWidget* w) {
                // The label is found by its object name and read before the click, while the
                // dialog is still idle. Renaming the widget makes findChild() return null here.
                custo = w->findChild<QLabel*>(QStringLiteral("custo"))->text();
                Modais::botao(w, QStringLiteral("Enviar para assinar"))->click();
                // Do "Sim" até a resposta: nem Cancelar, nem fechar, nem Esc.
                Modais::botao(w, QStringLiteral("Cancelar"))->click();
                w->close();
                QTest::keyClick(w, Qt::Key_Escape);
                // Besides staying visible, the send button must have changed its text and be
                // disabled, so a second click cannot send the document twice.
                continuouAberto = w->isVisible()
                    && !Modais::botao(w, QStringLiteral("Enviando..."))->isEnabled();
            },
            nullptr, 30000);
        QVERIFY(Assinatura::enviarDialogo(nullptr, 50));
        QVERIFY(dialogo->vista);
        QCOMPARE(dialogo->titulo, QStringLiteral("Enviar para assinar"));
        QVERIFY(continuouAberto);
        // Four people: Ana, Bruno, Carla and the office, all suggested for contract 20000005 and
        // all marked. In test mode the cost gives way to a notice.
        QCOMPARE(custo,
            QStringLiteral("4 pessoas · <b>modo de teste: sem custo</b> (o documento "
                           "não vale)"));
        QCOMPARE(m_caixas.size(), 2);
        QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Conferir antes de enviar"));
        // The confirmation shows the number as it is registered, "(41) 99999-8888", not in the +55
        // form sent to the service, and the file name with its original quotes.
        QVERIFY(m_caixas.at(0).texto.startsWith(
            QStringLiteral("Enviar \"Contrato \"Silva\" final.PDF\" para assinar?\n\nAna Souza "
                           "(Locador) — ana@x.com.br\nBruno Lima (Locador) — WhatsApp (41) "
                           "99999-8888\n")));
        QVERIFY(
            m_caixas.at(1).texto.startsWith(QStringLiteral("✅ Enviado para assinar (4 pessoas).")));
        // The id comes from the scripted reply, which shows that the row takes it from the
        // response.
        QCOMPARE(Apoio::valor("SELECT autentique_id FROM assinaturas").toString(),
            QStringLiteral("doc-77"));
    }

    void dialogoConfereOsSignatarios()
    {
        auto dialogo = Modais::quandoAbrir(
            [&](QWidget* w) {
                // The test depends on the table's layout: column 0 holds the check mark, 3 the
                // e-mail and 4 the mobile number. Rows 0 and 1 are Ana and Bruno, following the
                // suggested order.
                auto* t = w->findChild<QTableWidget*>(QStringLiteral("signatarios"));
                // Ana sem arroba; Bruno pelo WhatsApp com oito dígitos; os outros desmarcados.
                t->item(0, 3)->setText(QStringLiteral("ana.x.com.br"));
                t->item(1, 4)->setText(QStringLiteral("9999-8888"));
                for (int i = 2; i < t->rowCount(); ++i)
                    t->item(i, 0)->setCheckState(Qt::Unchecked);
                Modais::botao(w, QStringLiteral("Enviar para assinar"))->click();
                // Unticks the last two people, so the second click meets an empty selection
                // instead of the bad contacts. Unmarked people are not checked, which is why their
                // wrong data no longer raises a message.
                for (int i = 0; i < 2; ++i)
                    t->item(i, 0)->setCheckState(Qt::Unchecked);
                Modais::botao(w, QStringLiteral("Enviar para assinar"))->click();
                // Both refusals leave the dialog open, so it has to be cancelled for
                // enviarDialogo() to return false.
                Modais::botao(w, QStringLiteral("Cancelar"))->click();
            },
            nullptr, 30000);
        QVERIFY(!Assinatura::enviarDialogo(nullptr, 50));
        QVERIFY(dialogo->vista);
        QCOMPARE(m_caixas.size(), 2);
        // All the problems come together in one box, one line per person, so the user can correct
        // them in a single pass.
        QCOMPARE(m_caixas.at(0).texto,
            QStringLiteral("Ana Souza: falta o e-mail (ou mande pelo WhatsApp).\nBruno Lima: falta "
                           "o celular (para o WhatsApp)."));
        QCOMPARE(m_caixas.at(1).texto, QStringLiteral("Marque pelo menos uma pessoa."));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    void semChaveNaoAbre()
    {
        Assinatura::definirTokenDaSessao(QString());
        // Without a key the settings window opens in place of the send dialog. It is closed
        // without a key being entered, so the send is given up and the call returns false.
        auto config = Modais::quandoAbrir([](QWidget* w) { w->close(); }, nullptr, 30000);
        QVERIFY(!Assinatura::enviarDialogo(nullptr, 50));
        QVERIFY(config->vista);
        QCOMPARE(config->titulo, QStringLiteral("Assinatura digital (Autentique)"));
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral("Configure antes a chave da Autentique (botão \"Assinatura "
                           "digital...\")."));
    }

    void conferirTresDeUmaVez()
    {
        QVERIFY(guardarDocumento(51, QStringLiteral("Recusado.pdf"), QByteArray("%PDF r")));
        QVERIFY(guardarDocumento(52, QStringLiteral("Contrato Silva.pdf"), QByteArray("%PDF s")));
        // The three documents cover the three outcomes: one person still to answer, one refusal
        // among signatures, and everyone signed. A single refusal settles the document, even with
        // 2 of 3 signed.
        noServico(QStringLiteral("d1"), {"assinado", "assinado", ""});
        noServico(QStringLiteral("d2"), {"assinado", "recusado", "assinado"});
        noServico(QStringLiteral("d3"), {"assinado", "assinado"});
        QVERIFY(aguardando(1, 50, QStringLiteral("d1"), QStringLiteral("Contrato"), 3));
        QVERIFY(aguardando(2, 51, QStringLiteral("d2"), QStringLiteral("Recusado"), 3));
        QVERIFY(aguardando(3, 52, QStringLiteral("d3"), QStringLiteral("Contrato Silva"), 2));
        // Leaves an old message on the document that is still waiting. A successful query must
        // clear it, as the empty last field of row 1 shows further down.
        QVERIFY(Apoio::sql("UPDATE assinaturas SET mensagem = 'velha' WHERE id = 1"));
        const Fim f = conferir();
        QVERIFY(f.chegou);
        // Only the third document brings a PDF. The first adds no line to the message either,
        // since nothing is settled for it.
        QCOMPARE(f.copias, 1);
        QCOMPARE(f.mensagem,
            QStringLiteral("❌ Recusado: alguém recusou a assinatura.\n✅ Contrato Silva: assinado "
                           "por todos. O PDF assinado está em Documentos."));
        // The signed count is updated whatever the outcome: 2 of 3 for the waiting one, 2 of 3 for
        // the refused one and 2 of 2 for the complete one.
        QCOMPARE(Apoio::texto("SELECT id, assinados, situacao, mensagem FROM assinaturas ORDER BY "
                              "id"),
            QStringLiteral("1|2|aguardando|\n2|2|recusado|\n3|2|assinado|"));
        // The signed PDF is a new document, filed under the same context and record as the
        // original and with " (assinado)" before the extension. The original is kept, and the row
        // points to the copy through id_documento_assinado.
        QCOMPARE(Apoio::texto("SELECT contexto, id_registro, nome_arquivo, conteudo FROM "
                              "documentos_emitidos WHERE id = (SELECT id_documento_assinado FROM "
                              "assinaturas WHERE id = 3)"),
            QStringLiteral("contrato|20000005|Contrato Silva (assinado).pdf|")
                + QString::fromUtf8(
                    m_sim->estado().value(QStringLiteral("assinatura/pdf")).toByteArray()));
        // A chave foi ao serviço; a cópia e o enviado têm o mesmo estado.
        const auto baixados = m_sim->pedidosEm(QStringLiteral("/assinatura/arquivos"));
        QCOMPARE(baixados.size(), 1);
        QCOMPARE(baixados.first().cabecalho("Authorization"), QByteArray("Bearer chave-de-teste"));
        const qint64 copia
            = Apoio::valor("SELECT id_documento_assinado FROM assinaturas WHERE id = 3")
                  .toLongLong();
        // Status can be looked up by either document: the copy's id and the original's id, 52,
        // lead to the same signature row, 3.
        QCOMPARE(Assinatura::situacaoDoDocumento(copia, OkExigido()).id, 3);
        QCOMPARE(
            Assinatura::situacaoDoDocumento(52, OkExigido()).situacao, QStringLiteral("assinado"));
    }

    // Cada pessoa recebe na caixa de e-mail do simulador o convite com o link
    // da página onde assina ou recusa; a conferência seguinte traz o que fizeram.
    void assinarPelaPaginaDoConvite_data()
    {
        QTest::addColumn<QStringList>("acoes");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("situacao");
        QTest::newRow("os dois assinam")
            << QStringList{"assinar", "assinar"}
            << "✅ Contrato \"Silva\" final: assinado por todos. O PDF assinado está em Documentos."
            << "assinado";
        QTest::newRow("um recusa") << QStringList{"assinar", "recusar"}
                                   << "❌ Contrato \"Silva\" final: alguém recusou a assinatura."
                                   << "recusado";
        // The second person opens the page but does not answer. The check then has no news, so its
        // message is empty and the document goes on waiting.
        QTest::newRow("falta um") << QStringList{"assinar", ""} << ""
                                  << "aguardando";
    }
    void assinarPelaPaginaDoConvite()
    {
        QFETCH(QStringList, acoes);
        QFETCH(QString, mensagem);
        QFETCH(QString, situacao);
        const Fim envio = enviar(
            {por("Ana", "ana@x.com.br", {}, false), por("Bruno", {}, "(41) 99999-8888", true)});
        QVERIFY2(envio.ok, qPrintable(envio.mensagem));
        const QList<Apoio::EmailLido> caixa = Apoio::lerCaixaDeEmail(m_sim->url());
        QCOMPARE(caixa.size(), 2);
        QMap<QString, QString> links;
        // Captures the whole address up to the next blank. It is static so that the pattern is
        // built once for all the data rows.
        static const QRegularExpression link(
            QStringLiteral("(http://\\S+/assinatura/assinar/\\S+)"));
        for (const Apoio::EmailLido& e : caixa) {
            QCOMPARE(e.assunto, QStringLiteral("Assinar: Contrato \"Silva\" final"));
            const auto m = link.match(e.texto);
            QVERIFY2(m.hasMatch(), qPrintable(e.texto));
            // Keyed by recipient, because the order of the mailbox is not relied upon; the links
            // are put back in signer order below.
            links.insert(e.para, m.captured(1));
        }
        // QMap sorts its keys, and an upper-case "W" comes before a lower-case "a", so the
        // WhatsApp entry is first here although Ana is the first signer.
        QCOMPARE(links.keys(), QStringList({"WhatsApp +5541999998888", "ana@x.com.br"}));
        const QStringList ordem{
            links.value("ana@x.com.br"), links.value("WhatsApp +5541999998888")};
        // The person invited by e-mail is shown by address alone, while the WhatsApp one is shown
        // by name and number.
        const QStringList quem{QStringLiteral("<b id=\"signatario\">ana@x.com.br</b></p>"),
            QStringLiteral("<b id=\"signatario\">Bruno</b> (WhatsApp +5541999998888)")};
        for (int i = 0; i < acoes.size(); ++i) {
            Apoio::Pagina pagina = Apoio::abrirPagina(ordem.at(i));
            QCOMPARE(pagina.status, 200);
            // A página diz quem está assinando.
            QVERIFY2(pagina.html.contains(QStringLiteral("Quem assina: ") + quem.at(i)),
                qPrintable(pagina.html));
            // The quotes in the title must arrive escaped in the page, so the test looks for the
            // escaped form and not for the raw name.
            QVERIFY(pagina.html.contains("Contrato &quot;Silva&quot; final"));
            QVERIFY(pagina.html.contains("Aguardando a sua assinatura."));
            if (acoes.at(i).isEmpty())
                continue;
            pagina = Apoio::mandarFormulario(ordem.at(i), {{"acao", acoes.at(i)}});
            QCOMPARE(pagina.status, 200);
            QVERIFY(pagina.html.contains(acoes.at(i) == "assinar"
                    ? QStringLiteral("✅ Você assinou este documento.")
                    : QStringLiteral("❌ Você recusou este documento.")));
            // Responder de novo não muda a resposta.
            pagina = Apoio::mandarFormulario(ordem.at(i), {{"acao", "recusar"}});
            QVERIFY(pagina.html.contains("Este convite já foi respondido."));
        }
        const Fim f = conferir();
        QVERIFY(f.chegou);
        QCOMPARE(f.mensagem, mensagem);
        QCOMPARE(Assinatura::situacaoDoDocumento(50, OkExigido()).situacao, situacao);
    }

    void downloadQueNaoEPdf_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("trecho");
        QTest::newRow("página") << "pagina"
                                << "a resposta não é um PDF";
        QTest::newRow("404") << "404"
                             << "";
        QTest::newRow("outro servidor sem https") << "outro"
                                                  << "endereço recusado";
    }

    void downloadQueNaoEPdf()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, trecho);
        // A second simulator with its own address and request log, so the test can prove that a
        // plain-http address on another server gets no contact at all.
        auto outro = Apoio::iniciarSimulador();
        QVERIFY(outro);
        QString endereco;
        // The first two addresses are on the service's own server, where plain http is accepted:
        // the request is made and the failure lies in the reply. The third is refused before any
        // request.
        if (arquivo == QLatin1String("pagina"))
            endereco = m_sim->url() + QStringLiteral("/assinatura/pagina");
        else if (arquivo == QLatin1String("404"))
            endereco = m_sim->url() + QStringLiteral("/assinatura/arquivos/nada.pdf");
        else
            endereco = outro->url() + QStringLiteral("/assinatura/arquivos/d1.pdf");
        noServico(QStringLiteral("d1"), {"assinado"}, endereco);
        QVERIFY(aguardando(1, 50, QStringLiteral("d1"), QStringLiteral("Contrato"), 1));
        const Fim f = conferir();
        // The person has signed, yet no copy counts until a real PDF is stored. The failure is
        // told to the user with its reason in parentheses.
        QCOMPARE(f.copias, 0);
        QVERIFY2(f.mensagem.startsWith(
                     QStringLiteral("Contrato: assinado, mas o PDF assinado não veio (")),
            qPrintable(f.mensagem));
        QVERIFY2(f.mensagem.contains(trecho), qPrintable(f.mensagem));
        QVERIFY(f.mensagem.endsWith(QStringLiteral("). Tento de novo na próxima conferência.")));
        // The count goes up to 1, but the status stays waiting. That keeps the row among those the
        // next check picks up, so the download is tried again.
        QCOMPARE(Apoio::texto("SELECT assinados, situacao FROM assinaturas"),
            QStringLiteral("1|aguardando"));
        // Only the original document 50 may be there; a page or an error body must not be stored
        // as if it were the signed PDF.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 1);
        // Nenhum pedido, nem a chave, chegou ao outro servidor.
        QVERIFY(outro->pedidos().isEmpty());
    }

    // Outro servidor https recebe o pedido do PDF, mas nunca a chave.
    void downloadDeOutroServidorSemAChave()
    {
        // The test depends on the openssl tool, used with the certificate helpers to set up a
        // local https server.
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        // Holds the certificate files. It lives until the end of the test and is deleted with its
        // contents afterwards, so the server and the trust setup can use it throughout.
        QTemporaryDir pasta;
        QString erro;
        QSslConfiguration tls = Apoio::CertificadoA1::configuracaoServidor(pasta.path(), &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY2(Apoio::CertificadoA1::confiarNaAutoridade(pasta.path(), &erro), qPrintable(erro));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // sem certificado do cliente
        auto outro = Apoio::iniciarSimulador();
        QVERIFY(outro && outro->iniciarTls(tls) > 0);
        // Each simulator has its own state, so d1 has to exist on the second one as well for its
        // PDF to be served. An empty map is enough, because the signers are read from the main
        // service.
        outro->estado().insert(QStringLiteral("assinatura/docs/d1"), QVariantMap());
        noServico(QStringLiteral("d1"), {"assinado"},
            outro->urlTls() + QStringLiteral("/assinatura/arquivos/d1.pdf"));
        QVERIFY(aguardando(1, 50, QStringLiteral("d1"), QStringLiteral("Contrato"), 1));
        const Fim f = conferir();
        // The download from the other server must really work; without this, the missing key below
        // would prove nothing.
        QCOMPARE(f.copias, 1);
        const auto pedidos = outro->pedidosEm(QStringLiteral("/assinatura/arquivos"));
        QCOMPARE(pedidos.size(), 1);
        QVERIFY(pedidos.first().cabecalho("Authorization").isEmpty());
    }

    void consultaQueFalha()
    {
        // The id contains a quote and a brace, which would end the quoted argument inside the
        // query if they were sent as they are.
        QVERIFY(aguardando(1, 50, QStringLiteral("sumiu\"}"), QStringLiteral("Contrato"), 1));
        const Fim f = conferir();
        QCOMPARE(f.mensagem,
            QStringLiteral("Contrato: A Autentique respondeu: Documento não "
                           "encontrado."));
        // A failed query leaves the document waiting and stores the same text the user saw. The
        // check time is filled in too, so that field means the check was tried, not that it
        // succeeded.
        QCOMPARE(Apoio::texto("SELECT situacao, mensagem FROM assinaturas"),
            QStringLiteral(
                "aguardando|Contrato: A Autentique respondeu: Documento não encontrado."));
        QVERIFY(!Apoio::valor("SELECT conferido_em FROM assinaturas").toString().isEmpty());
        // O id foi sem as aspas e a chave.
        QVERIFY(m_sim->pedidos().first().corpo.contains("document(id: \\\"sumiu\\\")"));
    }

    void duasConferenciasGuardamUmaCopia()
    {
        noServico(QStringLiteral("d1"), {"assinado"});
        QVERIFY(aguardando(1, 50, QStringLiteral("d1"), QStringLiteral("Contrato"), 1));
        // Two clients stand for two checks running at the same time. Both must live until the
        // callbacks arrive, which the wait on fim == 2 guarantees.
        Assinatura::Cliente a(nullptr), b(nullptr);
        int fim = 0, copias = 0;
        auto pronto = [&](int c, const QString&) {
            ++fim;
            copias += c;
        };
        // The second check starts before the first has had its answer, so both see the document as
        // signed and waiting. Only one may store the PDF: the copies add up to 1, leaving two
        // documents, the original and one copy.
        Assinatura::conferirPendentes(&a, pronto, 0);
        Assinatura::conferirPendentes(&b, pronto, 0);
        QVERIFY(Apoio::esperar([&] { return fim == 2; }, 30000));
        QCOMPARE(copias, 1);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 2);
    }

    void relogioDaJanela()
    {
        QObject janela;
        // The timer and the client are made children of the object passed in, so they end with the
        // window. The interval is 30 minutes, that is 1,800,000 ms; the test checks the setup
        // without waiting for it to fire.
        Assinatura::iniciarAcompanhamento(&janela);
        const auto relogios = janela.findChildren<QTimer*>();
        QCOMPARE(relogios.size(), 1);
        QCOMPARE(relogios.first()->interval(), 30 * 60 * 1000);
        QVERIFY(relogios.first()->isActive());
        QCOMPARE(janela.findChildren<Assinatura::Cliente*>().size(), 1);
    }

    // A lista que não foi lida não vira "nenhum documento aguardando".
    void aguardandoNaoLidos()
    {
        QVERIFY(aguardando(1, 50, QStringLiteral("d1"), QStringLiteral("Contrato"), 1));
        // Removing a column that the query needs makes the reading fail although a waiting row
        // exists. The message must give the failure, not the "none waiting" text.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("assinaturas"), QStringLiteral("autentique_id")));
        const Fim f = conferir();
        QVERIFY(f.chegou);
        QVERIFY2(f.mensagem.startsWith(
                     QStringLiteral("Não foi possível ler os documentos aguardando assinatura: ")),
            qPrintable(f.mensagem));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    void nadaAguardandoOuSemChave()
    {
        // The key is set here and there are no rows, so this answer is about the list. Below it is
        // the reverse: a row is waiting and the key is gone, so the answer is about the settings.
        QCOMPARE(conferir().mensagem, QStringLiteral("Nenhum documento aguardando assinatura."));
        QVERIFY(aguardando(1, 50, QStringLiteral("d1"), QStringLiteral("Contrato"), 1));
        Assinatura::definirTokenDaSessao(QString());
        QCOMPARE(conferir().mensagem,
            QStringLiteral("Configure a chave da Autentique antes (Documentos → Assinatura "
                           "digital)."));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // The automatic check runs on a computer working alone or on the one in charge of the network.
    // The others stay quiet, so the same document is not asked about from several places.
    void sozinhoSoNoResponsavel_data()
    {
        QTest::addColumn<QString>("rede");
        QTest::addColumn<bool>("pergunta");
        QTest::newRow("sozinho") << "" << true;
        QTest::newRow("responsável") << "responsavel" << true;
        QTest::newRow("outro computador") << "outro" << false;
    }

    void sozinhoSoNoResponsavel()
    {
        QFETCH(QString, rede);
        QFETCH(bool, pergunta);
        // With no role given, the variable stays unset and the program behaves as a single
        // computer.
        if (!rede.isEmpty())
            Apoio::redeDeTeste(rede.toUtf8());
        noServico(QStringLiteral("d1"), {""});
        QVERIFY(aguardando(1, 50, QStringLiteral("d1"), QStringLiteral("Contrato"), 1));
        Assinatura::Cliente cliente(nullptr);
        Assinatura::conferirSozinho(&cliente);
        if (pergunta) {
            // conferirSozinho() takes no callback, so the test watches the database: a filled
            // check time shows that the service was asked. The signer has not answered, so no
            // download is involved.
            QVERIFY(Apoio::esperar(
                [] {
                    return !Apoio::valor("SELECT conferido_em FROM assinaturas")
                                .toString()
                                .isEmpty();
                },
                30000));
        } else {
            // Lets events already queued run before the log is read, so a request posted for the
            // next turn of the event loop has a chance to show up.
            QCoreApplication::processEvents();
            QVERIFY(m_sim->pedidos().isEmpty());
        }
    }
};

// Supplies main() and runs the private slots. The class has Q_OBJECT and is declared in a .cpp, so
// the moc output must be included after it for the test to link.
QTEST_MAIN(TesteEnvio)
#include "tst_assinatura_envio.moc"
