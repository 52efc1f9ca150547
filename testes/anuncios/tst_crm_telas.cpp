/*
 * Exercises the CRM screens through their own widgets (the list of leads, the lead's record with
 * its history and matching-property tabs, and the activity dialog) and compares what they show,
 * what their message boxes say and what was stored. Each test gets a new database, fills it
 * through Crm or plain SQL, then opens a screen. Modal windows block the call that opens them, so
 * their answers are set up beforehand with Modais or Respostas. Read and write failures are
 * produced by renaming tables or columns, or by triggers, once the data is in place. Links the
 * screens open go to a recorder that the tests read back.
 */
#include "ApoioAnuncios.h"
#include "CampoValor.h"
#include "CfgApp.h"
#include "Crm.h"
#include "CrmAtividadeDialog.h"
#include "CrmFicha.h"
#include "CrmView.h"
#include "Imoveis.h"
#include "ImovelNaoLido.h"
#include "Modais.h"
#include "Navegador.h"
#include "OkExigido.h"
#include "Relogio.h"
#include "Respostas.h"
#include "Temas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Saves a lead through Crm::salvar and returns its id, leaving the other fields at their defaults.
// The default phone matters: cadastroSemONomeLido relies on it to match a person already stored,
// and the WhatsApp tests need a number to send to. Pass QString() for a lead without a phone.
qint64 lead(const QString& nome, const QString& etapa = QStringLiteral("novo"),
    const QString& celular = QStringLiteral("(48) 99999-0000"))
{
    Crm::Interessado i;
    i.nome = nome;
    i.etapa = etapa;
    i.celular = celular;
    return Crm::salvar(i);
}

// Makes user 7 the current one, with level n for "crm". As the niveis test shows, 1 only sees, 2
// also creates and changes, 3 also deletes. Tests that don't call this run with nobody logged in,
// as init leaves them, and the buttons still work there.
void nivel(int n)
{
    Usuarios::Usuario u;
    u.id = 7;
    u.login = QStringLiteral("teste");
    u.permissoes.insert(QStringLiteral("crm"), n);
    Usuarios::definirAtual(u);
}

// Compares the whole caption, so "Agendar visita..." needs its dots, and searches nested widgets
// too. Gives nullptr when nothing matches; callers use the result directly, so a caption changed
// on a screen has to be changed here as well.
QPushButton* botao(QWidget* w, const QString& texto)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

// Looks up a descendant by type and object name. The object names set by the screens are therefore
// part of what these tests depend on: renaming a widget there breaks the lookup here.
template <typename T> T* filho(QWidget* w, const char* nome)
{
    return w->findChild<T*>(QString::fromLatin1(nome));
}

// Responde ao diálogo da atividade: o tipo, o texto e o botão do Enter.
void responderAtividade(const QString& tipo, const QString& texto)
{
    // Must run before the call that opens the dialog, since that call blocks until the dialog
    // closes. The strings are captured by copy because the callback runs after this function has
    // returned. The meta-object restricts the answer to CrmAtividadeDialog, so another window
    // opening first is not taken for it.
    Modais::quandoAbrir(
        [tipo, texto](QWidget* w) {
            auto* combo = w->findChild<QComboBox*>(QStringLiteral("tipo"));
            // Chosen by the stored code, such as "nota" or "proposta", and not by the label the
            // user reads. A code the combo doesn't hold would give index -1 and leave nothing
            // selected.
            combo->setCurrentIndex(combo->findData(tipo));
            w->findChild<QPlainTextEdit*>(QStringLiteral("texto"))->setPlainText(texto);
            w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        },
        nullptr, 5000, &CrmAtividadeDialog::staticMetaObject);
}

// A última caixa começa com `inicio` e traz o motivo que o banco deu.
bool avisou(const Respostas& caixas, const QString& inicio)
{
    // With no box shown the index is -1, and value() then gives an empty string, so the function
    // returns false instead of reading out of range. "recusado" is the text raised by the triggers
    // the tests create, which proves that the database's own reason reached the user.
    const QString texto = caixas.textos().value(caixas.pedidos.size() - 1);
    return texto.startsWith(inicio) && texto.contains(QLatin1String("recusado"));
}

} // namespace

// A tela dos interessados, a ficha e as abas de histórico e de imóveis, como
// o usuário as usa, nos três níveis de permissão.
class TstCrmTelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // One recorder serves the whole class because the URL handlers are registered once; init
    // empties its list so that each test counts only its own links.
    Navegador m_navegador;

