/*
 * Tests two event filters installed on the application: one decides what a mouse wheel turn does
 * over a combo or spin box, the other shows a tooltip for table text that does not fit its cell.
 * Both are installed once and stay active for all the tests, which send wheel and help events
 * straight to the widgets and look at the result.
 */
#include "RodaDoMouse.h"
#include "TextoCortado.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Sends one notch downwards (-120) to the centre of the widget. sendEvent() delivers it at once
// and still passes through the application's filters, wherever the real mouse pointer is.
void girarRoda(QWidget* w)
{
    const QPointF centro(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(centro, w->mapToGlobal(centro), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class TesteFiltros : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A filter on qApp sees the events of every widget in the main thread, and having qApp as
        // parent keeps it alive as long as the application.
        qApp->installEventFilter(new RodaDoMouse(qApp));
        qApp->installEventFilter(new TextoCortado(qApp));
    }

    void rodaSobreCaixaSemFocoRolaAPagina()
    {
        QScrollArea rolagem;
        auto* pagina = new QWidget;
        auto* layout = new QVBoxLayout(pagina);
        auto* campo = new QLineEdit(pagina); // fica com o foco
        layout->addWidget(campo);
        auto* combo = new QComboBox(pagina);
        combo->addItems({"um", "dois", "três"});
        auto* numero = new QSpinBox(pagina);
        // This policy already excludes focus by wheel, so it must come through unchanged, unlike
        // the combo's default.
        numero->setFocusPolicy(Qt::ClickFocus);
        layout->addWidget(combo);
        layout->addWidget(numero);
        // Makes the page much taller than the 200-pixel window, so the scroll bar has somewhere to
        // go.
        layout->addSpacing(3000);
        rolagem.setWidget(pagina);
        rolagem.resize(300, 200);
        rolagem.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rolagem));
        campo->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return campo->hasFocus(); }, 1000));

        QCOMPARE(combo->focusPolicy(), Qt::StrongFocus); // era WheelFocus
        QCOMPARE(numero->focusPolicy(), Qt::ClickFocus);

        // Without focus the combo must keep its first item while the page moves; once focused
        // below, the same notch takes it from index 0 to 1.
        girarRoda(combo);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(rolagem.verticalScrollBar()->value() > 0);

        combo->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return combo->hasFocus(); }, 1000));
        girarRoda(combo);
        QCOMPARE(combo->currentIndex(), 1);
    }

    void rodaForaDeRolagemNaoFazNada()
    {
        QSpinBox numero;
        numero.show();
        QVERIFY(QTest::qWaitForWindowExposed(&numero));
        girarRoda(&numero);
        QCOMPARE(numero.value(), 0);
    }

    void dicaDoTextoCortado_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("dicaPropria");
        QTest::addColumn<QString>("dica");
        const QString longo = QStringLiteral("Rua das Acácias, 1234, apartamento 501, bloco B");
        QTest::newRow("cabe") << "Rua A"
                              << ""
                              << "";
        QTest::newRow("cabe com dica própria") << "Rua A"
                                               << "endereço"
                                               << "endereço";
        QTest::newRow("cortado") << longo << "" << longo;
        // Cut text comes first, then a blank line, then the cell's own tooltip; text that fits
        // shows only its own tooltip, if it has one.
        QTest::newRow("cortado com dica própria") << longo << "endereço" << longo + "\n\nendereço";
    }

    void dicaDoTextoCortado()
    {
        QFETCH(QString, texto);
        QFETCH(QString, dicaPropria);
        QFETCH(QString, dica);
        QTableWidget tabela(1, 1);
        auto* item = new QTableWidgetItem(texto);
        if (!dicaPropria.isEmpty())
            item->setToolTip(dicaPropria);
        tabela.setItem(0, 0, item);
        // At 90 pixels the long address is cut while "Rua A" fits, which is what separates the
        // data rows.
        tabela.horizontalHeader()->resizeSection(0, 90);
        tabela.resize(300, 200);
        tabela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabela));
        // A dica da linha anterior some com um temporizador: espera que tenha sumido.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());

        // The item's rectangle is in viewport coordinates, so the help event goes to the viewport
        // and not to the table itself.
        const QPoint ponto = tabela.visualItemRect(item).center();
        QHelpEvent ajuda(QEvent::ToolTip, ponto, tabela.viewport()->mapToGlobal(ponto));
        QCoreApplication::sendEvent(tabela.viewport(), &ajuda);
        // A hidden tooltip counts as empty text, which is what the row with short text and no
        // tooltip expects.
        QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), dica);
        QToolTip::hideText();
    }
};

QTEST_MAIN(TesteFiltros)
#include "tst_shell_filtros.moc"
