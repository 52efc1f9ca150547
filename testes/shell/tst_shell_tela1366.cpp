// A janela numa tela de notebook (1366 × 768): abre maximizada, nenhuma tela a
// alarga, o menu cabe sem rolar e os valores e situações das tabelas não saem
// cortados com o maior valor do escritório.
#include "Apoio.h"
#include "ApoioShell.h"
#include "Caber.h"
#include "CfgApp.h"
#include "Escritorio.h"
#include "JanelaNaTela.h"
#include "MainWindow.h"
#include "MenuLateralPainel.h"
#include "Modais.h"
#include "TelaDoNotebook.h"
#include "Temas.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

namespace {

// The names are the ones irPara and the menu use. This shorter list serves the test that runs
// without logging in as an administrator; todasAsTelas adds the four others to it.
const QStringList kTelas = {QStringLiteral("Imóveis"), QStringLiteral("Pessoas"),
    QStringLiteral("Contratos"), QStringLiteral("Lançamentos do mês"), QStringLiteral("Cobranças"),
    QStringLiteral("Repasses"), QStringLiteral("Financeiro"), QStringLiteral("Condomínio"),
    QStringLiteral("Nota fiscal"), QStringLiteral("Documentos"),
    QStringLiteral("Informe para o IR"), QStringLiteral("Configurações")};

// As telas do menu que um administrador abre.
QStringList todasAsTelas()
{
    return kTelas
        + QStringList{QStringLiteral("Interessados"), QStringLiteral("Vendas"),
            QStringLiteral("Chamados"), QStringLiteral("Anúncios")};
}

} // namespace

// The helpers return a bool or a list instead of asserting, because a QVERIFY inside a helper
// would leave only the helper and let the test go on. The tests that visit several screens gather
// their problems in a list and fail once at the end, so a single run reports every screen that is
// too wide or cuts a text.
class TesteTela1366 : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> banco;

    // The available area leaves out panels and docks, so it may be smaller than the full screen
    // size that initTestCase checks.
    static QRect tela() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // O botão aparece inteiro na área do menu, como ela está rolada agora.
    static bool aVistaNoMenu(QScrollArea* menu, QWidget* b)
    {
        // isVisible() stays true for a button that is merely scrolled out of sight. Its rectangle
        // is therefore mapped to the viewport and must lie wholly inside it; a button cut at the
        // edge counts as not in sight.
        const QRect noMenu(b->mapTo(menu->viewport(), QPoint(0, 0)), b->size());
        return b->isVisible() && menu->viewport()->rect().contains(noMenu);
    }

    // A janela aberta na tela, exposta e já maximizada.
    static bool abrirMaximizada(MainWindow* w) { return JanelaNaTela::abrir(w, true); }

    // O Sair do menu aparece inteiro, sem rolar.
    static bool sairAVista(QScrollArea* menu)
    {
        // Decides on the first button whose caption is exactly "Sair" and returns false when there
        // is none, so a menu without that button fails as well.
        for (QPushButton* b : menu->findChildren<QPushButton*>()) {
            if (b->text() != QLatin1String("Sair"))
                continue;
            const QRect noMenu(b->mapTo(menu->viewport(), QPoint(0, 0)), b->size());
            return b->isVisible() && menu->viewport()->rect().contains(noMenu);
        }
        return false;
    }

    // Lists the table cells whose text is wider than their column, limited to columns whose title
    // marks a value or a situation; other columns may be cut. A text 70 px wide needs 78 with the
    // allowance, so in a column of 75 it is reported as (78 > 75).
    static QStringList cortes(QWidget* raiz)
    {
        QStringList r;
        for (QAbstractItemView* v : raiz->findChildren<QAbstractItemView*>()) {
            if (!v->isVisible() || !v->model())
                continue;
            auto* t = qobject_cast<QTableView*>(v);
            QHeaderView* h = t ? t->horizontalHeader() : nullptr;
            // Views that are not a QTableView end up without a header here and are skipped.
            if (!h)
                continue;
            const QAbstractItemModel* m = v->model();
            for (int c = 0; c < m->columnCount(); ++c) {
                // A hidden section reports size 0, so without this check each of its texts would
                // be listed as cut.
                if (h->isSectionHidden(c))
                    continue;
                const QString titulo = m->headerData(c, Qt::Horizontal).toString();
                if (!Caber::colunaDeValorOuSituacao(titulo))
                    continue;
                // Goes through the model and not the visible area, so rows further down the table
                // are measured too.
                for (int l = 0; l < m->rowCount(); ++l) {
                    const QString texto = m->index(l, c).data().toString();
                    const int precisa = v->fontMetrics().horizontalAdvance(texto) + 8;
                    if (!texto.isEmpty() && precisa > h->sectionSize(c))
                        r << QStringLiteral("%1/%2: \"%3\" (%4 > %5)")
                                 .arg(raiz->objectName(), titulo, texto)
                                 .arg(precisa)
                                 .arg(h->sectionSize(c));
                }
            }
        }
        return r;
    }

