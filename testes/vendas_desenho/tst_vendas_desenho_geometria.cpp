/*
 * Runs the geometry, coordinate and text functions of DesenhoLotes against values worked out by
 * hand, under Qt Test. Most checks come in pairs: the slot ending in _data fills a table, and Qt
 * then calls the slot of the same base name once per row, where QFETCH reads the columns by name
 * and type. Slots without a table build their input inline. The shapes come from two small
 * helpers, and a separate forward UTM projection supplies the input for the round trip back to
 * latitude and longitude. The class has no fields, so the slots pass nothing to one another
 * through it.
 */
#include "DesenhoLotes.h"

#include <QTest>

#include <cmath>
#include <limits>

using DesenhoLotes::FrenteFundos;

namespace {

// Four corners starting at (x, y), l wide and a high, anticlockwise when y grows upwards. The
// first corner is not repeated at the end, so callers rely on the closing side being implied.
QPolygonF retangulo(double x, double y, double l, double a)
{
    return QPolygonF({QPointF(x, y), QPointF(x + l, y), QPointF(x + l, y + a), QPointF(x, y + a)});
}

QPolygonF reta(QPointF a, QPointF b)
{
    return QPolygonF({a, b});
}

// UTM direto (série de Snyder), só para conferir a volta com outra conta.
void latLonParaUtm(double lat, double lon, int zona, double* leste, double* norte)
{
    const double a = 6378137.0, f = 1 / 298.257222101;
    // e2 is the squared eccentricity derived from the flattening f, and el2 is its second form, e2
    // / (1 - e2). Both are needed because the series mixes them.
    const double e2 = f * (2 - f), el2 = e2 / (1 - e2), k0 = 0.9996;
    // The central meridian is 6 * zona - 183 degrees, so zone 22 gives -51 and zone 23 gives -45.
    // The series works in radians, hence both conversions.
    const double phi = lat * M_PI / 180, dl = (lon - (6 * zona - 183)) * M_PI / 180;
    const double e4 = e2 * e2, e6 = e4 * e2;
    // Distance along the meridian from the equator to phi, before the k0 scale. It is negative in
    // the south, so adding it to 10000000 below yields a northing under that value.
    const double m = a
        * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi
            - (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi)
            + (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi)
            - (35 * e6 / 3072) * std::sin(6 * phi));
    const double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    const double t = std::tan(phi) * std::tan(phi), c = el2 * std::cos(phi) * std::cos(phi);
    // Longitude offset shrunk by the latitude, the variable of both series. Easting uses its odd
    // powers and so changes side with the sign of dl; northing uses even powers and is the same on
    // either side of the meridian.
    const double aa = dl * std::cos(phi);
    *leste = 500000
        + k0 * n
            * (aa + (1 - t + c) * std::pow(aa, 3) / 6
                + (5 - 18 * t + t * t + 72 * c - 58 * el2) * std::pow(aa, 5) / 120);
    *norte = 10000000
        + k0
            * (m
                + n * std::tan(phi)
                    * (aa * aa / 2 + (5 - t + 9 * c + 4 * c * c) * std::pow(aa, 4) / 24
                        + (61 - 58 * t + t * t + 600 * c - 330 * el2) * std::pow(aa, 6) / 720));
}

} // namespace

