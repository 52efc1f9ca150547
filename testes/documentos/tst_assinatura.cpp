/*
 * Tests electronic signing from its text helpers up to the settings dialog, with a simulator
 * answering in place of the service. The tests share state that outlives a single one: the key in
 * memory and in the system keyring, the settings, the environment variable with the service
 * address, and the captured log. initTestCase decides once whether the keyring may be touched,
 * init starts each test with a new folder, no key in memory and an empty log, and cleanup takes
 * back what the test left. Dialog tests register a handler first and then open the dialog, which
 * the handler fills in and closes.
 */
#include "Apoio.h"
#include "Assinatura.h"
#include "AssinaturaConfigDialog.h"
#include "Modais.h"
#include "OkExigido.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

// A assinatura eletrônica: a chave no cofre de senhas do sistema (nunca no
// arquivo nem no log), o modo de teste, o estado dos documentos enviados, os
// textos do serviço e a conferência da chave contra o simulador.
namespace {

// Emptied by init, so what it holds belongs to the current test.
QStringList g_log;

// The text is kept and not passed on, so Qt messages do not reach the console once this handler is
// installed.
void guardarLog(QtMsgType, const QMessageLogContext&, const QString& texto)
{
    g_log << texto;
}

// O que o cofre de teste tem sob a chave, lido de fora do programa.
QString noCofre()
{
    // Asks the keyring directly, since Assinatura::token() could answer from memory. The two names
    // must equal those the program stores the key under.
    return Apoio::segredoNoCofre(
        QStringLiteral("Orvalis - Vindara"), QStringLiteral("assinatura/chave"));
}

QString arquivoDeConfiguracoes()
{
    // The path comes from the program's own settings object, so the file read is the one it uses.
    // A file that does not open gives an empty text.
    const QString caminho = Assinatura::configuracoes()->fileName();
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TesteAssinatura : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::PastaTeste> m_pasta;
    // While this is false, cleanup leaves the keyring alone and the tests that need it stop early.
    bool m_temCofre = false;

    bool exigirCofre()
    {
        // The caller must return at once on false: a helper cannot end the test function for it.
        return Apoio::exigir(m_temCofre,
            QStringLiteral("sem o Secret Service de teste: dbus-run-session -- bash "
                           "scripts/lib/com-chaveiro ctest ..."));
    }

private slots:
    void initTestCase()
    {
        // A runtime folder under /run/user/ belongs to a login session, whose keyring holds
        // someone's real passwords. The tests write and erase keys, so they ask for a private
        // session: /run/user/1000 is refused, while a folder elsewhere goes on to the other
        // conditions.
        const QString execucao = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // The pointer may be null without a session bus, which is why it is tested before
        // isServiceRegistered is called on it.
        QDBusConnectionInterface* barramento = QDBusConnection::sessionBus().interface();
        m_temCofre = !execucao.isEmpty() && !execucao.startsWith(QLatin1String("/run/user/"))
            && barramento
            && barramento->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
            && Apoio::temFerramenta(QStringLiteral("secret-tool"));
        qInstallMessageHandler(guardarLog);
    }

    void init()
    {
        // A new folder for each test and no remembered key, so that the first token() has to look
        // the key up.
        m_pasta = std::make_unique<Apoio::PastaTeste>();
        Assinatura::esquecerToken();
        g_log.clear();
    }

    void cleanup()
    {
        // Dialogs go first, because a test that failed halfway may leave one waiting. The folder
        // goes last, after the steps that may still use it.
        Modais::cancelarTodos();
        // Saving an empty key erases it. This is skipped without the test keyring, so that the
        // user's own is not touched.
        if (m_temCofre)
            Assinatura::gravarToken(QString());
        Assinatura::esquecerToken();
        // The address names a simulator that ended with its test; the next test must not inherit
        // it.
        qunsetenv("VINDARA_ASSINATURA_URL");
        m_pasta.reset();
    }

    void telefoneWhatsApp_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("saida");
        // The digits are kept and 55 goes in front: 41999998888 becomes +5541999998888.
        QTest::newRow("com DDD") << "(41) 99999-8888"
                                 << "+5541999998888";
        // The country code is already there and must not be doubled.
        QTest::newRow("com +55") << "+55 41 99999-8888"
                                 << "+5541999998888";
        // The length is not checked: nine digits without an area code still get the 55.
        QTest::newRow("nove dígitos") << "99999-8888"
                                      << "+55999998888";
        // Without digits the result is empty, not a bare +55.
        QTest::newRow("sem dígitos") << "sem número"
                                     << "";
        QTest::newRow("vazio") << ""
                               << "";
    }

