/*
 * Drives the chamado form, the list screen and the portal access dialog through their real
 * widgets, against a test database and a simulated portal server. Each test seeds rows, loads a
 * widget, presses buttons found by caption and then compares labels, database rows and requests
 * that reached the simulator. Modal windows would block the run, so the answer to one is armed
 * before the click that opens it: Modais handles the dialogs and Respostas records and answers the
 * message boxes. Several tests rename a table or column on purpose, to prove that a failed read is
 * reported instead of passing for empty data.
 */
#include "ApoioChamados.h"
#include "ImovelNaoLido.h"
#include "OkExigido.h"

#include "AcessoPortalDialog.h"
#include "Caber.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "ChamadoFicha.h"
#include "ChamadosAbaPortal.h"
#include "ChamadosLista.h"
#include "ChamadosPortal.h"
#include "ChamadosView.h"
#include "FichaDialog.h"
#include "Imoveis.h"
#include "Modais.h"
#include "OkExigido.h"
#include "PermissoesTela.h"
#include "Pessoas.h"
#include "Respostas.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace ApoioChamados;

namespace {

// Matches the whole caption, so the three dots in "Concluir..." count. The first match in child
// order wins, and no match gives a null pointer, which the tests that click straight on the result
// do not check: changing a caption in a screen means changing it here too.
QPushButton* botao(QWidget* w, const QString& texto)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

// "V" visível e ligado, "d" visível e desligado, "-" escondido.
QString estado(QWidget* w, const QString& texto)
{
    QPushButton* b = botao(w, texto);
    // isVisibleTo asks whether the button would show if w were shown, so forms that were only
    // loaded can be examined without opening a window. A caption that does not exist also gives
    // "-", the same as a hidden button, so a "-" alone does not prove that the button is there.
    if (!b || !b->isVisibleTo(w))
        return QStringLiteral("-");
    return b->isEnabled() ? QStringLiteral("V") : QStringLiteral("d");
}

// Na janela de escolha que vai abrir, marca a linha que tem `texto` e aceita.
void escolherNaLista(const QString& texto)
{
    // Call it before the click that opens the window: the click does not return until that window
    // closes, so nothing after it could answer. The text is captured by copy because the handler
    // runs after this function has returned.
    Modais::quandoAbrir([texto](QWidget* w) {
        auto* tabela = w->findChild<QTableWidget*>();
        // Cells are searched row by row and the first one containing the text decides, so a
        // fragment such as "Casa Amarela" is enough. The guard on tabela makes a window without a
        // table fall through to the rejection below, and empty cells are skipped because item()
        // gives null for them.
        for (int r = 0; tabela && r < tabela->rowCount(); ++r)
            for (int c = 0; c < tabela->columnCount(); ++c)
                if (tabela->item(r, c) && tabela->item(r, c)->text().contains(texto)) {
                    tabela->selectRow(r);
                    qobject_cast<QDialog*>(w)->accept();
                    return;
                }
        // Reached when no cell matched. Closing the window with a refusal lets the test go on and
        // fail in its own comparisons, where leaving it open would hold the run.
        qobject_cast<QDialog*>(w)->reject();
    });
}

// Only the level on "chamados" varies; "pessoas" stays at 3, so what disappears from the screens
// can be put down to the level under test. The user is built in memory and takes effect when
// handed to Usuarios::definirAtual.
Usuarios::Usuario comNivel(int nivel)
{
    Usuarios::Usuario u;
    u.id = 9;
    u.login = QStringLiteral("consulta");
    u.permissoes = {{QStringLiteral("chamados"), nivel}, {QStringLiteral("pessoas"), 3}};
    return u;
}

} // namespace

