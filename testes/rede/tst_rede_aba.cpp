/*
 * Builds the network settings page and drives it through its own widgets, then checks labels,
 * buttons, table cells, message boxes and the HTTP requests the simulator received. init gives a
 * case its own simulator, database and frozen clock; ligarRede then writes both halves of a
 * network, the local sync_estado rows and the simulator's state. Message boxes don't block: a
 * responder records them in m_caixas and answers at once. The usual path is state, page, wait for
 * the rows, click, wait for boxes or requests, compare. State has to be in place before the page
 * is built, because the page asks for the list by itself.
 */
#include "Apoio.h"
#include "ApoioBackup.h"
#include "ApoioRede.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "EntrarRedeDialog.h"
#include "Modais.h"
#include "OkExigido.h"
#include "PortaoDaRede.h"
#include "RedeAba.h"
#include "RedeNoPortao.h"
#include "RelogioDeTeste.h"
#include "SyncLotes.h"
#include "SyncRede.h"
#include "SyncRedeNosTestes.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

// A aba da rede nas configurações, contra o serviço da rede do simulador:
// o que cada usuário vê em cada estado, a lista dos computadores, as ações
// de quem administra e o histórico. Este processo é o computador 1.
class TstRedeAba : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Held by pointer because one test object serves all the cases: init creates a new pair and
    // cleanup drops it, the database before the simulator.
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // The boxes asked since init, in order. Tests address them by position, so the count runs
    // through the whole case: a refused question is 0, the accepted one 1 and the outcome 2.
    QList<Caixas::Pedido> m_caixas;
    // Resposta às caixas: sem ela, o botão padrão (o Não das perguntas).
    std::function<int(const Caixas::Pedido&)> m_resposta;
    // The frozen present. init hands it to the simulator's clock and to RelogioDeTeste, so the two
    // sides agree and ages of contacts are exact to the second. It is in UTC, so the machine's
    // time zone doesn't move it.
    const QDateTime m_agora = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

    // A single instance for the whole process, so its situation outlives a case; cleanup puts it
    // back to 0 with an empty text.
    SyncRede* rede() { return SyncRede::instancia(); }

    static QString estado(const char* nome) { return ApoioRede::chaveEstado(nome); }

    // Changes the current user in memory, with no row for id 7 inserted in usuarios. A page that
    // is already open keeps its buttons until something refreshes it, so pularLote follows this
    // call with mudarSituacao before it looks at them.
    static void entrarComo(bool administrador)
    {
        Usuarios::Usuario u;
        u.id = 7;
        u.login = QStringLiteral("operador");
        u.administrador = administrador;
        Usuarios::definirAtual(u);
    }

    static void ligarBackup(bool ligado)
    {
        // On means 32 bytes of 'k' in Base64, which is 44 characters; off means a null string. The
        // page's "Ligar a rede" button is enabled or disabled by this.
        QVERIFY(Apoio::sql("UPDATE meu_cadastro SET backup_chave_dados = ?",
            {ligado ? QString::fromLatin1(QByteArray(32, 'k').toBase64()) : QString()}));
    }

    // Este computador na rede do simulador como o número 1; `responsavel` é o
    // número do responsável. O 2 ("Balcão") e o 3 ("Sala", tirado da rede)
    // completam a lista; o contato deles é de uma hora antes.
    void ligarRede(qint64 responsavel = 1)
    {
        // An UPDATE, so the test database must already have the 'computador' row. The '1' must
        // match the number given to this installation in the simulator's "computadores" map below.
        QVERIFY(Apoio::sql("UPDATE sync_estado SET valor = '1' WHERE chave = 'computador'"));
        // The two sides store this differently: locally it is a flag saying whether this computer
        // is the responsible one, in the service it is a number. With responsavel = 2 the local
        // value is "0" and the service holds 2.
        SyncRede::gravarValorEstado("responsavel", responsavel == 1 ? "1" : "0");
        auto& e = m_sim->estado();
        // Here the installation id leads to the number; the names and contacts further down go the
        // other way, keyed by the number as text.
        e.insert(estado("computadores"),
            QVariantMap{{ApiHttp::idInstalacao(), 1}, {"inst-outro", 2}, {"inst-sala", 3}});
        e.insert(estado("responsavel"), responsavel);
        e.insert(estado("nomes"), QVariantMap{{"1", "Recepção"}, {"2", "Balcão"}, {"3", "Sala"}});
        // One hour before the frozen clock, 11:00 UTC, far beyond the 120 seconds at which a
        // computer turns off-line. Computer 1 gets no contact entry at all, and colunas still
        // expects its row to be on-line.
        const QString antes = m_agora.addSecs(-3600).toString(Qt::ISODate);
        e.insert(estado("contatos"), QVariantMap{{"2", antes}, {"3", antes}});
        e.insert(estado("revogados"), QVariantList{3});
    }

    // Widgets are found by object name, so the names set in the page are part of the contract with
    // these tests. findChild gives null for a name that isn't there, and the helpers use the
    // result directly.
    static QTableWidget* tabela(RedeAba& aba) { return aba.findChild<QTableWidget*>("tabela"); }
    static QPushButton* botao(RedeAba& aba, const char* nome)
    {
        return aba.findChild<QPushButton*>(QLatin1String(nome));
    }
    static QString situacao(RedeAba& aba)
    {
        return aba.findChild<QLabel*>("rotuloSituacao")->text();
    }

    static bool esperarLinhas(RedeAba& aba, int linhas)
    {
        // The list arrives asynchronously, and the row count is the signal that it did. A count
        // that is already right passes at once, so a test waiting for a reload must empty the
        // table or watch another cell. The result is returned, not verified here, so that the
        // caller's QVERIFY can end the test.
        return Apoio::esperar([&] { return tabela(aba)->rowCount() == linhas; }, 30000);
    }

    static int linhaDo(RedeAba& aba, int computador)
    {
        // Column 0 holds the computer's number as text. The row is searched again on each call, so
        // tests don't depend on the order of the list, which a reload may rebuild.
        for (int i = 0; i < tabela(aba)->rowCount(); ++i)
            if (tabela(aba)->item(i, 0)->text() == QString::number(computador))
                return i;
        // No such computer in the table. Callers wait for the rows first, so they don't meet this
        // value.
        return -1;
    }

    static void selecionar(RedeAba& aba, int computador)
    {
        tabela(aba)->selectRow(linhaDo(aba, computador));
    }

    QList<Simulador::Pedido> pedidos(const QByteArray& metodo, const QString& caminho) const
    {
        // Matches method and path exactly, counting from the simulator's start or the last
        // limparPedidos. The pages of the history all count under the same bare path, as
        // historicoComFalha shows with its two requests.
        QList<Simulador::Pedido> r;
        for (const Simulador::Pedido& p : m_sim->pedidos())
            if (p.metodo == metodo && p.caminho == caminho)
                r << p;
        return r;
    }

    bool esperarCaixas(int quantas)
    {
        // Compares with the total since init, not with new boxes, and accepts more than asked.
        // Tests that need an exact number check m_caixas.size() themselves.
        return Apoio::esperar([&] { return m_caixas.size() >= quantas; }, 30000);
    }

    // Os eventos 1..n no serviço, de computadores alternados.
    QVariantList eventos(int n) const
    {
        QVariantList lista;
        // Event 1 is "revogou" by computer 2 at 12:01, event 2 is "reativou" by computer 1 at
        // 12:02, and so on. Id, time and position grow together, so historico can work out the
        // newest first from the index alone.
        for (int i = 1; i <= n; ++i)
            lista << QVariantMap{{"id", i}, {"acao", i % 2 ? "revogou" : "reativou"},
                {"computador", 1 + i % 2}, {"nome", QStringLiteral("Computador %1").arg(i)},
                {"alvo", 3}, {"alvo_nome", "Sala"},
                {"em", m_agora.addSecs(i * 60).toString(Qt::ISODate)}};
        return lista;
    }

