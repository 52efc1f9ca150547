/*
 * Exercises the lot map widget from outside: it loads a flat plan image or a vector drawing, sends
 * synthetic wheel, mouse and tooltip events, then checks the resulting view, signals and painted
 * pixels. The helpers in the anonymous namespace build small contents whose screen positions can
 * be worked out by hand, and render the widget into an image for colour checks. Most expected
 * numbers rest on a 400 × 300 map, where the plan fits at scale 2 and the UTM drawing at 3.75.
 * Changing the size of the map, the plan or the drawing therefore shifts coordinates in many tests
 * at once.
 */
#include "MapaLotesWidget.h"
#include "Texto.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <memory>

// O mapa dos lotes: a geometria da vista, a roda, os cliques, o modo de marcar,
// as dicas e a pintura (conferida em pixels de uma imagem).
namespace {

using Loteamentos::Lote;

// Origin with the magnitude of real UTM coordinates, so that the view arithmetic is tested with
// large offsets. Near 7,000,000 a double still resolves about 1e-9, well below the 1e-6 tolerance
// used by perto().
constexpr double x0Utm = 500000;
constexpr double y0Utm = 7000000;

// The default of -1 for x and y means the lot has no mark on the plan; lot 3 of lotesDaPlanta()
// relies on it. Marks are fractions of the plan, from 0 to 1, not pixels. The fixed area of 300 is
// what shows up as "300,00 m²" in the tooltip test.
Lote lote(qint64 id, const QString& quadra, const QString& numero, double x = -1, double y = -1)
{
    Lote l;
    l.idImovel = id;
    l.quadra = quadra;
    l.lote = numero;
    l.mapaX = x;
    l.mapaY = y;
    l.areaTerrenoM2 = 300;
    return l;
}

// Gives the four corners without repeating the first one, so whoever uses the polygon has to close
// it. With y growing to the north, (x, y) is the south-west corner.
QPolygonF retangulo(double x, double y, double w, double h)
{
    return QPolygonF({QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)});
}

// Seis lotes de 20 × 30 em UTM (3 por fileira, ids 1 a 6, o 1 no sudoeste) e
// uma rua ao sul, de x0 − 10 a x0 + 70. A caixa, com a margem de 5, fica com
// 90 × 80 e vai de (x0 − 15, y0 − 15) a (x0 + 75, y0 + 65).
Loteamentos::Desenho desenhoUtm()
{
    Loteamentos::Desenho d;
    // Column i % 3 and row i / 3 place the lots. For i = 4 the contour gets id 5 and spans x0 + 20
    // to x0 + 40 and y0 + 30 to y0 + 60, so its centre is (x0 + 30, y0 + 45), the point several
    // tests click or expect.
    for (int i = 0; i < 6; ++i)
        d.contornos.insert(i + 1, retangulo(x0Utm + (i % 3) * 20, y0Utm + (i / 3) * 30, 20, 30));
    d.fundo << QPolygonF({QPointF(x0Utm - 10, y0Utm - 10), QPointF(x0Utm + 70, y0Utm - 10)});
    return d;
}

// The ids 1 to 6 must match the contour keys of desenhoUtm(), since the id is what ties a lot to
// its polygon. These lots carry no plan mark, so they have a place on the map just through the
// drawing.
QList<Lote> lotesUtm()
{
    QList<Lote> r;
    for (int i = 1; i <= 6; ++i)
        r << lote(i, QStringLiteral("A"), QString::number(i));
    return r;
}

// Uma planta de 200 × 100 de uma cor só: num mapa de 400 × 300 a escala de
// ajuste é 2 e a imagem ocupa de (0, 50) a (400, 250).
const QColor corDaPlanta(250, 240, 200);

// RGB32 has no alpha, so the plan covers the background fully and its pixels can be compared with
// corDaPlanta exactly.
QImage plantaLisa()
{
    QImage i(200, 100, QImage::Format_RGB32);
    i.fill(corDaPlanta);
    return i;
}

// Lote 1 em (100, 150) na tela, 2 em (300, 150), 3 sem marca, 4 em (104, 150)
// por cima do 1.
QList<Lote> lotesDaPlanta()
{
    // With scale 2 and a vertical offset of 50, the mark (0.25, 0.5) lands at x = 0.25 × 200 × 2 =
    // 100 and y = 0.5 × 100 × 2 + 50 = 150. Lots 1 and 4 are 4 px apart, closer than one marker
    // radius, so list order matters between them.
    return {lote(1, "A", "1", 0.25, 0.5), lote(2, "A", "2", 0.75, 0.5), lote(3, "A", "3"),
        lote(4, "B", "4", 0.26, 0.5)};
}

// Um mapa 400 × 300 dentro de uma janela já mostrada (o redimensionamento
// chega na hora).
struct Tela
{
    // The window is the parent of the map and deletes it, which is why the map is held as a plain
    // pointer. It must not be used after the Tela goes out of scope.
    std::unique_ptr<QWidget> janela = std::make_unique<QWidget>();
    MapaLotesWidget* mapa = nullptr;

    explicit Tela(QSize tamanho = QSize(400, 300))
    {
        janela->resize(800, 600);
        mapa = new MapaLotesWidget(janela.get());
        // The widget has a minimum size of its own, 300 × 300 before any resize. Clearing it lets
        // tests use sizes such as 9 × 200 or 200 × 150; otherwise resize() would be held at the
        // minimum.
        mapa->setMinimumSize(0, 0);
        mapa->resize(tamanho);
        // The window is shown after the map already has its size, so the first fit happens at the
        // requested dimensions and not at an intermediate one.
        janela->show();
    }
};

// Sends one wheel turn at point p in widget coordinates. The delta goes in the angle field (120 is
// one usual notch) and the pixel delta stays null. sendEvent() delivers it synchronously, so the
// new scale can be read on the next line. Pass aceito to learn whether the widget accepted the
// event.
void rodar(MapaLotesWidget* m, QPointF p, int delta, bool* aceito = nullptr)
{
    QWheelEvent e(p, m->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(m, &e);
    if (aceito)
        *aceito = e.isAccepted();
}

// Compares each axis with an absolute tolerance. A relative comparison would be far looser on
// coordinates in the millions than on screen pixels near zero.
bool perto(QPointF a, QPointF b, double tol = 1e-6)
{
    return std::abs(a.x() - b.x()) <= tol && std::abs(a.y() - b.y()) <= tol;
}

QString texto(QPointF p)
{
    // Nine decimals, so that a failure just above the 1e-6 tolerance is visible in the message.
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 9).arg(p.y(), 0, 'f', 9);
}

QImage pintar(MapaLotesWidget* m)
{
    QImage img(m->size(), QImage::Format_RGB32);
    // Magenta is not a colour expected by these tests, so a pixel left unpainted fails a
    // comparison instead of passing as black left over in the image.
    img.fill(Qt::magenta);
    m->render(&img);
    return img;
}

// `cor` com alfa `a` sobre `fundo`.
QColor sobre(const QColor& cor, int a, const QColor& fundo)
{
    // Ordinary source-over blending per channel, rounded to the nearest integer. For example
    // 0x2f9e44 with alpha 170 over black gives 47 × 170 / 255 = 31, 158 × 170 / 255 = 105 and 68 ×
    // 170 / 255 = 45.
    const auto canal = [a](int c, int f) {
        return static_cast<int>(std::lround((c * a + f * (255 - a)) / 255.0));
    };
    return QColor(canal(cor.red(), fundo.red()), canal(cor.green(), fundo.green()),
        canal(cor.blue(), fundo.blue()));
}

// The tolerance applies to each channel separately. It absorbs the rounding differences between
// sobre() and the painter's own blending; larger values are passed where antialiasing also plays a
// part.
bool parecida(const QColor& a, const QColor& b, int tol = 3)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol
        && std::abs(a.blue() - b.blue()) <= tol;
}