private slots:
    void initTestCase()
    {
        // The limits in this class make sense only on a screen of this size. When initTestCase
        // fails, Qt Test runs none of the test functions.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
    }

    void init()
    {
        Apoio::Escritorio::Pequeno esc;
        QString erro;
        QVERIFY2(JanelaNaTela::novoEscritorio(&banco, &esc, &erro), qPrintable(erro));
        // O maior valor do escritório, em aberto e vencido, no mês de hoje.
        const QDate hoje = QDate::currentDate();
        Apoio::Escritorio::Gravador g;
        // The month is taken from today and the due date lies three days back, so the two may fall
        // in different months: on 2 May the entry belongs to May but was due on 29 April. It is
        // overdue on whatever day the test runs.
        g.lancamento(esc.contratos.first(), esc.pessoas.at(2), esc.imoveis.first(),
            hoje.toString(QStringLiteral("yyyy-MM")), 12345678, hoje.addDays(-3));
        QVERIFY2(g.ok(), qPrintable(g.erro()));
    }

    void cleanup()
    {
        // Dialogs go first, since a test that failed halfway may have left one open, then the
        // login, and last the database they were working on.
        Modais::cancelarTodos();
        Usuarios::sair();
        banco.reset();
    }

    void abreMaximizadaEOMenuCabe()
    {
        MainWindow w;
        QVERIFY(abrirMaximizada(&w));
        // frameGeometry includes the window border, which geometry would leave out.
        QVERIFY2(w.frameGeometry().width() <= tela().width(),
            qPrintable(QString::number(w.frameGeometry().width())));
        QVERIFY(w.frameGeometry().height() <= tela().height());
        // O menu inteiro, Configurações e Sair inclusive, sem rolar.
        QScrollArea* menu = w.menuLateral()->area();
        QVERIFY(menu);
        // A maximum of 0 means the content fits without scrolling. The check is retried because
        // the layout may settle only after the window has appeared.
        QTRY_COMPARE(menu->verticalScrollBar()->maximum(), 0);
        for (QPushButton* b : menu->findChildren<QPushButton*>()) {
            if (!b->isVisible() || !b->isCheckable())
                continue;
            QFont negrito = b->font();
            // The caption is measured in DemiBold whatever weight the button has now, so the width
            // is also enough when the item is drawn bold. Text of 120 px with a 16 px icon needs
            // 120 + 16 + 28 = 164.
            negrito.setWeight(QFont::DemiBold);
            const int precisa = QFontMetrics(negrito).horizontalAdvance(b->text())
                + b->iconSize().width() + 20 + 8;
            QVERIFY2(precisa <= b->width(),
                qPrintable(
                    QStringLiteral("%1: %2 > %3").arg(b->text()).arg(precisa).arg(b->width())));
        }
        QVERIFY(sairAVista(menu));
    }

    // Com as Configurações abertas, os assuntos delas aparecem no menu e tudo
    // ainda cabe: Sair à vista, sem rolar e sem nome cortado, nos dois temas.
    static void osDoisTemas()
    {
        // Shared by the data functions of the tests that repeat themselves per theme, so both use
        // the same column and row names.
        QTest::addColumn<QString>("tema");
        QTest::newRow("padrão") << Temas::padrao();
        QTest::newRow("escuro") << QStringLiteral("grafite");
    }

    void menuComAsConfiguracoesAbertas_data() { osDoisTemas(); }

    void menuComAsConfiguracoesAbertas()
    {
        QFETCH(QString, tema);
        MainWindow w;
        QVERIFY(abrirMaximizada(&w));
        w.aplicarTema(tema);
        QScrollArea* menu = w.menuLateral()->area();
        QPushButton* configuracoes = nullptr;
        // Matched by its beginning because the caption ends with an arrow that changes as the
        // sections open and fold.
        for (QPushButton* b : menu->findChildren<QPushButton*>())
            if (b->text().startsWith(QStringLiteral("Configurações")))
                configuracoes = b;
        QVERIFY(configuracoes);
        QTest::mouseClick(configuracoes, Qt::LeftButton);
        // The section buttons have to exist and be visible before anything is measured; otherwise
        // the menu would be judged without the lines that make it longest.
        QTRY_VERIFY(!w.menuLateral()->botoesDasSecoesConfig().isEmpty()
            && w.menuLateral()->botoesDasSecoesConfig().first()->isVisible());
        Caber::fotografar(&w, QStringLiteral("menu-configuracoes-") + tema);
        QTRY_COMPARE(menu->verticalScrollBar()->maximum(), 0);
        QStringList cortados;
        for (QPushButton* b : menu->findChildren<QPushButton*>()) {
            if (!b->isVisible() || !b->isCheckable())
                continue;
            const bool assunto = w.menuLateral()->botoesDasSecoesConfig().contains(b);
            QFont negrito = b->font();
            negrito.setWeight(QFont::DemiBold);
            // The subjects of Configurações get a larger allowance, 48 px against 28 for ordinary
            // items, so the same caption needs 20 px more there.
            const int precisa = QFontMetrics(negrito).horizontalAdvance(b->text())
                + b->iconSize().width() + (assunto ? 30 + 10 + 8 : 20 + 8);
            if (precisa > b->width())
                cortados
                    << QStringLiteral("%1: %2 > %3").arg(b->text()).arg(precisa).arg(b->width());
        }
        QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QLatin1Char('\n'))));
        QVERIFY(sairAVista(menu));
        // As partes dobradas abrem com um clique, sem gravar nada.
        QPushButton* cadastros = nullptr;
        // Here the arrow comes before the name, so the button is found by its ending.
        for (QPushButton* b : menu->findChildren<QPushButton*>())
            if (b->text().endsWith(QStringLiteral("Cadastros")))
                cadastros = b;
        QVERIFY(cadastros && cadastros->text().startsWith(QStringLiteral("▸")));
        QTest::mouseClick(cadastros, Qt::LeftButton);
        QVERIFY(cadastros->text().startsWith(QStringLiteral("▾")));
        // While the settings are open, folding and unfolding parts is temporary. Cadastros was
        // shown folded and then opened by a click, yet the saved list of folded sections stays
        // empty.
        QCOMPARE(Apoio::cfg(QStringLiteral("menu_secoes_fechadas")), QString());
    }

    // Com as Configurações abertas, abrir de novo Cadastros e depois Dia a dia
    // deixa o Sobre (o último assunto) e o Sair à vista no menu: uma parte aberta
    // por vez, a última escolhida.
    void sobreESairComTudoAberto()
    {
        // The two flags are publish and administrator. An administrator needs no level per module,
        // so the map can be empty.
        ApoioShell::entrarComo({}, true, true);
        MainWindow w;
        QVERIFY(abrirMaximizada(&w));
        QScrollArea* menu = w.menuLateral()->area();
        QString erro;
        QVERIFY2(JanelaNaTela::abrirConfiguracoesEPartes(&w, &erro), qPrintable(erro));
        Caber::fotografar(&w, QStringLiteral("menu-tudo-aberto"));
        // Stays false when no button has this caption, so a folded part and a vanished button both
        // fail. Seeing the button whole shows that the part chosen last is the open one.
        bool achouLancamentos = false;
        for (QPushButton* b : menu->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Lançamentos do mês"))
                achouLancamentos = aVistaNoMenu(menu, b);
        QVERIFY(achouLancamentos);
        QAbstractButton* sobre = w.menuLateral()->botoesDasSecoesConfig().last();
        QCOMPARE(sobre->text(), QStringLiteral("Sobre"));
        QVERIFY(aVistaNoMenu(menu, sobre));
        QVERIFY(sairAVista(menu));
    }

    // Nenhuma tela rola de lado para um administrador, nos dois temas: só as
    // tabelas largas rolam dentro de si.
    void telasSemRolarDeLado_data() { osDoisTemas(); }

    void telasSemRolarDeLado()
    {
        QFETCH(QString, tema);
        ApoioShell::entrarComo({}, true, true);
        MainWindow w;
        QVERIFY(abrirMaximizada(&w));
        w.aplicarTema(tema);
        QStringList problemas;
        for (const QString& nome : todasAsTelas()) {
            w.irPara(nome);
            QWidget* mostrada = w.telaMostrada();
            // A screen that does not open is noted and the loop goes on, so one failure does not
            // hide the results of the screens after it.
            if (!mostrada) {
                problemas << nome + QStringLiteral(": não abriu");
                continue;
            }
            QTRY_VERIFY(mostrada->isVisible());
            mostrada->setObjectName(nome);
            Caber::fotografar(&w, QStringLiteral("tela-%1-%2").arg(nome, tema));
            for (const QString& p : Caber::rolamDeLado(&w) + Caber::foraDaTela())
                problemas << nome + QStringLiteral(": ") + p;
            // A minimum wider than the actual width means the content does not fit even though the
            // window kept its size: a screen that asks for 1180 px and has 1150 is reported.
            if (mostrada->minimumSizeHint().width() > mostrada->width())
                problemas << QStringLiteral("%1 pede %2 px, tem %3")
                                 .arg(nome)
                                 .arg(mostrada->minimumSizeHint().width())
                                 .arg(mostrada->width());
        }
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QLatin1Char('\n'))));
    }

    // Cada tela do menu cabe na largura que a área dela oferece, também com a
    // barra de rolagem do menu à vista: o mínimo da tela (e o da fileira de
    // botões) nunca passa da vista, senão a página inteira rola de lado.
    void telaCabeNaArea_data()
    {
        // Each of the 16 screens gets three rows, 48 in all: the plain menu, the menu with its
        // scroll bar, and the scroll bar together with larger letters. The 0 in pontos marks the
        // rows that ask for no larger letter.
        QTest::addColumn<QString>("tela");
        QTest::addColumn<bool>("menuRolando");
        QTest::addColumn<int>("pontos");
        for (const QString& nome : todasAsTelas()) {
            QTest::addRow("%s", qPrintable(nome)) << nome << false << 0;
            QTest::addRow("%s (menu rolando)", qPrintable(nome)) << nome << true << 0;
            // Uma letra maior, de 12 pt, como a área de trabalho pode dar, com o menu rolando.
            QTest::addRow("%s (letra de 12 pt, menu rolando)", qPrintable(nome))
                << nome << true << 12;
        }
    }

    void telaCabeNaArea()
    {
        QFETCH(QString, tela);
        QFETCH(bool, menuRolando);
        QFETCH(int, pontos);
        ApoioShell::entrarComo({}, true, true);
        MainWindow w;
        QVERIFY(abrirMaximizada(&w));
        QScrollArea* menu = w.menuLateral()->area();
        QVERIFY(menu);
        // Forces the bar to appear even though the menu fits without it, which takes its width
        // from the space available.
        if (menuRolando)
            menu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Must come before irPara so the screen is built and measured with this letter. It needs a
        // name too: an unnamed object would be destroyed at the end of the line.
        const JanelaNaTela::LetraMaior letra(pontos);
        w.irPara(tela);
        QVERIFY(Apoio::esvaziarFila());
        QWidget* mostrada = w.telaMostrada();
        QVERIFY(mostrada);
        QTRY_VERIFY(mostrada->isVisible());
        if (menuRolando)
            QTRY_VERIFY(menu->verticalScrollBar()->isVisible());
        // An offered width of zero would make the comparisons below meaningless, so it is ruled
        // out before measuring.
        const int oferece = Caber::larguraOferecida(mostrada);
        QVERIFY(oferece > 0);
        QStringList problemas;
        const int pede = mostrada->minimumSizeHint().width();
        if (pede > oferece)
            problemas << QStringLiteral("a tela pede %1 px, a área tem %2 (%3 a mais)")
                             .arg(pede)
                             .arg(oferece)
                             .arg(pede - oferece);
        // Runs only when the screen is already too wide and serves to find the cause: it lists the
        // pieces of the layout that need more than the offered width less 40 px. With 1000 px on
        // offer, a piece that needs 970 is listed.
        if (pede > oferece && mostrada->layout())
            for (int i = 0; i < mostrada->layout()->count(); ++i) {
                QLayoutItem* item = mostrada->layout()->itemAt(i);
                const int largura = item->minimumSize().width();
                if (largura > oferece - 40)
                    problemas << QStringLiteral("  a peça %1 (%2) pede %3 px")
                                     .arg(i)
                                     .arg(item->widget() ? item->widget()->metaObject()->className()
                                                         : "fileira")
                                     .arg(largura);
            }
        // Rows of buttons are measured on their own because a row inside a nested scroll area can
        // be too wide without raising the minimum of the whole screen.
        for (QLayout* l : mostrada->findChildren<QLayout*>()) {
            auto* fileira = qobject_cast<QHBoxLayout*>(l);
            if (!fileira || fileira->count() < 3)
                continue;
            int botoes = 0;
            for (int i = 0; i < fileira->count(); ++i)
                if (qobject_cast<QPushButton*>(fileira->itemAt(i)->widget()))
                    ++botoes;
            if (botoes >= 3 && fileira->minimumSize().width() > oferece)
                problemas << QStringLiteral("a fileira de %1 botões pede %2 px, a área tem %3")
                                 .arg(botoes)
                                 .arg(fileira->minimumSize().width())
                                 .arg(oferece);
        }
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QLatin1Char('\n'))));
    }

    // Nomes e imóveis compridos: "Gerar o mês", Repasses e Chamados não cortam
    // uma coluna de texto enquanto outra tem lugar de sobra para mostrá-la inteira.
    void nadaCortadoAoLadoDeLugarSobrando()
    {
        ApoioShell::entrarComo({}, true, true);
        const QDate hoje = QDate::currentDate();
        QString erro;
        // The long names, the calls and the payments are written before the window exists, so its
        // screens find them on their first load.
        QVERIFY2(Apoio::Escritorio::alongarNomes(&erro), qPrintable(erro));
        // Inserts one call per property. The two bound dates fill the placeholders in order:
        // opened today and scheduled for the day after tomorrow.
        QVERIFY(Apoio::sql(
            QStringLiteral("INSERT INTO chamados (id_imovel, aberto_em, descricao, situacao, "
                           "agendado_para) SELECT id, ?, 'Vazamento no banheiro', 'agendado', ? "
                           "FROM imoveis"),
            {hoje.toString(Qt::ISODate), hoje.addDays(2).toString(Qt::ISODate)}));
        // O aluguel do mês, recebido: vai para os repasses.
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE lancamentos SET situacao = 'pago', pago_em = "
                                          "vencimento, valor_pago = valor, forma_pagamento = "
                                          "'pix' WHERE competencia = ?"),
            {hoje.toString(QStringLiteral("yyyy-MM"))}));
        MainWindow w;
        QVERIFY(abrirMaximizada(&w));
        QStringList problemas;
        for (const QString& nome : {QStringLiteral("Repasses"), QStringLiteral("Chamados")}) {
            w.irPara(nome);
            QVERIFY(Apoio::esvaziarFila());
            QWidget* mostrada = w.telaMostrada();
            QVERIFY(mostrada);
            mostrada->setObjectName(nome);
            Caber::fotografar(&w, QStringLiteral("sobra-") + nome);
            problemas << Caber::cortadasComSobra(mostrada);
        }
        w.irPara(QStringLiteral("Lançamentos do mês"));
        bool visto = false;
        // Registered before the click because the callback has to be waiting when the dialog
        // appears. It closes the dialog once the measuring is done and works on problemas and
        // visto by reference, so both must live until it has run.
        Modais::quando([] { return Modais::janela(QStringLiteral("Gerar o mês")); },
            [&](QWidget* d) {
                QVERIFY(Apoio::esvaziarFila());
                d->setObjectName(QStringLiteral("Gerar o mês"));
                Caber::fotografar(d, QStringLiteral("sobra-gerar"));
                problemas << Caber::cortadasComSobra(d);
                visto = true;
                d->close();
            });
        QPushButton* gerar = Modais::botao(w.telaMostrada(), QStringLiteral("Gerar o mês..."));
        QVERIFY(gerar);
        QTest::mouseClick(gerar, Qt::LeftButton);
        // Without this check a dialog that never appeared would leave the list empty and the test
        // would pass. visto is set after the measurements, so it also stays false when the QVERIFY
        // inside the callback ends it early.
        QTRY_VERIFY(visto);
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QLatin1Char('\n'))));
    }

    void nenhumaTelaAlargaNemCortaValores()
    {
        MainWindow w;
        QVERIFY(abrirMaximizada(&w));
        QStringList problemas;
        for (const QString& nome : kTelas) {
            w.irPara(nome);
            QVERIFY(Apoio::esvaziarFila());
            const int largura = w.frameGeometry().width();
            // A maximized window can still grow past the screen when the minimum width of its
            // content demands it, so the width is read again after each change of screen.
            if (largura > tela().width())
                problemas << QStringLiteral("%1 alarga a janela para %2").arg(nome).arg(largura);
            // Looks at the other top-level windows too, since a screen may open one that is wider
            // than the display while the main window keeps its size.
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->isVisible() && t->frameGeometry().width() > tela().width())
                    problemas << QStringLiteral("%1: %2 com %3 px")
                                     .arg(nome, t->metaObject()->className())
                                     .arg(t->frameGeometry().width());
            if (QWidget* mostrada = w.telaMostrada()) {
                // The object name is the prefix of the messages from cortes. A name the screen
                // already has is kept and the menu name fills in only when there is none.
                mostrada->setObjectName(
                    mostrada->objectName().isEmpty() ? nome : mostrada->objectName());
                problemas << cortes(mostrada);
            }
        }
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QLatin1Char('\n'))));
    }
};

// Takes the place of QTEST_MAIN so that TelaDoNotebook::rodar receives the arguments before any
// application object exists. The screen size it is expected to provide is the one initTestCase
// confirms.
int main(int argc, char** argv)
{
    return TelaDoNotebook::rodar<TesteTela1366>(argc, argv, TELA_1366);
}

#include "tst_shell_tela1366.moc"