private slots:
    void initTestCase()
    {
        // Set once for the process, before the first init. The two variables removed below could
        // come from the shell that started the test and would make runs differ.
        qputenv("VINDARA_TESTE", "1");
        RedeNoPortao::registrar();
        qunsetenv("VINDARA_TESTE_REDE");
        qunsetenv("VINDARA_REDE_TESTE");
    }

    void init()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        // The address belongs to this case's simulator, so it is exported again every time, before
        // the database and the page exist.
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        // Same instant as RelogioDeTeste below. If the two clocks differed, the ages behind
        // "On-line" and "Off-line" would no longer be those the tables state.
        m_sim->estado().insert(QStringLiteral("rede/relogio"), m_agora.toString(Qt::ISODate));
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        ApoioBackup::configurarCofre(m_banco->pasta().dados());
        QVERIFY(ApoioBackup::criarCadastro());
        CofreToken::invalidar();
        // From here on is the starting point a case may rely on: backup on, an administrator
        // logged in and the user 'ana' in the table. Cases that need something else change it
        // before building the page.
        ligarBackup(true);
        QVERIFY(Apoio::sql("INSERT INTO usuarios (login, nome) VALUES ('ana', 'Ana Souza')"));
        entrarComo(true);
        RelogioDeTeste::definir([this] { return m_agora; });
        m_caixas.clear();
        m_resposta = {};
        // The box is recorded before it is answered, so even a custom answer finds it in m_caixas.
        // The value returned is an index into the box's buttons: p.padrao is the default one, and
        // the tests return 0 to accept a question.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return m_resposta ? m_resposta(p) : p.padrao;
        });
    }

    void cleanup()
    {
        // This runs after a failed case too, so it can't count on the test having closed its
        // windows or finished its requests.
        Modais::cancelarTodos();
        // A pass still running uses the database and the simulator, so it must end before both are
        // dropped below.
        QTRY_VERIFY_WITH_TIMEOUT(!rede()->sincronizando(), 30000);
        Caixas::definirRespondedor({});
        RelogioDeTeste::soltar();
        // The network object, the user, the token and the two hooks belong to the process, not to
        // the case. Left as they are, they would leak into the next one; the hooks also hold a
        // pointer to this object.
        SyncRedeNosTestes::mudarSituacao(*rede(), 0, QString());
        Usuarios::sair();
        CofreToken::definirToken(QString());
        m_banco.reset();
        m_sim.reset();
    }

    // O que cada um vê: administrador ou não, fora da rede ou nela (responsável
    // ou não, com a situação da passada), com o backup ligado ou não.
    void estadosEDireitos_data()
    {
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<int>("responsavel"); // 0: fora da rede
        QTest::addColumn<bool>("backup");
        // The situation number given to mudarSituacao. The rows use 0 outside the network, 1 for a
        // normal pass, 5 for an error and 6 for a revoked computer.
        QTest::addColumn<int>("passada");
        QTest::addColumn<QString>("texto"); // "falta", "fora" ou "dentro"
        QTest::addColumn<bool>("ligar");
        QTest::addColumn<bool>("ligarAtivo");
        QTest::addColumn<bool>("entrar");
        QTest::addColumn<bool>("gerenciar");
        QTest::addColumn<QString>("legendaResponsavel");

        // Without the backup the administrator still sees "Ligar", but disabled, with the label
        // saying what is missing. "Entrar" doesn't depend on the backup and stays available.
        QTest::newRow("administrador fora, sem backup")
            << true << 0 << false << 0 << "falta" << true << false << true << false << "";
        QTest::newRow("administrador fora, com backup")
            << true << 0 << true << 0 << "fora" << true << true << true << false << "";
        // Hidden and enabled are two separate checks: who is logged in decides whether "Ligar" is
        // shown, the backup decides whether it is enabled. That is why ligarAtivo is true here for
        // a hidden button.
        QTest::newRow("usuário fora: sem ligar nem entrar")
            << false << 0 << true << 0 << "fora" << false << true << false << false << "";
        QTest::newRow("administrador no responsável")
            << true << 1 << true << 1 << "dentro" << false << true << false << true
            << "Passar a responsabilidade";
        QTest::newRow("administrador em outro computador")
            << true << 2 << true << 1 << "dentro" << false << true << false << true
            << "Trazer a responsabilidade para cá";
        QTest::newRow("usuário na rede")
            << false << 1 << true << 1 << "dentro" << false << true << false << false << "";
        // Inside the network "Entrar" is hidden while the pass is fine (1), and comes back for an
        // administrator with situation 5 or 6. The last row shows that a common user doesn't get
        // it even when revoked.
        QTest::newRow("administrador, passada com erro")
            << true << 1 << true << 5 << "dentro" << false << true << true << true
            << "Passar a responsabilidade";
        QTest::newRow("administrador, computador revogado")
            << true << 2 << true << 6 << "dentro" << false << true << true << true
            << "Trazer a responsabilidade para cá";
        QTest::newRow("usuário, computador revogado")
            << false << 2 << true << 6 << "dentro" << false << true << false << false << "";
    }
    void estadosEDireitos()
    {
        QFETCH(bool, administrador);
        QFETCH(int, responsavel);
        QFETCH(bool, backup);
        QFETCH(int, passada);
        QFETCH(QString, texto);
        QFETCH(bool, ligar);
        QFETCH(bool, ligarAtivo);
        QFETCH(bool, entrar);
        QFETCH(bool, gerenciar);
        QFETCH(QString, legendaResponsavel);

        entrarComo(administrador);
        ligarBackup(backup);
        if (responsavel > 0)
            ligarRede(responsavel);
        // The angle brackets test the escaping: the label is rich text, so what textoSituacao
        // returns must be escaped before it goes in, or "<7>" would be read as a tag.
        SyncRedeNosTestes::mudarSituacao(*rede(), passada, QStringLiteral("lote <7> com erro"));
        RedeAba aba(nullptr);
        if (responsavel > 0)
            QVERIFY(esperarLinhas(aba, 3));

        // The expected colour goes through Temas::legivelNoHtml instead of being written as a
        // final value, so the comparison holds whatever that call makes of it.
        if (texto == QLatin1String("falta"))
            QCOMPARE(situacao(aba),
                Temas::legivelNoHtml("<span style='color:#b08900'>")
                    + SyncRede::faltaParaLigar().toHtmlEscaped() + "</span>");
        else if (texto == QLatin1String("fora"))
            QCOMPARE(situacao(aba), QStringLiteral("Este computador ainda não está em rede."));
        else
            QCOMPARE(situacao(aba),
                QStringLiteral("Este é o computador <b>1</b>%1. %2")
                    .arg(responsavel == 1 ? " (o responsável)" : "",
                        rede()->textoSituacao().toHtmlEscaped()));

        const bool emRede = responsavel > 0;
        QCOMPARE(aba.findChild<QLineEdit*>("campoNome")->isEnabled(), !emRede);
        // isHidden and not isVisible: this page is never shown, so isVisible would be false for
        // every widget. isHidden tells whether the page itself hid the button.
        QCOMPARE(!botao(aba, "botaoLigar")->isHidden(), ligar);
        QCOMPARE(botao(aba, "botaoLigar")->isEnabled(), ligarAtivo);
        QCOMPARE(!botao(aba, "botaoEntrar")->isHidden(), entrar);
        QCOMPARE(!botao(aba, "botaoSincronizar")->isHidden(), emRede);
        QCOMPARE(botao(aba, "botaoAtualizar")->isEnabled(), emRede);
        QCOMPARE(botao(aba, "botaoHistorico")->isEnabled(), emRede);
        QCOMPARE(!botao(aba, "botaoTirar")->isHidden(), gerenciar);
        QCOMPARE(!botao(aba, "botaoResponsavel")->isHidden(), gerenciar);
        // Nothing is selected and no batch failure has been registered, so neither button has
        // anything to act on, even in the row whose situation is an error.
        QVERIFY(botao(aba, "botaoReativar")->isHidden());
        QVERIFY(botao(aba, "botaoPularLote")->isHidden());
        if (gerenciar) {
            QCOMPARE(botao(aba, "botaoResponsavel")->text(), legendaResponsavel);
            // Sem seleção só o "Trazer" vale.
            QCOMPARE(botao(aba, "botaoResponsavel")->isEnabled(), responsavel != 1);
            // Removing needs a target in the list, while "Trazer" already has one, this computer.
            QVERIFY(!botao(aba, "botaoTirar")->isEnabled());
        }
    }

    // O backup ligado em outra página das configurações, na mesma sessão: ao
    // voltar à página da rede, "Ligar a rede" já vale, sem reabrir o programa.
    void ligarSegueOBackup()
    {
        ligarBackup(false);
        // Stands in for the settings window. The pages belong to it, so they are destroyed with it
        // at the end of the test.
        QStackedWidget paginas;
        auto* aba = new RedeAba(&paginas);
        auto* seguranca = new QWidget(&paginas);
        paginas.addWidget(aba);
        paginas.addWidget(seguranca);
        paginas.show();
        // The stack has to be on screen: changing pages in a window that isn't shown would send
        // the page no show event.
        QVERIFY(QTest::qWaitForWindowExposed(&paginas));
        QVERIFY(!botao(*aba, "botaoLigar")->isEnabled());
        // The page is left before the backup changes. Coming back is then the one thing that can
        // make it look at the backup again.
        paginas.setCurrentWidget(seguranca);
        ligarBackup(true);
        paginas.setCurrentWidget(aba);
        QTRY_VERIFY(botao(*aba, "botaoLigar")->isEnabled());
        QCOMPARE(situacao(*aba), QStringLiteral("Este computador ainda não está em rede."));
        // The other direction: a backup turned off while away must disable the button again, so
        // the first reading can't be kept for the session.
        paginas.setCurrentWidget(seguranca);
        ligarBackup(false);
        paginas.setCurrentWidget(aba);
        QTRY_VERIFY(!botao(*aba, "botaoLigar")->isEnabled());
    }

    // A seleção: a própria linha não sai da rede nem recebe a responsabilidade;
    // a de um computador tirado da rede só se reativa.
    void selecao_data()
    {
        QTest::addColumn<int>("computador");
        QTest::addColumn<bool>("tirar");
        QTest::addColumn<bool>("passar");
        QTest::addColumn<bool>("reativar");
        // One row for each kind of line in the list ligarRede writes: 1 is this computer, 2 is
        // active, 3 is in "revogados".
        QTest::newRow("este") << 1 << false << false << false;
        QTest::newRow("outro ativo") << 2 << true << true << false;
        QTest::newRow("tirado da rede") << 3 << false << false << true;
    }
    void selecao()
    {
        QFETCH(int, computador);
        QFETCH(bool, tirar);
        QFETCH(bool, passar);
        QFETCH(bool, reativar);
        ligarRede(1);
        RedeAba aba(nullptr);
        QVERIFY(esperarLinhas(aba, 3));
        selecionar(aba, computador);
        // "Tirar" stays in view for every selection and merely turns on and off, while "Reativar"
        // is hidden unless the selected computer is out of the network.
        QVERIFY(!botao(aba, "botaoTirar")->isHidden());
        QCOMPARE(botao(aba, "botaoTirar")->isEnabled(), tirar);
        QCOMPARE(
            botao(aba, "botaoResponsavel")->text(), QStringLiteral("Passar a responsabilidade"));
        QCOMPARE(botao(aba, "botaoResponsavel")->isEnabled(), passar);
        QCOMPARE(!botao(aba, "botaoReativar")->isHidden(), reativar);
        QCOMPARE(botao(aba, "botaoReativar")->isEnabled(), reativar);
    }

    // As colunas de um computador: o "On-line" até 119 s do último contato, o
    // nome de quem trabalha nele e a data do contato em hora local.
    void colunas_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("contato");
        QTest::addColumn<bool>("revogado");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("quem");
        QTest::addColumn<bool>("dataLida");
        QTest::addColumn<bool>("usuariosLidos");

        // The limit is 120 seconds, not included. With the clock at 12:00:00, a contact at
        // 11:58:01 is 119 s old and on-line; the next row, at 11:58:00, is already off-line.
        const QString s119 = m_agora.addSecs(-119).toString(Qt::ISODate);
        QTest::newRow("119 s") << "Balcão" << s119 << false << "● On-line"
                               << "" << true << true;
        QTest::newRow("120 s") << "Balcão" << m_agora.addSecs(-120).toString(Qt::ISODate) << false
                               << "○ Off-line"
                               << "" << true << true;
        // A contact five minutes ahead, as a clock that differs would give, has a negative age and
        // counts as on-line.
        QTest::newRow("no futuro")
            << "Balcão" << m_agora.addSecs(300).toString(Qt::ISODate) << false << "● On-line"
            << "" << true << true;
        // An age of 119.5 s: still under 120, so it must not be rounded up, and the text with
        // milliseconds must be read as a date.
        QTest::newRow("com milissegundos")
            << "Balcão" << m_agora.addMSecs(-119500).toString(Qt::ISODateWithMs) << false
            << "● On-line"
            << "" << true << true;
        // The age is zero here, so "Off-line" can come only from the computer being out of the
        // network.
        QTest::newRow("tirado da rede, visto agora")
            << "Balcão" << m_agora.toString(Qt::ISODate) << true << "○ Off-line"
            << "" << true << true;
        // Text that can't be read as a date leaves the contact cell empty and the computer
        // off-line, instead of showing the raw text.
        QTest::newRow("contato que não é data") << "Balcão"
                                                << "ontem" << false << "○ Off-line"
                                                << "" << false << true;
        // The computer's name is compared with the logins: "ana" is the login inserted in init, so
        // the column shows that user's name. The comparison respects case, so "Ana" in the next
        // row finds nobody.
        QTest::newRow("login de um usuário") << "ana" << s119 << false << "● On-line"
                                             << "Ana Souza" << true << true;
        QTest::newRow("login com outra caixa") << "Ana" << s119 << false << "● On-line"
                                               << "" << true << true;
        QTest::newRow("login que ninguém tem") << "zeca" << s119 << false << "● On-line"
                                               << "" << true << true;
        // A failed read must not look like "nobody has this login", which leaves the cell empty;
        // the cell says so instead.
        QTest::newRow("usuários que não foram lidos")
            << "ana" << s119 << false << "● On-line"
            << "(não foi possível ler os usuários)" << true << false;
    }
    void colunas()
    {
        QFETCH(QString, nome);
        QFETCH(QString, contato);
        QFETCH(bool, revogado);
        QFETCH(QString, estado);
        QFETCH(QString, quem);
        QFETCH(bool, dataLida);
        QFETCH(bool, usuariosLidos);
        ligarRede(1);
        // Renaming the table makes the page's read fail. It isn't renamed back, since nothing
        // later in the case reads it and the next case gets a new database.
        if (!usuariosLidos)
            QVERIFY(Apoio::sql("ALTER TABLE usuarios RENAME TO usuarios_fora"));
        auto& e = m_sim->estado();
        // Same keys as in ligarRede, so these entries replace its own and computer 3 leaves the
        // list: two rows, not three. The this-> is needed because the fetched column called estado
        // hides the function.
        e.insert(this->estado("computadores"),
            QVariantMap{{ApiHttp::idInstalacao(), 1}, {"inst-outro", 2}});
        e.insert(this->estado("nomes"), QVariantMap{{"1", "Recepção"}, {"2", nome}});
        e.insert(this->estado("contatos"), QVariantMap{{"2", contato}});
        e.insert(this->estado("revogados"), revogado ? QVariantList{2} : QVariantList{});

        RedeAba aba(nullptr);
        QVERIFY(esperarLinhas(aba, 2));
        QTableWidget* t = tabela(aba);
        QStringList titulos;
        for (int c = 0; c < t->columnCount(); ++c)
            titulos << t->horizontalHeaderItem(c)->text();
        QCOMPARE(titulos,
            QStringList({"Nº", "Computador", "Nome", "Estado", "Responsável", "Último contato",
                "Situação"}));

        const int eu = linhaDo(aba, 1);
        // This computer's row carries "(este)" after its name. It is on-line without any contact
        // in the state above, and holds the responsible mark because of ligarRede(1).
        QCOMPARE(t->item(eu, 1)->text(), QStringLiteral("Recepção (este)"));
        QCOMPARE(t->item(eu, 3)->text(), QStringLiteral("● On-line"));
        QCOMPARE(t->item(eu, 4)->text(), QStringLiteral("✔"));

        const int l = linhaDo(aba, 2);
        QCOMPARE(t->item(l, 1)->text(), nome);
        QCOMPARE(t->item(l, 2)->text(), quem);
        QCOMPARE(t->item(l, 3)->text(), estado);
        QCOMPARE(t->item(l, 3)->foreground().color(),
            estado.startsWith("●") ? Temas::tom(Temas::Tom::Verde) : Temas::tom(Temas::Tom::Cinza));
        QCOMPARE(t->item(l, 4)->text(), QString());
        // The expected date is computed, not written out, because local time depends on the
        // machine that runs the test.
        QCOMPARE(t->item(l, 5)->text(),
            dataLida ? QDateTime::fromString(contato, Qt::ISODateWithMs)
                           .toLocalTime()
                           .toString("dd/MM/yyyy HH:mm")
                     : QString());
        QCOMPARE(t->item(l, 6)->text(), revogado ? QStringLiteral("Tirado da rede") : "Ativo");
        // The "Nome" column keeps within 160 to 320 pixels in all the rows of data, whether it is
        // empty or holds the long message about the users.
        QVERIFY(t->columnWidth(2) >= 160 && t->columnWidth(2) <= 320);
    }

    // A lista se recarrega sozinha só com a aba à vista; recarregar não alarga
    // a coluna "Nome"; uma lista que falha fica vermelha e mantém as linhas.
    void recargaEFalhaDaLista()
    {
        ligarRede(1);
        RedeAba aba(nullptr);
        QVERIFY(esperarLinhas(aba, 3));
        auto* timer = aba.findChild<QTimer*>("timerLista");
        // The timer runs even with the page out of sight; what must be held back is the request,
        // not the timer.
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 60000);
        const qsizetype antes = pedidos("GET", "/v1/sync/computadores").size();
        // Fired by hand, so the test doesn't wait the whole minute. The events are then processed
        // to give a request the chance to leave before the count is compared.
        QMetaObject::invokeMethod(timer, "timeout");
        QCoreApplication::processEvents();
        QCOMPARE(pedidos("GET", "/v1/sync/computadores").size(), antes);

        aba.show();
        QVERIFY(QTest::qWaitForWindowExposed(&aba));
        const int largura = tabela(aba)->columnWidth(2);
        // Emptied so that three rows can come only from a new reply; with the old rows in place
        // the wait below would pass at once.
        tabela(aba)->setRowCount(0);
        QMetaObject::invokeMethod(timer, "timeout");
        QVERIFY(esperarLinhas(aba, 3));
        // Exactly one more request, the timer's. Showing the page, a few lines above, must
        // therefore not ask for the list on its own.
        QCOMPARE(pedidos("GET", "/v1/sync/computadores").size(), antes + 1);
        QCOMPARE(tabela(aba)->columnWidth(2), largura);
        {
            // A page built now from the same list has loaded it once, the other one twice. Equal
            // widths show that the width follows the contents and doesn't grow with each load.
            RedeAba outra(nullptr);
            QVERIFY(esperarLinhas(outra, 3));
            QCOMPARE(tabela(outra)->columnWidth(2), largura);
        }

        // The error text has angle brackets so that the label can be checked for escaping.
        m_sim->roteirizar(
            "/v1/sync/computadores", Simulador::Resposta::json({{"erro", "<falhou>"}}, 500));
        botao(aba, "botaoAtualizar")->click();
        // The rows stay when the list fails, so their count can't signal the end; the red colour
        // in the label does. No box is shown either, as checked at the end, though it was a click
        // that asked.
        QVERIFY(Apoio::esperar(
            [&] { return situacao(aba).contains(Temas::tomNome(Temas::Tom::Vermelho)); }, 30000));
        QCOMPARE(situacao(aba),
            Temas::legivelNoHtml(
                QStringLiteral("<span style='color:#d64545'>O servidor respondeu 500 "
                               "(&lt;falhou&gt;).</span>")));
        QCOMPARE(tabela(aba)->rowCount(), 3);
        QVERIFY(m_caixas.isEmpty());
    }

    // O botão de pular aparece na terceira falha do mesmo lote, só para quem
    // administra; pular pede confirmação com o Não no Enter.
    void pularLote()
    {
        ligarRede(1);
        RedeAba aba(nullptr);
        QVERIFY(esperarLinhas(aba, 3));
        // Batch 6 is the last one applied, so 7 is the one holding the queue.
        SyncLotes::gravarUltimaSeq(6);
        SyncLotes::registrarFalha(7, QStringLiteral("coluna que não existe"));
        SyncLotes::registrarFalha(7, QStringLiteral("coluna que não existe"));
        // registrarFalha by itself doesn't say that the open page was refreshed; setting the
        // situation again does it. That is why this call is repeated, with the same values, after
        // each change to the failures or to the user.
        SyncRedeNosTestes::mudarSituacao(*rede(), 5, QStringLiteral("lote 7"));
        QVERIFY(botao(aba, "botaoPularLote")->isHidden());
        SyncLotes::registrarFalha(7, QStringLiteral("coluna que não existe"));
        SyncRedeNosTestes::mudarSituacao(*rede(), 5, QStringLiteral("lote 7"));
        QVERIFY(!botao(aba, "botaoPularLote")->isHidden());

        entrarComo(false);
        SyncRedeNosTestes::mudarSituacao(*rede(), 5, QStringLiteral("lote 7"));
        QVERIFY(botao(aba, "botaoPularLote")->isHidden());
        entrarComo(true);
        SyncRedeNosTestes::mudarSituacao(*rede(), 5, QStringLiteral("lote 7"));

        botao(aba, "botaoPularLote")->click();
        // No wait is needed: the responder answers inside the click, so the question is already
        // recorded when click() returns.
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Pular o lote com erro"));
        QCOMPARE(m_caixas.at(0).icone, QMessageBox::Warning);
        QVERIFY(m_caixas.at(0).texto.startsWith(
            "A rede deste computador está parada no lote 7, que falhou 3 vezes:\n\ncoluna que não "
            "existe\n\nPular faz a rede voltar a andar"));
        QCOMPARE(m_caixas.at(0).botoes.at(m_caixas.at(0).padrao), QStringLiteral("Não"));
        // The default answer was No, so the failed batch must still be there.
        QCOMPARE(SyncLotes::falha(), 7);

        m_resposta = [](const Caixas::Pedido&) { return 0; };
        botao(aba, "botaoPularLote")->click();
        // Skipping does two things that go together: it clears the failure and moves the last
        // sequence from 6 to 7, so the next pass starts after the batch that was skipped.
        QCOMPARE(SyncLotes::falha(), 0);
        QCOMPARE(SyncLotes::ultimaSeq(), 7);
        QVERIFY(botao(aba, "botaoPularLote")->isHidden());
        // Pulado o lote, a passada anda sozinha.
        QVERIFY(Apoio::esperar([&] { return !pedidos("GET", "/v1/sync/lotes").isEmpty(); }, 30000));
    }

    // Passar a responsabilidade é a troca comum; só trazer para cá manda o
    // "forcar" (o responsável pode ter sumido).
    void trocarResponsavel_data()
    {
        QTest::addColumn<int>("responsavel");
        // 0 means select nothing: bringing the role here has this computer as its target and needs
        // no line of the list.
        QTest::addColumn<int>("selecionar");
        QTest::addColumn<QString>("pergunta");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("evento");
        QTest::newRow("passar") << 1 << 2 << "Passar a responsabilidade para Balcão"
                                << QByteArray(R"({"computador":2})") << "responsavel_trocado";
        QTest::newRow("trazer") << 2 << 0 << "Trazer a responsabilidade para este computador"
                                << QByteArray(R"({"computador":1,"forcar":true})")
                                << "responsavel_forcado";
    }
    void trocarResponsavel()
    {
        QFETCH(int, responsavel);
        QFETCH(int, selecionar);
        QFETCH(QString, pergunta);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, evento);
        ligarRede(responsavel);
        RedeAba aba(nullptr);
        QVERIFY(esperarLinhas(aba, 3));
        // The this-> is needed because the fetched number called selecionar hides the helper.
        if (selecionar)
            this->selecionar(aba, selecionar);
        QVERIFY(botao(aba, "botaoResponsavel")->isEnabled());

        botao(aba, "botaoResponsavel")->click();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Responsável pela rede"));
        QVERIFY2(m_caixas.at(0).texto.startsWith(pergunta + "?\n\nO computador responsável é"),
            qPrintable(m_caixas.at(0).texto));
        // The question was refused by default, so nothing may have reached the service yet.
        QVERIFY(pedidos("PUT", "/v1/sync/responsavel").isEmpty());

        m_resposta = [](const Caixas::Pedido&) { return 0; };
        botao(aba, "botaoResponsavel")->click();
        // Three in all: the refused question, the accepted one and the outcome, which comes after
        // the service's reply.
        QVERIFY(esperarCaixas(3));
        QCOMPARE(pedidos("PUT", "/v1/sync/responsavel").size(), 1);
        // Compared byte by byte, so the body must be compact and, when forced, carry "forcar"
        // after "computador". An ordinary handover must not mention "forcar" at all.
        QCOMPARE(pedidos("PUT", "/v1/sync/responsavel").at(0).corpo, corpo);
        // Passing ends with the selected computer, 2; bringing ends with this one, 1.
        const int novo = selecionar ? selecionar : 1;
        QCOMPARE(m_caixas.at(2).icone, QMessageBox::Information);
        QCOMPARE(m_caixas.at(2).texto,
            QStringLiteral("O computador %1 passou a ser o responsável.").arg(novo));
        // Read from the simulator's own record, this shows which kind of change the service
        // understood, beyond what the page says.
        QCOMPARE(m_sim->estado()
                     .value(estado("eventos"))
                     .toList()
                     .last()
                     .toMap()
                     .value("acao")
                     .toString(),
            evento);
        // A lista volta e mostra o novo responsável.
        QVERIFY(Apoio::esperar(
            [&] { return tabela(aba)->item(linhaDo(aba, novo), 4)->text() == "✔"; }, 30000));
        // The local flag must follow the service: true after bringing the role here, false after
        // passing it to computer 2.
        QCOMPARE(PortaoDaRede::ehResponsavel(), novo == 1);
    }

    // Sem o número deste computador lido, a aba diz que não o leu (e não "fora da
    // rede"), não pede a lista sem número e não troca o responsável.
    void numeroNaoLido()
    {
        // With another computer responsible, the button is "Trazer", enabled without a selection,
        // so it can be clicked although the list never loads.
        ligarRede(2);
        // The number is stored but can't be read, which is a different case from having none. Both
        // the label and the click below are exercised while the table is away.
        QVERIFY(Apoio::sql("ALTER TABLE sync_estado RENAME TO sync_estado_fora"));
        RedeAba aba(nullptr);
        const QString texto = situacao(aba);
        m_resposta = [](const Caixas::Pedido&) { return 0; };
        botao(aba, "botaoResponsavel")->click();
        // Put back before the checks, because the last one reads the same table.
        QVERIFY(Apoio::sql("ALTER TABLE sync_estado_fora RENAME TO sync_estado"));

        const QString vermelho = Temas::legivelNoHtml("<span style='color:#d64545'>");
        QVERIFY2(texto.startsWith(vermelho + "Não consegui ler o número deste computador na rede"),
            qPrintable(texto));
        QVERIFY(pedidos("GET", "/v1/sync/computadores").isEmpty());
        // A single box, the warning: the page must stop before it even asks the question, as the
        // answer 0 would have accepted it.
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY2(m_caixas.at(0).texto.startsWith("Não consegui ler o número deste computador"),
            qPrintable(m_caixas.at(0).texto));
        QVERIFY(pedidos("PUT", "/v1/sync/responsavel").isEmpty());
        // Still the "0" that ligarRede(2) wrote: the failed attempt didn't make this computer
        // responsible locally.
        QCOMPARE(SyncRede::valorEstado("responsavel", OkExigido()), QStringLiteral("0"));
    }

    // "Sincronizar agora": a falha chega como aviso; nos dois casos o botão
    // volta e a lista é pedida de novo.
    void sincronizarAgora_data()
    {
        QTest::addColumn<bool>("falha");
        QTest::newRow("em dia") << false;
        QTest::newRow("servidor com erro") << true;
    }
    void sincronizarAgora()
    {
        QFETCH(bool, falha);
        ligarRede(1);
        RedeAba aba(nullptr);
        QVERIFY(esperarLinhas(aba, 3));
        // The page has already asked for the list once, so the test needs a starting count to
        // recognise the new request.
        const qsizetype listas = pedidos("GET", "/v1/sync/computadores").size();
        // Only the batches path gets the error; the list still answers, so its reload can serve as
        // the end signal in both rows.
        if (falha)
            m_sim->roteirizar(
                "/v1/sync/lotes", Simulador::Resposta::json({{"erro", "fora_do_ar"}}, 503));
        QPushButton* b = botao(aba, "botaoSincronizar");
        b->click();
        // Disabled already when click() returns, so a second click can't start another pass.
        QVERIFY(!b->isEnabled());
        QVERIFY(Apoio::esperar(
            [&] { return pedidos("GET", "/v1/sync/computadores").size() > listas; }, 30000));
        // Checked with no further wait: by the time the list is asked for again, the button must
        // be back.
        QVERIFY(b->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!rede()->sincronizando(), 30000);
        // A pass that goes well says nothing; a box appears for the failure alone.
        QCOMPARE(m_caixas.size(), falha ? 1 : 0);
        if (falha) {
            QCOMPARE(m_caixas.at(0).icone, QMessageBox::Warning);
            QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Rede"));
            QCOMPARE(
                m_caixas.at(0).texto, QStringLiteral("O servidor respondeu 503 (fora_do_ar)."));
        }
    }

    // Tirar da rede pergunta antes; reativar vai direto; a recusa do serviço
    // chega como aviso.
    void tirarEReativar()
    {
        ligarRede(1);
        RedeAba aba(nullptr);
        QVERIFY(esperarLinhas(aba, 3));
        selecionar(aba, 2);
        botao(aba, "botaoTirar")->click();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Tirar da rede"));
        QVERIFY(m_caixas.at(0).texto.startsWith("Tirar o computador 2 da rede?\n\n"));
        // Refused by default, so no request may have left.
        QVERIFY(pedidos("POST", "/v1/sync/computadores/2/revogar").isEmpty());

        m_resposta = [](const Caixas::Pedido&) { return 0; };
        botao(aba, "botaoTirar")->click();
        // The refused question, the accepted one and the outcome. The table is waited for
        // separately, because the reloaded list may arrive after the box.
        QVERIFY(esperarCaixas(3));
        QCOMPARE(m_caixas.at(2).texto, QStringLiteral("O computador 2 foi tirado da rede."));
        QVERIFY(Apoio::esperar(
            [&] { return tabela(aba)->item(linhaDo(aba, 2), 6)->text() == "Tirado da rede"; },
            30000));

        selecionar(aba, 3);
        botao(aba, "botaoReativar")->click();
        // Just one more box than before, the outcome: reactivating has no question in between.
        // Computer 3 can be reactivated because ligarRede starts it out of the network.
        QVERIFY(esperarCaixas(4));
        QCOMPARE(m_caixas.at(3).icone, QMessageBox::Information);
        QVERIFY(m_caixas.at(3).texto.startsWith("O computador 3 foi reativado."));
        QVERIFY(Apoio::esperar(
            [&] { return tabela(aba)->item(linhaDo(aba, 3), 6)->text() == "Ativo"; }, 30000));

        // Fora do responsável o serviço recusa.
        m_sim->estado().insert(estado("responsavel"), 3);
        // The role moved to computer 3 in the service alone, and the local flag still says "1".
        // The page therefore lets the click through, and the refusal has to come from the service.
        // Computer 2 was taken out above, so it can be reactivated.
        selecionar(aba, 2);
        botao(aba, "botaoReativar")->click();
        QVERIFY(esperarCaixas(5));
        QCOMPARE(m_caixas.at(4).icone, QMessageBox::Warning);
        QCOMPARE(m_caixas.at(4).texto,
            QStringLiteral("Só o computador RESPONSÁVEL da rede pode fazer isso."));
    }

    // O histórico pagina até o fim e mostra os 500 mais novos, do mais novo
    // para o mais velho.
    void historico_data()
    {
        QTest::addColumn<int>("quantos");
        QTest::newRow("nenhum") << 0;
        QTest::newRow("três") << 3;
        // The limit itself: all 500 must appear. The next row goes past it and needs more than one
        // page.
        QTest::newRow("500") << 500;
        QTest::newRow("1.201") << 1201;
    }
    void historico()
    {
        QFETCH(int, quantos);
        ligarRede(1);
        const QVariantList todos = eventos(quantos);
        m_sim->estado().insert(estado("eventos"), todos);
        RedeAba aba(nullptr);
        QVERIFY(esperarLinhas(aba, 3));

        QString texto, titulo;
        QSize tamanho;
        // The watcher is armed before the click, since the window has to be read and closed from
        // inside while it is open; its contents are copied out because reject() ends it.
        auto visto = Modais::quandoAbrir(
            [&](QWidget* w) {
                titulo = w->windowTitle();
                tamanho = w->size();
                texto = w->findChild<QPlainTextEdit*>()->toPlainText();
                static_cast<QDialog*>(w)->reject();
            },
            nullptr, 30000);
        botao(aba, "botaoHistorico")->click();
        QVERIFY(Apoio::esperar([&] { return visto->vista; }, 30000));
        QCOMPARE(titulo, QStringLiteral("Histórico da rede"));
        QCOMPARE(tamanho, QSize(640, 420));
        QStringList esperado;
        // Builds the expected lines from the end. With 1201 events they run from 1201 down to 702,
        // which is 500 lines. Event i sits at position i - 1 in the list.
        for (int i = quantos; i >= 1 && esperado.size() < 500; --i)
            esperado << SyncRede::textoDoEvento(
                QJsonObject::fromVariantMap(todos.at(i - 1).toMap()));
        QCOMPARE(texto, quantos ? esperado.join('\n') : QStringLiteral("Nada registrado ainda."));
        QVERIFY(m_caixas.isEmpty());
    }

    // Uma página que falha no meio: aviso, e a janela não abre.
    void historicoComFalha()
    {
        ligarRede(1);
        m_sim->estado().insert(estado("eventos"), eventos(700));
        // The first page is served and the next one fails, so the error comes when some events are
        // already in hand.
        m_sim->estado().insert(estado("eventos_falham_depois"), 1);
        RedeAba aba(nullptr);
        QVERIFY(esperarLinhas(aba, 3));
        bool abriu = false;
        // Armed to catch a window that must not open. It is limited to QDialog, and closes
        // whatever it catches so that a failure doesn't leave the test stuck.
        Modais::quandoAbrir(
            [&](QWidget* w) {
                abriu = true;
                static_cast<QDialog*>(w)->reject();
            },
            nullptr, 30000, &QDialog::staticMetaObject);
        botao(aba, "botaoHistorico")->click();
        QVERIFY(esperarCaixas(1));
        QCOMPARE(m_caixas.at(0).icone, QMessageBox::Warning);
        QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Rede"));
        QCOMPARE(m_caixas.at(0).texto, QStringLiteral("O servidor respondeu 503 (fora_do_ar)."));
        // One page that worked and one that failed: the page neither tries again nor goes on after
        // the error.
        QCOMPARE(pedidos("GET", "/v1/sync/eventos").size(), 2);
        // Lets pending events run, so a window opened just after the warning would still be
        // noticed.
        QCoreApplication::processEvents();
        QVERIFY(!abriu);
    }

    // Ligar e entrar só para o administrador: escondidos para os outros e
    // conferidos de novo na hora da ação, como os de gerenciar.
    void soAdministradorAge_data()
    {
        QTest::addColumn<QByteArray>("botao");
        // Says whether the button exists for a computer in the network; "Ligar" and "Entrar"
        // belong to one still outside it.
        QTest::addColumn<bool>("emRede");
        QTest::newRow("ligar") << QByteArray("botaoLigar") << false;
        QTest::newRow("entrar") << QByteArray("botaoEntrar") << false;
        QTest::newRow("tirar") << QByteArray("botaoTirar") << true;
        QTest::newRow("reativar") << QByteArray("botaoReativar") << true;
        QTest::newRow("responsável") << QByteArray("botaoResponsavel") << true;
        QTest::newRow("pular lote") << QByteArray("botaoPularLote") << true;
    }
    void soAdministradorAge()
    {
        QFETCH(QByteArray, botao);
        QFETCH(bool, emRede);
        if (emRede)
            ligarRede(1);
        // Three failures are what it takes for "Pular lote" to appear. They are registered for
        // every row; in the others they merely give the check on falha() at the end something to
        // keep.
        SyncLotes::registrarFalha(7, QStringLiteral("x"));
        SyncLotes::registrarFalha(7, QStringLiteral("x"));
        SyncLotes::registrarFalha(7, QStringLiteral("x"));
        RedeAba aba(nullptr);
        if (emRede) {
            QVERIFY(esperarLinhas(aba, 3));
            // "Reativar" needs a computer out of the network, 3; the others get the active one, 2.
            selecionar(aba, botao == "botaoReativar" ? 3 : 2);
        }
        QPushButton* b = this->botao(aba, botao.constData());
        QVERIFY(!b->isHidden());
        // The rights are dropped after the page was built, so the button is still in view. The
        // check under test is therefore the one made at the click, not the hiding.
        entrarComo(false);
        // Forgets what building the page asked for, so the loop at the end judges what came after
        // the click.
        m_sim->limparPedidos();
        bool abriu = false;
        Modais::quandoAbrir(
            [&](QWidget* w) {
                abriu = true;
                static_cast<QDialog*>(w)->reject();
            },
            nullptr, 30000, &QDialog::staticMetaObject);
        b->click();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.at(0).icone, QMessageBox::Warning);
        QCOMPARE(m_caixas.at(0).texto,
            QStringLiteral("Só um administrador do Vindara pode fazer isso."));
        QCoreApplication::processEvents();
        QVERIFY(!abriu);
        QCOMPARE(SyncLotes::falha(), 7);
        // A GET may still come from a list or a pass under way. Any other method would mean that
        // the action reached the service.
        for (const Simulador::Pedido& p : m_sim->pedidos())
            QVERIFY2(p.metodo == "GET", qPrintable(p.caminho));
    }

    // "Ligar a rede" chega ao objeto da rede depois do nome e da pergunta, e
    // mostra o que ele responde.
    void ligarChegaNaRede()
    {
        RedeAba aba(nullptr);
        auto* nome = aba.findChild<QLineEdit*>("campoNome");
        QCOMPARE(nome->maxLength(), 60);
        // Spaces alone count as no name: the page asks for one and doesn't get as far as the
        // question.
        nome->setText(QStringLiteral("   "));
        botao(aba, "botaoLigar")->click();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(
            m_caixas.at(0).texto, QStringLiteral("Dê um nome a este computador (ex.: Recepção)."));

        // The spaces around the name are on purpose; the value read from the state at the end must
        // be without them.
        nome->setText(QStringLiteral(" Recepção "));
        botao(aba, "botaoLigar")->click();
        QCOMPARE(m_caixas.size(), 2);
        QCOMPARE(m_caixas.at(1).icone, QMessageBox::Question);
        QVERIFY(m_caixas.at(1).texto.startsWith("Ligar a rede neste computador?\n\n"));
        QVERIFY(
            m_caixas.at(1).texto.endsWith("(o que é só deste computador, como a senha, fica)."));
        QCOMPARE(m_caixas.at(1).botoes.at(m_caixas.at(1).padrao), QStringLiteral("Não"));

        m_resposta
            = [](const Caixas::Pedido& p) { return p.icone == QMessageBox::Question ? 0 : 0; };
        botao(aba, "botaoLigar")->click();
        // Counted from the start: the missing name, the refused question, the accepted one and the
        // outcome.
        QVERIFY(esperarCaixas(4));
        QCOMPARE(m_caixas.at(3).titulo, QStringLiteral("Rede"));
        QCOMPARE(m_caixas.at(3).icone, QMessageBox::Information);
        QVERIFY2(m_caixas.at(3).texto.startsWith(
                     QStringLiteral("Rede ligada: este é o computador 1 e o responsável.")),
            qPrintable(m_caixas.at(3).texto));
        QCOMPARE(
            SyncRede::valorEstado(QStringLiteral("computador"), OkExigido()), QStringLiteral("1"));
        QCOMPARE(
            SyncRede::valorEstado(QStringLiteral("nome"), OkExigido()), QStringLiteral("Recepção"));
        // Já na rede, o botão de ligar sai de cena.
        QTRY_VERIFY(!botao(aba, "botaoLigar")->isVisibleTo(&aba));
    }

    // "Entrar numa rede" abre a janela de entrar; com um cadastro próprio,
    // pergunta antes.
    void entrarAbreAJanela_data()
    {
        // False clears the token that init leaves behind; true keeps it.
        QTest::addColumn<bool>("token");
        QTest::addColumn<int>("passada");
        QTest::addColumn<bool>("pergunta");
        QTest::newRow("cadastro próprio") << true << 0 << true;
        QTest::newRow("sem token") << false << 0 << false;
        // Already in the network, so the token alone doesn't bring the question. "Entrar" is
        // available here because the situation is 6.
        QTest::newRow("na rede, revogado") << true << 6 << false;
    }
    void entrarAbreAJanela()
    {
        QFETCH(bool, token);
        QFETCH(int, passada);
        QFETCH(bool, pergunta);
        if (!token)
            CofreToken::definirToken(QString());
        if (passada)
            ligarRede(1);
        SyncRedeNosTestes::mudarSituacao(*rede(), passada, QString());
        RedeAba aba(nullptr);
        if (passada)
            QVERIFY(esperarLinhas(aba, 3));
        int janelas = 0;
        // Closes the window as soon as it opens, so that the click that opened it can return, and
        // counts it.
        const auto fechar = [&](QWidget* w) {
            ++janelas;
            static_cast<QDialog*>(w)->reject();
        };
        // The first click takes the default No, and no watcher is armed yet. The answer changes
        // afterwards, so the second click passes the question and reaches the window.
        if (pergunta) {
            botao(aba, "botaoEntrar")->click();
            QCOMPARE(m_caixas.size(), 1);
            QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Entrar numa rede"));
            QVERIFY(m_caixas.at(0).texto.startsWith("Este computador já tem um cadastro próprio."));
            QCoreApplication::processEvents();
            m_resposta = [](const Caixas::Pedido&) { return 0; };
        }
        // Limited to the class of the join window, so another dialog wouldn't be counted in its
        // place.
        Modais::quandoAbrir(fechar, nullptr, 30000, &EntrarRedeDialog::staticMetaObject);
        botao(aba, "botaoEntrar")->click();
        // Checked right after click() returns: the window opens and closes within it.
        QCOMPARE(janelas, 1);
        // With a registration of its own the question was asked once for each click, two in all.
        // Giving up in the window adds no box.
        QCOMPARE(m_caixas.size(), pergunta ? 2 : 0);
    }
};

// The .moc include below must stay: the class has Q_OBJECT and is declared in a .cpp, so its
// generated code has to be compiled in here.
QTEST_MAIN(TstRedeAba)
#include "tst_rede_aba.moc"
