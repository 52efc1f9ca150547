/*
 * Checks the colour themes against a real main window: what the theme table answers, and what the
 * application palette, status bar, content area and font show once a theme is applied. Each test
 * sets up a fresh test database, builds its own window, applies or steps through themes, and reads
 * the result from the window or from application-wide state. Because palette and font belong to
 * the application, they outlive the window of one test. The saved theme is written before the
 * window is built where the choice at opening is under test.
 */
#include "Apoio.h"
#include "CfgApp.h"
#include "MainWindow.h"
#include "RotuloCortado.h"
#include "Temas.h"

#include <QFrame>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QtTest>

#include <optional>

class TesteTemas : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and before each data row, so a theme saved by
    // one row can't decide what the next window opens with.
    void init()
    {
        banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    }
    // The windows are locals of the test functions, so they are already gone when the database is
    // released here.
    void cleanup() { banco.reset(); }

    void todoTemaTemPaletaCompleta()
    {
        const QStringList ids = Temas::ids();
        QCOMPARE(ids.size(), 15);
        QCOMPARE(ids.first(), Temas::padrao());
        const QRegularExpression hex(QStringLiteral("^#[0-9A-F]{6}$"));
        MainWindow w;
        for (const QString& id : ids) {
            // An unknown id comes back as its own name (see nomesEFontes), so a name that differs
            // from the id shows that the theme really has one.
            QVERIFY2(Temas::nome(id) != id, qPrintable(id));
            for (const char* papel : {"fundo_principal", "fundo_widget", "texto", "botao_primario",
                     "botao_primario_letra", "botao_secundario", "link"}) {
                const QString cor = Temas::cor(id, QString::fromLatin1(papel));
                QVERIFY2(hex.match(cor).hasMatch(), qPrintable(id + " " + papel + " " + cor));
            }
            // Applying a theme changes the palette of the whole application, so the palette must
            // be read after this call and again for each theme.
            w.aplicarTema(id);
            const QPalette p = QApplication::palette();
            // Going through QColor compares colour values, so the spelling of the hex text doesn't
            // matter here.
            auto cor = [&](const char* papel) {
                return QColor(Temas::cor(id, QString::fromLatin1(papel)));
            };
            QCOMPARE(p.color(QPalette::Active, QPalette::Window), cor("fundo_principal"));
            QCOMPARE(p.color(QPalette::Inactive, QPalette::WindowText), cor("texto"));
            QCOMPARE(p.color(QPalette::Active, QPalette::Base), cor("fundo_widget"));
            // O papel Button pinta as páginas das abas: fica no chão da janela, com a
            // letra do texto. O botão de verdade leva a cor principal do tema.
            QCOMPARE(p.color(QPalette::Active, QPalette::ButtonText), cor("texto"));
            // The button lives on the stack although it has a parent: it is destroyed at the end
            // of each turn, before the window, and leaves its parent's child list by itself.
            QPushButton botao(QStringLiteral("Salvar"), w.findChild<QFrame*>("areaConteudo"));
            // The window is never shown in this test, so polishing must be forced; without it the
            // button's palette could still lack what the style or a style sheet sets.
            botao.ensurePolished();
            QCOMPARE(
                botao.palette().color(QPalette::Active, QPalette::Button), cor("botao_primario"));
            QCOMPARE(botao.palette().color(QPalette::Active, QPalette::ButtonText),
                cor("botao_primario_letra"));
            QCOMPARE(p.color(QPalette::Active, QPalette::Highlight), cor("botao_secundario"));
            QCOMPARE(p.color(QPalette::Active, QPalette::Link), cor("link"));
            // O texto apagado é o suave do tema: lê a 4,5:1 nos dois fundos.
            QCOMPARE(p.color(QPalette::Disabled, QPalette::Text), Temas::textoSuave(id));
            QCOMPARE(w.statusBar()->palette().color(QPalette::ButtonText), cor("texto"));
            QCOMPARE(w.tema(), id);
        }
    }

    // Em todo tema, com o recado do tema na barra: cada item no seu lugar, sem
    // cobrir o outro, e o 🎨 sempre no mesmo ponto.
    void barraDeStatusNoLugarEmTodoTema()
    {
        MainWindow w;
        w.resize(1280, 760);
        w.show();
        // The positions below mean something once the window has been exposed and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* tema = w.findChild<QPushButton*>(QStringLiteral("botaoTema"));
        auto* dados = w.findChild<QLabel*>(QStringLiteral("rotuloDados"));
        auto* recado = w.findChild<RotuloCortado*>(QStringLiteral("recadoBarra"));
        QVERIFY(tema && dados && recado);
        // Brings each item into status bar coordinates, so that rectangles of widgets with
        // different parents can be compared.
        auto naBarra
            = [&](QWidget* x) { return QRect(x->mapTo(w.statusBar(), QPoint(0, 0)), x->size()); };
        std::optional<QRect> lugarDoTema;
        for (const QString& id : Temas::ids()) {
            w.aplicarTema(id);
            w.mostrarRecado(QStringLiteral("Tema: %1 (1 de 15)").arg(Temas::nome(id)), 60000);
            // The layout settles through the event loop after the message changes, so these two
            // checks are retried for a while instead of being read once.
            QTRY_VERIFY2(recado->isVisible() && dados->isVisible(), qPrintable(id));
            QTRY_VERIFY2(!naBarra(recado).intersects(naBarra(dados)), qPrintable(id));
            // QRect::right() is left + width - 1, so touching items pass: an item at 0 with width
            // 100 ends at 99, and its neighbour may start at 100.
            QVERIFY2(naBarra(dados).right() < naBarra(recado).left(), qPrintable(id));
            QVERIFY2(!naBarra(recado).intersects(naBarra(tema)), qPrintable(id));
            QVERIFY2(w.statusBar()->rect().contains(naBarra(tema)), qPrintable(id));
            // The first theme sets the reference position; the following ones must match it to the
            // pixel, whatever the length of their name or their font.
            if (!lugarDoTema)
                lugarDoTema = naBarra(tema);
            QCOMPARE(naBarra(tema), *lugarDoTema);
        }
    }

    void cores_data()
    {
        QTest::addColumn<QString>("tema");
        QTest::addColumn<QString>("papel");
        QTest::addColumn<QString>("cor");
        // O botão do tema padrão, escurecido para a letra branca ler nele.
        QTest::newRow("link cai no botão") << "verde_agua"
                                           << "link"
                                           << "#1B5849";
        QTest::newRow("link próprio") << "grafite"
                                      << "link"
                                      << "#7FD0D2";
        // The unknown theme must give the same link colour as verde_agua in the first row, so an
        // unknown id still yields a usable colour.
        QTest::newRow("link de tema estranho") << "roxo"
                                               << "link"
                                               << "#1B5849";
        QTest::newRow("papel estranho") << "ceu"
                                        << "borda"
                                        << "#000000";
        // Ids are matched with their case: the capital letter keeps this one from naming
        // verde_agua.
        QTest::newRow("id com maiúscula") << "Verde_agua"
                                          << "texto"
                                          << "#000000";
        QTest::newRow("letra do terminal") << "terminal"
                                           << "botao_primario_letra"
                                           << "#D9FFE3";
    }

    void cores()
    {
        QFETCH(QString, tema);
        QFETCH(QString, papel);
        QFETCH(QString, cor);
        QCOMPARE(Temas::cor(tema, papel), cor);
    }

    void nomesEFontes()
    {
        QCOMPARE(Temas::nome(QStringLiteral("ceu")), QStringLiteral("Céu"));
        QCOMPARE(Temas::nome(QStringLiteral("nada")), QStringLiteral("nada"));
        QCOMPARE(Temas::fontes(QStringLiteral("gibi")).first(), QStringLiteral("Comic Sans MS"));
        // An empty list means that the theme asks for no font of its own; fonteDoTemaVoltaAInicial
        // relies on that for this same theme.
        QVERIFY(Temas::fontes(QStringLiteral("ceu")).isEmpty());
    }

    void verdeAgua()
    {
        MainWindow w;
        w.aplicarTema(QStringLiteral("verde_agua"));
        QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Text),
            Temas::textoSuave(QStringLiteral("verde_agua")));
        auto* area = w.findChild<QFrame*>(QStringLiteral("areaConteudo"));
        // The style sheet is compared as text, so a change of spacing or of letter case in the
        // colour also fails here.
        QCOMPARE(area->styleSheet(),
            QStringLiteral("QFrame#areaConteudo { background-color: #d3ece4; }"));
    }

    // Empty, unknown or wrongly capitalised saved ids must all open with verde_agua; an exact id
    // is kept.
    void temaGuardadoAoAbrir_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("usado");
        QTest::newRow("nada") << ""
                              << "verde_agua";
        QTest::newRow("desconhecido") << "roxo"
                                      << "verde_agua";
        QTest::newRow("maiúscula") << "Grafite"
                                   << "verde_agua";
        QTest::newRow("grafite") << "grafite"
                                 << "grafite";
    }

    void temaGuardadoAoAbrir()
    {
        QFETCH(QString, guardado);
        QFETCH(QString, usado);
        // Must come before the window is built: the test applies no theme itself and looks at what
        // the constructor picked.
        CfgApp::gravarTema(guardado);
        MainWindow w;
        QCOMPARE(w.tema(), usado);
    }

    void botaoDoTemaDaAVoltaEGuarda()
    {
        CfgApp::gravarTema(QStringLiteral("oliva"));
        MainWindow w;
        w.show();
        auto* botao = w.findChild<QPushButton*>(QStringLiteral("botaoTema"));
        QVERIFY(botao);
        botao->click();
        QCOMPARE(w.tema(), QStringLiteral("ceu"));
        QCOMPARE(CfgApp::tema(), QStringLiteral("ceu"));
        auto* recado = w.findChild<RotuloCortado*>(QStringLiteral("recadoBarra"));
        QVERIFY(recado);
        // The position counts from 1 in the theme order: ceu is 7, so oliva, one step before it,
        // is 6.
        QCOMPARE(recado->textoInteiro(), QStringLiteral("Tema: Céu (7 de 15)"));
        // With the click above this makes 15 steps: from 7, fourteen more give 21, and 21 - 15 =
        // 6, which is oliva again.
        for (int i = 0; i < 14; ++i)
            w.trocarTema();
        QCOMPARE(w.tema(), QStringLiteral("oliva")); // 15 toques: volta ao começo
        QCOMPARE(CfgApp::tema(), QStringLiteral("oliva"));

        // The step must start from the theme now applied: from doce, the last one, it wraps to
        // verde_agua, while a step from oliva would give ceu.
        w.aplicarTema(QStringLiteral("doce"));
        w.trocarTema();
        QCOMPARE(w.tema(), QStringLiteral("verde_agua"));
    }

    void fonteDoTemaVoltaAInicial()
    {
        MainWindow w;
        // Taken before a theme with its own font is applied, as the reference for the return.
        const QFont inicial = QApplication::font();
        w.aplicarTema(QStringLiteral("gibi"));
        // families() gives the requested names, so this holds even on a machine without that font.
        QCOMPARE(QApplication::font().families().first(), QStringLiteral("Comic Sans MS"));
        w.aplicarTema(QStringLiteral("ceu"));
        QCOMPARE(QApplication::font(), inicial);
    }

    void misturarCores()
    {
        // The weight belongs to the first colour: red is 255 × 0.25 = 63.75, rounded to 64, and
        // blue is 255 × 0.75 = 191.25, rounded to 191. Cutting off the fraction would give 63 for
        // red.
        const QColor c = MainWindow::misturarCores(QColor(255, 0, 0), QColor(0, 0, 255), 0.25);
        QCOMPARE(c.alpha(), 255);
        QCOMPARE(c.red(), 64);
        QCOMPARE(c.blue(), 191);
    }

private:
    std::unique_ptr<Apoio::BancoTeste> banco;
};

// The windows need a full QApplication, which this macro creates before the test object.
QTEST_MAIN(TesteTemas)
#include "tst_shell_temas.moc"