    void telefoneWhatsApp()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, saida);
        QCOMPARE(Assinatura::telefoneWhatsApp(entrada), saida);
    }

    void mensagemDeErro_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("erroRede");
        QTest::addColumn<QStringList>("erros");
        QTest::addColumn<QString>("mensagem");
        const QString recusada = QStringLiteral("A Autentique não aceitou a chave (token). Confira "
                                                "em Documentos → Assinatura digital.");
        QTest::newRow("401") << 401 << "" << QStringList{"Unauthenticated."} << recusada;
        // The status is not 401 here: a refused key is also recognised by the word in the error
        // text, in any case.
        QTest::newRow("TOKEN em maiúsculas")
            << 400 << "" << QStringList{"INVALID TOKEN"} << recusada;
        // GraphQL can report errors in the body of a 200 reply, so the status alone does not mean
        // success. Several errors are joined with "; ".
        QTest::newRow("dois erros com 200")
            << 200 << "" << QStringList{"a", "b"} << "A Autentique respondeu: a; b";
        QTest::newRow("500 sem erros")
            << 500 << "" << QStringList()
            << "A Autentique está com problema agora (código 500). Tente de novo daqui a pouco.";
        // Status 0 stands for no HTTP reply at all; the text of the network error goes in the
        // parentheses.
        QTest::newRow("sem resposta")
            << 0 << "Connection refused" << QStringList()
            << "Sem conexão com a Autentique (Connection refused). Confira a internet e tente de "
               "novo.";
    }

    void mensagemDeErro()
    {
        QFETCH(int, status);
        QFETCH(QString, erroRede);
        QFETCH(QStringList, erros);
        QFETCH(QString, mensagem);
        QJsonArray lista;
        for (const QString& e : erros)
            lista.append(QJsonObject{{QStringLiteral("message"), e}});
        QJsonObject corpo;
        // The errors key is left out when there are none, so those rows pass an empty object.
        if (!lista.isEmpty())
            corpo.insert(QStringLiteral("errors"), lista);
        QCOMPARE(Assinatura::mensagemDeErro(status, erroRede, corpo), mensagem);
    }

    void textoSituacao_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<int>("assinados");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("teste");
        QTest::addColumn<QString>("texto");
        QTest::newRow("assinado") << "assinado" << 2 << 2 << false << "✅ Assinado";
        QTest::newRow("recusado") << "recusado" << 0 << 1 << false << "❌ Recusado";
        QTest::newRow("erro") << "erro" << 0 << 1 << false << "⚠ Erro";
        // The number shown is of those still missing: 3 in total less 1 signed gives 2 of 3.
        QTest::newRow("aguardando em teste")
            << "aguardando" << 1 << 3 << true << "⏳ Aguardando 2 de 3 (teste)";
        // The states are compared exactly: a capital letter makes this one unknown, and unknown
        // states give no text.
        QTest::newRow("outra caixa") << "Assinado" << 1 << 1 << false << "";
        QTest::newRow("cancelado") << "cancelado" << 1 << 1 << true << "";
        QTest::newRow("nunca enviado") << "" << 0 << 0 << true << "";
    }

    void textoSituacao()
    {
        QFETCH(QString, situacao);
        QFETCH(int, assinados);
        QFETCH(int, total);
        QFETCH(bool, teste);
        QFETCH(QString, texto);
        Assinatura::Situacao s;
        // Id 0 marks a document that was never sent, so the row without a state gets it.
        s.id = situacao.isEmpty() ? 0 : 1;
        s.situacao = situacao;
        s.assinados = assinados;
        s.total = total;
        s.teste = teste;
        QCOMPARE(Assinatura::textoSituacao(s), texto);
    }

    void corpoEId()
    {
        // The bytes are compared exactly: compact JSON, with variables left out when there are
        // none. QJsonObject writes its keys in sorted order, so query comes before variables.
        QCOMPARE(Assinatura::corpoGraphQL(QStringLiteral("query { me { name email } }")),
            QByteArray("{\"query\":\"query { me { name email } }\"}"));
        QCOMPARE(Assinatura::corpoGraphQL(QStringLiteral("q"), {{QStringLiteral("a"), 1}}),
            QByteArray("{\"query\":\"q\",\"variables\":{\"a\":1}}"));
        // Letters, digits and the hyphen stay; quotes, braces, parentheses and spaces go, as they
        // could end the string or the block the id is placed in. The next line shows that accented
        // letters count as letters.
        QCOMPARE(Assinatura::filtrarId(QStringLiteral("ab-12\"}) { x")), QStringLiteral("ab-12x"));
        QCOMPARE(Assinatura::filtrarId(QStringLiteral("ção-9")), QStringLiteral("ção-9"));
    }

    void situacaoDoDocumento()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // Document 10 was sent twice: row 1 was refused, row 2 was signed and produced document 11
        // as the signed copy.
        QVERIFY(Apoio::sql("INSERT INTO assinaturas (id, id_documento, situacao, total, "
                           "assinados, teste, id_documento_assinado) VALUES (1, 10, 'recusado', 2, "
                           "0, 0, 0), (2, 10, 'assinado', 2, 2, 1, 11)"));
        // The later row wins for document 10, and the signed copy leads to the same row through
        // id_documento_assinado.
        const Assinatura::Situacao enviado = Assinatura::situacaoDoDocumento(10, OkExigido());
        const Assinatura::Situacao copia = Assinatura::situacaoDoDocumento(11, OkExigido());
        QCOMPARE(enviado.id, 2);
        QCOMPARE(copia.id, 2);
        QCOMPARE(copia.situacao, QStringLiteral("assinado"));
        QVERIFY(copia.teste);
        QCOMPARE(Assinatura::situacaoDoDocumento(12, OkExigido()).id, 0);
        const auto todas = Assinatura::situacoesDosDocumentos(OkExigido());
        // Two keys, though not one per row: 10 and 11 both point to row 2, and the refused row 1
        // is replaced.
        QCOMPARE(todas.size(), 2);
        QCOMPARE(todas.value(10).id, 2);
        QCOMPARE(todas.value(11).id, 2);
        QVERIFY(!Assinatura::haAguardando());
        // A leitura que falha não é "nunca enviado".
        QVERIFY(Apoio::sql("ALTER TABLE assinaturas RENAME TO assinaturas_fora"));
        // Starts as true, so it can end up false just by the function reporting the failure. The
        // id is 0 in both cases; this flag is what tells them apart.
        bool ok = true;
        QCOMPARE(Assinatura::situacaoDoDocumento(10, &ok).id, 0);
        QVERIFY(!ok);
    }

    void modoTesteLigadoSemGravar()
    {
        // With nothing stored, test mode is on; sending for real takes an explicit false.
        QVERIFY(Assinatura::modoTeste());
        Assinatura::gravarModoTeste(false);
        QVERIFY(!Assinatura::modoTeste());
    }

    void chaveNoCofreENuncaNoArquivo()
    {
        if (!exigirCofre())
            return;
        const QString chave = QStringLiteral("segredo-123-abc");
        // The spaces around the key are trimmed before it is stored.
        QVERIFY(Assinatura::gravarToken(QStringLiteral("  ") + chave + QStringLiteral(" ")));
        QCOMPARE(noCofre(), chave);
        QVERIFY(Assinatura::configurado());
        // Gives the program a setting to store, so the file is searched after a write that follows
        // the key.
        Assinatura::gravarModoTeste(true);
        QVERIFY(!arquivoDeConfiguracoes().contains(chave));
        // Lida de novo do cofre, como num início.
        Assinatura::esquecerToken();
        QCOMPARE(Assinatura::token(), chave);
        // Só brancos apaga.
        QVERIFY(Assinatura::gravarToken(QStringLiteral("   ")));
        // Asked twice: here for the key in memory, and again after esquecerToken, when the answer
        // has to come from the keyring.
        QVERIFY(!Assinatura::configurado());
        QCOMPARE(noCofre(), QString());
        Assinatura::esquecerToken();
        QVERIFY(!Assinatura::configurado());
        // Done last so that it covers the log of saving, reading and erasing. as_const keeps the
        // loop from detaching the list.
        for (const QString& linha : std::as_const(g_log))
            QVERIFY2(!linha.contains(chave), qPrintable(linha));
    }

    void chaveAntigaDoArquivoVaiParaOCofre()
    {
        if (!exigirCofre())
            return;
        // Plants a key where the settings used to hold it, with spaces to be trimmed on the way.
        Assinatura::configuracoes()->setValue(
            QStringLiteral("autentique/token"), QStringLiteral(" antiga-456 "));
        // This read is what moves the key: the checks after it expect it in the keyring and gone
        // from the settings, so it must come first.
        QCOMPARE(Assinatura::token(), QStringLiteral("antiga-456"));
        QCOMPARE(noCofre(), QStringLiteral("antiga-456"));
        QVERIFY(!Assinatura::configuracoes()->contains(QStringLiteral("autentique/token")));
        QVERIFY(!arquivoDeConfiguracoes().contains(QStringLiteral("antiga-456")));
    }

    void conferirConta_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<int>("status500");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("conhecida")
            << "chave-de-teste" << 0 << true << "Conta: Sol & Lua (contato@sol.com.br)";
        QTest::newRow("recusada") << "outra" << 0 << false
                                  << "A Autentique não aceitou a chave (token). Confira em "
                                     "Documentos → Assinatura digital.";
        // The key is the accepted one, so the error message can come just from the scripted
        // status. The status500 column is a flag, 0 or 1.
        QTest::newRow("500")
            << "chave-de-teste" << 1 << false
            << "A Autentique está com problema agora (código 500). Tente de novo daqui a pouco.";
    }

    void conferirConta()
    {
        QFETCH(QString, chave);
        QFETCH(int, status500);
        QFETCH(bool, ok);
        QFETCH(QString, mensagem);
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);
        // Set before the client exists, so that its request goes to the simulator.
        qputenv("VINDARA_ASSINATURA_URL", (sim->url() + QStringLiteral("/assinatura")).toUtf8());
        if (status500)
            sim->roteirizar(QStringLiteral("/assinatura"), Simulador::Resposta::texto("", 500));
        Assinatura::Cliente cliente(nullptr);
        // certo starts as the opposite of the expected result, so a callback that does not set it
        // cannot pass.
        bool chegou = false, certo = !ok;
        QString texto;
        Assinatura::conferirConta(&cliente, chave, [&](bool r, const QString& m) {
            chegou = true;
            certo = r;
            texto = m;
        });
        // The reply arrives through the event loop, so the test waits up to 30 seconds for the
        // callback before reading the three variables.
        QVERIFY(Apoio::esperar([&] { return chegou; }, 30000));
        QCOMPARE(certo, ok);
        QCOMPARE(texto, mensagem);
        const auto pedidos = sim->pedidosEm(QStringLiteral("/assinatura"));
        // One request even when the reply is a 500: the check does not retry by itself.
        QCOMPARE(pedidos.size(), 1);
        QCOMPARE(
            pedidos.first().cabecalho("Authorization"), QByteArray("Bearer ") + chave.toUtf8());
        QCOMPARE(pedidos.first().corpo, QByteArray("{\"query\":\"query { me { name email } }\"}"));
    }

    void dialogoConfereESalva()
    {
        if (!exigirCofre())
            return;
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);
        qputenv("VINDARA_ASSINATURA_URL", (sim->url() + QStringLiteral("/assinatura")).toUtf8());
        QString depoisDeConferir;
        // -1 tells a handler that did not get this far from one that counted zero requests.
        int pedidosComVazia = -1;
        bool senha = false;
        // The handler is registered before configurar, because that call does not return until the
        // dialog closes. It stores what it sees, and the comparisons come afterwards.
        auto dialogo = Modais::quandoAbrir(
            [&](QWidget* w) {
                auto* chave = w->findChild<QLineEdit*>(QStringLiteral("chave"));
                auto* resultado = w->findChild<QLabel*>(QStringLiteral("resultado"));
                senha = chave->echoMode() == QLineEdit::Password;
                // A blank key must be stopped before it reaches the network, so the simulator
                // should have counted no request after this click.
                chave->setText(QStringLiteral("   "));
                Modais::botao(w, QStringLiteral("Conferir a chave"))->click();
                pedidosComVazia = int(sim->pedidos().size());
                chave->setText(QStringLiteral("outra"));
                // The wait below relies on this click putting "Conferindo..." in the label at
                // once; with an older text still there, it would end immediately.
                Modais::botao(w, QStringLiteral("Conferir a chave"))->click();
                // Sem QVERIFY aqui: o diálogo precisa fechar de qualquer jeito.
                Apoio::esperar(
                    [&] { return resultado->text() != QLatin1String("Conferindo..."); }, 30000);
                depoisDeConferir = resultado->text();
                // Saved without being checked first: the earlier refusal does not block a new key,
                // and Salvar does not require a check.
                chave->setText(QStringLiteral("chave-de-teste"));
                Modais::botao(w, QStringLiteral("Salvar"))->click();
            },
            nullptr, 30000);
        Assinatura::configurar(nullptr);
        QVERIFY(dialogo->vista);
        QCOMPARE(dialogo->titulo, QStringLiteral("Assinatura digital (Autentique)"));
        QVERIFY(senha);
        QCOMPARE(pedidosComVazia, 0);
        QCOMPARE(depoisDeConferir,
            QStringLiteral("A Autentique não aceitou a chave (token). Confira em Documentos → "
                           "Assinatura digital."));
        // The first check may be answered from memory; the second proves the key reached the
        // keyring.
        QCOMPARE(Assinatura::token(), QStringLiteral("chave-de-teste"));
        QCOMPARE(noCofre(), QStringLiteral("chave-de-teste"));
    }

    // A chave recusada escreve um texto de duas linhas: o diálogo cresce e o
    // texto não cobre o aviso verde nem os botões.
    void recusaNaoCobreOAviso()
    {
        // No keyring is required here, as the dialog is cancelled and no key gets saved.
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);
        qputenv("VINDARA_ASSINATURA_URL", (sim->url() + QStringLiteral("/assinatura")).toUtf8());
        QRect doResultado, doAviso, dosBotoes;
        int altura = 0, precisa = 0;
        auto dialogo = Modais::quandoAbrir(
            [&](QWidget* w) {
                auto* chave = w->findChild<QLineEdit*>(QStringLiteral("chave"));
                auto* resultado = w->findChild<QLabel*>(QStringLiteral("resultado"));
                QLabel* aviso = nullptr;
                // The notice is found by the padlock that starts its text. If none matches, an
                // empty rectangle is stored and isValid() fails after the dialog has closed.
                for (QLabel* l : w->findChildren<QLabel*>())
                    if (l->text().startsWith(QStringLiteral("🔒")))
                        aviso = l;
                QTest::keyClicks(chave, QStringLiteral("outra"));
                Modais::botao(w, QStringLiteral("Conferir a chave"))->click();
                Apoio::esperar(
                    [&] { return resultado->text() != QLatin1String("Conferindo..."); }, 30000);
                // Lets the pending layout events run; before that, the positions could still be
                // those of the shorter text.
                QApplication::processEvents();
                doResultado = resultado->geometry();
                doAviso = aviso ? aviso->geometry() : QRect();
                QWidget* cancelar = Modais::botao(w, QStringLiteral("Cancelar"));
                // geometry() is relative to the parent widget, and the button may sit inside a
                // nested one, so its corner is converted to dialog coordinates.
                dosBotoes = QRect(cancelar->mapTo(w, QPoint(0, 0)), cancelar->size());
                altura = resultado->height();
                // The height the wrapped text needs at its present width; a label lower than this
                // would cut off a line.
                precisa = resultado->heightForWidth(resultado->width());
                Modais::botao(w, QStringLiteral("Cancelar"))->click();
            },
            nullptr, 30000);
        Assinatura::configurar(nullptr);
        QVERIFY(dialogo->vista);
        QVERIFY(doAviso.isValid());
        QVERIFY2(altura >= precisa, qPrintable(QStringLiteral("%1 < %2").arg(altura).arg(precisa)));
        QVERIFY(!doResultado.intersects(doAviso));
        // bottom() is the last pixel row inside the label: with top 100 and height 40 it is 139,
        // so buttons starting at 140 pass.
        QVERIFY(doResultado.bottom() < dosBotoes.top());
    }
};

// The dialog tests need widgets, so this main creates a full QApplication.
QTEST_MAIN(TesteAssinatura)
#include "tst_assinatura.moc"