// As contas do desenho: distâncias, áreas, arcos, UTM, números de lote e frente e fundos.
class TstVendasDesenhoGeometria : public QObject
{
    Q_OBJECT

private slots:
    void area_data()
    {
        // Column names and types must match the QFETCH lines of area(), since a mismatch shows up
        // only when the test runs.
        QTest::addColumn<QPolygonF>("poligono");
        QTest::addColumn<double>("esperada");
        const QPolygonF quadrado = retangulo(0, 0, 1, 1);
        QPolygonF horario = quadrado;
        // Reversing the corners flips the sign of a shoelace sum, so this row demands a positive
        // area whichever way the outline is drawn.
        std::reverse(horario.begin(), horario.end());
        QTest::newRow("quadrado anti-horário") << quadrado << 1.0;
        QTest::newRow("quadrado horário") << horario << 1.0;
        // With fewer than three points there is no area. QCOMPARE on doubles is relative, so an
        // expected 0.0 leaves no tolerance: the result must be zero itself.
        QTest::newRow("vazio") << QPolygonF() << 0.0;
        QTest::newRow("um ponto") << QPolygonF({QPointF(3, 4)}) << 0.0;
        QTest::newRow("dois pontos") << reta(QPointF(0, 0), QPointF(5, 5)) << 0.0;
        // 10 x 2 for the foot plus 2 x 8 for the upright gives 36, while the bounding box would
        // give 100.
        QTest::newRow("L") << QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(10, 2),
            QPointF(2, 2), QPointF(2, 10), QPointF(0, 10)})
                           << 36.0;
        // Large coordinates with a small lot: the products run to about 5e12 and must still cancel
        // down to 12 x 30 = 360. Corners are multiples of 0.25, which doubles hold without
        // rounding.
        QTest::newRow("UTM longe da origem") << retangulo(712345.5, 7412345.25, 12, 30) << 360.0;
    }

    void area()
    {
        QFETCH(QPolygonF, poligono);
        QFETCH(double, esperada);
        QCOMPARE(DesenhoLotes::area(poligono), esperada);
    }

    void distanciaAoSegmento_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<double>("esperada");
        QTest::newRow("no meio") << QPointF(5, 3) << QPointF(0, 0) << QPointF(10, 0) << 3.0;
        // The foot of the perpendicular falls outside the segment here and in the next row, so the
        // nearest end counts: offsets of 3 and 4 give 5. The distance to the infinite line would
        // be 4.
        QTest::newRow("antes de A") << QPointF(-3, 4) << QPointF(0, 0) << QPointF(10, 0) << 5.0;
        QTest::newRow("depois de B") << QPointF(13, -4) << QPointF(0, 0) << QPointF(10, 0) << 5.0;
        // A and B coincide, so projecting would divide by a squared length of zero. The expected
        // value is the plain distance to that point.
        QTest::newRow("segmento de um ponto")
            << QPointF(4, 3) << QPointF(0, 0) << QPointF(0, 0) << 5.0;
        QTest::newRow("sobre o segmento") << QPointF(2, 2) << QPointF(0, 0) << QPointF(4, 4) << 0.0;
    }

    void distanciaAoSegmento()
    {
        QFETCH(QPointF, p);
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(double, esperada);
        QCOMPARE(DesenhoLotes::distanciaAoSegmento(p, a, b), esperada);
    }

    void pontoInterno_data()
    {
        QTest::addColumn<QPolygonF>("poligono");
        QTest::addColumn<bool>("noCentroide");
        QTest::newRow("retângulo") << retangulo(0, 0, 12, 30) << true;
        // O centróide do U cai no vão: o ponto vai para um braço.
        QTest::newRow("U") << QPolygonF({QPointF(0, 0), QPointF(30, 0), QPointF(30, 30),
            QPointF(25, 30), QPointF(25, 5), QPointF(5, 5), QPointF(5, 30), QPointF(0, 30)})
                           << false;
        // Arms one unit thick put the centroid near (5.4, 5.4), well outside the outline.
        QTest::newRow("L") << QPolygonF({QPointF(0, 0), QPointF(20, 0), QPointF(20, 1),
            QPointF(1, 1), QPointF(1, 20), QPointF(0, 20)})
                           << false;
    }

    void pontoInterno()
    {
        QFETCH(QPolygonF, poligono);
        QFETCH(bool, noCentroide);
        const QPointF p = DesenhoLotes::pontoInterno(poligono);
        QVERIFY(poligono.containsPoint(p, Qt::OddEvenFill));
        // The centre of the bounding box stands in for the centroid. They coincide for the
        // rectangle, at (6, 15), but not for shapes in general, so a new row may say true only
        // where they do.
        if (noCentroide)
            QCOMPARE(p, poligono.boundingRect().center());
    }

    void pontoInternoSemAreaCaiNoCentroDaCaixa()
    {
        // Three points in line enclose no area, so a centroid formula would divide by zero; the
        // box centre (10, 0) is the fallback. For an empty polygon the box is null and its centre
        // is the origin.
        const QPolygonF reta3({QPointF(0, 0), QPointF(10, 0), QPointF(20, 0)});
        QCOMPARE(DesenhoLotes::pontoInterno(reta3), QPointF(10, 0));
        QCOMPARE(DesenhoLotes::pontoInterno(QPolygonF()), QPointF());
    }

    void expandirArcos_data()
    {
        QTest::addColumn<QPolygonF>("pontos");
        QTest::addColumn<QList<double>>("bojos");
        QTest::addColumn<bool>("fechada");
        QTest::addColumn<int>("quantos");
        const QPolygonF dez = reta(QPointF(0, 0), QPointF(10, 0));
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // A bulge is the tangent of a quarter of the arc's angle, so 1.0 means 180 degrees. In
        // steps of 5 degrees that is 36 steps, or 35 new points between the two ends: 37.
        QTest::newRow("meia volta: 35 no meio") << dez << QList<double>{1.0} << false << 37;
        QTest::newRow("bojo 1e-10 fica reto") << dez << QList<double>{1e-10} << false << 2;
        // A missing bulge counts as a straight side, so the list may be shorter than the points.
        QTest::newRow("sem bojos") << dez << QList<double>() << false << 2;
        // The angle approaches 360 degrees, which at 5 degrees a step gives 72 steps and 73
        // points. Squaring 1e308 overflows, so the finiteness check in the test matters for this
        // row.
        QTest::newRow("bojo enorme: até 72 passos") << dez << QList<double>{1e308} << false << 73;
        QTest::newRow("bojo inf fica reto") << dez << QList<double>{inf} << false << 2;
        QTest::newRow("bojo nan fica reto") << dez << QList<double>{nan} << false << 2;
        // Marked closed and given a bulge, yet a lone point has no side to return along and comes
        // back alone.
        QTest::newRow("um ponto") << QPolygonF({QPointF(1, 1)}) << QList<double>{1.0} << true << 1;
        // A chord of zero length gives no radius, so no arc is drawn, but both points stay.
        QTest::newRow("pontos repetidos")
            << reta(QPointF(1, 1), QPointF(1, 1)) << QList<double>{1.0} << false << 2;
        // Fechada: o lado de volta também tem o seu bojo (o do último ponto).
        QTest::newRow("fechada com bojo na volta")
            << QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)})
            << QList<double>{0, 0, 1.0} << true << 3 + 35;
        // The side back to the start has zero length here. The repeated point is kept and nothing
        // is added, so four points remain four.
        QTest::newRow("fechada com o primeiro ponto repetido no fim")
            << QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 0)})
            << QList<double>() << true << 4;
    }

    void expandirArcos()
    {
        QFETCH(QPolygonF, pontos);
        QFETCH(QList<double>, bojos);
        QFETCH(bool, fechada);
        QFETCH(int, quantos);
        const QPolygonF r = DesenhoLotes::expandirArcos(pontos, bojos, fechada);
        // The size goes first because a failed QCOMPARE leaves the function, so first() is not
        // reached on an unexpectedly empty result.
        QCOMPARE(r.size(), quantos);
        QCOMPARE(r.first(), pontos.first());
        // Only an open line must end on its last input point. A closed one may end inside the arc
        // of the returning side, as in the row with a bulge there.
        if (!fechada)
            QVERIFY(r.last() == pontos.last()); // exato, não só perto
        for (const QPointF& p : r)
            QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
    }

    void meiaVoltaFicaNoCirculoESobeNoSentidoDoBojo()
    {
        const QPolygonF r = DesenhoLotes::expandirArcos(
            reta(QPointF(0, 0), QPointF(10, 0)), QList<double>{1.0}, false);
        QCOMPARE(r.size(), 37);
        for (const QPointF& p : r) {
            // The chord from (0, 0) to (10, 0) is the diameter, so every point lies 5 from (5, 0).
            // The margin absorbs rounding in the sines and cosines.
            QVERIFY(std::abs(QLineF(p, QPointF(5, 0)).length() - 5) < 1e-9);
            QVERIFY(p.y() <= 1e-9); // bojo positivo: anti-horário de P para Q
        }
        const QPolygonF oposto = DesenhoLotes::expandirArcos(
            reta(QPointF(0, 0), QPointF(10, 0)), QList<double>{-1.0}, false);
        // Index 18 is halfway through the 36 steps, the top of the arc at about (5, 5). A negative
        // bulge must pass above the chord, opposite to the case before.
        QVERIFY(oposto[18].y() > 4.99);
    }

    void expandirArcosParaNoLimite()
    {
        QPolygonF pontos;
        for (int i = 0; i < 10; ++i)
            pontos.append(QPointF(i * 10, 0));
        bool excedeu = false;
        // Nine open sides of 36 steps need 1 + 9 * 36 = 325 points, well over the limit of 100.
        // The tenth bulge belongs to the returning side, which an open line lacks.
        DesenhoLotes::expandirArcos(pontos, QList<double>(10, 1.0), false, 100, &excedeu);
        QVERIFY(excedeu);
        // The flag is still true from the call before, so this also proves that a run within the
        // limit writes false rather than leaving it alone.
        const QPolygonF r
            = DesenhoLotes::expandirArcos(pontos, QList<double>(10, 1.0), false, 1000, &excedeu);
        QVERIFY(!excedeu);
        QCOMPARE(r.size(), 1 + 9 * 36);
    }

    void utmParaLatLon_data()
    {
        QTest::addColumn<int>("zona");
        QTest::addColumn<double>("leste");
        QTest::addColumn<double>("norte");
        QTest::addColumn<bool>("ok");
        // Zone 22 has its central meridian at -51, and 10000000 is the southern northing of the
        // equator, so latitude 0 is expected. It also shows that this upper limit itself is
        // accepted.
        QTest::newRow("equador no meridiano central") << 22 << 500000.0 << 10000000.0 << true;
        // From here each row breaks a single condition and keeps the others valid, so a refusal
        // can be traced to one check. The coordinates miss their limits by just 0.1.
        QTest::newRow("leste baixo demais") << 22 << 99999.9 << 7400000.0 << false;
        QTest::newRow("leste alto demais") << 22 << 900000.1 << 7400000.0 << false;
        QTest::newRow("norte negativo") << 22 << 500000.0 << -0.1 << false;
        QTest::newRow("norte alto demais") << 22 << 500000.0 << 10000000.1 << false;
        QTest::newRow("zona 0") << 0 << 500000.0 << 7400000.0 << false;
        QTest::newRow("zona 61") << 61 << 500000.0 << 7400000.0 << false;
    }

    void utmParaLatLon()
    {
        QFETCH(int, zona);
        QFETCH(double, leste);
        QFETCH(double, norte);
        QFETCH(bool, ok);
        // 99 matches no expected result, and is not even a possible latitude, so it reveals any
        // write to the outputs when the conversion refuses its input.
        double lat = 99, lon = 99;
        QCOMPARE(DesenhoLotes::utmParaLatLon(zona, true, &lat, &lon, leste, norte), ok);
        if (ok) {
            // An absolute margin is used because QCOMPARE against zero would allow no rounding at
            // all.
            QVERIFY(std::abs(lat) < 1e-12);
            QCOMPARE(lon, -51.0);
        } else {
            QCOMPARE(lat, 99.0); // intocadas
            QCOMPARE(lon, 99.0);
        }
    }

    void utmVoltaPelaContaDireta_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zona");
        QTest::newRow("praça no planalto") << -23.5505 << -46.6333 << 23;
        // Zone 23 reaches 3 degrees either side of -45, and this point is 2.93 away, where the
        // higher terms of the series weigh most.
        QTest::newRow("perto da borda da zona") << -15.7801 << -47.9292 << 23;
        QTest::newRow("sul") << -30.0346 << -51.2177 << 22;
    }

    void utmVoltaPelaContaDireta()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, zona);
        double leste = 0, norte = 0;
        latLonParaUtm(lat, lon, zona, &leste, &norte);
        double la = 0, lo = 0;
        // The forward helper always adds 10000000 to the northing, so rows must have southern
        // latitudes to agree with the true passed here.
        QVERIFY(DesenhoLotes::utmParaLatLon(zona, true, &la, &lo, leste, norte));
        // 1e-6 degrees of latitude is about 11 cm on the ground. The difference is printed on
        // failure to show how far off the result is.
        QVERIFY2(std::abs(la - lat) < 1e-6, qPrintable(QString::number(la - lat)));
        QVERIFY2(std::abs(lo - lon) < 1e-6, qPrintable(QString::number(lo - lon)));
    }

    void numeroDeLote_data()
    {
        // The rows stream plain literals, which Qt Test turns into QString from UTF-8; the column
        // must therefore be QString, and the accented row depends on the file's encoding.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("ehNumero");
        QTest::addColumn<QString>("normal");
        QTest::newRow("7") << "7" << true << "7";
        QTest::newRow("12 com brancos") << "  12 " << true << "12";
        QTest::newRow("123B") << "123B" << true << "123B";
        // Blanks are trimmed, leading zeros dropped and the letter raised: " 012a " becomes "12A".
        QTest::newRow("012a") << " 012a " << true << "12A";
        QTest::newRow("007A") << "007A" << true << "7A";
        // Dropping zeros must stop before the last digit, or this would become an empty string.
        QTest::newRow("000") << "000" << true << "0";
        QTest::newRow("0") << "0" << true << "0";
        // Three digits plus one letter is the longest form accepted in these rows. Refused text
        // still goes through normalizarNumero and must come back whole.
        QTest::newRow("1234") << "1234" << false << "1234";
        QTest::newRow("12AB") << "12AB" << false << "12AB";
        QTest::newRow("A12") << "A12" << false << "A12";
        QTest::newRow("vazio") << "" << false << "";
        QTest::newRow("letra com acento") << "12Ç" << false << "12Ç";
    }

    void numeroDeLote()
    {
        QFETCH(QString, texto);
        QFETCH(bool, ehNumero);
        QFETCH(QString, normal);
        QCOMPARE(DesenhoLotes::ehNumeroDeLote(texto), ehNumero);
        QCOMPARE(DesenhoLotes::normalizarNumero(texto), normal);
    }

    void lerNumero_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::newRow("ponto decimal") << " 12.5 " << 12.5;
        // Unreadable text gives 0 rather than the part that could be read, which here would be 12.
        QTest::newRow("vírgula não é decimal") << "12,5" << 0.0;
        QTest::newRow("expoente") << "-1.5e3" << -1500.0;
        QTest::newRow("1e308 vale") << "1e308" << 1e308;
        QTest::newRow("inf vira 0") << "inf" << 0.0;
        QTest::newRow("-inf vira 0") << "-inf" << 0.0;
        QTest::newRow("nan vira 0") << "nan" << 0.0;
        // Too large for a double, so it would overflow to infinity; like the literal inf, it
        // becomes 0. The 1e308 row holds the other side of that limit.
        QTest::newRow("1e999 vira 0") << "1e999" << 0.0;
        QTest::newRow("mais na frente") << "+7.25" << 7.25;
        // Dropping the plus and reading the rest would give -7, so a second sign has to be
        // refused.
        QTest::newRow("dois sinais") << "+-7" << 0.0;
        QTest::newRow("só o sinal") << "+" << 0.0;
        QTest::newRow("sem a parte inteira") << ".5" << 0.5;
        QTest::newRow("expoente maiúsculo") << "2E3" << 2000.0;
        QTest::newRow("hexadecimal não") << "0x10" << 0.0;
        QTest::newRow("brancos no meio") << "1 2" << 0.0;
        // 74 characters in all: the value sits at the very end, so cutting long text short would
        // lose it.
        QTest::newRow("longo, com zeros") << QString(70, u'0') + "12.5" << 12.5;
        QTest::newRow("texto") << "abc" << 0.0;
        QTest::newRow("vazio") << "" << 0.0;
    }

    void lerNumero()
    {
        QFETCH(QString, texto);
        QFETCH(double, valor);
        QCOMPARE(DesenhoLotes::lerNumero(texto), valor);
    }

    void rotuloComo()
    {
        QCOMPARE(DesenhoLotes::rotuloComo(1), QStringLiteral("pelo número e a área"));
        QCOMPARE(DesenhoLotes::rotuloComo(2), QStringLiteral("pelo número, a área e os vizinhos"));
        QCOMPARE(DesenhoLotes::rotuloComo(3),
            QStringLiteral("⚠ só pela área (o número não está dentro do contorno)"));
        QCOMPARE(DesenhoLotes::rotuloComo(4),
            QStringLiteral("⚠ pelo número; a área do desenho é diferente"));
        // 0 and 5 are the neighbours of the valid range 1 to 4, and unknown codes get an empty
        // label.
        QVERIFY(DesenhoLotes::rotuloComo(0).isEmpty());
        QVERIFY(DesenhoLotes::rotuloComo(5).isEmpty());
    }

    void frenteFundos_data()
    {
        QTest::addColumn<QPolygonF>("lote");
        QTest::addColumn<QList<QPolygonF>>("vizinhos");
        QTest::addColumn<QList<QPolygonF>>("eixos");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<double>("frente");
        QTest::addColumn<double>("fundos");
        // Lote 12 x 30 no meio da quadra, frente para uma rua com o eixo a 6.
        const QPolygonF lote = retangulo(0, 0, 12, 30);
        // Neighbours cover the left, right and back sides, leaving only the side at y = 0 free, 6
        // away from the street axis.
        const QList<QPolygonF> meioDaQuadra{
            retangulo(-12, 0, 12, 30), retangulo(12, 0, 12, 30), retangulo(0, 30, 12, 30)};
        const QList<QPolygonF> rua{reta(QPointF(-100, -6), QPointF(100, -6))};
        QTest::newRow("meio da quadra") << lote << meioDaQuadra << rua << "" << 12.0 << 12.0;
        // The outline starts halfway along the front, so its two halves of 6 are the first and
        // last sides. They must be joined across the start of the list to make 12.
        QTest::newRow("começando no meio da frente") << QPolygonF(
            {QPointF(6, 0), QPointF(12, 0), QPointF(12, 30), QPointF(0, 30), QPointF(0, 0)})
                                                     << meioDaQuadra << rua << "" << 12.0 << 12.0;
        // The three front sides add up to about 12.01, but 12 is expected: the front is measured
        // straight from end to end. The bends of about 3 degrees do not split it.
        QTest::newRow("frente de lados curtos quase retos")
            << QPolygonF({QPointF(0, 0), QPointF(4, -0.2), QPointF(8, -0.2), QPointF(12, 0),
                   QPointF(12, 30), QPointF(0, 30)})
            << meioDaQuadra << rua << "" << 12.0 << 12.0;
        // Rise of a 6 wide side tilted by 15 degrees, about 1.61. That bend is enough to count as
        // two fronts, unlike the slight ones above.
        const double dobra = 6 * std::tan(15 * M_PI / 180);
        QTest::newRow("frente dobrada 15 graus")
            << QPolygonF({QPointF(0, 0), QPointF(6, 0), QPointF(12, dobra), QPointF(12, 30),
                   QPointF(0, 30)})
            << meioDaQuadra << rua << "esquina ou mais de um lado para a rua" << 0.0 << 0.0;
        // No neighbour on the right and a second axis at x = 18, also 6 away, so two sides face a
        // street and no single front can be chosen.
        QTest::newRow("esquina") << lote
                                 << QList<QPolygonF>{retangulo(-12, 0, 12, 30),
                                        retangulo(0, 30, 12, 30)}
                                 << QList<QPolygonF>{rua.first(),
                                        reta(QPointF(18, -100), QPointF(18, 100))}
                                 << "esquina ou mais de um lado para a rua" << 0.0 << 0.0;
        // The axis is 13 from the front and no longer counts, whereas 6 does; the reach lies
        // between the two.
        QTest::newRow("rua longe")
            << lote << meioDaQuadra << QList<QPolygonF>{reta(QPointF(-100, -13), QPointF(100, -13))}
            << "sem lado para a rua" << 0.0 << 0.0;
        // The point is only 1 from the front, but an axis needs two points to form a segment. The
        // list is not empty, so the reason differs from that of the next row.
        QTest::newRow("eixo de um ponto só conta longe")
            << lote << meioDaQuadra << QList<QPolygonF>{QPolygonF({QPointF(6, -1)})}
            << "sem lado para a rua" << 0.0 << 0.0;
        QTest::newRow("sem eixos")
            << lote << meioDaQuadra << QList<QPolygonF>() << "sem os eixos das ruas" << 0.0 << 0.0;
        // O próprio lote na lista de contornos não é vizinho de si mesmo.
        QTest::newRow("o próprio lote na lista")
            << lote << (QList<QPolygonF>{lote} + meioDaQuadra) << rua << "" << 12.0 << 12.0;
        QTest::newRow("lote de dois pontos") << reta(QPointF(0, 0), QPointF(12, 0)) << meioDaQuadra
                                             << rua << "sem lado para a rua" << 0.0 << 0.0;
        // The slanted sides match those of the neighbours point for point. The back runs from x =
        // 14 to x = -2, so it is 16 against a front of 12.
        QTest::newRow("trapézio: fundos mais largos")
            << QPolygonF({QPointF(0, 0), QPointF(12, 0), QPointF(14, 30), QPointF(-2, 30)})
            << QList<QPolygonF>{QPolygonF({QPointF(12, 0), QPointF(30, 0), QPointF(30, 30),
                                    QPointF(14, 30)}),
                   QPolygonF({QPointF(-20, 0), QPointF(0, 0), QPointF(-2, 30), QPointF(-20, 30)}),
                   retangulo(-2, 30, 16, 30)}
            << rua << "" << 12.0 << 16.0;
    }

    void frenteFundos()
    {
        QFETCH(QPolygonF, lote);
        QFETCH(QList<QPolygonF>, vizinhos);
        QFETCH(QList<QPolygonF>, eixos);
        QFETCH(QString, motivo);
        QFETCH(double, frente);
        QFETCH(double, fundos);
        const FrenteFundos r = DesenhoLotes::frenteFundos(lote, vizinhos, eixos);
        QCOMPARE(r.motivo, motivo);
        // ok must be true exactly when the reason is empty, so callers may test either one.
        QCOMPARE(r.ok, motivo.isEmpty());
        QVERIFY(std::abs(r.frente - frente) < 1e-9);
        QVERIFY(std::abs(r.fundos - fundos) < 1e-9);
    }

    void frenteFundosDeLadoEnormeTerminaLogo()
    {
        // Um lado de 1e12 não vira 2e12 amostras.
        const QPolygonF lote = retangulo(0, 0, 1e12, 30);
        // The axis runs under the whole length of the lot, and no neighbours are given. The short
        // sides are free as well, yet the long one must still be chosen as the only front.
        const FrenteFundos r = DesenhoLotes::frenteFundos(
            lote, {}, {reta(QPointF(-10, -6), QPointF(1e12 + 10, -6))});
        QVERIFY(r.ok);
        QCOMPARE(r.frente, 1e12);
        // An infinite corner gives a side whose length cannot be divided into samples. The call
        // has to return with ok false; the reason is left open.
        const FrenteFundos s = DesenhoLotes::frenteFundos(
            QPolygonF({QPointF(0, 0), QPointF(std::numeric_limits<double>::infinity(), 0),
                QPointF(0, 30)}),
            {}, {reta(QPointF(-10, -6), QPointF(10, -6))});
        QVERIFY(!s.ok);
    }
};

QTEST_GUILESS_MAIN(TstVendasDesenhoGeometria)
#include "tst_vendas_desenho_geometria.moc"
