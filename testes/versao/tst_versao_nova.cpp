/*
 * Checks the search for a newer version and the hand-over to the updater, from the manifest
 * request to the launched process. Before each test and each data row, init starts a simulated
 * site, points the download address at it and makes a temporary folder the whole PATH. A test puts
 * a manifest in the simulator, calls verificar and waits until verificando is false or the offer
 * appears. Click tests then answer the message boxes and look at the close and exit counters and
 * at files written by fake terminal scripts. cleanup puts the environment back, so rows don't
 * depend on each other.
 */
#include "Apoio.h"
#include "OrvalisVersaoWidget.h"
#include "Respostas.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using OrvalisVersao::BotaoVersaoNova;

namespace {

const QString kProgramaVersao = QStringLiteral("Vindara");

} // namespace

// A busca da versão nova contra o site de downloads simulado, e a entrega ao
// atualizador por terminais de mentira num PATH só deles.
class TstVersaoNova : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Root of all the files of one test: bin holds the fake terminals, programa/instalador the
    // fake updater, and the files the scripts write sit at the top. config() and the path helpers
    // dereference it, so they work only between init and cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    QNetworkAccessManager* m_rede = nullptr;
    // The real PATH, kept while the test runs with its own and put back by cleanup.
    QByteArray m_path;
    // How many times the exit hook ran. The hook installed in init only counts, so the test
    // process goes on after an update is accepted.
    int m_saidas = 0;
    // How many times a button made by botaoComOferta asked its window to close, counting the
    // refused requests too.
    int m_fechou = 0;

    // The third value is the running version that every offer is compared with. The last is the
    // program folder, under which the button looks for instalador/instalador.
    OrvalisVersao::Config config() const
    {
        return {kProgramaVersao, QStringLiteral("Vindara"), QStringLiteral("0.0.24"),
            m_dir->path() + QStringLiteral("/programa")};
    }

    // The key in the simulator state uses kProgramaVersao even when `programa` differs. That way a
    // manifest naming another program still arrives at the address the button asks for, and the
    // content alone has to get it refused.
    void manifesto(const QString& versao, const QString& notas = QStringLiteral("Novo resumo."),
        const QString& programa = kProgramaVersao, const QString& sistema = QStringLiteral("linux"))
    {
        m_sim->estado().insert(QStringLiteral("versao/") + kProgramaVersao,
            QVariantMap{{QStringLiteral("programa"), programa},
                {QStringLiteral("sistema"), sistema}, {QStringLiteral("versao"), versao},
                {QStringLiteral("notas"), notas}});
    }

    // Um script que anota os argumentos e a pasta em que rodou.
    void script(const QString& caminho, const QString& anotarEm)
    {
        QFile f(caminho);
        // QVERIFY in a helper returns only from the helper: the test is marked as failed, but the
        // caller carries on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Só comandos do próprio sh: o PATH do teste não tem mais nada.
        f.write(QStringLiteral("#!/bin/sh\n{ printf '%s\\n' \"$@\"; pwd; } > '%1'\n")
                    .arg(anotarEm)
                    .toUtf8());
        // Closing flushes the text to disk before a terminal can be started from this path.
        f.close();
        // Without the execute bit the file could not be started as a program, and a PATH search
        // would pass over it.
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    }
    QString pastaTerminais() const { return m_dir->path() + QStringLiteral("/bin"); }
    // Puts a fake terminal in the PATH. When run, it writes chamou-<nome> in the root folder, so
    // the existence of that file tells whether this terminal was called.
    void terminal(const QString& nome)
    {
        script(pastaTerminais() + QLatin1Char('/') + nome,
            m_dir->path() + QStringLiteral("/chamou-") + nome);
    }
    QString instalador() const
    {
        return m_dir->path() + QStringLiteral("/programa/instalador/instalador");
    }
    // Kept apart from init so that a test can leave the updater out, as semAtualizador does.
    void criarInstalador()
    {
        QVERIFY(QDir().mkpath(m_dir->path() + QStringLiteral("/programa/instalador")));
        script(instalador(), m_dir->path() + QStringLiteral("/instalador-rodou"));
    }
    // Gives an empty string while the file can't be opened, which lets QTRY_COMPARE keep polling
    // until the script has written it.
    static QString ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Um botão com a oferta da 0.0.25 já mostrada; a janela conta os pedidos de
    // fechar e responde `fecha`.
    BotaoVersaoNova* botaoComOferta(QWidget* pai, bool fecha)
    {
        manifesto(QStringLiteral("0.0.25"));
        auto* b = new BotaoVersaoNova(
            m_rede, config(),
            [this, fecha] {
                ++m_fechou;
                return fecha;
            },
            pai);
        // Asks at once instead of waiting for the button's own timers.
        b->verificar();
        // The parent is never shown, so isVisible would stay false. isVisibleTo tells whether the
        // button would appear if its parent did. After 10 s without an offer the caller gets null
        // and has to check it.
        if (!QTest::qWaitFor([b] { return b->isVisibleTo(b->parentWidget()); }, 10000))
            return nullptr;
        // The button belongs to `pai`, which deletes it; callers must not.
        return b;
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so every row gets a
    // new simulator, folder and counters.
    void init()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim && m_sim->porta() > 0);
        // Set before a test builds its button, and only after the simulator is up, because the
        // port is part of the address.
        qputenv("VINDARA_DOWNLOAD_URL", (m_sim->url() + QStringLiteral("/baixar/")).toUtf8());
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(pastaTerminais()));
        // Read before the next line replaces it; the other way round, cleanup would restore the
        // test folder as PATH.
        m_path = qgetenv("PATH");
        qputenv("PATH", pastaTerminais().toUtf8());
        m_rede = new QNetworkAccessManager(this);
        m_saidas = 0;
        m_fechou = 0;
        OrvalisVersao::definirSaida([this] { ++m_saidas; });
    }
    void cleanup()
    {
        // Drops the lambda that captured this object before the rest is taken apart.
        OrvalisVersao::definirSaida({});
        qputenv("PATH", m_path);
        qunsetenv("VINDARA_DOWNLOAD_URL");
        // Deleted by hand, although it has a parent, so that it goes before the simulator it talks
        // to and doesn't pile up until the test object dies.
        delete m_rede;
        m_rede = nullptr;
        m_dir.reset();
        m_sim.reset();
    }

    void versoes_data()
    {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QString>("sistema");
        QTest::addColumn<bool>("oferece");
        const QString v = kProgramaVersao;
        const QString l = QStringLiteral("linux");
        // A 9 followed by 3000 copies of a 15-character tag run, 45,001 characters in all. The
        // leading 9 would beat 0.0.24 if only the start of the text were read.
        QString tabela = QStringLiteral("9");
        for (int i = 0; i < 3000; ++i)
            tabela += QStringLiteral("<table><tr><td>");
        QTest::newRow("0.0.25") << "0.0.25" << v << l << true;
        QTest::newRow("espaços em volta") << " 0.0.30\n" << v << l << true;
        QTest::newRow("marcação") << tabela << v << l << false;
        // This row and the next ones up to the trailing dot carry a number above 0.0.24, so only
        // the check of the form can keep them from being offered.
        QTest::newRow("negrito depois do número") << "0.0.30<b>!</b>" << v << l << false;
        QTest::newRow("letras depois") << "0.0.30-beta" << v << l << false;
        QTest::newRow("letra antes") << "v0.0.30" << v << l << false;
        QTest::newRow("espaço no meio") << "0.0. 30" << v << l << false;
        QTest::newRow("ponto no fim") << "0.0.30." << v << l << false;
        // Twenty nines don't fit in 64 bits. The whole version must be refused, not wrapped or cut
        // to some other number.
        QTest::newRow("número grande demais") << "99999999999999999999.1" << v << l << false;
        // 40 times "1." plus a final 1 gives 81 characters. The form is right and the first number
        // beats 0, so it is the length that refuses it.
        QTest::newRow("comprida demais")
            << QStringLiteral("1.").repeated(40) + "1" << v << l << false;
        // The first difference decides: 1 against 0 in the second place wins, although 0.1 has
        // fewer numbers than 0.0.24.
        QTest::newRow("0.1") << "0.1" << v << l << true;
        QTest::newRow("0.0.24.1") << "0.0.24.1" << v << l << true;
        QTest::newRow("0.0.24.0 tem mais números") << "0.0.24.0" << v << l << true;
        QTest::newRow("0.0.24 é a mesma") << "0.0.24" << v << l << false;
        // 9 is below 24 as a number; compared as text, "9" would come after "24".
        QTest::newRow("0.0.9 é mais velha") << "0.0.9" << v << l << false;
        QTest::newRow("sem número") << "nova" << v << l << false;
        // The version is newer, but the program name must match in upper and lower case too.
        QTest::newRow("programa em minúsculas") << "0.0.25"
                                                << "vindara" << l << false;
        QTest::newRow("outro sistema") << "0.0.25" << v << "windows" << false;
    }
    void versoes()
    {
        QFETCH(QString, versao);
        QFETCH(QString, programa);
        QFETCH(QString, sistema);
        QFETCH(bool, oferece);
        manifesto(versao, QStringLiteral("Novo resumo."), programa, sistema);
        QWidget pai;
        // Declared after `pai`, so it is destroyed first and leaves the parent's child list. In
        // the opposite order the parent would delete an object that lives on the stack.
        BotaoVersaoNova b(m_rede, config(), {}, &pai);
        QSignalSpy oferta(b.verificador(), &OrvalisVersao::VersaoNova::disponivel);
        QVERIFY(b.isHidden());
        b.verificar();
        // The search must count as running as soon as verificar returns; otherwise the wait below
        // could end before anything was asked.
        QVERIFY(b.verificador()->verificando());
        QTRY_VERIFY(!b.verificador()->verificando());
        QCOMPARE(oferta.size(), oferece ? 1 : 0);
        QCOMPARE(b.isHidden(), !oferece);
        // One search makes one request, and its path carries the program name and the system.
        const QList<Simulador::Pedido> pedidos = m_sim->pedidosEm(QStringLiteral("/baixar/"));
        QCOMPARE(pedidos.size(), 1);
        QCOMPARE(pedidos.first().caminho, QStringLiteral("/baixar/Vindara/ultima-linux.json"));
        if (oferece) {
            // The spaces around the version are gone from the label and from the signal: "
            // 0.0.30\n" shows as 0.0.30.
            QCOMPARE(b.text(),
                QStringLiteral("⬆ Versão ") + versao.trimmed() + QStringLiteral(" disponível"));
            QCOMPARE(oferta.first().first().toString(), versao.trimmed());
            QCOMPARE(b.toolTip(),
                QStringLiteral("Você está na versão 0.0.24.\nNovidades: Novo resumo.\n"
                               "Clique para atualizar."));
        }
    }

    // Um redirecionamento só é seguido para o próprio site; para outro servidor
    // (aqui "localhost" no lugar de 127.0.0.1), nada é lido de lá.
    void redirecionamentos_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<bool>("oferece");
        QTest::newRow("mesmo site") << "127.0.0.1" << true;
        QTest::newRow("outro servidor") << "localhost" << false;
    }
    void redirecionamentos()
    {
        QFETCH(QString, servidor);
        QFETCH(bool, oferece);
        manifesto(QStringLiteral("0.0.25"));
        // The scripted answer is used for the first request; a second one gets the manifest from
        // the simulator state.
        Simulador::Resposta r = Simulador::Resposta::texto("", 302);
        r.cabecalhos = {{"Location",
            QStringLiteral("http://%1:%2/baixar/Vindara/ultima-linux.json")
                .arg(servidor)
                .arg(m_sim->porta())
                .toUtf8()}};
        m_sim->roteirizar(QStringLiteral("/baixar/"), r);
        QWidget pai;
        BotaoVersaoNova b(m_rede, config(), {}, &pai);
        QSignalSpy oferta(b.verificador(), &OrvalisVersao::VersaoNova::disponivel);
        b.verificar();
        QTRY_VERIFY(!b.verificador()->verificando());
        QCOMPARE(oferta.size(), oferece ? 1 : 0);
        // Two requests mean the redirect was followed, one that it stopped there. Both names lead
        // to this machine and port, so a followed redirect would be counted here.
        QCOMPARE(m_sim->pedidosEm(QStringLiteral("/baixar/")).size(), oferece ? 2 : 1);
    }

    // Só https, ou http no próprio computador: um site http de fora nem é pedido.
    void enderecos_data()
    {
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("https") << "https://downloads.exemplo.invalid/baixar/x.json" << true;
        QTest::newRow("http de fora") << "http://downloads.exemplo.invalid/baixar/x.json" << false;
        // Nothing needs to listen on port 9: the address is judged without a connection.
        QTest::newRow("http local") << "http://127.0.0.1:9/baixar/x.json" << true;
        QTest::newRow("http localhost") << "http://localhost:9/baixar/x.json" << true;
        QTest::newRow("ftp") << "ftp://downloads.exemplo.invalid/x.json" << false;
        // Three slashes leave the host empty, so https alone is not enough.
        QTest::newRow("sem servidor") << "https:///x.json" << false;
    }
    void enderecos()
    {
        QFETCH(QString, endereco);
        QFETCH(bool, aceito);
        QCOMPARE(OrvalisVersao::enderecoAceito(QUrl(endereco)), aceito);
    }
    void siteHttpNemPede()
    {
        // Replaces the address set by init; cleanup clears it.
        qputenv("VINDARA_DOWNLOAD_URL", "http://downloads.exemplo.invalid/baixar/");
        OrvalisVersao::VersaoNova v(m_rede, config(), nullptr);
        // Must come before verificar. Qt Test then expects exactly this text and fails the test if
        // the warning doesn't appear.
        QTest::ignoreMessage(QtWarningMsg,
            "[Versao] site de downloads recusado (só https): "
            "http://downloads.exemplo.invalid/baixar/Vindara/ultima-linux.json");
        v.verificar();
        // Checked without waiting: the address is refused inside the call, so no search is left
        // pending.
        QVERIFY(!v.verificando());
    }

    void falhasDoSite_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        // The failure kind travels as int, which the data table takes without registering the
        // enum, and is cast back in the test.
        QTest::addColumn<int>("falha");
        QTest::newRow("404") << 404 << QByteArray("não achei") << int(Simulador::Falha::Nenhuma);
        QTest::newRow("não é JSON")
            << 200 << QByteArray("<html>versão 9.9</html>") << int(Simulador::Falha::Nenhuma);
        // Valid JSON that even holds a newer version, but the top level is a list and not an
        // object.
        QTest::newRow("lista JSON")
            << 200 << QByteArray("[\"0.0.25\"]") << int(Simulador::Falha::Nenhuma);
        QTest::newRow("conexão derrubada")
            << 200 << QByteArray() << int(Simulador::Falha::DerrubarConexao);
    }
    void falhasDoSite()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(int, falha);
        // The good manifest waits behind the scripted failures and is what the last search of this
        // test finds.
        manifesto(QStringLiteral("0.0.25"));
        Simulador::Resposta r = Simulador::Resposta::texto(corpo, status);
        r.falha = Simulador::Falha(falha);
        // Duas vezes: a rede do Qt repete sozinha um GET de conexão derrubada.
        m_sim->roteirizar(QStringLiteral("/baixar/"), r, 2);
        QWidget pai;
        BotaoVersaoNova b(m_rede, config(), {}, &pai);
        QSignalSpy oferta(b.verificador(), &OrvalisVersao::VersaoNova::disponivel);
        b.verificar();
        QTRY_VERIFY(!b.verificador()->verificando());
        QCOMPARE(oferta.size(), 0);
        QVERIFY(b.isHidden());
        // A próxima busca, com o site de volta, oferece.
        m_sim->limparRoteiro();
        // The same button must be able to search again after a failure. The script is cleared
        // first because an answer that needed no retry leaves the second copy unused, and this
        // search would get it.
        b.verificar();
        QTRY_COMPARE(oferta.size(), 1);
    }

    void semRespostaNaoSobrepoe()
    {
        manifesto(QStringLiteral("0.0.25"));
        Simulador::Resposta r = Simulador::Resposta::texto("");
        // The request stays open, so the calls that follow fall in the middle of a search.
        r.falha = Simulador::Falha::SemResposta;
        m_sim->roteirizar(QStringLiteral("/baixar/"), r);
        QWidget pai;
        BotaoVersaoNova b(m_rede, config(), {}, &pai);
        b.verificar();
        b.verificar();
        // Goes past the button to show that the searcher itself also ignores a repeated call.
        b.verificador()->verificar();
        QTRY_COMPARE(m_sim->pedidosEm(QStringLiteral("/baixar/")).size(), 1);
        QVERIFY(b.verificador()->verificando());
        // Sem id ou sem versão atual que se leia, nem pergunta.
        for (const auto& c :
            {OrvalisVersao::Config{QString(), QStringLiteral("X"), QStringLiteral("0.0.24")},
                OrvalisVersao::Config{
                    kProgramaVersao, QStringLiteral("X"), QStringLiteral("beta")}}) {
            OrvalisVersao::VersaoNova v(m_rede, c, nullptr);
            v.verificar();
            QVERIFY(!v.verificando());
        }
        // Still one: neither the repeated calls nor the two unusable configurations reached the
        // site.
        QCOMPARE(m_sim->pedidosEm(QStringLiteral("/baixar/")).size(), 1);
    }

    void semNotas()
    {
        manifesto(QStringLiteral("0.0.25"), QString());
        QWidget pai;
        auto* b = new BotaoVersaoNova(m_rede, config(), {}, &pai);
        {
            // Answers every box with option 0 and records it. The block ends its life before the
            // other Respostas takes over.
            Respostas antes(0);
            b->perguntarEAtualizar(); // antes da oferta: nada
            QVERIFY(antes.pedidos.isEmpty());
        }
        // A primeira busca espera 20 s; depois, a cada 12 horas.
        QList<int> relogios;
        // Keeps only running timers that repeat; the single-shot one for the first search is left
        // out.
        for (const QTimer* t : b->findChildren<QTimer*>())
            if (t->isActive() && !t->isSingleShot())
                relogios << t->interval();
        // 12 h x 3600 s x 1000 = 43,200,000 ms.
        QCOMPARE(relogios, QList<int>{43200000});
        b->verificar();
        QTRY_VERIFY(!b->isHidden());
        // With empty notes the whole "Novidades" line disappears, instead of staying with nothing
        // after it.
        QCOMPARE(
            b->toolTip(), QStringLiteral("Você está na versão 0.0.24.\nClique para atualizar."));
        // The answer is an index into the box's buttons: 0 is "Atualizar agora", 1 is "Depois".
        Respostas respostas(1);
        b->click();
        QCOMPARE(respostas.pedidos.size(), 1);
        const Caixas::Pedido& p = respostas.pedidos.first();
        QCOMPARE(p.titulo, QStringLiteral("Versão nova"));
        QCOMPARE(p.formato, Caixas::Formato::Simples);
        QCOMPARE(p.texto,
            QStringLiteral("Há uma versão nova do Vindara: 0.0.25 (você está na 0.0.24).\n\n"
                           "Para atualizar, o Vindara fecha e o atualizador abre. Antes de trocar "
                           "os arquivos, ele guarda uma cópia dos seus dados (db e db-backup) na "
                           "pasta copias.\n\nAtualizar agora?"));
        QCOMPARE(
            p.botoes, (QStringList{QStringLiteral("Atualizar agora"), QStringLiteral("Depois")}));
        QCOMPARE(p.padrao, 0);
    }

    void depoisNaoMudaNada()
    {
        // Updater and terminal are both in place, so the answer "Depois" is the only thing that
        // prevents the launch.
        criarInstalador();
        terminal(QStringLiteral("xterm"));
        QWidget pai;
        BotaoVersaoNova* b = botaoComOferta(&pai, true);
        QVERIFY(b);
        Respostas respostas(1);
        b->click();
        b->click();
        QCOMPARE(respostas.pedidos.size(), 2); // pergunta de novo
        QVERIFY(respostas.pedidos.first().texto.contains(
            QStringLiteral("Novidades: Novo resumo.\n\n")));
        QCOMPARE(m_fechou, 0);
        QCOMPARE(m_saidas, 0);
        QVERIFY(!b->isHidden());
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/chamou-xterm")));
    }

    void terminais_data()
    {
        QTest::addColumn<QStringList>("noPath");
        QTest::addColumn<QString>("usado");
        QTest::addColumn<QString>("opcao"); // vazio: só o caminho
        QTest::newRow("só o último da lista") << QStringList{"xterm"} << "xterm"
                                              << "-e";
        // Where there are two terminals, the row names the losing one first, which shows that the
        // order comes from the program's own list and not from the order of creation.
        QTest::newRow("kitty antes do xterm")
            << QStringList{"xterm", "kitty"} << "kitty" << QString();
        QTest::newRow("gnome-terminal")
            << QStringList{"xterm", "gnome-terminal"} << "gnome-terminal"
            << "--";
        QTest::newRow("o primeiro da lista")
            << QStringList{"konsole", "x-terminal-emulator"} << "x-terminal-emulator"
            << "-e";
    }
    void terminais()
    {
        QFETCH(QStringList, noPath);
        QFETCH(QString, usado);
        QFETCH(QString, opcao);
        criarInstalador();
        for (const QString& t : noPath)
            terminal(t);
        QWidget pai;
        BotaoVersaoNova* b = botaoComOferta(&pai, true);
        QVERIFY(b);
        QCOMPARE(b->caminhoInstalador(), instalador());
        Respostas respostas(0);
        b->click();
        // One accepted question leads to one close request and one exit.
        QCOMPARE(m_fechou, 1);
        QCOMPARE(m_saidas, 1);
        const QString anotado = m_dir->path() + QStringLiteral("/chamou-") + usado;
        QStringList esperado;
        if (!opcao.isEmpty())
            esperado << opcao;
        // What the script writes: one argument per line, then its working folder. For xterm that
        // is -e, the updater's path and the folder that holds the updater.
        esperado << instalador() << m_dir->path() + QStringLiteral("/programa/instalador");
        // The terminal runs as a separate process, so its file may appear after click returns;
        // this retries until it matches.
        QTRY_COMPARE(ler(anotado).split(QLatin1Char('\n'), Qt::SkipEmptyParts), esperado);
        QCOMPARE(respostas.pedidos.size(), 1); // só a pergunta
        for (const QString& t : noPath)
            if (t != usado)
                QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/chamou-") + t));
    }

    void semAtualizador()
    {
        terminal(QStringLiteral("xterm"));
        QWidget pai;
        BotaoVersaoNova* b = botaoComOferta(&pai, true);
        QVERIFY(b);
        // An empty path is how a missing updater is reported.
        QCOMPARE(b->caminhoInstalador(), QString());
        Respostas respostas(0);
        b->click();
        // The question comes first and the notice about the missing updater second, hence at(1)
        // below.
        QCOMPARE(respostas.pedidos.size(), 2);
        const Caixas::Pedido& aviso = respostas.pedidos.at(1);
        QCOMPARE(aviso.titulo, QStringLiteral("Atualizar"));
        const QUrl site(m_sim->url());
        // The first arg fills %1 and %2 together, and the second fills %3, the lowest one left.
        // The address is shown without its scheme.
        QCOMPARE(aviso.texto,
            QStringLiteral("Não encontrei o atualizador em:\n%1/programa/instalador/\n\nBaixe a "
                           "versão nova em %2:%3/baixar/Vindara.")
                .arg(m_dir->path(), site.host())
                .arg(site.port()));
        // Without an updater the window isn't even asked to close, so the person keeps working.
        QCOMPARE(m_fechou, 0);
        QCOMPARE(m_saidas, 0);
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/chamou-xterm")));
    }

    void janelaRecusaFechar()
    {
        criarInstalador();
        terminal(QStringLiteral("xterm"));
        QWidget pai;
        // The window is asked to close and says no.
        BotaoVersaoNova* b = botaoComOferta(&pai, false);
        QVERIFY(b);
        Respostas respostas(0);
        b->click();
        // The refusal stops everything after it: no exit, no terminal and no second box, and the
        // offer stays visible.
        QCOMPARE(m_fechou, 1);
        QCOMPARE(m_saidas, 0);
        QCOMPARE(respostas.pedidos.size(), 1);
        QVERIFY(!b->isHidden());
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/chamou-xterm")));
        b->click(); // pergunta de novo
        QCOMPARE(respostas.pedidos.size(), 2);
    }

    void nenhumTerminal()
    {
        criarInstalador();
        QWidget pai;
        BotaoVersaoNova* b = botaoComOferta(&pai, true);
        QVERIFY(b);
        Respostas respostas(0);
        b->click();
        // The PATH folder exists but is empty, so after the question comes a notice with the
        // command to run by hand.
        QCOMPARE(respostas.pedidos.size(), 2);
        QCOMPARE(respostas.pedidos.at(1).texto,
            QStringLiteral("Não consegui abrir o atualizador sozinho.\n\nFeche o Vindara e rode, "
                           "num terminal:\n")
                + instalador());
        QCOMPARE(m_fechou, 1);
        QCOMPARE(m_saidas, 1); // sai mesmo assim: a pessoa roda à mão
    }

    void corDoTema()
    {
        QStatusBar barra;
        QPalette clara = barra.palette();
        clara.setColor(QPalette::WindowText, QColor(QStringLiteral("#101010")));
        barra.setPalette(clara);
        // The colour is taken from the parent's palette already at construction.
        auto* b = new BotaoVersaoNova(m_rede, config(), {}, &barra);
        QVERIFY(b->styleSheet().contains(QStringLiteral("color: #101010;")));

        QPalette escura = clara;
        escura.setColor(QPalette::WindowText, QColor(QStringLiteral("#e8e8e8")));
        // The new colour must be there as soon as setPalette returns, with no event loop in
        // between.
        barra.setPalette(escura);
        QVERIFY(b->styleSheet().contains(QStringLiteral("color: #e8e8e8;")));

        // Outro tema com o mesmo texto: a folha (aqui um marcador) fica como está.
        b->setStyleSheet(QStringLiteral("/* marcador */"));
        QPalette igual = escura;
        igual.setColor(QPalette::Window, QColor(QStringLiteral("#202020")));
        barra.setPalette(igual);
        // If the sheet had been rebuilt, the marker would be gone.
        QCOMPARE(b->styleSheet(), QStringLiteral("/* marcador */"));

        // Mudou de pai: passa a seguir o novo.
        QWidget outro;
        QPalette p = outro.palette();
        p.setColor(QPalette::WindowText, QColor(QStringLiteral("#123456")));
        outro.setPalette(p);
        b->setParent(&outro);
        QVERIFY(b->styleSheet().contains(QStringLiteral("color: #123456;")));
        // Changing the old parent must no longer reach the button, which keeps the colour of the
        // new one.
        barra.setPalette(clara);
        QVERIFY(b->styleSheet().contains(QStringLiteral("color: #123456;")));
        delete b;
    }

    void regras()
    {
        // An extra number makes a version newer even when it is zero, and the next line checks
        // that the reverse doesn't hold.
        QVERIFY(OrvalisVersao::maisNova(QStringLiteral("0.0.24.0"), QStringLiteral("0.0.24")));
        QVERIFY(!OrvalisVersao::maisNova(QStringLiteral("0.0.24"), QStringLiteral("0.0.24.0")));
        QVERIFY(OrvalisVersao::maisNova(QStringLiteral("0.0.100"), QStringLiteral("0.0.99")));
        // The comparison tolerates letters after the numbers. It is the manifest reading that
        // refuses such a version, as the "letras depois" row shows.
        QVERIFY(OrvalisVersao::maisNova(QStringLiteral("1.0-beta"), QStringLiteral("0.9")));
        // One number too large empties the whole list, so no half-read version is compared.
        QVERIFY(OrvalisVersao::numeros(QStringLiteral("99999999999999999999.1")).isEmpty());
        // Without the variable, the built-in address is used. The next init sets it again.
        qunsetenv("VINDARA_DOWNLOAD_URL");
        QCOMPARE(
            QUrl(OrvalisVersao::baseDownload()).host().endsWith(QStringLiteral(".invalid")), true);
        // Split at slashes, the address gives the scheme, an empty piece and the host as 0, 1 and
        // 2, so section 3 onwards is the path without its first slash.
        QCOMPARE(OrvalisVersao::enderecoManifesto(QStringLiteral("Vindara")).section('/', 3),
            QStringLiteral("baixar/Vindara/ultima-linux.json"));
    }
};

// Creates the application object that the widgets need before running the tests. The moc file is
// included below because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TstVersaoNova)
#include "tst_versao_nova.moc"