QString rgb(const QColor& c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Pixels quase brancos (só os rótulos são brancos num fundo preto) no retângulo.
int brancos(const QImage& img, const QRect& r, int limite = 220)
{
    int n = 0;
    // The rectangle is clipped to the image first, so callers may pass one that sticks out.
    // QRect's right() and bottom() are inclusive, hence the <= in both loops.
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The comparison is strict and needs the three channels above the limit, so saturated
            // colours and the grey of the street lines do not count as white.
            n += c.red() > limite && c.green() > limite && c.blue() > limite;
        }
    return n;
}

// Black as the base colour makes blends easy to compute and leaves white text as the bright thing
// to count with brancos(). Text is set to white too, so that the message of an empty map can be
// counted in the same way.
void fundoPreto(MapaLotesWidget* m)
{
    QPalette p = m->palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, Qt::white);
    m->setPalette(p);
}

} // namespace

// Qt Test runs the private slots in declaration order, and a slot named with the suffix _data
// supplies the rows for the test of the same name. Tests that need a map build their own, so a
// change of view in one does not reach the next.
class TstMapaLotes : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The expected texts use a decimal comma and a dot for
    // thousands, and fixing the default locale keeps formatting that follows it from varying with
    // the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void textos()
    {
        QCOMPARE(Loteamentos::textoArea(360), QStringLiteral("360,00 m²"));
        QCOMPARE(Loteamentos::textoArea(12345.6), QStringLiteral("12.345,60 m²"));
        // Money is an integer number of cents: 12000000 becomes 120.000,00 and 5 becomes 0,05,
        // which checks the zero padding below one real.
        QCOMPARE(Texto::dinheiro(12000000), QStringLiteral("R$ 120.000,00"));
        QCOMPARE(Texto::dinheiro(5), QStringLiteral("R$ 0,05"));
    }

    void dica_data()
    {
        QTest::addColumn<QString>("quadra");
        QTest::addColumn<double>("declividade");
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("completa") << "A" << 5.0 << qint64(12000000)
                                  << "<b>Quadra A - Lote 12</b><br>Disponível<br>360,00 m² · "
                                     "declividade 5,0%<br>R$ 120.000,00";
        // A slope of -1 means unknown and a value of 0 means no price. Both pieces are left out
        // together with their separators, so no dangling dot or line break remains.
        QTest::newRow("sem declividade nem valor")
            << "A" << -1.0 << qint64(0) << "<b>Quadra A - Lote 12</b><br>Disponível<br>360,00 m²";
        // The boundary of both rules: a slope of 0 is a real, flat lot and is shown, and one cent
        // is the smallest price that gets its own line.
        QTest::newRow("plano, um centavo")
            << "A" << 0.0 << qint64(1)
            << "<b>Quadra A - Lote 12</b><br>Disponível<br>360,00 m² · declividade "
               "0,0%<br>R$ 0,01";
        // The tooltip is rich text, so the block name has to be escaped. Without that, "<i>" would
        // be taken as markup and disappear from the text.
        QTest::newRow("quadra com HTML")
            << "<i>&" << -1.0 << qint64(0)
            << "<b>Quadra &lt;i&gt;&amp; - Lote 12</b><br>Disponível<br>360,00 m²";
    }

    void dica()
    {
        QFETCH(QString, quadra);
        QFETCH(double, declividade);
        QFETCH(qint64, valor);
        QFETCH(QString, esperado);
        Lote l = lote(7, quadra, QStringLiteral("12"));
        l.areaTerrenoM2 = 360;
        l.declividadePct = declividade;
        l.valor = valor;
        QCOMPARE(MapaLotesWidget::textoDaDica(l), esperado);
    }

    void dicaNoMapa()
    {
        Tela t;
        t.mapa->setPlanta(plantaLisa());
        QList<Lote> ls = lotesDaPlanta();
        // Index 1 is the lot with id 2, drawn at (300, 150). The tooltip has to reflect this
        // status as "Vendido" and not the default one.
        ls[1].situacao = QStringLiteral("vendido");
        t.mapa->setLotes(ls);

        QHelpEvent sobreLote(
            QEvent::ToolTip, QPoint(300, 150), t.mapa->mapToGlobal(QPoint(300, 150)));
        QVERIFY(QApplication::sendEvent(t.mapa, &sobreLote));
        // The tooltip may take a moment to appear, so the check is retried. While it is hidden an
        // empty string is compared, which keeps a text left from an earlier tooltip from
        // satisfying the test.
        QTRY_COMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(),
            QStringLiteral("<b>Quadra A - Lote 2</b><br>Vendido<br>300,00 m²"));

        // Marcadores sobrepostos: a dica é a do lote que vem antes na lista.
        QHelpEvent sobreDois(
            QEvent::ToolTip, QPoint(102, 150), t.mapa->mapToGlobal(QPoint(102, 150)));
        QApplication::sendEvent(t.mapa, &sobreDois);
        QTRY_VERIFY(QToolTip::text().startsWith(QStringLiteral("<b>Quadra A - Lote 1</b>")));

        // (200, 280) lies below the image, which ends at y = 250. The widget handles the event but
        // leaves it ignored and hides the open tooltip; hiding can be delayed by Qt, hence the
        // retry.
        QHelpEvent noVazio(
            QEvent::ToolTip, QPoint(200, 280), t.mapa->mapToGlobal(QPoint(200, 280)));
        QVERIFY(QApplication::sendEvent(t.mapa, &noVazio));
        QVERIFY(!noVazio.isAccepted());
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void idaEVolta_data()
    {
        QTest::addColumn<bool>("desenho");
        QTest::newRow("planta") << false;
        QTest::newRow("desenho UTM") << true;
    }

    // Checks that daTela() undoes paraTela() and the reverse, for the plan and for the drawing
    // with its inverted y axis. The plan also has the pair marcaNaTela() and fracaoNaPlanta(),
    // which work in fractions: (0.3, 0.8) of 200 × 100 is the plan point (60, 80).
    void idaEVolta()
    {
        QFETCH(bool, desenho);
        Tela t;
        if (desenho)
            t.mapa->setDesenho(desenhoUtm());
        else
            t.mapa->setPlanta(plantaLisa());
        QCOMPARE(t.mapa->usaDesenho(), desenho);
        const QRectF c = t.mapa->caixaDoConteudo();
        const QList<QPointF> pontos = {c.topLeft(), c.bottomRight(), c.center(),
            c.topLeft() + QPointF(c.width() * 0.3, c.height() * 0.9)};
        // Na escala de ajuste, aproximado na roda e arrastado.
        for (int passo = 0; passo < 3; ++passo) {
            for (const QPointF& p : pontos) {
                const QPointF ida = t.mapa->paraTela(p);
                QVERIFY2(
                    perto(t.mapa->daTela(ida), p, 1e-6), qPrintable(texto(t.mapa->daTela(ida))));
                QVERIFY(perto(
                    t.mapa->paraTela(t.mapa->daTela(QPointF(17.5, 230))), QPointF(17.5, 230)));
            }
            if (!desenho) {
                const QPointF m = t.mapa->marcaNaTela(0.3, 0.8);
                QVERIFY(perto(m, t.mapa->paraTela(QPointF(60, 80))));
                QVERIFY(perto(t.mapa->fracaoNaPlanta(m), QPointF(0.3, 0.8)));
            }
            rodar(t.mapa, QPointF(123, 77), 120);
            rodar(t.mapa, QPointF(123, 77), 120);
            // The displacement (40, -19) is far beyond what counts as a click, so this moves the
            // view and the conversion is tested with an offset that no longer centres the content.
            QTest::mousePress(t.mapa, Qt::LeftButton, {}, QPoint(50, 50));
            QTest::mouseMove(t.mapa, QPoint(90, 31));
            QTest::mouseRelease(t.mapa, Qt::LeftButton, {}, QPoint(90, 31));
        }
    }

    // O maior y (o norte) em cima; a caixa ajustada pela altura, 5 unidades de
    // margem, e centrada na largura.
    void ajusteDoDesenhoUtm()
    {
        Tela t;
        t.mapa->setDesenho(desenhoUtm());
        QVERIFY(t.mapa->ajustado());
        QCOMPARE(t.mapa->caixaDoConteudo(), QRectF(x0Utm - 15, y0Utm - 15, 90, 80));
        QCOMPARE(t.mapa->escalaDeAjuste(), 3.75);
        QCOMPARE(t.mapa->escala(), 3.75);
        // The y axis is turned over: y0 + 65, the northern limit of the box, goes to screen row 0,
        // and y0 - 15, the southern limit, goes to row 300. Dropping the inversion would mirror
        // the lots vertically.
        QVERIFY(perto(t.mapa->paraTela(QPointF(x0Utm, y0Utm + 65)), QPointF(31.25 + 15 * 3.75, 0)));
        QVERIFY(perto(
            t.mapa->paraTela(QPointF(x0Utm + 60, y0Utm + 60)), QPointF(31.25 + 75 * 3.75, 18.75)));
        QVERIFY(perto(t.mapa->paraTela(QPointF(x0Utm - 10, y0Utm - 10)), QPointF(50, 300 - 18.75)));
        QVERIFY(perto(t.mapa->paraTela(QPointF(x0Utm - 15, y0Utm - 15)), QPointF(31.25, 300)));
    }

    // Fitting waits until both sides have at least 10 px. The test blocks first on width (9 ×
    // 200), then on height (200 × 9), and even an explicit ajustarVista() does not force it. Until
    // then the scale stays at the neutral value 1.
    void ajusteEsperaDezPorDez()
    {
        Tela t(QSize(9, 200));
        t.mapa->setPlanta(plantaLisa());
        QVERIFY(!t.mapa->ajustado());
        QCOMPARE(t.mapa->escalaDeAjuste(), 1.0);
        QCOMPARE(t.mapa->escala(), 1.0);
        t.mapa->resize(200, 9);
        QVERIFY(!t.mapa->ajustado());
        t.mapa->ajustarVista();
        QVERIFY(!t.mapa->ajustado());
        t.mapa->resize(10, 10);
        QVERIFY(t.mapa->ajustado());
        // At 10 × 10 the ratios are 10 / 200 = 0.05 and 10 / 100 = 0.1, so the width decides. The
        // image becomes 10 × 5 px and the remaining 5 px of height split into an offset of 2.5.
        QCOMPARE(t.mapa->escala(), 0.05);
        QCOMPARE(t.mapa->deslocamento(), QPointF(0, 2.5));

        // Ajustada uma vez, a vista fica como a pessoa deixou.
        t.mapa->resize(400, 300);
        QCOMPARE(t.mapa->escala(), 0.05);
        rodar(t.mapa, QPointF(100, 100), 120);
        const double escala = t.mapa->escala();
        const QPointF desl = t.mapa->deslocamento();
        // A resize, a new list of lots and a change of selection are not new content, so they must
        // leave scale and offset alone. Refitting here would throw away the zoom while someone is
        // using the map.
        t.mapa->resize(500, 400);
        t.mapa->setLotes(lotesDaPlanta());
        t.mapa->setSelecionado(2);
        QCOMPARE(t.mapa->escala(), escala);
        QCOMPARE(t.mapa->deslocamento(), desl);
        // Conteúdo novo ajusta de novo.
        t.mapa->setPlanta(plantaLisa());
        // The map is now 500 × 400: 500 / 200 = 2.5 beats 400 / 100 = 4, and the 250 px high image
        // is centred with (400 - 250) / 2 = 75 px above it.
        QCOMPARE(t.mapa->escala(), 2.5);
        QCOMPARE(t.mapa->deslocamento(), QPointF(0, 75));
        rodar(t.mapa, QPointF(100, 100), 120);
        // Switching the drawing mode refits the view even when what is displayed stays the plan,
        // so the wheel turn just before is undone.
        t.mapa->setModoDesenho(false);
        QCOMPARE(t.mapa->escala(), 2.5);
        t.mapa->ajustarVista();
        QCOMPARE(t.mapa->escala(), 2.5);
    }

    // A planta chega antes de a janela abrir (o mapa ainda com o tamanho
    // mínimo): ao aparecer com o tamanho do layout, ajusta de novo; depois o
    // zoom da pessoa fica.
    void ajusteAntesDeAparecer()
    {
        QWidget janela;
        janela.resize(800, 600);
        auto* mapa = new MapaLotesWidget(&janela);
        mapa->setPlanta(plantaLisa());
        // Before the layout acts, the map has its minimum size, and the plan is fitted to it with
        // 300 / 200 = 1.5. That fit is provisional: showing the window at 400 × 300 has to replace
        // it with 2.
        QCOMPARE(mapa->size(), QSize(300, 300));
        QVERIFY(mapa->ajustado());
        QCOMPARE(mapa->escala(), 1.5);
        mapa->resize(400, 300);
        janela.show();
        QCOMPARE(mapa->escala(), 2.0);
        QCOMPARE(mapa->deslocamento(), QPointF(0, 50));
        rodar(mapa, QPointF(100, 100), 120);
        mapa->resize(500, 300);
        // One wheel turn takes 2 to 2.4. After the resize to 500 × 300 a new fit would give 2.5,
        // so 2.4 shows that the zoom made by hand ended the automatic refitting.
        QCOMPARE(mapa->escala(), 2.4);
        // Arrastar também é a pessoa mexendo.
        mapa->setPlanta(plantaLisa());
        // Hides the window and loads the plan again, to return to the state where a fit is still
        // provisional. This time a drag, not the wheel, has to end it, so the offset is what gets
        // compared after the resize.
        janela.hide();
        mapa->setPlanta(plantaLisa());
        janela.show();
        QTest::mousePress(mapa, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseMove(mapa, QPoint(90, 50));
        QTest::mouseRelease(mapa, Qt::LeftButton, {}, QPoint(90, 50));
        const QPointF desl = mapa->deslocamento();
        mapa->resize(400, 300);
        QCOMPARE(mapa->deslocamento(), desl);
    }

    // Sem conteúdo não se ajusta; a planta que chega depois ajusta, e o
    // desenho que chega sobre ela também.
    void ajusteComConteudoNovo()
    {
        Tela t;
        // With no content a fit request has no effect: the box is empty, a ratio by its size would
        // divide by zero, and the scale stays at 1.
        t.mapa->ajustarVista();
        QVERIFY(!t.mapa->ajustado());
        QCOMPARE(t.mapa->caixaDoConteudo(), QRectF(0, 0, 0, 0));
        QCOMPARE(t.mapa->escalaDeAjuste(), 1.0);
        t.mapa->setPlanta(plantaLisa());
        QCOMPARE(t.mapa->escala(), 2.0);
        t.mapa->setDesenho(desenhoUtm());
        QCOMPARE(t.mapa->escala(), 3.75);
        // Turning the drawing off brings back the plan set earlier, which setDesenho() did not
        // discard, and the view is fitted to the plan's own box.
        t.mapa->setModoDesenho(false);
        QCOMPARE(t.mapa->escala(), 2.0);
        QCOMPARE(t.mapa->deslocamento(), QPointF(0, 50));
    }

    void roda_data()
    {
        QTest::addColumn<bool>("desenho");
        QTest::newRow("planta") << false;
        QTest::newRow("desenho UTM") << true;
    }

    // Follows the zoom through both limits. One turn multiplies or divides the scale by 1.2,
    // within 0.5 to 60 times the fit scale. The marker radius grows from 9 in proportion to the
    // zoom, but stays between 7 and 16 px.
    void roda()
    {
        QFETCH(bool, desenho);
        Tela t;
        if (desenho)
            t.mapa->setDesenho(desenhoUtm());
        else
            t.mapa->setPlanta(plantaLisa());
        const double ajuste = t.mapa->escalaDeAjuste();
        QCOMPARE(t.mapa->raioMarcador(), 9.0);
        const QPointF cursor(123, 77);
        // The content point under the cursor, taken before zooming. It must stay under the cursor
        // through the whole sequence, including turns that hit a limit, where the offset has to
        // follow the clamped factor and not 1.2.
        const QPointF sob = t.mapa->daTela(cursor);

        bool aceito = false;
        rodar(t.mapa, cursor, 120, &aceito);
        QVERIFY(aceito);
        QCOMPARE(t.mapa->escala(), ajuste * 1.2);
        QCOMPARE(t.mapa->raioMarcador(), 9 * 1.2);
        // With the turn above, 1.2 to the 23rd is about 66, so the limit of 60 is reached well
        // before the 40 turns end and the remaining ones test the view standing still there.
        for (int i = 0; i < 40; ++i) {
            rodar(t.mapa, cursor, 120);
            QVERIFY2(perto(t.mapa->paraTela(sob), cursor, 1e-6),
                qPrintable(texto(t.mapa->paraTela(sob))));
        }
        QCOMPARE(t.mapa->escala(), 60 * ajuste);
        QCOMPARE(t.mapa->raioMarcador(), 16.0);

        // Going from 60 down to 0.5 is a factor of 120, which takes 27 turns; the others press
        // against the lower limit. The radius would be 9 × 0.5 = 4.5 and is raised to 7.
        for (int i = 0; i < 60; ++i) {
            rodar(t.mapa, cursor, -120);
            QVERIFY(perto(t.mapa->paraTela(sob), cursor, 1e-6));
        }
        QCOMPARE(t.mapa->escala(), 0.5 * ajuste);
        QCOMPARE(t.mapa->raioMarcador(), 7.0);

        // Um giro sem delta vertical (horizontal ou zero) afasta.
        t.mapa->ajustarVista();
        rodar(t.mapa, cursor, 0);
        QCOMPARE(t.mapa->escala(), ajuste / 1.2);
    }

    // On an empty map the wheel event is still accepted, so it does not pass to the parent widget,
    // but scale and offset keep their initial values.
    void rodaSemConteudo()
    {
        Tela t;
        bool aceito = false;
        rodar(t.mapa, QPointF(100, 100), 120, &aceito);
        QVERIFY(aceito);
        QCOMPARE(t.mapa->escala(), 1.0);
        QCOMPARE(t.mapa->deslocamento(), QPointF(0, 0));
    }

    void clique_data()
    {
        QTest::addColumn<bool>("desenho");
        QTest::addColumn<QList<QPoint>>("movimentos");
        QTest::addColumn<bool>("clicou");
        QTest::addColumn<QPoint>("arrasto"); // o quanto a vista andou
        // The rows are repeated for the plan and for the drawing, because lots are hit by marker
        // in one and by polygon in the other, while the rule separating click from drag has to be
        // the same.
        const QList<QPair<const char*, bool>> modos = {{"planta", false}, {"desenho", true}};
        for (const auto& [modo, d] : modos) {
            // The rows sit on both sides of the threshold: displacements whose |dx| + |dy| is 4
            // remain a click and leave the view still, while (3, 2), adding up to 5, is already a
            // drag.
            QTest::addRow("%s: (2, 2) ainda é clique", modo)
                << d << QList<QPoint>{QPoint(2, 2)} << true << QPoint(0, 0);
            QTest::addRow("%s: (-1, 3) ainda é clique", modo)
                << d << QList<QPoint>{QPoint(-1, 3)} << true << QPoint(0, 0);
            QTest::addRow("%s: (3, 2) arrasta", modo)
                << d << QList<QPoint>{QPoint(3, 2)} << false << QPoint(3, 2);
            // Once a drag has begun, coming back near the start does not turn it into a click. The
            // view ends up moved by the final displacement (1, 0), measured from the press, not by
            // the sum of the steps.
            QTest::addRow("%s: arrasta e volta para perto", modo)
                << d << QList<QPoint>{QPoint(10, 0), QPoint(1, 0)} << false << QPoint(1, 0);
            QTest::addRow("%s: tremida e volta", modo)
                << d << QList<QPoint>{QPoint(2, 1), QPoint(-2, -2), QPoint(0, 0)} << true
                << QPoint(0, 0);
        }
    }

    void clique()
    {
        QFETCH(bool, desenho);
        QFETCH(QList<QPoint>, movimentos);
        QFETCH(bool, clicou);
        QFETCH(QPoint, arrasto);
        Tela t;
        QPoint inicio;
        if (desenho) {
            t.mapa->setDesenho(desenhoUtm());
            t.mapa->setLotes(lotesUtm());
            // The centre of lot 5 falls at x = 31.25 + 45 × 3.75 = 200 and y = (65 - 45) × 3.75 =
            // 75, far from the neighbouring lots, so the small movements cannot change which lot
            // is hit.
            inicio = t.mapa->paraTela(QPointF(x0Utm + 30, y0Utm + 45)).toPoint(); // lote 5
        } else {
            t.mapa->setPlanta(plantaLisa());
            t.mapa->setLotes(lotesDaPlanta());
            inicio = QPoint(300, 150); // lote 2
        }
        const QPointF antes = t.mapa->deslocamento();
        QSignalSpy lotes(t.mapa, &MapaLotesWidget::loteClicado);
        QSignalSpy pontos(t.mapa, &MapaLotesWidget::pontoClicado);
        QTest::mousePress(t.mapa, Qt::LeftButton, {}, inicio);
        for (const QPoint& m : movimentos)
            QTest::mouseMove(t.mapa, inicio + m);
        // The release happens at the last movement's position, so the release itself adds no
        // displacement to what the rows describe.
        QTest::mouseRelease(t.mapa, Qt::LeftButton, {}, inicio + movimentos.last());
        QCOMPARE(lotes.size(), clicou ? 1 : 0);
        if (clicou)
            QCOMPARE(lotes.first().first().toLongLong(), desenho ? 5 : 2);
        // Outside the marking mode the point signal must stay silent, whether the gesture was a
        // click or a drag.
        QCOMPARE(pontos.size(), 0);
        QCOMPARE(t.mapa->deslocamento(), antes + QPointF(arrasto));
    }

    void outrosBotoesEVazio()
    {
        Tela t;
        t.mapa->setPlanta(plantaLisa());
        t.mapa->setLotes(lotesDaPlanta());
        QSignalSpy lotes(t.mapa, &MapaLotesWidget::loteClicado);
        QTest::mouseClick(t.mapa, Qt::RightButton, {}, QPoint(300, 150));
        QTest::mouseClick(t.mapa, Qt::MiddleButton, {}, QPoint(300, 150));
        QCOMPARE(lotes.size(), 0);
        // Botão direito arrastando não move a vista.
        QTest::mousePress(t.mapa, Qt::RightButton, {}, QPoint(300, 150));
        QTest::mouseMove(t.mapa, QPoint(350, 190));
        QTest::mouseRelease(t.mapa, Qt::RightButton, {}, QPoint(350, 190));
        QCOMPARE(t.mapa->deslocamento(), QPointF(0, 50));
        // Fora dos marcadores, nada.
        QTest::mouseClick(t.mapa, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(lotes.size(), 0);
        QTest::mouseClick(t.mapa, Qt::LeftButton, {}, QPoint(300, 150));
        QCOMPARE(lotes.size(), 1);

        // Sem planta nem desenho, os lotes não estão em lugar nenhum.
        Tela vazia;
        vazia.mapa->setLotes(lotesDaPlanta());
        QSignalSpy nada(vazia.mapa, &MapaLotesWidget::loteClicado);
        // With an empty image every fraction multiplies zero, so the marks would pile up at (0,
        // 0). Clicking right there shows that the lots are ignored when there is no content, and
        // loteEm() answers 0, meaning no lot.
        QTest::mouseClick(vazia.mapa, Qt::LeftButton, {}, QPoint(0, 0));
        QCOMPARE(vazia.mapa->loteEm(QPointF(0, 0)), 0);
        QCOMPARE(nada.size(), 0);
    }

    void marcar()
    {
        Tela t;
        t.mapa->setPlanta(plantaLisa());
        t.mapa->setLotes(lotesDaPlanta());
        t.mapa->setModoMarcar(true);
        QCOMPARE(t.mapa->cursor().shape(), Qt::CrossCursor);
        QSignalSpy lotes(t.mapa, &MapaLotesWidget::loteClicado);
        QSignalSpy pontos(t.mapa, &MapaLotesWidget::pontoClicado);

        // The screen point goes back to fractions of the plan: 200 / 400 = 0.5 across and (100 -
        // 50) / 200 = 0.25 down, with the 50 px strip above the image discounted.
        QTest::mouseClick(t.mapa, Qt::LeftButton, {}, QPoint(200, 100));
        QCOMPARE(pontos.size(), 1);
        QCOMPARE(pontos.at(0).at(0).toDouble(), 0.5);
        QCOMPARE(pontos.at(0).at(1).toDouble(), 0.25);
        // Sobre um marcador vale o ponto, não o lote.
        QTest::mouseClick(t.mapa, Qt::LeftButton, {}, QPoint(300, 150));
        QCOMPARE(pontos.size(), 2);
        QCOMPARE(pontos.at(1).at(0).toDouble(), 0.75);
        QCOMPARE(pontos.at(1).at(1).toDouble(), 0.5);
        // As bordas da imagem contam; fora dela, nada.
        QTest::mouseClick(t.mapa, Qt::LeftButton, {}, QPoint(0, 50));
        QCOMPARE(pontos.size(), 3);
        QCOMPARE(pontos.at(2).at(1).toDouble(), 0.0);
        // The image occupies rows 50 to 250. Row 20 is above it and row 251 is one pixel past the
        // lower edge, so neither adds a signal and the count stays at 3.
        QTest::mouseClick(t.mapa, Qt::LeftButton, {}, QPoint(200, 20));
        QTest::mouseClick(t.mapa, Qt::LeftButton, {}, QPoint(200, 251));
        QCOMPARE(pontos.size(), 3);
        QCOMPARE(lotes.size(), 0);

        // O cursor fica a cruz sobre os lotes.
        QTest::mouseMove(t.mapa, QPoint(300, 150));
        QCOMPARE(t.mapa->cursor().shape(), Qt::CrossCursor);
        t.mapa->setModoMarcar(false);
        QCOMPARE(t.mapa->cursor().shape(), Qt::ArrowCursor);
        // Leaving the marking mode gives the arrow back at once, and the hand appears with the
        // next movement over a lot. The point is one pixel off the previous one so that there is a
        // real move to process.
        QTest::mouseMove(t.mapa, QPoint(301, 151));
        QCOMPARE(t.mapa->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(t.mapa, QPoint(200, 200));
        QCOMPARE(t.mapa->cursor().shape(), Qt::ArrowCursor);
    }

    // When the drawing is displayed, the marking mode does not take over the click: the lot is
    // reported and no point is, even with a plan loaded underneath.
    void marcarComDesenho()
    {
        Tela t;
        t.mapa->setPlanta(plantaLisa());
        t.mapa->setDesenho(desenhoUtm());
        t.mapa->setLotes(lotesUtm());
        t.mapa->setModoMarcar(true);
        QSignalSpy lotes(t.mapa, &MapaLotesWidget::loteClicado);
        QSignalSpy pontos(t.mapa, &MapaLotesWidget::pontoClicado);
        QTest::mouseClick(t.mapa, Qt::LeftButton, {},
            t.mapa->paraTela(QPointF(x0Utm + 10, y0Utm + 15)).toPoint());
        QCOMPARE(lotes.size(), 1);
        QCOMPARE(lotes.first().first().toLongLong(), 1);
        QCOMPARE(pontos.size(), 0);
    }

    void marcadoresSobrepostos()
    {
        Tela t;
        t.mapa->setPlanta(plantaLisa());
        t.mapa->setLotes(lotesDaPlanta());
        // The point is 2 px from both marks, so distance does not settle it and the lot earlier in
        // the list wins. Reversing the list below must change the answer from 1 to 4.
        QCOMPARE(t.mapa->loteEm(QPointF(102, 150)), 1);
        // O alcance é o raio mais 2 px.
        QCOMPARE(t.mapa->loteEm(QPointF(300, 161)), 2);
        QCOMPARE(t.mapa->loteEm(QPointF(300, 161.1)), 0);
        QCOMPARE(t.mapa->loteEm(QPointF(114.5, 150)), 4);
        QSignalSpy lotes(t.mapa, &MapaLotesWidget::loteClicado);
        QTest::mouseClick(t.mapa, Qt::LeftButton, {}, QPoint(102, 150));
        QCOMPARE(lotes.first().first().toLongLong(), 1);

        QList<Lote> invertidos = lotesDaPlanta();
        std::reverse(invertidos.begin(), invertidos.end());
        t.mapa->setLotes(invertidos);
        QCOMPARE(t.mapa->loteEm(QPointF(102, 150)), 4);
    }

    // Modo desenho sem contornos: vale a planta, com os seus marcadores.
    void desenhoVazioMostraAPlanta()
    {
        Tela t;
        t.mapa->setPlanta(plantaLisa());
        // Background lines without contours are not enough for the drawing to be used.
        // modoDesenho() tells what was asked for and usaDesenho() what is in effect, and here the
        // two differ; box, scale and hit test follow the plan.
        Loteamentos::Desenho soFundo;
        soFundo.fundo << QPolygonF({QPointF(0, 0), QPointF(1000, 1000)});
        t.mapa->setDesenho(soFundo);
        t.mapa->setLotes(lotesDaPlanta());
        QVERIFY(t.mapa->modoDesenho());
        QVERIFY(!t.mapa->usaDesenho());
        QCOMPARE(t.mapa->caixaDoConteudo(), QRectF(0, 0, 200, 100));
        QCOMPARE(t.mapa->loteEm(QPointF(300, 150)), 2);
        QCOMPARE(t.mapa->escala(), 2.0);
    }

    void loteNoDesenho_data()
    {
        QTest::addColumn<QPointF>("ponto"); // no desenho
        QTest::addColumn<qint64>("lote");
        QTest::newRow("dentro do 1") << QPointF(x0Utm + 3, y0Utm + 3) << qint64(1);
        QTest::newRow("dentro do 6") << QPointF(x0Utm + 55, y0Utm + 59) << qint64(6);
        QTest::newRow("na rua") << QPointF(x0Utm + 30, y0Utm - 10) << qint64(0);
        QTest::newRow("no vão do L") << QPointF(x0Utm + 115, y0Utm + 25) << qint64(0);
        QTest::newRow("no braço do L") << QPointF(x0Utm + 115, y0Utm + 5) << qint64(9);
    }

    void loteNoDesenho()
    {
        QFETCH(QPointF, ponto);
        // This local variable hides the helper function lote() inside the method, so the helper
        // cannot be called here.
        QFETCH(qint64, lote);
        Tela t;
        Loteamentos::Desenho d = desenhoUtm();
        // Um lote em L: a caixa dele cobre o vão, o polígono não.
        const double x = x0Utm + 100, y = y0Utm;
        d.contornos.insert(9,
            QPolygonF({QPointF(x, y), QPointF(x + 20, y), QPointF(x + 20, y + 10),
                QPointF(x + 10, y + 10), QPointF(x + 10, y + 30), QPointF(x, y + 30)}));
        t.mapa->setDesenho(d);
        // setLotes() is not called: the hit test on the drawing works from the contours alone. The
        // point (x0 + 115, y0 + 25) is inside the box of lot 9 but above its 10-unit arm, so a
        // test by bounding box would wrongly give 9.
        QCOMPARE(t.mapa->loteEm(t.mapa->paraTela(ponto)), lote);
    }

    // Selecting centres the lot and raises the scale to at least 3 times the fit, without lowering
    // a closer zoom unless it exceeds 60 times the current fit. A lot with no position is still
    // recorded as selected but leaves the view untouched.
    void selecionar()
    {
        Tela t;
        t.mapa->setPlanta(plantaLisa());
        t.mapa->setLotes(lotesDaPlanta());
        // Sem marca: só seleciona, a vista fica.
        t.mapa->selecionarLote(3);
        QCOMPARE(t.mapa->selecionado(), 3);
        QCOMPARE(t.mapa->escala(), 2.0);
        QCOMPARE(t.mapa->deslocamento(), QPointF(0, 50));
        // Com marca: três vezes o ajuste, a marca no meio.
        t.mapa->selecionarLote(2);
        QCOMPARE(t.mapa->escala(), 6.0);
        QVERIFY(perto(t.mapa->marcaNaTela(0.75, 0.5), QPointF(200, 150)));
        // Mais perto que isso fica como está.
        for (int i = 0; i < 10; ++i)
            rodar(t.mapa, QPointF(10, 10), 120);
        // Ten turns from 6 give about 37, between the 6 that selection guarantees and the ceiling
        // of 60 × 2 = 120, so the scale has no reason to change in the next selection.
        const double perto10 = t.mapa->escala();
        QVERIFY(perto10 > 6.0 && perto10 < 120);
        t.mapa->selecionarLote(1);
        QCOMPARE(t.mapa->escala(), perto10);
        QVERIFY(perto(t.mapa->marcaNaTela(0.25, 0.5), QPointF(200, 150)));

        // No desenho: o centro da caixa do contorno.
        t.mapa->setDesenho(desenhoUtm());
        t.mapa->setLotes(lotesUtm());
        t.mapa->selecionarLote(5);
        QCOMPARE(t.mapa->selecionado(), 5);
        QCOMPARE(t.mapa->escala(), 3 * 3.75);
        QVERIFY(perto(t.mapa->paraTela(QPointF(x0Utm + 30, y0Utm + 45)), QPointF(200, 150)));
        // Um id sem contorno só seleciona.
        const QPointF desl = t.mapa->deslocamento();
        t.mapa->selecionarLote(77);
        QCOMPARE(t.mapa->selecionado(), 77);
        QCOMPARE(t.mapa->deslocamento(), desl);

        // Longe demais (60× e o widget encolheu): volta para 60× o ajuste novo.
        for (int i = 0; i < 40; ++i)
            rodar(t.mapa, QPointF(200, 150), 120);
        // The scale is 225, the ceiling for a fit of 3.75. Halving the widget halves the fit to
        // 1.875 but leaves the scale alone, so the view is now beyond its limit until the
        // selection clamps it to 112.5.
        QCOMPARE(t.mapa->escala(), 60 * 3.75);
        t.mapa->resize(200, 150);
        QCOMPARE(t.mapa->escalaDeAjuste(), 1.875);
        t.mapa->selecionarLote(1);
        QCOMPARE(t.mapa->escala(), 60 * 1.875);
        QVERIFY(perto(t.mapa->paraTela(QPointF(x0Utm + 10, y0Utm + 15)), QPointF(100, 75)));
    }

    // The selection is remembered even without content, but there is nothing to centre, so the
    // view keeps its initial scale and offset.
    void selecionarSemConteudo()
    {
        Tela t;
        t.mapa->setLotes(lotesDaPlanta());
        t.mapa->selecionarLote(1);
        QCOMPARE(t.mapa->selecionado(), 1);
        QCOMPARE(t.mapa->escala(), 1.0);
        QCOMPARE(t.mapa->deslocamento(), QPointF(0, 0));
    }

    // ---- Pintura ----

    void pinturaVazia_data()
    {
        QTest::addColumn<bool>("comContornos");
        QTest::newRow("nada") << false;
        QTest::newRow("contornos com o desenho desligado") << true;
    }

    void pinturaVazia()
    {
        QFETCH(bool, comContornos);
        Tela t;
        fundoPreto(t.mapa);
        if (comContornos) {
            // Contours exist but the drawing mode is off and no plan was loaded, so nothing can be
            // displayed and the map has to show the same message as an empty one.
            t.mapa->setDesenho(desenhoUtm());
            t.mapa->setLotes(lotesUtm());
            t.mapa->setModoDesenho(false);
        }
        const QImage img = pintar(t.mapa);
        // O texto no meio, e nada fora da margem de 20 px.
        QVERIFY(brancos(img, QRect(20, 20, 360, 260)) > 50);
        QCOMPARE(brancos(img, QRect(0, 0, 400, 19)), 0);
        QCOMPARE(brancos(img, QRect(0, 281, 400, 19)), 0);
        QCOMPARE(img.pixelColor(5, 5), QColor(Qt::black));
    }

    void pinturaDoDesenho()
    {
        Tela t;
        fundoPreto(t.mapa);
        t.mapa->setPlanta(plantaLisa());
        t.mapa->setDesenho(desenhoUtm());
        QList<Lote> ls = lotesUtm();
        // The status colour comes from more than the status field: a concluded sale makes lot 2
        // count as sold although its own status was not touched, and a reservation past its date
        // makes lot 4 available again.
        ls[1].idVenda = 10;
        ls[1].etapaVenda = QStringLiteral("concluida"); // vendido
        ls[2].situacao = QStringLiteral("reservado");
        ls[2].reservadoAte = QDate::currentDate().addDays(1);
        ls[3].situacao = QStringLiteral("reservado");
        ls[3].reservadoAte = QDate::currentDate().addDays(-1); // vencida: disponível
        ls.removeAt(5); // o 6 não está na lista: não aparece
        t.mapa->setLotes(ls);
        const QImage img = pintar(t.mapa);

        // Um canto de dentro de cada lote, longe da borda e do rótulo.
        const auto canto = [&](int i) {
            return t.mapa->paraTela(QPointF(x0Utm + (i % 3) * 20 + 2, y0Utm + (i / 3) * 30 + 2))
                       .toPoint()
                + QPoint(0, -1);
        };
        const QColor preto(Qt::black);
        QVERIFY2(parecida(img.pixelColor(canto(0)), sobre(QColor(0x2f9e44), 170, preto), 2),
            qPrintable(rgb(img.pixelColor(canto(0)))));
        QVERIFY2(parecida(img.pixelColor(canto(1)), sobre(QColor(0xd64545), 170, preto), 2),
            qPrintable(rgb(img.pixelColor(canto(1)))));
        QVERIFY2(parecida(img.pixelColor(canto(2)), sobre(QColor(0xb08900), 170, preto), 2),
            qPrintable(rgb(img.pixelColor(canto(2)))));
        QVERIFY2(parecida(img.pixelColor(canto(3)), sobre(QColor(0x2f9e44), 170, preto), 2),
            qPrintable(rgb(img.pixelColor(canto(3)))));
        QCOMPARE(rgb(img.pixelColor(canto(5))), rgb(preto));
        // A rua, cinza.
        const QPoint rua = t.mapa->paraTela(QPointF(x0Utm + 30, y0Utm - 10)).toPoint();
        // The line falls at y = 281.25, so antialiasing spreads it over two rows. Either of them
        // may carry the grey, hence the second sample one pixel up and the wide tolerance.
        QVERIFY2(parecida(img.pixelColor(rua), QColor(140, 140, 140), 40)
                || parecida(img.pixelColor(rua + QPoint(0, -1)), QColor(140, 140, 140), 40),
            qPrintable(rgb(img.pixelColor(rua))));
        // Lotes grandes (75 × 112 px) com rótulo branco; a planta não aparece.
        const QRect lote1 = QRectF(t.mapa->paraTela(QPointF(x0Utm, y0Utm + 30)),
            t.mapa->paraTela(QPointF(x0Utm + 20, y0Utm)))
                                .toRect();
        QVERIFY(brancos(img, lote1.adjusted(5, 5, -5, -5)) > 20);
        // The plan is loaded as well, so finding no pixel of its colour shows that the drawing
        // replaces it instead of being painted over it.
        int daPlanta = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                daPlanta += img.pixelColor(x, y) == corDaPlanta;
        QCOMPARE(daPlanta, 0);

        // A planta com o desenho desligado.
        t.mapa->setModoDesenho(false);
        QCOMPARE(pintar(t.mapa).pixelColor(5, 60), corDaPlanta);
    }

    void pinturaDoSelecionado()
    {
        Tela t;
        fundoPreto(t.mapa);
        t.mapa->setDesenho(desenhoUtm());
        QList<Lote> ls = lotesUtm();
        t.mapa->setLotes(ls);
        // O meio da borda oeste do lote 1 (x0) e a borda oeste do lote 4.
        const QPoint borda1 = t.mapa->paraTela(QPointF(x0Utm, y0Utm + 15)).toPoint();
        const QPoint borda4 = t.mapa->paraTela(QPointF(x0Utm, y0Utm + 45)).toPoint();
        const QImage antes = pintar(t.mapa);
        // Makes sure the border is not blue beforehand. The selection colour over black is about
        // rgb(24, 109, 185), so a blue channel under 120 tells the two states apart.
        QVERIFY2(antes.pixelColor(borda1).blue() < 120, qPrintable(rgb(antes.pixelColor(borda1))));

        t.mapa->setSelecionado(1);
        const QImage depois = pintar(t.mapa);
        const QColor azul = sobre(QColor(28, 126, 214), 220, Qt::black);
        QVERIFY2(parecida(depois.pixelColor(borda1), azul, 12),
            qPrintable(rgb(depois.pixelColor(borda1))));
        // The neighbour pixel to the left has to be blue too, so the selected outline is at least
        // 2 px wide. Comparing lot 4 afterwards shows that the highlight does not leak to other
        // lots.
        QVERIFY(parecida(depois.pixelColor(borda1 + QPoint(-1, 0)), azul, 12));
        QCOMPARE(depois.pixelColor(borda4), antes.pixelColor(borda4));

        // O contorno azul também sem o lote na lista (sem o preenchimento).
        ls.removeFirst();
        t.mapa->setLotes(ls);
        const QImage semLote = pintar(t.mapa);
        QVERIFY(
            parecida(semLote.pixelColor(borda1), sobre(QColor(28, 126, 214), 220, Qt::black), 12));
        // The sample lies 20 px inside a lot 75 px wide, clear of the outline. With the lot gone
        // from the list it must be pure background, while the outline follows the selected id,
        // which survives setLotes().
        QCOMPARE(semLote.pixelColor(borda1 + QPoint(20, 0)), QColor(Qt::black));
    }

    void rotuloSoNoPoligonoGrande()
    {
        Tela t;
        fundoPreto(t.mapa);
        Loteamentos::Desenho d;
        d.contornos.insert(1, retangulo(500, 500, 12, 8));
        // The two distant lines widen the box to 1010 × 1010, so the lot is tiny at the fit scale
        // of 300 / 1010, about 0.297.
        d.fundo << QPolygonF({QPointF(0, 0), QPointF(1000, 0)})
                << QPolygonF({QPointF(0, 1000), QPointF(1000, 1000)});
        t.mapa->setDesenho(d);
        t.mapa->setLotes({lote(1, "3", "12")});
        // A function rather than a value, because the rectangle depends on the current view and
        // has to be computed again after zooming.
        const auto caixa = [&] {
            return QRectF(t.mapa->paraTela(QPointF(500, 508)), t.mapa->paraTela(QPointF(512, 500)))
                .toAlignedRect();
        };
        // 12 × 8 unidades a 0,29 px por unidade: uns 3 × 2 px, sem rótulo.
        QCOMPARE(brancos(pintar(t.mapa), caixa().adjusted(-3, -3, 3, 3)), 0);
        // A 60 vezes: 210 × 140 px, rótulo de 18 px.
        for (int i = 0; i < 40; ++i)
            rodar(t.mapa, t.mapa->paraTela(QPointF(506, 504)), 120);
        QVERIFY(caixa().width() > 14 && caixa().height() > 10);
        const QImage img = pintar(t.mapa);
        QVERIFY(brancos(img, caixa()) > 30);
        // Uns 18 px de altura: o texto não passa de 30 px em volta do meio.
        const QPoint meio = caixa().center();
        // The white pixels of the whole lot and those of a central 80 × 30 strip must be equal in
        // number, which proves that none lies outside the strip and so limits the label's size.
        QCOMPARE(brancos(img, caixa()), brancos(img, QRect(meio - QPoint(40, 15), QSize(80, 30))));
    }

    // Na escala 1 (a caixa do desenho é o widget), o lote de w × h unidades
    // fica com w × h px: rótulo só acima de 14 × 10.
    void rotuloPeloTamanho_data()
    {
        QTest::addColumn<QSizeF>("tamanho");
        QTest::addColumn<bool>("comRotulo");
        QTest::newRow("14 × 40") << QSizeF(14, 40) << false;
        QTest::newRow("15 × 40") << QSizeF(15, 40) << true;
        QTest::newRow("40 × 10") << QSizeF(40, 10) << false;
        QTest::newRow("40 × 11") << QSizeF(40, 11) << true;
    }

    void rotuloPeloTamanho()
    {
        QFETCH(QSizeF, tamanho);
        QFETCH(bool, comRotulo);
        Tela t;
        fundoPreto(t.mapa);
        Loteamentos::Desenho d;
        d.contornos.insert(1, retangulo(100, 100, tamanho.width(), tamanho.height()));
        // The corners plus the margin of 5 give a box from (0, 0) to (400, 300), exactly the
        // widget. One unit is then one pixel with no offset, and the sizes in the rows can be read
        // as pixels.
        d.fundo << QPolygonF({QPointF(5, 5), QPointF(395, 295)});
        t.mapa->setDesenho(d);
        t.mapa->setLotes({lote(1, "", "8")});
        QCOMPARE(t.mapa->escala(), 1.0);
        const QRect caixa = QRectF(t.mapa->paraTela(QPointF(100, 100 + tamanho.height())), tamanho)
                                .toAlignedRect();
        // The lower limit of 150 lets partly antialiased strokes of a small label count as white,
        // yet stays above the 140 grey of the background line that crosses the wider rows.
        QCOMPARE(brancos(pintar(t.mapa), caixa, 150) > 0, comRotulo);
    }

    // O fundo pintado pelo mapa contra o mesmo fundo traçado vértice por
    // vértice: retas de muitos vértices, um arco fino, um zigue-zague de 1 px,
    // uma linha que vai e volta e outra que fecha no começo.
    void fundoComoOTracoCru()
    {
        Tela t;
        fundoPreto(t.mapa);
        Loteamentos::Desenho d;
        // One contour is required for the drawing to be used at all. This one is a single unit in
        // size, and the pixels around it are left out of the comparison below.
        d.contornos.insert(1, retangulo(100, 280, 1, 1));
        QPolygonF reta, arco, zigue, fechada;
        for (int i = 0; i < 16; ++i)
            reta << QPointF(10 + i * 3.3333, 20 + i * 7.7777);
        for (int i = 0; i <= 72; ++i)
            arco << QPointF(200 + 40 * std::cos(i * M_PI / 72), 150 + 40 * std::sin(i * M_PI / 72));
        // Steps of 0.7 px that swing by 0.4 px are smaller than a pixel. Simplifying vertices this
        // close is harmless as long as the visible stroke stays in place, which is what the
        // comparison measures.
        for (int i = 0; i < 60; ++i)
            zigue << QPointF(20 + i * 0.7, 250 + (i % 2) * 0.4);
        for (int i = 0; i <= 40; ++i)
            fechada << QPointF(
                320 + 20 * std::cos(i * 2 * M_PI / 40), 60 + 20 * std::sin(i * 2 * M_PI / 40));
        // The start and end coincide, so a simplification that looked just at the endpoints would
        // reduce the line to a point and lose the stretch up to (360, 260).
        const QPolygonF vaiEVolta({QPointF(300, 200), QPointF(360, 260), QPointF(300, 200)});
        d.fundo << reta << arco << zigue << fechada << vaiEVolta
                << QPolygonF({QPointF(5, 5), QPointF(395, 295)});
        t.mapa->setDesenho(d);
        QCOMPARE(t.mapa->escala(), 1.0);
        const QImage mapa = pintar(t.mapa);

        QImage cru(t.mapa->size(), QImage::Format_RGB32);
        // The reference draws each vertex through paraTela() with the same colour and 1 px width,
        // on the same black base, so differences come from how the widget draws the strokes and
        // not from the view. The inner block ends the painter before the image is read.
        cru.fill(Qt::black);
        {
            QPainter p(&cru);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(140, 140, 140), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            for (const QPolygonF& linha : d.fundo) {
                QPolygonF tela;
                for (const QPointF& q : linha)
                    tela << t.mapa->paraTela(q);
                p.drawPolyline(tela);
            }
        }
        // Cada pixel aceso numa imagem tem um aceso a até 1 px na outra: as
        // mesmas linhas, só o antisserrilhado pode mudar um pouco.
        const QRect lote = QRectF(t.mapa->paraTela(QPointF(100, 281)), QSizeF(1, 1))
                               .toAlignedRect()
                               .adjusted(-3, -3, 3, 3);
        // Accepts a lit neighbour with a lower limit, 20, than the 40 that makes a pixel need one.
        // The gap avoids failures where antialiasing merely shares the same stroke differently
        // between adjacent pixels.
        const auto acesoPerto = [](const QImage& img, int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (img.rect().contains(x + dx, y + dy)
                        && qGreen(img.pixel(x + dx, y + dy)) > 20)
                        return true;
            return false;
        };
        int acesos = 0;
        int maior = 0;
        for (int y = 0; y < cru.height(); ++y)
            for (int x = 0; x < cru.width(); ++x) {
                if (lote.contains(x, y))
                    continue;
                const int m = qGreen(mapa.pixel(x, y));
                const int c = qGreen(cru.pixel(x, y));
                maior = std::max(maior, std::abs(m - c));
                acesos += m > 40;
                // The search runs in both directions: the first check catches strokes the widget
                // invented, the second catches strokes it lost.
                if (m > 40)
                    QVERIFY2(
                        acesoPerto(cru, x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
                if (c > 40)
                    QVERIFY2(
                        acesoPerto(mapa, x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            }
        // Guards against a comparison that passes because both images are nearly blank; the next
        // check also limits the green difference at a single pixel to 64 of the 140 of a full
        // stroke.
        QVERIFY(acesos > 500);
        QVERIFY2(maior <= 64, qPrintable(QString::number(maior)));
        // A ponta da que vai e volta está lá.
        const QPoint ponta = t.mapa->paraTela(QPointF(359, 259)).toPoint();
        QVERIFY(acesoPerto(mapa, ponta.x(), ponta.y()));
    }

    // O fundo pintado fica guardado para a mesma vista: o quadro seguinte sai
    // igual, e um desenho novo, outra cor de base ou outra vista o refazem.
    void fundoGuardadoSegueAVista()
    {
        Tela t;
        fundoPreto(t.mapa);
        const QPolygonF cantos({QPointF(5, 5), QPointF(395, 295)});
        // Makes drawings that differ just in the height of one horizontal line. The corners keep
        // the box and therefore the scale the same, so a cache that looked at the view alone would
        // repeat the old line.
        const auto desenho = [&cantos](double y) {
            Loteamentos::Desenho d;
            d.contornos.insert(1, retangulo(100, 280, 1, 1));
            d.fundo << cantos << QPolygonF({QPointF(20, y), QPointF(380, y)});
            return d;
        };
        t.mapa->setDesenho(desenho(100));
        QCOMPARE(t.mapa->escala(), 1.0);
        // Looks at the pixel and its neighbours above and below, since an antialiased horizontal
        // line may fall between two rows.
        const auto aceso = [&t](const QImage& img, double x, double y) {
            const QPoint q = t.mapa->paraTela(QPointF(x, y)).toPoint();
            return std::max({qGreen(img.pixel(q)), qGreen(img.pixel(q + QPoint(0, 1))),
                       qGreen(img.pixel(q - QPoint(0, 1)))})
                > 60;
        };
        const QImage primeiro = pintar(t.mapa);
        QVERIFY(aceso(primeiro, 200, 100));
        QVERIFY(!aceso(primeiro, 200, 200));
        QCOMPARE(pintar(t.mapa), primeiro);

        t.mapa->setDesenho(desenho(200));
        QCOMPARE(t.mapa->escala(), 1.0);
        const QImage outro = pintar(t.mapa);
        QVERIFY(!aceso(outro, 200, 100));
        QVERIFY(aceso(outro, 200, 200));

        QPalette azul = t.mapa->palette();
        azul.setColor(QPalette::Base, QColor(0, 0, 90));
        t.mapa->setPalette(azul);
        QCOMPARE(pintar(t.mapa).pixelColor(t.mapa->paraTela(QPointF(200, 150)).toPoint()),
            QColor(0, 0, 90));

        // Aproximar em volta de um ponto fora da linha leva a linha para outro lugar.
        rodar(t.mapa, QPointF(200, 60), 120);
        QVERIFY(t.mapa->escala() > 1.0);
        // This image hides the helper perto() until the end of the method.
        const QImage perto = pintar(t.mapa);
        const QPoint naTela = t.mapa->paraTela(QPointF(200, 200)).toPoint();
        QVERIFY(QRect(QPoint(0, 0), t.mapa->size()).contains(naTela));
        QVERIFY(aceso(perto, 200, 200));
        QVERIFY(perto != outro);
    }

    void pinturaDaPlanta()
    {
        Tela t;
        fundoPreto(t.mapa);
        t.mapa->setPlanta(plantaLisa());
        QList<Lote> ls = lotesDaPlanta();
        ls[1].situacao = QStringLiteral("indisponivel");
        t.mapa->setLotes(ls);
        QImage img = pintar(t.mapa);
        QCOMPARE(img.pixelColor(5, 60), corDaPlanta);
        QCOMPARE(img.pixelColor(5, 5), QColor(Qt::black));
        // O marcador do lote 2: raio 9, da cor da situação, rótulo no meio.
        QCOMPARE(img.pixelColor(300, 150 + 7), QColor(0x868e96));
        // The samples go straight down from the centre at (300, 150): 7 px is inside the radius of
        // 9 and clear of the label, and 12 px is already plan.
        QCOMPARE(img.pixelColor(300, 150 + 12), corDaPlanta);
        QVERIFY(brancos(img, QRect(294, 144, 12, 12)) > 3);

        // Selecionado: 1,3 vez o raio com borda preta e um halo de 3,2 vezes.
        t.mapa->setSelecionado(2);
        img = pintar(t.mapa);
        // The selected radius is 9 × 1.3 = 11.7, so 8 px down is fill and 11 px is the black
        // border. The halo reaches 9 × 3.2 = 28.8 px: 22 px is tinted and 33 px is not, which also
        // shows that it grows from the base radius and not from the enlarged one.
        QCOMPARE(img.pixelColor(300, 150 + 8), QColor(0x868e96));
        QVERIFY2(parecida(img.pixelColor(300, 150 + 11), Qt::black, 30),
            qPrintable(rgb(img.pixelColor(300, 161))));
        QVERIFY2(parecida(img.pixelColor(300, 150 + 22),
                     sobre(QColor(28, 126, 214), 50, corDaPlanta), 2),
            qPrintable(rgb(img.pixelColor(300, 150 + 22))));
        QCOMPARE(img.pixelColor(300, 150 + 33), corDaPlanta);

        // Modo de marcar: tudo levemente azul, menos a última linha e coluna.
        t.mapa->setModoMarcar(true);
        img = pintar(t.mapa);
        // A tint of alpha 40 over black gives about rgb(4, 20, 34), which is hard to see but clear
        // in a pixel test. It covers the strip outside the plan as well as the plan itself.
        QVERIFY2(parecida(img.pixelColor(5, 5), sobre(QColor(28, 126, 214), 40, Qt::black), 2),
            qPrintable(rgb(img.pixelColor(5, 5))));
        QVERIFY2(parecida(img.pixelColor(5, 60), sobre(QColor(28, 126, 214), 40, corDaPlanta), 2),
            qPrintable(rgb(img.pixelColor(5, 60))));
        QCOMPARE(img.pixelColor(399, 5), QColor(Qt::black));
        QCOMPARE(img.pixelColor(5, 299), QColor(Qt::black));

        // No desenho, o modo de marcar não tinge.
        t.mapa->setDesenho(desenhoUtm());
        // The marking mode is still on here, so a black pixel shows that the tint depends on the
        // plan being what is displayed. The point is left of the drawing, which starts at x =
        // 31.25, so no lot or line can interfere.
        QCOMPARE(pintar(t.mapa).pixelColor(5, 5), QColor(Qt::black));
    }
};

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is declared in
// a source file, so its generated moc code has to be included after it for the test slots to be
// found.
QTEST_MAIN(TstMapaLotes)
#include "tst_mapa_lotes.moc"