// A ficha, a tela e o diálogo do portal como a pessoa os usa: os botões de cada
// situação, o agendamento, a conclusão pela ficha, os contadores, a busca
// calada do portal e os direitos.
class TstChamadosTelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Rebuilt for each test by init and dropped by cleanup, while the simulator is started once
    // and serves the whole run. That is why tests may rename tables and columns and leave them so.
    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    // Runs once, before the first test. The expected texts are in Brazilian format, such as "R$
    // 250,50" and "30/12", and a default locale affects only the QLocale objects created after it
    // is set, so it comes before any widget.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }
    // Runs before each test and leaves the scene they all count on: Ana (10) owns both properties,
    // and contract 5 ties property 1, Casa Amarela, to the tenant Carla (11). Property 2, Galpão
    // Azul, has no contract, which the tests use as the opposite case. People go in before the
    // properties and the contract that refer to them by id.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        apontar(*m_banco, *m_sim);
        QVERIFY(pessoa(10, QStringLiteral("Ana Dona"), QStringLiteral("ana@exemplo.com")));
        QVERIFY(pessoa(11, QStringLiteral("Carla Inquilina")));
        QVERIFY(pessoa(12, QStringLiteral("Bruno Vizinho")));
        QVERIFY(imovel(1, QStringLiteral("Casa Amarela"), 10));
        QVERIFY(imovel(2, QStringLiteral("Galpão Azul"), 10));
        QVERIFY(contrato(5, 1, 11));
    }
    // Qt Test calls this after a failed test too. Handlers still armed are cancelled first, so
    // that one left by an interrupted test does not answer a window of the next. The user set by
    // nivelUmSoVe is also dropped here, before the database goes.
    void cleanup()
    {
        Modais::cancelarTodos();
        Usuarios::sair();
        m_banco.reset();
    }

    void botoesPorSituacao_data()
    {
        // The six characters follow the button order in the note beside the column. For "V-dVV-",
        // the stored open chamado, Alterar is on, Cancelar hidden, Salvar visible but off, Anotar
        // and Concluir on, and Reabrir hidden.
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("esperado"); // Alterar Cancelar Salvar Anotar Concluir Reabrir
        QTest::newRow("novo") << ""
                              << "-Vddd-";
        QTest::newRow("guardado") << "aberto"
                                  << "V-dVV-";
        // Concluded and cancelled differ in two places. "d-dV-V" keeps Alterar off and hides
        // Concluir, while "V-dVdV" lets a cancelled chamado be altered and shows Concluir switched
        // off. Both accept notes and can be reopened.
        QTest::newRow("concluído") << "concluido"
                                   << "d-dV-V";
        QTest::newRow("cancelado") << "cancelado"
                                   << "V-dVdV";
    }
    void botoesPorSituacao()
    {
        QFETCH(QString, situacao);
        QFETCH(QString, esperado);
        // The empty situation stands for a chamado not yet stored: nothing is inserted and the
        // form receives id 0, which it treats as new. The other rows insert one for property 1 and
        // contract 5 in the given situation.
        const qint64 id = situacao.isEmpty() ? 0 : chamado(1, 5, QStringLiteral("Pia"), situacao);
        ChamadoFicha f(nullptr);
        f.carregar(id);
        QString visto;
        for (const char* b :
            {"Alterar", "Cancelar", "Salvar", "Anotar...", "Concluir...", "Reabrir"})
            visto += estado(&f, QString::fromUtf8(b));
        // Comparing the six states as one string makes a failure show the whole row of buttons at
        // once, not just the first that differs.
        QCOMPARE(visto, esperado);
        // Concluído não tem item na situação: a linha some.
        QCOMPARE(f.findChildren<QComboBox*>().at(2)->isVisibleTo(&f),
            situacao != QLatin1String("concluido"));
        // The first combo is open for choice only on a new chamado; a stored one loads locked,
        // whatever its situation.
        QCOMPARE(f.findChild<QComboBox*>()->isEnabled(), situacao.isEmpty());
        QCOMPARE(f.titulo(),
            id ? QStringLiteral("Chamado nº %1").arg(id) : QStringLiteral("Novo chamado"));
        QVERIFY(f.podeSair()); // sem mudanças, nada pergunta
    }

    // O imóvel do chamado que não se lê não fica em branco na ficha: ela diz que
    // não o leu.
    void imovelQueNaoSeLe()
    {
        const qint64 id = chamado(1, 5);
        QVERIFY(id > 0);
        {
            ChamadoFicha lida(nullptr);
            lida.carregar(id);
            QCOMPARE(lida.findChild<QLabel*>(QStringLiteral("imovel"))->text(),
                QStringLiteral("Casa Amarela"));
        }
        // The normal text was checked first, in a scope of its own, so the later difference can
        // come only from the failed read. The warning has to be announced before carregar, and Qt
        // Test fails the test if it does not appear, so this also proves that the failure is
        // logged.
        QVERIFY(ImovelNaoLido::tirarOsGrupos());
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^\\[Imoveis\\] imóvel 1 não lido: ")));
        ChamadoFicha f(nullptr);
        f.carregar(id);
        QCOMPARE(f.findChild<QLabel*>(QStringLiteral("imovel"))->text(),
            Imoveis::naoLido(QStringLiteral("o imóvel")));
    }

    // O que não se lê não vira um chamado novo, um chamado sem anotações ou um
    // chamado que não veio do portal: a ficha diz o que não leu.
    void leituraQueFalha_data()
    {
        QTest::addColumn<QString>("quebra");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("dito");
        // Renaming a single column leaves the table in place but breaks the query that names it;
        // the next two rows take away a whole table. Each row breaks one reading and names the
        // widget that must tell of it, with the start of the text expected there.
        QTest::newRow("o chamado")
            << "ALTER TABLE chamados RENAME COLUMN competencia_desconto TO fora"
            << "tituloChamado"
            << "Não foi possível ler o chamado: ";
        QTest::newRow("as anotações") << "ALTER TABLE chamado_andamento RENAME TO fora"
                                      << "notasChamado"
                                      << "Não foi possível ler as anotações do chamado.";
        QTest::newRow("o portal") << "ALTER TABLE chamados_portal RENAME TO fora"
                                  << "portalChamado"
                                  << "Não foi possível ler se o chamado veio do portal.";
    }
    void leituraQueFalha()
    {
        QFETCH(QString, quebra);
        QFETCH(QString, widget);
        QFETCH(QString, dito);
        // The chamado is stored before the schema is broken, so that the failure falls on the
        // reading by the form and not on the insertion.
        const qint64 id = chamado(1, 5, QStringLiteral("Pia"), QStringLiteral("cancelado"));
        QVERIFY(Apoio::sql(quebra));
        ChamadoFicha f(nullptr);
        f.carregar(id);
        QWidget* w = f.findChild<QWidget*>(widget);
        QVERIFY(w);
        // The notice appears in two kinds of widget: labels for the title and the portal, a list
        // for the notes. In the list it takes the place of the first note, so item 0 is the one
        // read.
        const QString visto = qobject_cast<QLabel*>(w)
            ? qobject_cast<QLabel*>(w)->text()
            : qobject_cast<QListWidget*>(w)->item(0)->text();
        QVERIFY2(visto.startsWith(dito), qPrintable(visto));
        QVERIFY(w->isVisibleTo(&f));
        // A failed read must not leave the form titled as a new chamado, because saving from that
        // state would create another one.
        QVERIFY(!f.titulo().startsWith(QStringLiteral("Novo")));
    }

    // Reabrir um chamado que não se lê não grava um chamado novo e vazio.
    void reabrirSemLer()
    {
        Respostas r; // "Sim" na pergunta
        const qint64 id = chamado(1, 5, QStringLiteral("Pia"), QStringLiteral("cancelado"));
        ChamadoFicha f(nullptr);
        // The form is loaded while the table is still whole, so it shows Reabrir and holds a
        // complete chamado. The column is renamed only afterwards, which makes the failure fall on
        // the reading done when the button is pressed.
        f.carregar(id);
        QVERIFY(Apoio::sql(
            QStringLiteral("ALTER TABLE chamados RENAME COLUMN competencia_desconto TO fora")));
        botao(&f, QStringLiteral("Reabrir"))->click();
        // One row, still cancelled, shows that nothing was inserted or updated. The two recorded
        // boxes are the question, answered with "Sim", and then the failure notice, which is why
        // the last one is examined.
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamados")).toInt(), 1);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT situacao FROM chamados")).toString(),
            QStringLiteral("cancelado"));
        QCOMPARE(r.pedidos.size(), 2);
        QVERIFY2(r.pedidos.last().texto.startsWith(
                     QStringLiteral("Não foi possível ler o chamado; nada foi mudado.")),
            qPrintable(r.pedidos.last().texto));
    }

    // O contrato do imóvel que não se lê não deixa o chamado como de um imóvel
    // sem contrato.
    void imovelSemLerOContrato()
    {
        Respostas r;
        ChamadoFicha f(nullptr);
        f.carregar(0);
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE contratos RENAME COLUMN inicio TO fora")));
        escolherNaLista(QStringLiteral("Casa Amarela"));
        botao(&f, QStringLiteral("Escolher imóvel..."))->click();
        // The property was found and accepted, yet both ids stay at 0: the choice is dropped as a
        // whole. Keeping the property with contract 0 would look just like a property that has no
        // contract.
        QCOMPARE(f.chamado().id_imovel, qint64(0));
        QCOMPARE(f.chamado().id_contrato, qint64(0));
        QCOMPARE(r.pedidos.size(), 1);
        QVERIFY2(r.pedidos.first().texto.startsWith(
                     QStringLiteral("Não foi possível ler o contrato ativo deste imóvel")),
            qPrintable(r.pedidos.first().texto));
    }

    // "Agendado para" aceita a data digitada depois de um clique, dia, mês e ano.
    void agendadoPeloTeclado()
    {
        Respostas r;
        ChamadoFicha f(nullptr);
        f.carregar(0);
        escolherNaLista(QStringLiteral("Casa Amarela"));
        botao(&f, QStringLiteral("Escolher imóvel..."))->click();
        // A chamado needs a property and a description of the problem before it can be saved, so
        // both are filled in although the test is about the date.
        f.findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("Goteira na sala"));
        auto* situacao = f.findChildren<QComboBox*>().at(2);
        // The situation is found by its stored value and not by its caption or position, so
        // rewording or reordering the items does not disturb the test.
        situacao->setCurrentIndex(situacao->findData(QStringLiteral("agendado")));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto* data
            = qobject_cast<CampoData*>(f.findChild<QWidget*>(QStringLiteral("agendadoPara")));
        QVERIFY(data);
        // The click falls in the middle of the field, not on the day, and the window has to be
        // exposed for the mouse and the focus to work. Even so the first digits typed must go to
        // the day: "28122027" gives 28, 12 and 2027. A day above 12 cannot be mistaken for a
        // month.
        QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(data->width() / 2, data->height() / 2));
        QTRY_VERIFY(data->hasFocus());
        QTest::keyClicks(data, QStringLiteral("28122027"));
        QCOMPARE(data->date(), QDate(2027, 12, 28));
        QVERIFY(f.salvar());
        // Reads the row back from the database, so the typed date is proved to have been stored
        // and not just shown in the field.
        QCOMPARE(Chamados::carregar(f.chamado().id, OkExigido(), nullptr).agendado_para,
            QDate(2027, 12, 28));
    }

    void novoChamadoPeloImovelEAgendado()
    {
        Respostas r;
        ChamadoFicha f(nullptr);
        f.carregar(0);
        QPushButton* salvar = botao(&f, QStringLiteral("Salvar"));
        // Salvar depends on two things, the property and the problem, and the test adds them one
        // at a time: it stays off with neither, is still off with the property alone, and turns on
        // once the text is typed.
        QVERIFY(!salvar->isEnabled());
        escolherNaLista(QStringLiteral("Casa Amarela"));
        botao(&f, QStringLiteral("Escolher imóvel..."))->click();
        // One choice fills three ids: Casa Amarela brings property 1, its contract 5 and that
        // contract's tenant, 11, as the person asking.
        QCOMPARE(f.chamado().id_imovel, qint64(1));
        QCOMPARE(f.chamado().id_contrato, qint64(5));
        QCOMPARE(f.chamado().id_solicitante, qint64(11)); // o inquilino do contrato
        QVERIFY(!salvar->isEnabled()); // falta o problema
        f.findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("Goteira na sala"));
        QVERIFY(salvar->isEnabled());
        auto* situacao = f.findChildren<QComboBox*>().at(2);
        auto* data = f.findChild<QDateEdit*>();
        // The date is locked while the situation is not "agendado". Choosing it opens the field
        // and proposes tomorrow, which is the value saved further on, since the test does not
        // touch the date.
        QVERIFY(!data->isEnabled());
        situacao->setCurrentIndex(situacao->findData(QStringLiteral("agendado")));
        QCOMPARE(data->date(), QDate::currentDate().addDays(1));
        QVERIFY(data->isEnabled());
        // The spy is created after the fields are filled in, so it counts from this point: one
        // save must announce itself once.
        QSignalSpy mudou(&f, &ChamadoFicha::mudou);
        QVERIFY(f.salvar());
        QCOMPARE(mudou.count(), 1);
        const Chamados::Chamado c = Chamados::carregar(f.chamado().id, OkExigido(), nullptr);
        QCOMPARE(c.situacao, QStringLiteral("agendado"));
        QCOMPARE(c.agendado_para, QDate::currentDate().addDays(1));
        QCOMPARE(Chamados::andamento(c.id, OkExigido(), nullptr).first().texto,
            QStringLiteral("Chamado aberto."));
        // The form stays open after saving and already lists the opening note, which the test did
        // not write: the save itself created it.
        QCOMPARE(f.findChild<QListWidget*>()->count(), 1);

        // Outra situação perde a data; trocar só o imóvel conta como mudança.
        botao(&f, QStringLiteral("Alterar"))->click();
        situacao->setCurrentIndex(situacao->findData(QStringLiteral("aberto")));
        QVERIFY(f.salvar());
        QVERIFY(!Chamados::carregar(c.id, OkExigido(), nullptr).agendado_para.isValid());
        botao(&f, QStringLiteral("Alterar"))->click();
        // Pressing Alterar is not a change in itself. The check comes before the new choice, so
        // that the difference seen afterwards is due to the property alone.
        QVERIFY(!f.temMudancas());
        escolherNaLista(QStringLiteral("Galpão Azul"));
        botao(&f, QStringLiteral("Escolher imóvel..."))->click();
        QVERIFY(f.temMudancas());
        // Galpão Azul has no contract and so offers no tenant, and Carla (11), set by the first
        // choice, must survive the change of property.
        QCOMPARE(f.chamado().id_solicitante, qint64(11)); // não troca quem já pediu
        r.fila = {1}; // Descartar
        QVERIFY(f.podeSair());
        QCOMPARE(
            r.pedidos.last().texto, QStringLiteral("A ficha tem mudanças que não foram salvas."));
    }

    void cancelarONovoFechaSemPerguntar()
    {
        Respostas r;
        auto* f = new ChamadoFicha(nullptr);
        FichaDialog d(nullptr, f, QSize(760, 760));
        f->carregar(0);
        // The typed text is an unsaved change, the kind that makes podeSair ask in the previous
        // test. Cancelar on a new chamado has already said what the person wants, so the empty
        // list of boxes at the end is the point here.
        f->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("algo"));
        d.show();
        QVERIFY(d.isVisible());
        botao(f, QStringLiteral("Cancelar"))->click();
        // The closing may be completed through the event loop, so the test waits for it instead of
        // checking right after the click.
        QTRY_VERIFY(!d.isVisible());
        QVERIFY(r.pedidos.isEmpty());
    }

    void concluirPelaFicha()
    {
        Respostas r; // "Sim" na conferência
        const qint64 id = chamado(1, 5, QStringLiteral("Chuveiro"));
        ChamadoFicha f(nullptr);
        f.carregar(id);
        QSignalSpy mudou(&f, &ChamadoFicha::mudou);
        // Handles the conclusion window, not the box that follows it. The value is in cents, so
        // 25050 is the "R$ 250,50" expected in the texts below. The window is left through its own
        // Continuar button, so the path taken is the one a person would follow.
        Modais::quandoAbrir([](QWidget* w) {
            w->findChild<CampoValor*>()->setCentavos(25050);
            auto* paga = w->findChild<QComboBox*>();
            paga->setCurrentIndex(paga->findData(QStringLiteral("inquilino")));
            botao(w, QStringLiteral("Continuar"))->click();
        });
        // The click returns only after the window and the confirmation are both finished, so the
        // checks that follow need no waiting. The one recorded box is the confirmation, answered
        // with "Sim" by Respostas.
        botao(&f, QStringLiteral("Concluir..."))->click();
        QCOMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos.first().titulo, QStringLiteral("Conferir antes de concluir"));
        QVERIFY(r.pedidos.first().texto.startsWith(QStringLiteral("Uma cobrança de R$ 250,50")));
        QVERIFY(r.pedidos.first().texto.endsWith(QStringLiteral("\n\nConcluir o chamado?")));
        QCOMPARE(mudou.count(), 1);
        QCOMPARE(
            Chamados::carregar(id, OkExigido(), nullptr).situacao, QStringLiteral("concluido"));
        QVERIFY(f.findChild<QLabel*>("conclusaoChamado")
                    ->text()
                    .contains(QStringLiteral(
                        "Custo <b>R$ 250,50</b>; quem paga: <b>o inquilino</b>. Cobrado do "
                        "inquilino junto com o aluguel.")));
        QCOMPARE(estado(&f, QStringLiteral("Reabrir")), QStringLiteral("V"));

        // Reabrir: a pergunta e depois a cobrança desfeita.
        botao(&f, QStringLiteral("Reabrir"))->click();
        QCOMPARE(r.pedidos.last().titulo, QStringLiteral("Reabrir o chamado"));
        QCOMPARE(Chamados::carregar(id, OkExigido(), nullptr).situacao, QStringLiteral("aberto"));
        // The same spy has watched since before the conclusion: one signal for concluding and one
        // for reopening. A second signal from either action would show up here as a different
        // total.
        QCOMPARE(mudou.count(), 2);
    }

    void portalNaFichaEComentarioEscapado()
    {
        // The comment written in the portal holds markup characters, which the label must show as
        // text: "<b>" has to reach it as "&lt;b&gt;" and "&" as "&amp;". Without the escaping,
        // what someone typed in the portal would change the formatting of the form.
        const qint64 id = chamado(1, 5);
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO chamados_portal (id_chamado, id_portal, "
                                          "autorizacao, autorizacao_comentario) VALUES (?, 'pc1', "
                                          "'autorizo', 'só <b>se</b> & quando')"),
            {id}));
        // Two empty files are enough, because the number in the caption "Fotos do inquilino (2)"
        // comes from what is in the folder of this chamado and not from the content of the images.
        QVERIFY(QDir().mkpath(Chamados::pastaFotos(id)));
        for (const char* n : {"/a.jpg", "/b.jpg"}) {
            QFile f(Chamados::pastaFotos(id) + QLatin1String(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        ChamadoFicha f(nullptr);
        f.carregar(id);
        QCOMPARE(f.findChild<QLabel*>("portalChamado")->text(),
            Temas::legivelNoHtml(
                QStringLiteral("🌐 Aberto pelo inquilino no portal. <span style='color:#2f9e44'>✅ O "
                               "locador autorizou</span>: só &lt;b&gt;se&lt;/b&gt; &amp; quando")));
        QCOMPARE(estado(&f, QStringLiteral("Fotos do inquilino (2)")), QStringLiteral("V"));
        QCOMPARE(
            estado(&f, QStringLiteral("Pedir autorização ao locador...")), QStringLiteral("V"));
        // A cancelled chamado has nothing left to authorize. The form shows what it last read, so
        // it is loaded again after the direct change to the table.
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE chamados SET situacao = 'cancelado'")));
        f.carregar(id);
        QCOMPARE(
            estado(&f, QStringLiteral("Pedir autorização ao locador...")), QStringLiteral("-"));
    }

    void respostaDepoisDeFecharNaoMostraNada()
    {
        Respostas r;
        const qint64 id = chamado(1, 5, QStringLiteral("Cano"));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO chamados_portal (id_chamado, id_portal) "
                                          "VALUES (?, 'pc1')"),
            {id}));
        // The simulator needs its own view of the data: the chamado pc1, already linked to this
        // one in the local table, and an access with the role of owner for person 10, to whom
        // property 1 belongs.
        m_sim->estado().insert(
            QStringLiteral("portal.chamados"), QVariantMap{{QStringLiteral("pc1"), QVariantMap{}}});
        m_sim->estado().insert(QStringLiteral("portal.acessos"),
            QVariantMap{{QStringLiteral("ac9"),
                QVariantMap{{QStringLiteral("papel"), QStringLiteral("locador")},
                    {QStringLiteral("id_pessoa"), 10}}}});
        Simulador::Resposta demorada = Simulador::Resposta::json(
            {{QStringLiteral("id_autorizacao"), 4}, {QStringLiteral("aviso_whatsapp"), QString()}},
            201);
        // The delay of 300 ms opens the gap the test needs: the request has already left, the
        // reply has not arrived, and the form can be destroyed in between.
        demorada.atrasoMs = 300;
        m_sim->roteirizar(QStringLiteral("/v1/portal/chamados/pc1/autorizacao"), demorada);
        // Created with new, unlike the forms of the other tests, because it must be destroyed in
        // the middle of the test and not at its end.
        auto* f = new ChamadoFicha(nullptr);
        f->carregar(id);
        Modais::quandoAbrir([](QWidget* w) {
            w->findChild<CampoValor*>()->setCentavos(9000);
            qobject_cast<QDialog*>(w)->accept();
        });
        botao(f, QStringLiteral("Pedir autorização ao locador..."))->click();
        // Waits until the request has reached the simulator. Deleting the form before that would
        // not exercise a reply that arrives with nobody to show it.
        QTRY_COMPARE(m_sim->pedidos().size(), 1);
        delete f;
        // A resposta chega e é anotada aqui, mas a ficha já fechou: nenhuma caixa.
        QTRY_COMPARE(Chamados::portalDoChamado(id, OkExigido(), nullptr).autorizacao,
            QStringLiteral("pendente"));
        // Checked after the authorization was stored as "pendente", which proves that the reply
        // was handled. Before that point an empty list would mean nothing.
        QVERIFY(r.pedidos.isEmpty());
    }

    void nivelUmSoVe()
    {
        // The user has to be in place before the permissions are applied to the screens, and
        // cleanup takes it out again.
        Usuarios::definirAtual(comNivel(1));
        const qint64 id = chamado(1, 5);
        // With this row the chamado counts as coming from the portal, the condition under which
        // the form offers "Pedir autorização ao locador...". Without it that button would be
        // hidden anyway and its check below would prove nothing.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO chamados_portal (id_chamado, id_portal) "
                                          "VALUES (?, 'pc1')"),
            {id}));
        ChamadoFicha f(nullptr);
        // The permissions are applied before the loading, which decides by itself which buttons to
        // show. The checks therefore also demand that carregar and show do not bring back what the
        // level hides; they wait, since the hiding may take a turn of the event loop.
        PermissoesTela::aplicar(&f, QStringLiteral("chamados"));
        f.carregar(id);
        f.show();
        for (const char* b : {"Alterar", "Salvar", "Anotar...", "Concluir...", "Escolher imóvel...",
                 "Pedir autorização ao locador..."})
            QTRY_VERIFY2(estado(&f, QString::fromUtf8(b)) == QLatin1String("-"), b);
        ChamadosView v(nullptr);
        PermissoesTela::aplicar(&v, QStringLiteral("chamados"));
        v.show();
        QTRY_COMPARE(estado(&v, QStringLiteral("Novo chamado")), QStringLiteral("-"));
        QCOMPARE(estado(&v, QStringLiteral("Portal...")), QStringLiteral("-"));
        // Searching the portal stays available to someone who can only look. The check accepts the
        // button on or off, as long as it is not hidden.
        QVERIFY(estado(&v, QStringLiteral("Buscar do portal")) != QLatin1String("-"));
    }

    void contadores_data()
    {
        // Two counts travel in one 64-bit number: the urgent ones in the upper 32 bits, the open
        // ones in the lower. So 4294967299 is 1 × 4294967296 + 3, one urgent among three open, and
        // (2 << 32) | 5 is two among five. Without urgent ones the number is simply the total.
        QTest::addColumn<qint64>("contagem");
        QTest::addColumn<QString>("texto");
        QTest::newRow("nenhum") << qint64(0) << "Nenhum chamado aberto. ✅";
        QTest::newRow("um") << qint64(1) << "<b>1</b> chamado aberto.";
        QTest::newRow("três, um urgente")
            << qint64(4294967299LL)
            << Temas::legivelNoHtml(QStringLiteral(
                   "<b>3</b> chamados abertos, <span style='color:#d64545'>1 urgente</span>."));
        QTest::newRow("dois urgentes")
            << ((qint64(2) << 32) | 5)
            << Temas::legivelNoHtml(QStringLiteral("<b>5</b> chamados abertos, <span "
                                                   "style='color:#d64545'>2 urgentes</span>."));
    }
    void contadores()
    {
        QFETCH(qint64, contagem);
        QFETCH(QString, texto);
        QCOMPARE(ChamadosLista::textoContadores(contagem), texto);
    }

    // A visita agendada depois que a lista já se mediu (na mesma tela ou numa
    // aberta de novo, com as larguras lembradas) aparece inteira: a situação
    // nunca sai cortada ("Agend… para …") ao lado do problema esticado.
    void situacaoAgendadaDepoisDaMedida_data()
    {
        QTest::addColumn<bool>("abrirDeNovo");
        QTest::newRow("na mesma tela") << false;
        QTest::newRow("numa tela aberta de novo") << true;
    }
    void situacaoAgendadaDepoisDaMedida()
    {
        QFETCH(bool, abrirDeNovo);
        const qint64 id = chamado(1, 5, QStringLiteral("Torneira pingando"));
        chamado(2, 0, QStringLiteral("Vazamento no banheiro"));
        auto primeira = std::make_unique<ChamadosView>(nullptr);
        primeira->resize(1100, 600);
        // The first screen is shown and its pending events are run so that the columns are
        // measured with the short situation. Only then does the direct change to the table bring
        // the longer text, which those widths did not foresee.
        primeira->show();
        QVERIFY(QTest::qWaitForWindowExposed(primeira.get()));
        QVERIFY(Apoio::esvaziarFila());
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE chamados SET situacao = 'agendado', "
                                          "agendado_para = '2026-12-30' WHERE id = ?"),
            {id}));
        // The new screen is built before the old one is destroyed, because the right side of the
        // assignment is evaluated first. It is sized and shown below just like the other case, so
        // both go through the same checks.
        if (abrirDeNovo)
            primeira = std::make_unique<ChamadosView>(nullptr);
        ChamadosView* v = primeira.get();
        v->recarregar();
        v->resize(1100, 600);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QVERIFY(Apoio::esvaziarFila());
        auto* tabela = v->findChild<QTableView*>();
        // First makes sure that the long text is really in column 5; otherwise the search for cut
        // columns could pass with nothing to cut. match stops at the first hit by default, so 1
        // means found and not that there is a single row like it.
        QCOMPARE(tabela->model()
                     ->match(tabela->model()->index(0, 5), Qt::DisplayRole,
                         QStringLiteral("Agendado para 30/12"))
                     .size(),
            1);
        // Two measurements are joined into one list, so that a failure prints the columns from
        // both, one per line.
        const QStringList cortadas = Caber::colunasCortadas(v, &Caber::colunaDeValorOuSituacao)
            + Caber::cortadasComSobra(v);
        QVERIFY2(cortadas.isEmpty(), qPrintable(cortadas.join(QLatin1Char('\n'))));
    }

    // Sem a contagem lida, a linha dos contadores diz isso e não "Nenhum chamado
    // aberto".
    void contadoresQueNaoLeem()
    {
        // There is an open chamado, so "none open" would be false. The screen counts while it is
        // being built, and the table is therefore renamed before that.
        chamado(1, 5);
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE chamados RENAME TO chamados_fora")));
        ChamadosView v(nullptr);
        QCOMPARE(v.findChild<QLabel*>("contadoresChamados")->text(),
            QStringLiteral("Não foi possível contar os chamados abertos."));
    }

    // A lista que não se lê não passa por "nenhum chamado": a tela diz que não
    // leu, e a contagem que leu continua certa.
    void listaQueNaoLe()
    {
        chamado(1, 5);
        QVERIFY(Apoio::sql(
            QStringLiteral("ALTER TABLE chamados RENAME COLUMN categoria TO categoria_fora")));
        // The list needs the category and the count does not, so one renamed column breaks the
        // first and spares the second. The label must carry the reason too, and the column name in
        // its text shows that the database error was passed on.
        ChamadosView v(nullptr);
        QCOMPARE(v.findChild<QTableView*>()->model()->rowCount(), 0);
        auto* falha = v.findChild<QLabel*>("falhaChamados");
        QVERIFY(falha);
        QVERIFY(falha->isVisibleTo(&v));
        QVERIFY2(falha->text().startsWith(QStringLiteral("Não foi possível ler os chamados: ")),
            qPrintable(falha->text()));
        QVERIFY2(falha->text().contains(QStringLiteral("categoria")), qPrintable(falha->text()));
        QVERIFY(v.findChild<QLabel*>("contadoresChamados")
                    ->text()
                    .startsWith(QStringLiteral("<b>1</b>")));
        QVERIFY(Apoio::sql(
            QStringLiteral("ALTER TABLE chamados RENAME COLUMN categoria_fora TO categoria")));
        // With the column back, a plain reload must recover: the row appears and the notice goes
        // away. The same label is checked again, so the screen has to hide it and not merely stop
        // filling it.
        v.recarregar();
        QCOMPARE(v.findChild<QTableView*>()->model()->rowCount(), 1);
        QVERIFY(!falha->isVisibleTo(&v));
    }

    void listaPeloFiltroEContadores()
    {
        // The spaces and the line break in the description are deliberate: the row must show
        // "Outros: cano furado" on one line, after the category.
        const qint64 aberto = chamado(1, 5, QStringLiteral("  cano\n furado "));
        const qint64 urgente = chamado(
            2, 0, QStringLiteral("Sem luz"), QStringLiteral("aberto"), QStringLiteral("urgente"));
        const qint64 concluido
            = chamado(1, 5, QStringLiteral("Vidro"), QStringLiteral("concluido"));
        // A cost of zero is a recorded value, different from no cost, and must appear as "R$ 0,00"
        // with who paid in the tooltip.
        QVERIFY(Apoio::sql(
            QStringLiteral("UPDATE chamados SET custo = 0, quem_paga = 'imobiliaria' WHERE id = ?"),
            {concluido}));
        ChamadosView v(nullptr);
        auto* tabela = v.findChild<QTableView*>();
        auto* modelo = tabela->model();
        // Two of the three rows appear, since the initial filter leaves the concluded one out. The
        // urgent one comes first although it was created later, and its id is kept in the first
        // column under Qt::UserRole.
        QCOMPARE(modelo->rowCount(), 2);
        QCOMPARE(modelo->index(0, 0).data(Qt::UserRole).toLongLong(), urgente);
        QCOMPARE(modelo->index(0, 4).data().toString(), QStringLiteral("⚠ Urgente"));
        QCOMPARE(modelo->index(1, 3).data().toString(), QStringLiteral("Outros: cano furado"));
        QCOMPARE(modelo->index(1, 2).data().toString(), Imoveis::descricao(1, OkExigido()));
        QCOMPARE(v.findChild<QLabel*>("contadoresChamados")->text(),
            Temas::legivelNoHtml(QStringLiteral(
                "<b>2</b> chamados abertos, <span style='color:#d64545'>1 urgente</span>.")));
        tabela->selectRow(1);
        QCOMPARE(v.idSelecionado(), aberto);
        QVERIFY(botao(&v, QStringLiteral("Abrir..."))->isEnabled());
        // Reloading must keep the person's place: the same chamado remains selected, recognised by
        // its id.
        v.recarregar();
        QCOMPARE(v.idSelecionado(), aberto);
        auto* filtro = v.findChild<QComboBox*>();
        // The new filter removes the selected row, so the selection falls to 0 and Abrir turns
        // off. The model pointer taken at the start is still in use here, so the screen has to
        // refill its model and not replace it. The counters ignore the filter and still say 2.
        filtro->setCurrentIndex(filtro->findData(QStringLiteral("concluido")));
        QCOMPARE(modelo->rowCount(), 1);
        QCOMPARE(modelo->index(0, 6).data().toString(), QStringLiteral("R$ 0,00"));
        QCOMPARE(modelo->index(0, 6).data(Qt::ToolTipRole).toString(),
            QStringLiteral("Quem pagou: a imobiliária"));
        QCOMPARE(v.idSelecionado(), qint64(0));
        QVERIFY(!botao(&v, QStringLiteral("Abrir..."))->isEnabled());
        QVERIFY(v.findChild<QLabel*>("contadoresChamados")
                    ->text()
                    .startsWith(QStringLiteral("<b>2</b>")));
    }

    void buscaCaladaSoComAcessoAtivo()
    {
        {
            ChamadosView v(nullptr);
            // With no access stored there is nobody to ask the portal about. The property tells
            // that the automatic check is over, and only after it does the absence of requests
            // have a meaning.
            QTRY_VERIFY(v.property("portalVerificado").toBool());
            QVERIFY(m_sim->pedidos().isEmpty());
        }
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO portal_acessos (id_acesso, id_pessoa, "
                                          "id_contrato) VALUES ('ac1', 11, 5)")));
        // One event is waiting in the portal for the access just stored. Opening a second screen
        // must fetch it unprompted, store it as a chamado and say so once.
        m_sim->estado().insert(QStringLiteral("portal.eventos"),
            QVariantList{QVariantMap{{"seq", 1}, {"tipo", "chamado_novo"}, {"id_chamado", "pc1"},
                {"id_acesso", "ac1"}, {"id_imovel", 1}, {"descricao", "Torneira"}}});
        Respostas r;
        ChamadosView v(nullptr);
        QTRY_COMPARE(v.findChild<QTableView*>()->model()->rowCount(), 1);
        QTRY_COMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos.first().titulo, QStringLiteral("Portal"));
        QCOMPARE(r.pedidos.first().texto, QStringLiteral("1 chamado(s) novo(s) pelo portal."));
        // Nada novo numa busca calada: nenhuma caixa.
        v.buscarDoPortal(false);
        // The first search has already taken the event, so this one brings nothing. Waiting for
        // its end matters: the count of boxes compared too early would still be 1 even if another
        // were on its way.
        QTRY_VERIFY(!Chamados::buscando());
        QCOMPARE(r.pedidos.size(), 1);
    }

    void abaDaPessoaAbreODialogo()
    {
        ChamadosAbaPortal aba(nullptr);
        aba.mostrarPessoa(11);
        aba.fichaTravada(true);
        auto vista = Modais::quandoAbrir([](QWidget* w) {
            QCOMPARE(
                w->findChild<QLabel*>("pessoaPortal")->text(), Pessoas::descricao(11, OkExigido()));
            // Person 11 is the tenant of an active contract, so the dialog opens with the first
            // role, tenant, marked. For the owner, 10, darCopiarERevogar expects the second.
            QVERIFY(w->findChildren<QRadioButton*>().first()->isChecked());
            qobject_cast<QDialog*>(w)->reject();
        });
        botao(&aba, QStringLiteral("Dar acesso ao portal..."))->click();
        // The comparisons above live inside the handler and would not run if the dialog did not
        // open. This check keeps that case from passing unnoticed.
        QVERIFY(vista->vista);
        QCOMPARE(vista->titulo, QStringLiteral("Acesso ao portal"));
    }

    // Os acessos que não se leem não viram "ainda não tem acesso" nem um
    // "Revogar" que não revoga nada.
    void portalSemLerOsAcessos()
    {
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE portal_acessos RENAME TO fora")));
        ChamadosAbaPortal aba(nullptr);
        aba.mostrarPessoa(11);
        const QString rotulo = aba.findChild<QLabel*>("rotuloPortal")->text();
        QVERIFY2(rotulo.endsWith(
                     QStringLiteral("Não foi possível ler os acessos desta pessoa ao portal.")),
            qPrintable(rotulo));
        // The dialog reads the accesses on its own, so it is checked apart from the tab. It
        // receives the person, the contract (0 for none) and whether the role is tenant.
        AcessoPortalDialog d(nullptr, 10, 0, false);
        QCOMPARE(d.findChild<QLabel*>("acessosPortal")->text(),
            QStringLiteral("Não foi possível ler os acessos desta pessoa."));
        QVERIFY(!botao(&d, QStringLiteral("Revogar o acesso desta pessoa"))->isEnabled());
    }

    // O contrato da inquilina que não se lê não abre o acesso como de outro
    // papel nem dá o imóvel como sem contrato.
    void portalSemLerOContrato()
    {
        Respostas r;
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE contratos RENAME COLUMN inicio TO fora")));
        AcessoPortalDialog d(nullptr, 11, 5, true);
        escolherNaLista(QStringLiteral("Casa Amarela"));
        botao(&d, QStringLiteral("Escolher..."))->click();
        // The dialog already had Carla chosen. The failed search warns and leaves her there, as
        // the next comparison confirms, instead of clearing the choice or replacing it.
        QCOMPARE(r.pedidos.last().texto,
            QStringLiteral("Não foi possível ler o contrato ativo do imóvel; ninguém foi "
                           "escolhido."));
        QCOMPARE(d.findChild<QLabel*>("pessoaPortal")->text(), Pessoas::descricao(11, OkExigido()));

        QVERIFY(Apoio::sql(
            QStringLiteral("ALTER TABLE contrato_pessoas RENAME COLUMN papel TO papel_fora")));
        ChamadosAbaPortal aba(nullptr);
        aba.mostrarPessoa(11);
        aba.fichaTravada(true);
        // Here the handler is a witness: it is tied to the class of the access dialog, and the
        // expected result is that it does not run. The tab cannot tell which role to propose, so
        // it must stop at a message and open nothing.
        auto vista = Modais::quandoAbrir([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); },
            nullptr, 500, &AcessoPortalDialog::staticMetaObject);
        botao(&aba, QStringLiteral("Dar acesso ao portal..."))->click();
        QVERIFY(!vista->vista);
        QCOMPARE(r.pedidos.last().texto,
            QStringLiteral("Não foi possível ver se esta pessoa é inquilina de um contrato ativo; "
                           "o acesso não foi aberto. Tente de novo."));
    }

    void darCopiarERevogar()
    {
        Respostas r;
        AcessoPortalDialog d(nullptr, 10, 0, false);
        QVERIFY(d.findChildren<QRadioButton*>().at(1)->isChecked());
        auto* enviar = d.findChild<QComboBox*>();
        // Without sending by any channel, the link is the only way to deliver the access, which is
        // why the message asks for it to be copied and the copy button must be on.
        enviar->setCurrentIndex(enviar->findData(QStringLiteral("nenhum")));
        botao(&d, QStringLiteral("Dar o acesso"))->click();
        QTRY_COMPARE(r.pedidos.size(), 1);
        QCOMPARE(r.pedidos.first().texto,
            QStringLiteral("✅ Acesso criado. Copie o link e mande à pessoa."));
        auto* link = d.findChild<QLineEdit*>();
        QVERIFY(link->text().contains(QStringLiteral("/portal/a/")));
        QVERIFY(botao(&d, QStringLiteral("Copiar o link"))->isEnabled());
        botao(&d, QStringLiteral("Copiar o link"))->click();
        QCOMPARE(QApplication::clipboard()->text(), link->text());
        QVERIFY(d.findChild<QLabel*>("acessosPortal")
                    ->text()
                    .startsWith(QStringLiteral("Acesso de proprietário ativo (vale até ")));

        // Um acesso de inquilino também: revogar tira os dois.
        QVERIFY(Apoio::sql(
            QStringLiteral("INSERT INTO portal_acessos (id_acesso, papel, "
                           "id_pessoa, expira_em, criado_em) VALUES ('velho', "
                           "'inquilino', 10, '2030-01-31T12:00:00.000Z', '2020-01-01')")));
        // toMap returns a copy, so the added access takes effect in the simulator only when the
        // map is put back. Both sides need to know "velho": the local table lists it and the
        // simulated portal receives its revocation.
        QVariantMap acessos = m_sim->estado().value(QStringLiteral("portal.acessos")).toMap();
        acessos.insert(QStringLiteral("velho"),
            QVariantMap{{QStringLiteral("papel"), QStringLiteral("inquilino")}});
        m_sim->estado().insert(QStringLiteral("portal.acessos"), acessos);
        botao(&d, QStringLiteral("Dar o acesso"))->click();
        QTRY_COMPARE(r.pedidos.size(), 2);
        // Lines are separated by "<br>", so one separator means two accesses: the owner's and the
        // old tenant's. Giving the owner's access a second time did not add a third line.
        QCOMPARE(d.findChild<QLabel*>("acessosPortal")->text().count(QStringLiteral("<br>")), 1);
        botao(&d, QStringLiteral("Revogar o acesso desta pessoa"))->click();
        QTRY_COMPARE(
            Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM portal_acessos WHERE revogado = 0"))
                .toInt(),
            0);
        QTRY_VERIFY(!botao(&d, QStringLiteral("Revogar o acesso desta pessoa"))->isEnabled());
        // One request for each access, two in total. Zero active rows in the table would not be
        // enough, since the portal has to be told about both.
        QCOMPARE(m_sim->pedidosEm(QStringLiteral("/v1/portal/acessos/")).size(), 2);
    }

    // Sem o nome lido, o chamado e o acesso ao portal dizem isso no lugar dele.
    void pessoaQueNaoLe()
    {
        const qint64 id = chamado(1, 5);
        QVERIFY(Apoio::sql(
            QStringLiteral("UPDATE chamados SET id_solicitante = 11 WHERE id = ?"), {id}));
        QVERIFY(Apoio::sql(
            QStringLiteral("ALTER TABLE pessoas RENAME COLUMN tipo_pessoa TO tipo_fora")));
        const QString naoLida = QStringLiteral("(não foi possível ler a pessoa)");
        ChamadoFicha f(nullptr);
        f.carregar(id);
        QStringList rotulos;
        // The text is searched among the labels of the form and must appear exactly once, so the
        // notice shows up for the person asking and is not repeated elsewhere.
        for (const QLabel* l : f.findChildren<QLabel*>())
            rotulos << l->text();
        QCOMPARE(rotulos.count(naoLida), 1);
        AcessoPortalDialog d(nullptr, 11, 5, true);
        QCOMPARE(d.findChild<QLabel*>("pessoaPortal")->text(), naoLida);
    }

    void trocarDePapelLimpaAPessoa()
    {
        Respostas r;
        AcessoPortalDialog d(nullptr, 11, 5, true);
        QCOMPARE(d.findChild<QLabel*>("pessoaPortal")->text(), Pessoas::descricao(11, OkExigido()));
        // Um imóvel sem contrato: avisa e fica quem estava.
        escolherNaLista(QStringLiteral("Galpão Azul"));
        botao(&d, QStringLiteral("Escolher..."))->click();
        QCOMPARE(r.pedidos.last().texto, QStringLiteral("Este imóvel não tem contrato ativo."));
        QCOMPARE(d.findChild<QLabel*>("pessoaPortal")->text(), Pessoas::descricao(11, OkExigido()));
        // The person chosen as tenant does not carry over to the owner role, so the dialog goes
        // back to nobody chosen. The button then only warns, and the empty list of requests shows
        // that nothing was sent to the portal.
        d.findChildren<QRadioButton*>().at(1)->setChecked(true);
        QCOMPARE(
            d.findChild<QLabel*>("pessoaPortal")->text(), QStringLiteral("(ninguém escolhido)"));
        botao(&d, QStringLiteral("Dar o acesso"))->click();
        QCOMPARE(r.pedidos.last().texto, QStringLiteral("Escolha quem vai ter o acesso."));
        QVERIFY(m_sim->pedidos().isEmpty());
    }
};

// Supplies the main function with the QApplication that widgets need. The class with Q_OBJECT is
// declared in this source file and not in a header, so the generated moc code has to be included
// after it.
QTEST_MAIN(TstChamadosTelas)
#include "tst_chamados_telas.moc"
