/*
 * Compares RotuloRico with a plain QLabel that holds the same rich text, before and after a change
 * that affects layout. Each data row carries a function that alters the label or its parent; the
 * test applies it to both labels and then compares their heights at several widths. The plain
 * label is the reference, so no pixel height is written down here.
 */
#include "RotuloRico.h"

#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace {

const QString kHtml = QStringLiteral(
    "<span style='font-size:18pt'><b>R$ 1.234,56</b></span><br><span style='color:gray'>3 "
    "lançamentos</span><table style='margin-top:6px'><tr><td>12/03</td><td>Ana Maria de "
    "Souza</td><td align='right'>R$ 900,00</td></tr></table>📅 5.000 lançamentos para gerar");

const QList<int> kLarguras = {60, 140, 320, 900};

using Mudanca = std::function<void(QWidget* pai, QLabel* rotulo)>;

// The widths are asked in the fixed order of kLarguras, so two lists compare position by position
// and a difference at a single width is enough to fail.
QList<int> alturas(const QLabel& r)
{
    QList<int> lista;
    for (int l : kLarguras)
        lista << r.heightForWidth(l);
    return lista;
}

} // namespace

Q_DECLARE_METATYPE(Mudanca)

// A altura guardada de cada largura é sempre a que o QLabel daria agora.
class TesteRotuloRico : public QObject
{
    Q_OBJECT

private slots:
    void alturaSegueOQueMuda_data()
    {
        QTest::addColumn<Mudanca>("mudar");
        QTest::newRow("texto") << Mudanca([](QWidget*, QLabel* r) {
            r->setText(r->text() + QStringLiteral("<br>mais uma linha<br>e outra"));
        });
        QTest::newRow("fonte") << Mudanca([](QWidget*, QLabel* r) {
            QFont f = r->font();
            f.setPointSize(f.pointSize() * 2);
            r->setFont(f);
        });
        // Changes the parent alone: the label gets the new font by inheritance, with no setFont
        // call of its own.
        QTest::newRow("fonte do pai") << Mudanca([](QWidget* pai, QLabel*) {
            QFont f = pai->font();
            f.setPointSize(f.pointSize() * 2);
            pai->setFont(f);
        });
        QTest::newRow("margens") << Mudanca(
            [](QWidget*, QLabel* r) { r->setContentsMargins(40, 10, 40, 10); });
        QTest::newRow("margem e recuo") << Mudanca([](QWidget*, QLabel* r) {
            r->setMargin(12);
            r->setIndent(30);
        });
        QTest::newRow("folha de estilo") << Mudanca(
            [](QWidget*, QLabel* r) { r->setStyleSheet(QStringLiteral("padding: 20px 35px;")); });
        QTest::newRow("folha do pai") << Mudanca([](QWidget* pai, QLabel*) {
            pai->setStyleSheet(QStringLiteral("QLabel { font-size: 26px; }"));
        });
        QTest::newRow("sem quebra") << Mudanca([](QWidget*, QLabel* r) { r->setWordWrap(false); });
    }

    void alturaSegueOQueMuda()
    {
        QFETCH(Mudanca, mudar);
        QWidget pai;
        auto* layout = new QVBoxLayout(&pai);
        auto* rico = new RotuloRico(&pai);
        auto* comum = new QLabel(&pai);
        // The reference is made rich and wrapping by hand. rico gets neither call, so it must
        // already behave that way for the heights to match.
        comum->setTextFormat(Qt::RichText);
        comum->setWordWrap(true);
        for (QLabel* r : {static_cast<QLabel*>(rico), comum}) {
            r->setText(kHtml);
            layout->addWidget(r);
        }
        pai.show();

        const QList<int> antes = alturas(*comum);
        // Also makes rico work out its heights in the old state, so there is something to go stale
        // when the change comes.
        QCOMPARE(alturas(*rico), antes);
        QCOMPARE(alturas(*rico), antes); // agora do guardado

        mudar(&pai, rico);
        mudar(&pai, comum);
        const QList<int> depois = alturas(*comum);
        QVERIFY2(depois != antes, "a mudança não mexe na altura: o caso não prova nada");
        QCOMPARE(alturas(*rico), depois);
        QCOMPARE(rico->sizeHint(), comum->sizeHint());
    }
};

QTEST_MAIN(TesteRotuloRico)
#include "tst_rotulo_rico.moc"
