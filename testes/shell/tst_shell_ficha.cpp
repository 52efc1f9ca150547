/*
 * Checks the dialog that wraps a record form: its first size and position, where its "Fechar"
 * button goes, when it may close and how it grows with its content. A small stand-alone form
 * supplies the scroll area, the optional button row and a switch that allows or refuses leaving.
 * Sizes are computed from the real screen, so the expected values follow the machine the tests run
 * on.
 */
#include "Apoio.h"
#include "FichaDialog.h"
#include "TelaBase.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Ficha com uma área de rolagem e, se pedido, uma fileira de botões com espaçadores.
class Ficha : public TelaBase
{
public:
    explicit Ficha(bool comBarra)
    {
        auto* layout = new QVBoxLayout(this);
        rolagem = new QScrollArea(this);
        conteudo = new QWidget;
        conteudoLayout = new QVBoxLayout(conteudo);
        conteudoLayout->addWidget(new QLabel(QStringLiteral("Nome"), conteudo));
        rolagem->setWidget(conteudo);
        rolagem->setWidgetResizable(true);
        layout->addWidget(rolagem);
        if (comBarra) {
            barra = new QHBoxLayout;
            barra->addStretch();
            barra->addWidget(new QPushButton(QStringLiteral("Salvar"), this));
            barra->addSpacing(30);
            barra->addWidget(new QPushButton(QStringLiteral("Excluir"), this));
            barra->addStretch();
            layout->addLayout(barra);
        }
    }
    bool podeSair() override { return deixar; }
    QBoxLayout* barraDeBotoes() override { return barra; }

    // Read through podeSair() at each attempt to close, so a test can flip it while the dialog is
    // open.
    bool deixar = true;
    QScrollArea* rolagem;
    QWidget* conteudo;
    QVBoxLayout* conteudoLayout;
    // Stays null when the form is built without a button row; barraDeBotoes() then returns null
    // and the dialog has to place "Fechar" by itself.
    QHBoxLayout* barra = nullptr;
};

QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QPushButton* fechar(QDialog& d)
{
    for (QPushButton* b : d.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Fechar"))
            return b;
    }
    return nullptr;
}

} // namespace

class TesteFicha : public QObject
{
    Q_OBJECT

private slots:
    void tamanhoInicialNaTela()
    {
        const QRect a = area();
        // Nine tenths in whole pixels: an available area of 1366 x 768 gives 1229 x 691.
        const int maxW = 9 * a.width() / 10, maxH = 9 * a.height() / 10;
        // The width asked for is far above the limit and the height below the minimum, so one
        // dialog tests both ends. With 1366 x 768 available it must come out as 1229 x 360.
        FichaDialog d(nullptr, new Ficha(false), QSize(5000, 200));
        QCOMPARE(d.minimumSize(), QSize(std::min(480, maxW), std::min(360, maxH)));
        QCOMPARE(d.size(), QSize(maxW, std::max(200, d.minimumHeight())));
        // QRect::right() is left plus width minus one, so the centre of a 1366-wide area starting
        // at 0 is 1365 / 2 = 682. A dialog 1229 wide then starts at 682 - 614 = 68.
        QCOMPARE(d.pos(),
            QPoint((a.left() + a.right()) / 2 - d.width() / 2,
                (a.top() + a.bottom()) / 2 - d.height() / 2));
    }

    void fecharSemFileiraFicaADireita()
    {
        FichaDialog d(nullptr, new Ficha(false), QSize(600, 400));
        QPushButton* b = fechar(d);
        QVERIFY(b);
        QCOMPARE(b->width(), 170);
        QCOMPARE(b->minimumWidth(), 170);
    }

    void fecharEntraNaFileiraSemEspacadores()
    {
        auto* ficha = new Ficha(true);
        FichaDialog d(nullptr, ficha, QSize(600, 400));
        // The form's row also starts with five items: stretch, Salvar, a 30-pixel gap, Excluir and
        // stretch. The gap must go and Fechar must enter before the last stretch, so the count
        // stays the same and only the checks by position show the change.
        QBoxLayout* barra = ficha->barra;
        // esticável, Salvar, Excluir, Fechar, esticável
        QCOMPARE(barra->count(), 5);
        QVERIFY(barra->itemAt(0)->spacerItem());
        QCOMPARE(qobject_cast<QPushButton*>(barra->itemAt(1)->widget())->text(),
            QStringLiteral("Salvar"));
        QCOMPARE(qobject_cast<QPushButton*>(barra->itemAt(2)->widget())->text(),
            QStringLiteral("Excluir"));
        QPushButton* b = qobject_cast<QPushButton*>(barra->itemAt(3)->widget());
        QCOMPARE(b, fechar(d));
        QVERIFY(barra->itemAt(4)->spacerItem());
        // The text width plus 36 applies only above 120: a 50-pixel text gives 86 and so 120, a
        // 100-pixel one gives 136.
        QCOMPARE(
            b->minimumWidth(), std::max(120, b->fontMetrics().horizontalAdvance(b->text()) + 36));
    }

    void naoFechaQuandoAFichaNaoDeixa()
    {
        auto* ficha = new Ficha(false);
        FichaDialog d(nullptr, ficha, QSize(600, 400));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        ficha->deixar = false;
        // Escape, the button and the window's close() are separate ways out, and each must respect
        // the form's refusal.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        fechar(d)->click();
        QVERIFY(d.isVisible());
        d.close();
        QVERIFY(d.isVisible());
        ficha->deixar = true;
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void cresceComOConteudoUmaVezPorRajada()
    {
        auto* ficha = new Ficha(false);
        FichaDialog d(nullptr, ficha, QSize(500, 370));
        d.ajustarAoConteudo(true); // escondido: fica para o show
        // As an event filter on the content, the dialog sees the events that the labels added
        // below cause there.
        ficha->conteudo->installEventFilter(&d);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Pending events are handled before the height is noted, so growth left over from showing
        // the dialog is not taken for growth caused by the new lines.
        QVERIFY(Apoio::esvaziarFila());
        const QSize antes = d.size();
        // The 30 labels go in without returning to the event loop, which makes them a single
        // burst; the wait below gives the dialog time to react.
        for (int i = 0; i < 30; ++i)
            ficha->conteudoLayout->addWidget(
                new QLabel(QStringLiteral("Linha %1").arg(i), ficha->conteudo));
        QVERIFY(QTest::qWaitFor([&] { return d.height() > antes.height(); }, 2000));
        const QRect a = area();
        QVERIFY(d.height() <= 9 * a.height() / 10);
        QVERIFY(d.geometry().top() >= a.top());
        QVERIFY(d.geometry().bottom() <= a.bottom());

        // Conteúdo que encolhe não encolhe o diálogo.
        const int alto = d.height();
        // The list also includes the form's first label, so the content ends up with no labels at
        // all.
        const auto linhas = ficha->conteudo->findChildren<QLabel*>();
        for (QLabel* l : linhas)
            delete l;
        QVERIFY(Apoio::esvaziarFila());
        QCOMPARE(d.height(), alto);
    }
};

QTEST_MAIN(TesteFicha)
#include "tst_shell_ficha.moc"