private slots:
    // Sends http and https links opened through QDesktopServices to the recorder. The handler is
    // called by slot name, so "abrir" must stay the name of a slot in Navegador.
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_navegador, "abrir");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_navegador, "abrir");
    }
    // The handlers point at a member of this object, so they are removed before it is destroyed.
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    // Runs before each test and before each data row, so rows don't see one another's records.
    // Logging out here also undoes the level left by tests that call nivel and don't log out
    // themselves.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        Usuarios::sair();
        m_navegador.abertos.clear();
    }
    // The order counts: pending modal answers are dropped first, then a site search still running
    // is allowed to finish, and only then does the database go, so that a late reply doesn't
    // arrive after the database was closed.
    void cleanup()
    {
        Modais::cancelarTodos();
        QTRY_VERIFY(!Crm::importando());
        m_banco.reset();
    }

    // O imóvel da atividade que não se lê não fica em branco: o diálogo diz que
    // não o leu.
    void imovelDaAtividadeQueNaoSeLe()
    {
        QVERIFY(Apoio::sql(
            "INSERT INTO imoveis (id, identificacao, tipo) VALUES (4, 'Sala 3', 'sala')"));
        {
            // The same property is first read properly, so the failure further down can only come
            // from what is taken away between the two dialogs.
            CrmAtividadeDialog lido(nullptr, true, 4);
            QCOMPARE(filho<QLabel>(&lido, "imovel")->text(), QStringLiteral("Sala 3"));
        }
        QVERIFY(ImovelNaoLido::tirarOsGrupos());
        // Registered before the dialog is built, because the warning comes out during
        // construction. QTest also fails the test if the expected message doesn't arrive, so this
        // checks the log as well. The pattern stops at the colon, as the reason that follows comes
        // from the database.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^\\[Imoveis\\] imóvel 4 não lido: ")));
        CrmAtividadeDialog d(nullptr, true, 4);
        QCOMPARE(filho<QLabel>(&d, "imovel")->text(), Imoveis::naoLido(QStringLiteral("o imóvel")));
    }

    // Buttons that act on a row depend on the selection, while creating a lead and searching the
    // site don't. The first block checks an empty list, the second a single lead; the count label
    // also switches between plural and singular.
    void contagemEBotoes()
    {
        {
            CrmView tela(nullptr);
            QCOMPARE(filho<QLabel>(&tela, "contagem")->text(), QStringLiteral("0 interessados"));
            QVERIFY(botao(&tela, "Novo interessado")->isEnabled());
            QVERIFY(botao(&tela, "Buscar do site")->isEnabled());
            for (const char* b :
                {"Exibir", "Alterar", "Agendar visita...", "Cadastrar em Pessoas", "Excluir"})
                QVERIFY2(!botao(&tela, QString::fromUtf8(b))->isEnabled(), b);
        }
        // The link to Pessoas is written straight into the table, so this test doesn't depend on
        // the registration that cadastrarEExcluir covers.
        const qint64 ligado = lead(QStringLiteral("Ligado"));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (5, 'P')")));
        QVERIFY(Apoio::sql(
            QStringLiteral("UPDATE crm_interessados SET id_pessoa = 5 WHERE id = ?"), {ligado}));
        CrmView tela(nullptr);
        QCOMPARE(filho<QLabel>(&tela, "contagem")->text(), QStringLiteral("1 interessado"));
        // Passing an id to atualizar reloads the list and selects that lead's row, which the next
        // line confirms. Other tests rely on it to choose a lead without using the mouse.
        tela.atualizar(ligado);
        QCOMPARE(tela.idSelecionado(), ligado);
        // This lead already has id_pessoa 5, so it can't be registered a second time, although the
        // other row buttons are enabled.
        QVERIFY(!botao(&tela, "Cadastrar em Pessoas")->isEnabled());
        for (const char* b : {"Exibir", "Alterar", "Agendar visita...", "Excluir"})
            QVERIFY2(botao(&tela, QString::fromUtf8(b))->isEnabled(), b);
    }

    // Follows the selection while the list is narrowed and widened. A lead that still matches the
    // search remains selected; one filtered out leaves no selection.
    void filtroEBuscaGuardamAEscolha()
    {
        const qint64 a = lead(QStringLiteral("Ana Centro"));
        lead(QStringLiteral("Bruno"), QStringLiteral("fechado"));
        QVERIFY(Apoio::sql(
            QStringLiteral("UPDATE crm_interessados SET bairros = 'Centro' WHERE id = ?"), {a}));
        CrmView tela(nullptr);
        auto* tabela = filho<QTableWidget>(&tela, "tabela");
        // Two leads were saved, but the starting filter leaves out the one in stage "fechado", so
        // a single row is listed.
        QCOMPARE(tabela->rowCount(), 1); // em andamento
        tela.atualizar(a);
        filho<QLineEdit>(&tela, "busca")->setText(QStringLiteral("cent"));
        QCOMPARE(tela.idSelecionado(), a);
        // Column 2 joins the kind of deal and the districts wanted. The district was set by SQL
        // above; "Alugar" comes from the default of a lead that didn't say otherwise.
        QCOMPARE(tabela->item(0, 2)->text(), QStringLiteral("Alugar · Centro"));
        filho<QLineEdit>(&tela, "busca")->setText(QStringLiteral("zzz"));
        // An id of 0 stands for no selection throughout these screens.
        QCOMPARE(tela.idSelecionado(), qint64(0));
        filho<QLineEdit>(&tela, "busca")->clear();
        auto* filtro = filho<QComboBox>(&tela, "filtro");
        // The entry whose data is QString() doesn't restrict the stage, so the closed lead joins
        // the list and the count goes from 1 to 2.
        filtro->setCurrentIndex(filtro->findData(QString()));
        QCOMPARE(tabela->rowCount(), 2);
        QCOMPARE(filho<QLabel>(&tela, "contagem")->text(), QStringLiteral("2 interessados"));
    }

    // The rows sit on both sides of the limit: visits for today and tomorrow are shown in amber,
    // and from two days ahead the colour is no longer used.
    void coresDaProximaVisita_data()
    {
        QTest::addColumn<int>("dias");
        QTest::addColumn<bool>("amarela");
        QTest::newRow("hoje") << 0 << true;
        QTest::newRow("amanhã") << 1 << true;
        QTest::newRow("depois de amanhã") << 2 << false;
    }
    void coresDaProximaVisita()
    {
        QFETCH(int, dias);
        QFETCH(bool, amarela);
        const qint64 id = lead(QStringLiteral("Visitante"));
        // Today's visit is set two minutes ahead instead of at a fixed hour, so it hasn't passed
        // yet whatever time the test runs. The other rows can use 10:00 because their day is still
        // to come.
        const QDateTime quando = dias == 0
            ? QDateTime::currentDateTime().addSecs(120)
            : QDateTime(QDate::currentDate().addDays(dias), QTime(10, 0));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO crm_atividades (id, id_interessado, em, "
                                          "tipo, agendado_para, feito) VALUES (1, ?, ?, 'visita', "
                                          "?, 0)"),
            {id, Relogio::agoraTexto(), Crm::textoDataHora(quando)}));
        CrmView tela(nullptr);
        QTableWidgetItem* c = filho<QTableWidget>(&tela, "tabela")->item(0, 5);
        // Column 5 shows the next visit without the year: one on 5 March at 10:00 reads "05/03 às
        // 10h00".
        QCOMPARE(c->text(), quando.toString(QStringLiteral("dd/MM 'às' HH'h'mm")));
        // Comparing the equality with the flag covers both directions, so a colour used on too
        // many days fails as surely as one that is missing.
        QCOMPARE(c->foreground().color() == Temas::tom(Temas::Tom::Ambar), amarela);
    }

    // In the "desligados" row the simulator does have a lead to hand over, so the silence expected
    // there comes from the setting and not from an empty reply.
    void buscaAoAbrirSoComFormularios_data()
    {
        QTest::addColumn<QString>("formularios");
        QTest::addColumn<bool>("comNovos");
        QTest::newRow("desligados") << "0" << true;
        QTest::newRow("nada novo") << "1" << false;
        QTest::newRow("com novos") << "1" << true;
    }
    // Nothing here asks for a search: building CrmView is enough to schedule one when
    // anuncio_formularios is "1". The simulator's address, the setting and the scripted reply must
    // therefore all be ready before the view is created.
    void buscaAoAbrirSoComFormularios()
    {
        QFETCH(QString, formularios);
        QFETCH(bool, comNovos);
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);
        ApoioAnuncios::apontar(*m_banco, *sim);
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_formularios"), formularios));
        const QByteArray pagina = comNovos
            ? R"({"interessados":[{"id":"a1","seq":1,"nome":"Do Site","tipo":"procura"}],"ultima_seq":1})"
            : R"({"interessados":[],"ultima_seq":0})";
        sim->roteirizar(QStringLiteral("/v1/interessados"),
            Simulador::Resposta::texto(pagina, 200, "application/json"));
        // Created before the view so that a box shown by the automatic search is already answered
        // and recorded.
        Respostas caixas;
        CrmView tela(nullptr);
        const auto buscou
            = [&sim] { return !sim->pedidosEm(QStringLiteral("/v1/interessados")).isEmpty(); };
        if (formularios == QLatin1String("1")) {
            // Both conditions are needed. Before the search starts, importando() is also false, so
            // waiting for it alone could end at once and check the screen too early.
            QTRY_VERIFY_WITH_TIMEOUT(buscou() && !Crm::importando(), 30000);
        } else {
            // Desligados: passado bem mais que o prazo da busca, nada foi pedido.
            bool passou = false;
            QTimer::singleShot(1500, &tela, [&passou] { passou = true; });
            // The wait keeps the event loop running, so a search the view had put on a timer would
            // get its chance to fire before the check that nothing was requested.
            QTRY_VERIFY_WITH_TIMEOUT(passou, 30000);
            QVERIFY(!buscou());
        }
        const bool avisou = formularios == QLatin1String("1") && comNovos;
        // The automatic search speaks up only when it brought someone. An empty reply passes in
        // silence here, while the search made in ocupadoEnquantoBusca does answer that there was
        // nobody new.
        QCOMPARE(caixas.pedidos.size(), avisou ? 1 : 0);
        if (avisou) {
            QCOMPARE(caixas.pedidos[0].texto, QStringLiteral("1 interessado(s) novo(s) do site."));
            QCOMPARE(filho<QTableWidget>(&tela, "tabela")->rowCount(), 1);
        }
        // An environment variable belongs to the whole process, so it is removed to keep later
        // tests from inheriting this simulator.
        qunsetenv("VINDARA_API");
    }

    // Ligado a quem já estava em Pessoas, mas sem o nome lido de volta: diz que
    // cadastrou e que não leu, e não "✅  está em Pessoas".
    void cadastroSemONomeLido()
    {
        // Same name and same phone as the lead saved below, so registering links the lead to
        // person 40 instead of creating another one.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome, celular) VALUES "
                                          "(40, 'Rui Dias', '(48) 99999-0000')")));
        const qint64 id = lead(QStringLiteral("Rui Dias"));
        // Losing this column spoils the reading of the person afterwards but not the link itself,
        // which the check for idPessoa 40 confirms. The two steps must be reported separately for
        // that reason.
        QVERIFY(Apoio::sql(
            QStringLiteral("ALTER TABLE pessoas RENAME COLUMN tipo_pessoa TO tipo_fora")));
        CrmView tela(nullptr);
        tela.atualizar(id);
        Respostas caixas;
        tela.cadastrarEmPessoas();
        QCOMPARE(Crm::carregar(id, OkExigido(), nullptr).idPessoa, qint64(40));
        QCOMPARE(caixas.pedidos.size(), 1);
        QVERIFY2(caixas.pedidos[0].texto.startsWith(
                     QStringLiteral("O interessado foi cadastrado em Pessoas, mas não foi "
                                    "possível ler o cadastro para conferir:\n")),
            qPrintable(caixas.pedidos[0].texto));
    }

    // Takes one lead through registration, a refused deletion and an accepted one, on the same
    // view, so the selection and the buttons are also checked after each reload.
    void cadastrarEExcluir()
    {
        const qint64 id = lead(QStringLiteral("Rui Dias"));
        CrmView tela(nullptr);
        tela.atualizar(id);
        Respostas caixas;
        tela.cadastrarEmPessoas();
        QCOMPARE(caixas.pedidos.size(), 1);
        QCOMPARE(caixas.pedidos[0].titulo, QStringLiteral("Pessoas"));
        QCOMPARE(caixas.pedidos[0].texto,
            QStringLiteral("✅ Rui Dias está em Pessoas (complete o CPF e o endereço lá)."));
        // Registering reloads the list; the lead stays selected, and its button goes off because
        // it is now linked.
        QCOMPARE(tela.idSelecionado(), id);
        QVERIFY(!botao(&tela, "Cadastrar em Pessoas")->isEnabled());

        // The queue holds button positions in the order the box shows them: 0 is the first button,
        // 1 the second.
        caixas.fila = {1}; // Não
        tela.excluir();
        QCOMPARE(caixas.pedidos.last().texto,
            QStringLiteral("Apagar Rui Dias e todo o histórico dele?\n\nIsso não tem volta."));
        // Reads the lead back from the database: after "Não" it must still be there.
        QCOMPARE(Crm::carregar(id, OkExigido(), nullptr).id, id);
        caixas.fila = {0}; // Sim
        tela.excluir();
        // Loading a lead that no longer exists gives a record with id 0 and is not a read error,
        // hence the comparison with zero here. A failed read is the case handled by
        // telaComOInteressadoQueNaoSeLe.
        QCOMPARE(Crm::carregar(id, OkExigido(), nullptr).id, qint64(0));
        QCOMPARE(tela.idSelecionado(), qint64(0));
    }

    // Quando os interessados deixam de se ler depois da lista, a tela segue o que
    // a lista leu: o ligado a Pessoas não se cadastra de novo, a pergunta de
    // excluir tem o nome, e cadastrar diz que não leu (não que ele sumiu) e não
    // cria ninguém.
    void telaComOInteressadoQueNaoSeLe()
    {
        nivel(3);
        const qint64 ligado = lead(QStringLiteral("Ligado"));
        const qint64 solto = lead(
            QStringLiteral("Solto"), QStringLiteral("novo"), QStringLiteral("(48) 98888-1111"));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (5, 'P')")));
        QVERIFY(Apoio::sql(
            QStringLiteral("UPDATE crm_interessados SET id_pessoa = 5 WHERE id = ?"), {ligado}));
        CrmView tela(nullptr);
        auto* tabela = filho<QTableWidget>(&tela, "tabela");
        QCOMPARE(tabela->rowCount(), 2);
        // Done after the view has filled its table: the rows remain on screen while any later read
        // of the leads fails.
        QVERIFY(Apoio::sql("ALTER TABLE crm_interessados RENAME TO crm_interessados_fora"));
        // Selects by the id kept in column 0 under Qt::UserRole, so the order of the rows doesn't
        // matter. tela.atualizar(id) wouldn't do here, since it would reload the list from the
        // table that is now gone.
        const auto escolher = [tabela](qint64 id) {
            for (int r = 0; r < tabela->rowCount(); ++r)
                if (tabela->item(r, 0)->data(Qt::UserRole).toLongLong() == id)
                    tabela->selectRow(r);
        };
        escolher(ligado);
        QCOMPARE(tela.idSelecionado(), ligado);
        QVERIFY(!botao(&tela, "Cadastrar em Pessoas")->isEnabled());

        Respostas caixas;
        // Declining is enough, because what is tested is the name in the question: it has to come
        // from the list, as the lead can't be loaded any more.
        caixas.fila = {1}; // Não
        tela.excluir();
        QCOMPARE(caixas.textos(),
            QStringList{"Apagar Ligado e todo o histórico dele?\n\nIsso não tem volta."});

        escolher(solto);
        QVERIFY(botao(&tela, "Cadastrar em Pessoas")->isEnabled());
        tela.cadastrarEmPessoas();
        // The second box is the registration's warning; the first was the deletion question above.
        QCOMPARE(caixas.pedidos.size(), 2);
        const QString aviso = caixas.pedidos[1].texto;
        QVERIFY2(aviso.startsWith(QStringLiteral(
                     "Não foi possível cadastrar:\nnão foi possível ler o interessado: ")),
            qPrintable(aviso));
        // "não está mais" would tell the user that the lead was deleted, which a failed read
        // doesn't show.
        QVERIFY2(!aviso.contains(QLatin1String("não está mais")), qPrintable(aviso));
        // Only the person inserted at the start: the failed registration left nobody half created.
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM pessoas")).toInt(), 1);
        // After the failure the label admits that the leads weren't read instead of giving a count
        // such as zero.
        QCOMPARE(filho<QLabel>(&tela, "contagem")->text(),
            QStringLiteral("Não foi possível ler os interessados."));
    }

    // A double click is for looking: the record opens with its fields locked, unlike the editing
    // path that other tests take.
    void doisCliquesAbremTravada()
    {
        const qint64 id = lead(QStringLiteral("Dois Cliques"));
        CrmView tela(nullptr);
        tela.show();
        auto* tabela = filho<QTableWidget>(&tela, "tabela");
        bool travada = false;
        QString titulo;
        // The window is modal, so its state is copied out and it is closed from inside the
        // callback; the comparisons are made afterwards in the test body. The captured locals
        // outlive the callback because the test waits for the title below.
        Modais::quandoAbrir([&travada, &titulo](QWidget* w) {
            titulo = w->windowTitle();
            travada = w->findChild<QLineEdit*>(QStringLiteral("nome"))->isReadOnly();
            botao(w, QStringLiteral("Fechar"))->click();
        });
        // visualItemRect answers in viewport coordinates, so the mouse events are sent to the
        // viewport and not to the table, whose headers would shift the point.
        const QRect celula = tabela->visualItemRect(tabela->item(0, 1));
        QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, celula.center());
        QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, celula.center());
        QTRY_COMPARE(titulo, QStringLiteral("Dois Cliques"));
        QVERIFY(travada);
        QCOMPARE(tela.idSelecionado(), id);
    }

    // Accepts the dialog with its own suggestions and then checks their effect: the lead goes from
    // "contato" to "visita", and a single unfinished activity is stored for tomorrow at 10:00.
    void agendarVisitaPelaTela()
    {
        const qint64 id = lead(QStringLiteral("Visita Marcada"), QStringLiteral("contato"));
        CrmView tela(nullptr);
        tela.atualizar(id);
        // O diálogo da visita abre sobre a ficha; agendado, fecha-se a ficha.
        Modais::quandoAbrir(
            [](QWidget* w) {
                w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                // Puts off closing the record to a later turn of the event loop, so that the click
                // on Ok is fully handled and the dialog is gone before the window under it is
                // closed.
                QTimer::singleShot(0, qApp, [] {
                    // The record's window is recognised by containing a CrmFicha, because the
                    // "Fechar" button belongs to the window around the record and not to the
                    // record itself.
                    for (QWidget* j : QApplication::topLevelWidgets())
                        if (j->isVisible() && j->findChild<CrmFicha*>())
                            botao(j, QStringLiteral("Fechar"))->click();
                });
            },
            nullptr, 5000, &CrmAtividadeDialog::staticMetaObject);
        // This click returns only after both windows have closed, so the lines below can read the
        // database without waiting.
        botao(&tela, "Agendar visita...")->click();
        QCOMPARE(Crm::carregar(id, OkExigido(), nullptr).etapa, QStringLiteral("visita"));
        const auto h = Crm::historico(id, OkExigido());
        QCOMPARE(h.size(), 1);
        QCOMPARE(h[0].agendadoPara, QDateTime(QDate::currentDate().addDays(1), QTime(10, 0)));
        QVERIFY(!h[0].feito);
        auto* tabela = filho<QTableWidget>(&tela, "tabela");
        QCOMPARE(tela.idSelecionado(), id);
        QCOMPARE(tabela->item(0, 3)->text(), QStringLiteral("Visita"));
        // Tomorrow's visit falls within the amber range tested by coresDaProximaVisita.
        QCOMPARE(tabela->item(0, 5)->foreground().color(), Temas::tom(Temas::Tom::Ambar));
    }

    // Covers the time between asking the site and getting the reply: first with the view open
    // until the end, then with the view destroyed while the reply is still on its way.
    void ocupadoEnquantoBusca()
    {
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);
        ApoioAnuncios::apontar(*m_banco, *sim);
        Simulador::Resposta r = Simulador::Resposta::texto(
            R"({"interessados":[],"ultima_seq":0})", 200, "application/json");
        // The 300 ms delay guarantees an interval in which the busy state can be observed; with an
        // immediate reply the checks below would have little to catch.
        r.atrasoMs = 300;
        sim->roteirizar(QStringLiteral("/v1/interessados"), r);
        Respostas caixas;
        {
            CrmView tela(nullptr);
            tela.buscarDoSite(true);
            // Checked right after the call, with no wait: the button goes off and the cursor
            // changes before buscarDoSite returns, which keeps a second click from starting
            // another search.
            QVERIFY(!botao(&tela, "Buscar do site")->isEnabled());
            QVERIFY(QApplication::overrideCursor());
            QTRY_VERIFY_WITH_TIMEOUT(!Crm::importando(), 30000);
            QVERIFY(botao(&tela, "Buscar do site")->isEnabled());
            QCOMPARE(caixas.textos(), QStringList{"Nenhum interessado novo do site."});
            // A resposta que chega depois da tela fechada não mexe em nada, e o cursor volta.
            sim->roteirizar(QStringLiteral("/v1/interessados"), r);
            // The block ends right after this call, so the view is destroyed with the delayed
            // reply still pending.
            tela.buscarDoSite(true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!Crm::importando(), 30000);
        // The override cursor belongs to the application and not to the view, so it has to be
        // restored even when the view that set it no longer exists.
        QVERIFY(!QApplication::overrideCursor());
        // Still only the box from the first search: the second one had no view left to report to.
        QCOMPARE(caixas.pedidos.size(), 1);
        qunsetenv("VINDARA_API");
    }

    // abrirFicha doesn't return until the window closes, so the typing, saving and closing are
    // prepared first. Afterwards the list must have reloaded with the new lead already selected.
    void fichaNovaPelaTela()
    {
        CrmView tela(nullptr);
        Modais::quandoAbrir([](QWidget* w) {
            auto* ficha = w->findChild<CrmFicha*>();
            ficha->findChild<QLineEdit*>(QStringLiteral("nome"))->setText(QStringLiteral("Nova"));
            ficha->findChild<QLineEdit*>(QStringLiteral("email"))
                ->setText(QStringLiteral("n@x.br"));
            // "Salvar" is looked up inside the record and "Fechar" in the window around it. Saving
            // first locks the form, so closing doesn't bring up the question about unsaved
            // changes.
            botao(ficha, QStringLiteral("Salvar"))->click();
            botao(w, QStringLiteral("Fechar"))->click();
        });
        tela.abrirFicha(0, true, false);
        QCOMPARE(filho<QTableWidget>(&tela, "tabela")->rowCount(), 1);
        QVERIFY(tela.idSelecionado() > 0);
        QCOMPARE(
            Crm::carregar(tela.idSelecionado(), OkExigido(), nullptr).nome, QStringLiteral("Nova"));
    }

    void niveis_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("só ver") << 1;
        QTest::newRow("mudar") << 2;
        QTest::newRow("apagar") << 3;
    }
    // Each level adds to the one below it: n >= 2 brings the buttons that create or change, n >= 3
    // those that delete, and "Exibir" is there for all three. Buttons without permission are
    // hidden and not merely disabled.
    void niveis()
    {
        QFETCH(int, n);
        nivel(n);
        const qint64 id = lead(QStringLiteral("Nível"));
        CrmView tela(nullptr);
        // isVisible() is false for any widget whose window isn't shown, so without this line the
        // comparisons would say nothing about permissions.
        tela.show();
        for (const char* b : {"Novo interessado", "Agendar visita...", "Cadastrar em Pessoas",
                 "Buscar do site", "Alterar"})
            QCOMPARE(botao(&tela, QString::fromUtf8(b))->isVisible(), n >= 2);
        QCOMPARE(botao(&tela, "Excluir")->isVisible(), n >= 3);
        QVERIFY(botao(&tela, "Exibir")->isVisible());

        CrmFicha ficha(nullptr);
        ficha.show();
        ficha.abrir(id, true);
        // Os botões do histórico estão noutra aba: vale o estado de cada um.
        for (const char* b : {"Registrar contato...", "Agendar visita...", "Feito"})
            QCOMPARE(!botao(&ficha, QString::fromUtf8(b))->isHidden(), n >= 2);
        QCOMPARE(!botao(&ficha, "Apagar")->isHidden(), n >= 3);
        // abrir was asked for editing, yet level 1 keeps the fields locked: the permission
        // prevails over the argument. The same goes for novo() just below.
        QCOMPARE(filho<QLineEdit>(&ficha, "nome")->isReadOnly(), n < 2);
        ficha.novo();
        QCOMPARE(filho<QLineEdit>(&ficha, "nome")->isReadOnly(), n < 2);
        Respostas caixas(1); // Descartar
        QVERIFY(ficha.podeSair());
        // From level 2 up, the new record is open for editing, so leaving asks with three buttons.
        // At level 1 it was locked all along, there is nothing to lose and no question appears.
        if (n >= 2)
            QCOMPARE(caixas.pedidos.value(0).botoes.size(), 3);
        else
            QVERIFY(caixas.pedidos.isEmpty());
        Usuarios::sair();
    }

    // Each row gives the form's contents and the expected result. When a message is given, saving
    // must fail with exactly that text; "foco" names the field that should then receive the
    // cursor.
    void salvarConfere_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("celular");
        QTest::addColumn<QString>("email");
        QTest::addColumn<qint64>("minimo");
        QTest::addColumn<qint64>("maximo");
        QTest::addColumn<QString>("mensagem"); // vazia: grava
        QTest::addColumn<QString>("foco");
        // Three spaces count as a blank name, and this is reported although the phone is filled
        // in.
        QTest::newRow("nome em branco") << "   "
                                        << "48999990000"
                                        << "" << qint64(0) << qint64(0) << "Preencha o nome."
                                        << "nome";
        QTest::newRow("sem contato") << "Ana"
                                     << ""
                                     << "" << qint64(0) << qint64(0)
                                     << "Preencha o celular ou o e-mail (como falar com ele)."
                                     << "celular";
        // Values are in centavos: a minimum of 50000 (R$ 500,00) against a maximum of 40000 (R$
        // 400,00). The e-mail alone satisfies the contact rule, and so the check on values is
        // reached. No focus is expected in this row.
        QTest::newRow("mínimo maior") << "Ana"
                                      << ""
                                      << "a@x.br" << qint64(50000) << qint64(40000)
                                      << "O valor mínimo está maior que o máximo."
                                      << "";
        // A maximum of 0 means no ceiling, so 50000 against 0 is accepted and not taken for a
        // minimum above the maximum. The doubled space in the name is there to be reduced to one
        // on saving.
        QTest::newRow("sem teto") << "Ana  Lima"
                                  << ""
                                  << "a@x.br" << qint64(50000) << qint64(0) << ""
                                  << "";
    }
    void salvarConfere()
    {
        QFETCH(QString, nome);
        QFETCH(QString, celular);
        QFETCH(QString, email);
        QFETCH(qint64, minimo);
        QFETCH(qint64, maximo);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        CrmFicha ficha(nullptr);
        ficha.show();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus check further down depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&ficha));
        ficha.novo();
        // Starts after novo(), so only signals sent from filling in and saving are counted.
        QSignalSpy mudou(&ficha, &CrmFicha::mudou);
        filho<QLineEdit>(&ficha, "nome")->setText(nome);
        filho<QLineEdit>(&ficha, "celular")->setText(celular);
        filho<QLineEdit>(&ficha, "email")->setText(email);
        ficha.findChild<CampoValor*>(QStringLiteral("valorMin"))->setCentavos(minimo);
        ficha.findChild<CampoValor*>(QStringLiteral("valorMax"))->setCentavos(maximo);
        Respostas caixas;
        QCOMPARE(ficha.salvar(), mensagem.isEmpty());
        if (!mensagem.isEmpty()) {
            QCOMPARE(caixas.textos(), QStringList{mensagem});
            // Retried because focus may settle on the field only after the message box has closed
            // and the window is active again.
            if (!foco.isEmpty())
                QTRY_VERIFY(QApplication::focusWidget()
                    && QApplication::focusWidget()->objectName() == foco);
            // A refused save announces no change and leaves the form unlocked, so the user can
            // correct what was typed.
            QCOMPARE(mudou.count(), 0);
            QVERIFY(!filho<QLineEdit>(&ficha, "nome")->isReadOnly());
            return;
        }
        QCOMPARE(mudou.count(), 1);
        QVERIFY(ficha.idInteressado() > 0);
        QCOMPARE(Crm::carregar(ficha.idInteressado(), OkExigido(), nullptr).nome,
            QStringLiteral("Ana Lima"));
        // A successful save locks the form again, and a locked form can be left without a
        // question.
        QVERIFY(filho<QLineEdit>(&ficha, "nome")->isReadOnly());
        QVERIFY(ficha.podeSair());
    }

    // The consent is stored as a moment plus the text agreed to, and the reason for losing a lead
    // exists only in the stage "perdido". The test saves three times to see when these are set,
    // kept and cleared.
    void consentimentoEMotivo()
    {
        const qint64 id = lead(QStringLiteral("Lia"));
        CrmFicha ficha(nullptr);
        ficha.abrir(id, true);
        auto* consentiu = filho<QCheckBox>(&ficha, "consentimento");
        QVERIFY(consentiu->toolTip().startsWith(QStringLiteral("Marque quando")));
        consentiu->setChecked(true);
        auto* etapa = filho<QComboBox>(&ficha, "etapa");
        etapa->setCurrentIndex(etapa->findData(QStringLiteral("perdido")));
        // The record isn't shown in this test, so isVisible() would be false for everything;
        // isVisibleTo asks whether the field would appear if the record did.
        QVERIFY(filho<QLineEdit>(&ficha, "motivo")->isVisibleTo(&ficha));
        filho<QLineEdit>(&ficha, "motivo")->setText(QStringLiteral("achou mais barato"));
        QVERIFY(ficha.salvar());
        Crm::Interessado lido = Crm::carregar(id, OkExigido(), nullptr);
        // The moment is taken when the record is saved, so it can't be compared exactly; less than
        // a minute of difference is accepted.
        QVERIFY(qAbs(lido.consentimentoEm.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(lido.consentimentoTexto, Crm::consentimentoNoBalcao);
        QCOMPARE(lido.motivoPerda, QStringLiteral("achou mais barato"));
        QVERIFY(consentiu->toolTip().startsWith(QStringLiteral("Autorizou em ")));
        QVERIFY(consentiu->toolTip().endsWith(Crm::consentimentoNoBalcao));

        // Salvar de novo guarda o primeiro momento; outra etapa não guarda o motivo.
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE crm_interessados SET consentimento_em = "
                                          "'2025-01-02 03:04:05' WHERE id = ?"),
            {id}));
        // Brings the 2025 moment just written by SQL into the form. Without this reload the form
        // would still hold the moment from the first save, and the check below couldn't tell a
        // kept date from a new one.
        ficha.carregar(id);
        ficha.liberarEdicao();
        etapa->setCurrentIndex(etapa->findData(QStringLiteral("proposta")));
        QVERIFY(!filho<QLineEdit>(&ficha, "motivo")->isVisibleTo(&ficha));
        QVERIFY(ficha.salvar());
        lido = Crm::carregar(id, OkExigido(), nullptr);
        // The box stayed ticked, so saving again doesn't renew the date. The reason is gone
        // because the lead moved from "perdido" to "proposta".
        QCOMPARE(Crm::textoDataHora(lido.consentimentoEm), QStringLiteral("2025-01-02 03:04:05"));
        QCOMPARE(lido.motivoPerda, QString());

        ficha.liberarEdicao();
        // Withdrawing consent clears the moment and the text together, leaving no text without a
        // date.
        consentiu->setChecked(false);
        QVERIFY(ficha.salvar());
        lido = Crm::carregar(id, OkExigido(), nullptr);
        QVERIFY(!lido.consentimentoEm.isValid());
        QCOMPARE(lido.consentimentoTexto, QString());
    }

    // Cancelling depends on what was open. A stored lead goes back to its saved values and can be
    // edited again; a new one has nothing to return to, so the form ends up empty, locked, with id
    // 0 and "Alterar" disabled.
    void cancelarEdicao()
    {
        const qint64 id = lead(QStringLiteral("Guarda"));
        CrmFicha ficha(nullptr);
        ficha.show();
        ficha.abrir(id, true);
        filho<QLineEdit>(&ficha, "nome")->setText(QStringLiteral("Mudado"));
        ficha.cancelarEdicao();
        QCOMPARE(filho<QLineEdit>(&ficha, "nome")->text(), QStringLiteral("Guarda"));
        QVERIFY(filho<QLineEdit>(&ficha, "nome")->isReadOnly());
        QVERIFY(botao(&ficha, "Alterar")->isEnabled());

        ficha.novo();
        filho<QLineEdit>(&ficha, "nome")->setText(QStringLiteral("Rascunho"));
        ficha.cancelarEdicao();
        QCOMPARE(filho<QLineEdit>(&ficha, "nome")->text(), QString());
        QVERIFY(filho<QLineEdit>(&ficha, "nome")->isReadOnly());
        QVERIFY(!botao(&ficha, "Alterar")->isEnabled());
        QCOMPARE(ficha.idInteressado(), qint64(0));
    }

    // A new record counts as unsaved even before anything is typed. Choosing to save runs the
    // usual checks, and as the name is blank the save fails and podeSair returns false, keeping
    // the user on the form.
    void perguntaAoSair()
    {
        CrmFicha ficha(nullptr);
        ficha.novo();
        Respostas caixas;
        caixas.fila = {0, 0}; // Salvar, e o OK do aviso
        QVERIFY(!ficha.podeSair());
        QCOMPARE(caixas.textos(),
            (QStringList{
                "A ficha foi alterada e não foi salva. Salvar agora?", "Preencha o nome."}));
        caixas.fila = {1}; // Descartar
        QVERIFY(ficha.podeSair());
        QVERIFY(ficha.podeSair()); // já travada: sem pergunta
        // Two boxes from the first attempt (the question and the name warning) and one from the
        // discard; the last podeSair adds none.
        QCOMPARE(caixas.pedidos.size(), 3);
    }

    // Registering an activity moves a lead forward but doesn't pull it back in these rows: a note
    // takes "novo" to "contato" and a proposal takes "visita" to "proposta", while "fechado" stays
    // closed and a visit during "proposta" doesn't return the lead to "visita".
    void etapaAndaComAAtividade_data()
    {
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("depois");
        QTest::newRow("primeiro contato") << "novo"
                                          << "contato"
                                          << "nota"
                                          << "contato";
        QTest::newRow("proposta na visita") << "visita"
                                            << "contato"
                                            << "proposta"
                                            << "proposta";
        QTest::newRow("proposta no fechado") << "fechado"
                                             << "contato"
                                             << "proposta"
                                             << "fechado";
        QTest::newRow("visita no contato") << "contato"
                                           << "visita"
                                           << "visita"
                                           << "visita";
        QTest::newRow("visita na proposta") << "proposta"
                                            << "visita"
                                            << "visita"
                                            << "proposta";
    }
    void etapaAndaComAAtividade()
    {
        QFETCH(QString, etapa);
        QFETCH(QString, modo);
        QFETCH(QString, tipo);
        const qint64 id = lead(QStringLiteral("Etapa"), etapa);
        // An earlier note is put in first, so the history ends with two rows and the position of
        // the new one can be checked.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO crm_atividades (id, id_interessado, em, "
                                          "tipo, feito) VALUES (1, ?, ?, 'nota', 1)"),
            {id, Relogio::agoraTexto()}));
        CrmFicha ficha(nullptr);
        ficha.show();
        ficha.abrir(id, false);
        QSignalSpy mudou(&ficha, &CrmFicha::mudou);
        // Has to come before dialogoAtividade, which waits inside the dialog until it is answered.
        responderAtividade(tipo, QStringLiteral("combinado"));
        ficha.dialogoAtividade(modo);
        // A single signal, even in the rows where both the activity and the lead's stage were
        // written.
        QCOMPARE(mudou.count(), 1);
        // QTEST fetches the expected stage from the "depois" column itself, which is why that
        // column has no QFETCH above.
        QTEST(Crm::carregar(id, OkExigido(), nullptr).etapa, "depois");
        // The record switches to the history tab, index 1, so the user sees what was just
        // registered.
        QCOMPARE(ficha.findChild<QTabWidget*>()->currentIndex(), 1);
        auto* h = filho<QTableWidget>(&ficha, "historico");
        QCOMPARE(h->rowCount(), 2);
        // A visita marcada para amanhã fica acima do que já foi feito.
        QCOMPARE(h->item(0, 1)->text(), Crm::nomeDoTipoAtividade(tipo));
        QCOMPARE(h->item(0, 2)->text(), QStringLiteral("combinado"));
        QVERIFY(filho<QLineEdit>(&ficha, "nome")->isReadOnly());
    }

    // Sem o histórico lido, a aba não fica vazia como se nada tivesse havido:
    // diz que não leu, e não há registro a marcar nem a apagar.
    void historicoQueNaoFoiLido()
    {
        const qint64 id = lead(QStringLiteral("Sem histórico"));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO crm_atividades (id, id_interessado, em, "
                                          "tipo, feito) VALUES (1, ?, ?, 'nota', 0)"),
            {id, Relogio::agoraTexto()}));
        // One activity is stored before the table goes, so an empty history would be a false
        // statement and not just a missing message.
        QVERIFY(Apoio::sql("ALTER TABLE crm_atividades RENAME TO crm_atividades_fora"));
        CrmFicha ficha(nullptr);
        ficha.abrir(id, false);
        auto* h = filho<QTableWidget>(&ficha, "historico");
        // The notice takes up a table row of its own: a count of 1 here doesn't mean one activity.
        QCOMPARE(h->rowCount(), 1);
        QCOMPARE(h->item(0, 0)->text(),
            QStringLiteral("Não foi possível ler o histórico do interessado."));
        Respostas caixas;
        // Puts the cursor on the notice, the only row there is. Both actions must recognise that
        // no activity lies behind it and stop, without even the deletion question.
        h->setCurrentCell(0, 0);
        ficha.marcarFeito();
        ficha.apagarAtividade();
        QVERIFY(caixas.textos().isEmpty());
        QCOMPARE(h->item(0, 0)->text(),
            QStringLiteral("Não foi possível ler o histórico do interessado."));
    }

    // A ficha do interessado que não se lê não fica vazia e calada: diz que não
    // leu, fica travada e não deixa salvar os campos vazios por cima do gravado.
    void fichaDoInteressadoQueNaoSeLe_data()
    {
        // A lead is read both on opening and when an edit is cancelled, since cancelling restores
        // the stored values; the two routes must end in the same locked state.
        QTest::addColumn<bool>("aoCancelar");
        QTest::newRow("ao abrir") << false;
        QTest::newRow("ao cancelar a edição") << true;
    }
    void fichaDoInteressadoQueNaoSeLe()
    {
        QFETCH(bool, aoCancelar);
        nivel(3);
        const qint64 id = lead(QStringLiteral("Ana Lima"));
        CrmFicha ficha(nullptr);
        auto* nome = filho<QLineEdit>(&ficha, "nome");
        // In this case the lead loads normally and is edited first, and the table disappears only
        // afterwards, so the failure is met by a form that is already filled and unlocked.
        if (aoCancelar) {
            ficha.abrir(id, true);
            nome->setText(QStringLiteral("Outro Nome"));
        }
        QVERIFY(Apoio::sql("ALTER TABLE crm_interessados RENAME TO crm_interessados_fora"));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[Crm\\] interessado %1 não lido: ").arg(id)));
        if (aoCancelar)
            botao(&ficha, "Cancelar")->click();
        else
            ficha.abrir(id, true);

        const QString titulo = filho<QLabel>(&ficha, "tituloFicha")->text();
        QVERIFY2(titulo.startsWith(QStringLiteral("Não foi possível ler o interessado: ")),
            qPrintable(titulo));
        QCOMPARE(ficha.titulo(), QStringLiteral("Interessado não lido"));
        // In the cancelling case this also shows that the typed "Outro Nome" was wiped and not
        // left looking like the stored name.
        QCOMPARE(nome->text(), QString());
        QVERIFY(nome->isReadOnly());
        for (const char* b : {"Alterar", "Salvar", "Registrar contato...", "Feito", "Apagar"})
            QVERIFY2(!botao(&ficha, QString::fromUtf8(b))->isEnabled(), b);
        auto* historico = filho<QTableWidget>(&ficha, "historico");
        QCOMPARE(historico->rowCount(), 1);
        QCOMPARE(historico->item(0, 0)->text(),
            QStringLiteral("Não foi possível ler o interessado: o histórico dele não foi lido."));
        // Clicking a disabled button does nothing in Qt, so liberarEdicao and salvar are also
        // called directly: the refusal has to be in the record itself and not only in its buttons.
        botao(&ficha, "Alterar")->click();
        ficha.liberarEdicao();
        QVERIFY(nome->isReadOnly());
        QVERIFY(!ficha.salvar());

        // O perfil vazio não vira "todos os imóveis combinam".
        ficha.findChild<QTabWidget*>()->setCurrentIndex(2);
        // An empty profile sets no limits and would match every property, so the search isn't made
        // at all and the label says why.
        QCOMPARE(filho<QLabel>(&ficha, "explicacao")->text(),
            QStringLiteral("Não foi possível ler o interessado: os imóveis do perfil dele não "
                           "foram procurados."));
        QVERIFY(!botao(&ficha, "Mandar pelo meu WhatsApp")->isEnabled());

        // Putting the table back allows a last look at the stored name, which must not have been
        // replaced by the blank fields.
        QVERIFY(Apoio::sql("ALTER TABLE crm_interessados_fora RENAME TO crm_interessados"));
        QCOMPARE(Crm::carregar(id, OkExigido(), nullptr).nome, QStringLiteral("Ana Lima"));
    }

    // Os imóveis que combinam e não se leem não viram "nenhum imóvel combina".
    void compativeisQueNaoSeLeem_data()
    {
        // Two separate steps can fail: finding the matching properties, and describing the ones
        // found. Each row breaks one of them by renaming a table, and the screen must answer
        // alike.
        QTest::addColumn<QString>("estrago");
        QTest::newRow("a consulta") << QStringLiteral("ALTER TABLE contratos RENAME TO fora");
        QTest::newRow("as descrições") << QStringLiteral("ALTER TABLE grupos RENAME TO fora");
    }
    void compativeisQueNaoSeLeem()
    {
        QFETCH(QString, estrago);
        // A property has to exist, otherwise an empty list would be a true answer and the test
        // would prove nothing.
        QVERIFY(Apoio::sql(QStringLiteral(
            "INSERT INTO imoveis (id, tipo, identificacao, bairro) VALUES (3, 'casa', 'Casa Azul', "
            "'Centro')")));
        const qint64 id = lead(QStringLiteral("Zé Ruela"));
        QVERIFY(Apoio::sql(estrago));
        CrmFicha ficha(nullptr);
        ficha.abrir(id, false);
        // Index 2 is the tab of matching properties, and switching to it is what loads them.
        ficha.findChild<QTabWidget*>()->setCurrentIndex(2);
        QCOMPARE(filho<QLabel>(&ficha, "explicacao")->text(),
            QStringLiteral("Não foi possível ler os imóveis compatíveis."));
        // Unlike the history, this table stays empty and the notice goes to the label above it.
        // Without a property to act on, both buttons are off.
        QCOMPARE(filho<QTableWidget>(&ficha, "compativeis")->rowCount(), 0);
        QVERIFY(!botao(&ficha, "Mandar pelo meu WhatsApp")->isEnabled());
        QVERIFY(!botao(&ficha, "Abrir no site")->isEnabled());
    }

    // Two unfinished visits, one two days ahead and one two days past, show the order and the
    // colours: the later date comes first, in amber, and the overdue one below it, in red.
    void marcadoEFeito()
    {
        const qint64 id = lead(QStringLiteral("Cores"));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, tipo, identificacao) VALUES "
                                          "(3, 'casa', 'Casa Azul')")));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO crm_atividades (id, id_interessado, em, "
                                          "tipo, agendado_para, feito, id_imovel, descricao) "
                                          "VALUES (1, ?, ?, 'visita', ?, 0, 3, 'levar chave'), (2, "
                                          "?, ?, 'visita', ?, 0, 3, '')"),
            {id, Relogio::agoraTexto(), Crm::textoDataHora(QDateTime::currentDateTime().addDays(2)),
                id, Relogio::agoraTexto(),
                Crm::textoDataHora(QDateTime::currentDateTime().addDays(-2))}));
        CrmFicha ficha(nullptr);
        ficha.abrir(id, false);
        auto* h = filho<QTableWidget>(&ficha, "historico");
        QCOMPARE(h->rowCount(), 2);
        // The description joins the property's name and the note with a dash; the second visit has
        // no note, so it shows the name with no dash left over.
        QCOMPARE(h->item(0, 2)->text(), QStringLiteral("Casa Azul — levar chave"));
        QCOMPARE(h->item(1, 2)->text(), QStringLiteral("Casa Azul"));
        QCOMPARE(h->item(0, 3)->text(), QStringLiteral("marcado"));
        QCOMPARE(h->item(0, 3)->foreground().color(), Temas::tom(Temas::Tom::Ambar));
        QCOMPARE(h->item(1, 3)->foreground().color(), Temas::tom(Temas::Tom::Vermelho));
        h->setCurrentCell(0, 0);
        ficha.marcarFeito();
        QCOMPARE(h->item(0, 3)->text(), QStringLiteral("feito"));
        // A finished activity carries no colour of its own: with no brush set, the table's normal
        // text colour applies.
        QCOMPARE(h->item(0, 3)->foreground().style(), Qt::NoBrush);
        Respostas caixas;
        caixas.fila = {0};
        // The row is chosen again because the previous action acted on the first one; the deletion
        // applies to the current row.
        h->setCurrentCell(1, 0);
        ficha.apagarAtividade();
        QCOMPARE(caixas.textos(), QStringList{"Apagar este registro do histórico?"});
        QCOMPARE(h->rowCount(), 1);
    }

    // O histórico que o banco recusa mudar fica como estava: a ficha diz o que
    // não gravou e não avisa a tela de uma mudança que não houve.
    void historicoQueNaoGrava_data()
    {
        // "gatilho" is the SQL command the database will refuse, and it has to match the action
        // picked by "apagar": marking as done is an UPDATE, deleting is a DELETE.
        QTest::addColumn<QString>("gatilho");
        QTest::addColumn<bool>("apagar");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("marcar como feita")
            << "UPDATE" << false << "Não foi possível marcar a atividade como feita:";
        QTest::newRow("apagar") << "DELETE" << true << "Não foi possível apagar a atividade:";
    }
    void historicoQueNaoGrava()
    {
        QFETCH(QString, gatilho);
        QFETCH(bool, apagar);
        QFETCH(QString, aviso);
        nivel(3);
        const qint64 id = lead(QStringLiteral("Recusa"));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO crm_atividades (id, id_interessado, em, "
                                          "tipo, agendado_para, feito) VALUES (1, ?, ?, "
                                          "'visita', ?, 0)"),
            {id, Relogio::agoraTexto(),
                Crm::textoDataHora(QDateTime::currentDateTime().addDays(2))}));
        CrmFicha ficha(nullptr);
        ficha.abrir(id, false);
        auto* h = filho<QTableWidget>(&ficha, "historico");
        QCOMPARE(h->rowCount(), 1);
        h->setCurrentCell(0, 0);
        // Created after the visit was inserted and the record opened, so only the action under
        // test is refused. RAISE(ABORT) undoes the statement and hands "recusado" over as the
        // reason.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER recusa BEFORE %1 ON crm_atividades "
                                          "BEGIN SELECT RAISE(ABORT, 'recusado'); END")
                               .arg(gatilho)));
        QSignalSpy mudou(&ficha, &CrmFicha::mudou);
        Respostas caixas; // o "Sim" do apagar e o OK do aviso
        // The notice is escaped because it goes inside a regular expression. The same sentence
        // must appear in the log and in the box, both followed by the database's reason.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^\\[Crm\\] %1 .*recusado").arg(QRegularExpression::escape(aviso))));
        if (apagar)
            ficha.apagarAtividade();
        else
            ficha.marcarFeito();

        // avisou looks only at the last box, so the same check serves for deleting, where the
        // question comes first, and for marking, where the warning is the only box.
        QVERIFY2(avisou(caixas, aviso), qPrintable(caixas.textos().join(QLatin1Char('\n'))));
        QCOMPARE(mudou.count(), 0);
        QCOMPARE(h->rowCount(), 1);
        QCOMPARE(h->item(0, 3)->text(), QStringLiteral("marcado"));
        // Read from the database as well, since the table on screen could be right merely because
        // it wasn't reloaded.
        const QList<Crm::Atividade> gravadas = Crm::historico(id, OkExigido());
        QCOMPARE(gravadas.size(), 1);
        QVERIFY(!gravadas.at(0).feito);
    }

    // O envio pelo WhatsApp que o histórico recusa não some calado.
    void whatsAppQueNaoSeRegistra()
    {
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, tipo, identificacao, bairro) "
                                          "VALUES (1, 'casa', 'Casa 1', 'Centro')")));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO anuncios (id_imovel, situacao, "
                                          "valor_aluguel, url) VALUES (1, 'publicado', "
                                          "'1500.00', 'https://sol.x/1')")));
        const qint64 id = lead(QStringLiteral("Zé Ruela"));
        CrmFicha ficha(nullptr);
        ficha.abrir(id, false);
        ficha.findChild<QTabWidget*>()->setCurrentIndex(2);
        QCOMPARE(filho<QTableWidget>(&ficha, "compativeis")->rowCount(), 1);
        // Only inserting into the history is refused; the matches are already on screen, so the
        // message can still be put together and opened.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON crm_atividades "
                                          "BEGIN SELECT RAISE(ABORT, 'recusado'); END")));
        QSignalSpy mudou(&ficha, &CrmFicha::mudou);
        Respostas caixas;
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[Crm\\] O WhatsApp foi aberto.*recusado")));
        ficha.mandarPorWhatsApp();

        // The link is opened before the history is written, so by the time the record is refused
        // the sending can't be taken back. This is why the box tells of both things.
        QCOMPARE(m_navegador.abertos.size(), 1);
        QCOMPARE(caixas.textos().size(), 1);
        QVERIFY2(avisou(caixas,
                     QStringLiteral("O WhatsApp foi aberto, mas não foi possível "
                                    "registrar o envio no histórico: ")),
            qPrintable(caixas.textos().join(QLatin1Char('\n'))));
        QCOMPARE(mudou.count(), 0);
        QCOMPARE(filho<QTableWidget>(&ficha, "historico")->rowCount(), 0);
        QVERIFY(Crm::historico(id, OkExigido()).isEmpty());
    }

    // A atividade gravou mas a etapa não: a ficha diz isso e mostra a etapa
    // gravada, não a que não foi.
    void etapaQueNaoGrava()
    {
        nivel(3);
        const qint64 id = lead(QStringLiteral("Etapa presa"));
        // Limited to the etapa column so that the activity, stored in another table, still goes
        // in. The result is the half-finished state this test is about.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER recusa BEFORE UPDATE OF etapa ON "
                                          "crm_interessados BEGIN SELECT RAISE(ABORT, "
                                          "'recusado'); END")));
        CrmFicha ficha(nullptr);
        ficha.show();
        ficha.abrir(id, false);
        QSignalSpy mudou(&ficha, &CrmFicha::mudou);
        Respostas caixas;
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[Crm\\] A atividade foi registrada.*recusado")));
        // A note on a lead in "novo" moves it to "contato", as the first row of
        // etapaAndaComAAtividade shows, so the refused stage change is certain to be attempted.
        responderAtividade(QStringLiteral("nota"), QStringLiteral("liguei"));
        ficha.dialogoAtividade(QStringLiteral("contato"));

        QCOMPARE(caixas.textos().size(), 1);
        QVERIFY2(avisou(caixas,
                     QStringLiteral("A atividade foi registrada, mas não foi possível "
                                    "mudar a etapa do interessado: ")),
            qPrintable(caixas.textos().join(QLatin1Char('\n'))));
        QCOMPARE(Crm::carregar(id, OkExigido(), nullptr).etapa, QStringLiteral("novo"));
        QCOMPARE(
            filho<QComboBox>(&ficha, "etapa")->currentData().toString(), QStringLiteral("novo"));
        QCOMPARE(mudou.count(), 1); // a atividade, essa sim, gravou
        QCOMPARE(filho<QTableWidget>(&ficha, "historico")->rowCount(), 1);
        QCOMPARE(Crm::historico(id, OkExigido()).size(), 1);
    }

    // Checks the order of the matches, the message put together for WhatsApp and which listings
    // open on the site. Ten properties are created, two more than a message takes when nothing was
    // chosen.
    void imoveisPeloWhatsApp()
    {
        qputenv("VINDARA_WHATSAPP_URL", "http://127.0.0.1:9/site/whatsapp/");
        for (int n = 1; n <= 10; ++n) {
            QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, tipo, identificacao, "
                                              "bairro) VALUES (?, 'casa', ?, 'Centro')"),
                {n, QStringLiteral("Casa %1").arg(n)}));
            // The rent grows with n: 1100.00 for property 1, 1400.00 for 4, 1600.00 for 6. Each
            // price is different, so a property can be recognised in the message by its price.
            // Only number 4 is published.
            QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO anuncios (id_imovel, situacao, "
                                              "valor_aluguel, url) VALUES (?, ?, ?, ?)"),
                {n, n == 4 ? QStringLiteral("publicado") : QStringLiteral("rascunho"),
                    QStringLiteral("%1.00").arg(1000 + n * 100),
                    QStringLiteral("https://sol.x/%1").arg(n)}));
        }
        const qint64 id = lead(QStringLiteral("Zé Ruela"));
        CrmFicha ficha(nullptr);
        ficha.show();
        ficha.abrir(id, false);
        ficha.findChild<QTabWidget*>()->setCurrentIndex(2);
        auto* t = filho<QTableWidget>(&ficha, "compativeis");
        QCOMPARE(t->rowCount(), 10);
        QVERIFY(filho<QLabel>(&ficha, "explicacao")
                    ->text()
                    .startsWith(QStringLiteral("10 imóvel(is)")));
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("Casa 4")); // publicado: mais pontos
        QCOMPARE(t->item(0, 5)->text(), QStringLiteral("anúncio no ar"));
        // Row 1 is "Casa 1", at 1000 + 1 × 100: behind the published one, the drafts follow in
        // order of id.
        QCOMPARE(t->item(1, 4)->text(), QStringLiteral("R$ 1.100,00"));

        ficha.mandarPorWhatsApp();
        QCOMPARE(m_navegador.abertos.size(), 1);
        // The text travels percent-encoded inside the link, so it is fully decoded before the
        // bullets and the greeting are looked for.
        const QString texto = QUrlQuery(m_navegador.abertos[0])
                                  .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        // With no rows chosen, the message stops at 8 of the 10 matches, and the history below
        // records that same number.
        QCOMPARE(texto.count(QStringLiteral("• ")), 8);
        // The greeting uses only the first name of "Zé Ruela".
        QVERIFY(texto.startsWith(QStringLiteral("Olá, Zé!")));
        QCOMPARE(Crm::historico(id, OkExigido()).value(0).descricao,
            QStringLiteral("Mandei 8 imóvel(is) pelo WhatsApp"));

        // As linhas 2 e 5, escolhidas em qualquer ordem, vão na ordem da lista.
        t->clearSelection();
        // Rows 5 and 2 are selected in reverse on purpose. With "Casa 4" at the top, row 2 holds
        // "Casa 2" (1200.00) and row 5 holds "Casa 6" (1600.00), which gives the 120000 and 160000
        // centavos looked for below.
        t->selectionModel()->select(
            t->model()->index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        t->selectionModel()->select(
            t->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ficha.mandarPorWhatsApp();
        const QString dois = QUrlQuery(m_navegador.abertos[1])
                                 .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        QCOMPARE(dois.count(QStringLiteral("• ")), 2);
        QVERIFY(dois.contains(Texto::reais(120000)) && dois.contains(Texto::reais(160000)));
        QVERIFY(dois.indexOf(Texto::reais(120000)) < dois.indexOf(Texto::reais(160000)));

        t->setCurrentCell(1, 0); // rascunho: sem endereço
        ficha.abrirNoSite();
        // Still the two WhatsApp links. The draft does have a url stored in anuncios, so it is the
        // situation of the listing that keeps it from opening.
        QCOMPARE(m_navegador.abertos.size(), 2);
        t->setCurrentCell(0, 0);
        ficha.abrirNoSite();
        QCOMPARE(m_navegador.abertos.value(2), QUrl(QStringLiteral("https://sol.x/4")));
        qunsetenv("VINDARA_WHATSAPP_URL");
    }

    // A tela, as três abas e o diálogo da atividade desenhados de verdade; com
    // VINDARA_CAPTURAS, as imagens vão para essa pasta (para olhar).
    void desenhar()
    {
        // When the variable isn't set, the screens are still drawn and measured; only saving the
        // images is skipped.
        const QString pasta = qEnvironmentVariable("VINDARA_CAPTURAS");
        const auto guardar = [&pasta](QWidget* w, const QString& nome) {
            QCoreApplication::processEvents(); // os layouts pendentes, antes de desenhar
            const QPixmap p = w->grab();
            // A null or very narrow picture means the widget wasn't really laid out, so this
            // serves as a minimal check even when nobody looks at the images.
            QVERIFY(!p.isNull() && p.width() > 300);
            if (!pasta.isEmpty())
                QVERIFY(p.save(pasta + QLatin1Char('/') + nome + QStringLiteral(".png")));
        };
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, tipo, identificacao, bairro, "
                                          "quartos) VALUES (1, 'apartamento', 'Apto 101 - Ed. "
                                          "Sol', 'Centro', 2), (2, 'casa', 'Casa da Lagoa', "
                                          "'Lagoa', 3)")));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO anuncios (id_imovel, situacao, "
                                          "valor_aluguel, url) VALUES (1, 'publicado', '2350.00', "
                                          "'https://sol.x/1'), (2, 'rascunho', '4100.00', '')")));
        const qint64 id = lead(QStringLiteral("Marina Albuquerque"), QStringLiteral("contato"),
            QStringLiteral("(48) 99123-4567"));
        lead(QStringLiteral("João Pedro Santos"), QStringLiteral("novo"));
        lead(QStringLiteral("Fernanda Lima"), QStringLiteral("visita"));
        // Loaded and saved again with its id, so this updates the same lead, and salvar must
        // return that id and not a new one.
        Crm::Interessado m = Crm::carregar(id, OkExigido(), nullptr);
        m.bairros = QStringLiteral("Centro, Lagoa");
        // In centavos, R$ 4.500,00: both rents (2350.00 and 4100.00) fit under it and both
        // districts are in the profile, which gives the two matches expected at the end.
        m.valorMax = 450000;
        m.origem = QStringLiteral("site");
        m.consentimentoEm = QDateTime::currentDateTime();
        QVERIFY(Crm::salvar(m) == id);
        Crm::Atividade a;
        a.idInteressado = id;
        a.tipo = QStringLiteral("visita");
        a.feito = false;
        a.idImovel = 1;
        a.descricao = QStringLiteral("levar a chave");
        a.agendadoPara = QDateTime(QDate::currentDate().addDays(1), QTime(10, 0));
        QVERIFY(Crm::registrarAtividade(a) > 0);
        a.tipo = QStringLiteral("ligacao");
        // The same object is used for the second activity, so the date and the property left over
        // from the visit have to be cleared along with the change of type.
        a.feito = true;
        a.agendadoPara = QDateTime();
        a.idImovel = 0;
        a.descricao = QStringLiteral("Quer perto da escola das crianças.");
        QVERIFY(Crm::registrarAtividade(a) > 0);

        CrmView tela(nullptr);
        tela.resize(1100, 640);
        tela.show();
        // Waits until the window system has really shown the window before its picture is taken.
        QVERIFY(QTest::qWaitForWindowExposed(&tela));
        tela.atualizar(id);
        guardar(&tela, QStringLiteral("interessados"));

        CrmFicha ficha(nullptr);
        ficha.resize(860, 760);
        ficha.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ficha));
        ficha.abrir(id, false);
        auto* abas = ficha.findChild<QTabWidget*>();
        // Goes through the three tabs, saved as ficha-1 to ficha-3. Stopping at the last one also
        // loads the matches counted below.
        for (int n = 0; n < 3; ++n) {
            abas->setCurrentIndex(n);
            guardar(&ficha, QStringLiteral("ficha-%1").arg(n + 1));
        }
        QCOMPARE(filho<QTableWidget>(&ficha, "compativeis")->rowCount(), 2);

        CrmAtividadeDialog dialogo(&ficha, true, 1);
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        guardar(&dialogo, QStringLiteral("agendar-visita"));
    }

    // "Agendar visita": a data e a hora pelo teclado depois de um clique, e um
    // imóvel de nome comprido não alarga o diálogo além da tela nem corta os botões.
    void agendarVisitaPeloTeclado()
    {
        // Four repetitions make a name of 167 characters, far more than fits on one line of the
        // dialog.
        const QString comprido
            = QStringLiteral("Sobrado de esquina com edícula nos fundos ").repeated(4).trimmed();
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, tipo, identificacao) VALUES "
                                          "(1, 'casa', ?)"),
            {comprido}));
        CrmAtividadeDialog dialogo(nullptr, true, 1);
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        auto* quando = filho<QDateTimeEdit>(&dialogo, "quando");
        // The click lands in the middle of the field and not at its start, which is where a user
        // would probably click too.
        QTest::mouseClick(
            quando, Qt::LeftButton, {}, QPoint(quando->width() / 2, quando->height() / 2));
        QTRY_VERIFY(quando->hasFocus());
        // The digits run on without separators, 28 12 2027 14 30, and must fill day, month, year,
        // hour and minute in turn despite where the click landed.
        QTest::keyClicks(quando, QStringLiteral("281220271430"));
        QCOMPARE(dialogo.atividade(3).agendadoPara, QDateTime(QDate(2027, 12, 28), QTime(14, 30)));
        QVERIFY2(dialogo.width() <= 640, qPrintable(QString::number(dialogo.width())));
        auto* rotulo = filho<QLabel>(&dialogo, "imovel");
        // Finding the last 20 characters shows that the long name was kept to its end and not
        // shortened to make it fit.
        QVERIFY(rotulo->text().contains(comprido.right(20)));
        for (QPushButton* b : dialogo.findChildren<QPushButton*>()) {
            // The buttons may sit inside other widgets, so their corner is converted to the
            // dialog's coordinates before checking that they are within it.
            const QRect r(b->mapTo(&dialogo, QPoint(0, 0)), b->size());
            QVERIFY2(dialogo.rect().contains(r), qPrintable(b->text()));
            // A button narrower than its size hint would cut its caption even while staying inside
            // the dialog.
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        }
    }

    // Sending needs a phone and at least one property. Here the property exists and only the phone
    // is missing, so the refusal must come before any link is opened.
    void semCelularNaoManda()
    {
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, tipo) VALUES (1, 'casa')")));
        const qint64 id = lead(QStringLiteral("Sem Fone"), QStringLiteral("novo"), QString());
        CrmFicha ficha(nullptr);
        ficha.abrir(id, false);
        ficha.carregarCompativeis();
        Respostas caixas;
        ficha.mandarPorWhatsApp();
        QCOMPARE(caixas.textos(),
            QStringList{"Precisa do celular do interessado e de pelo menos um imóvel."});
        QVERIFY(m_navegador.abertos.isEmpty());
        // A record not saved yet has no id to search by or to attach an activity to, so the tab
        // asks for it to be saved and the contact button stays off.
        CrmFicha nova(nullptr);
        nova.novo();
        nova.carregarCompativeis();
        QCOMPARE(filho<QLabel>(&nova, "explicacao")->text(),
            QStringLiteral("Salve o interessado primeiro."));
        QVERIFY(!botao(&nova, "Registrar contato...")->isEnabled());
    }
};

// Creates the QApplication these widgets need and runs the class. As the class is declared in a
// .cpp, its moc output has to be included after it.
QTEST_MAIN(TstCrmTelas)
#include "tst_crm_telas.moc"
