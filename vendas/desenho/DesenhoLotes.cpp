/*
 * Measures and reshapes polygons from a drawing and reads the small texts that go with them. The
 * functions take their input by value or const reference and keep no state between calls, apart
 * from a regular expression built once, so they can be called in any order. Closed polygons are
 * walked with an index modulo n, so the closing edge is implied and the first point need not be
 * repeated. The longest path is in frenteFundos: edges are merged into sides, sides shared with
 * neighbours are dropped, and the distance to the street axes picks the front.
 */
#include "DesenhoLotes.h"

#include <QRectF>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace DesenhoLotes {

namespace {

constexpr double doisPi = 2 * M_PI;
constexpr double passoArco = 0.08726646259971647; // 5 graus
constexpr double dozeGraus = 0.20943951023931956;
// Amostras de um lado na procura da rua: um lado de 5 km já passa disso.
constexpr int maxAmostras = 10000;

// A run of consecutive edges with nearly the same direction, kept as one straight side from inicio
// to fim. The direction stays that of the edge that opened the run, even when the ends move later.
struct Lado
{
    QPointF inicio;
    QPointF fim;
    double direcao = 0;
};

// Folds the difference into 0 to π, so the jump of atan2 at ±180° does no harm: 179° and -179°
// differ by 358°, which becomes 2°. Opposite directions count as π apart, not as equal.
double diferencaDeDirecao(double a, double b)
{
    double d = std::fmod(std::abs(a - b), doisPi);
    if (d > M_PI)
        d = doisPi - d;
    return d;
}

// Includes the edge from the last point back to the first. An empty polygon gives infinity, which
// fails every "closer than" test.
double distanciaAoContorno(QPointF p, const QPolygonF& poligono)
{
    double menor = std::numeric_limits<double>::infinity();
    const qsizetype n = poligono.size();
    for (qsizetype i = 0; i < n; ++i)
        menor = std::min(menor, distanciaAoSegmento(p, poligono[i], poligono[(i + 1) % n]));
    return menor;
}

// Axes are open lines, so the last point is not joined to the first, unlike in
// distanciaAoContorno.
double distanciaAosEixos(QPointF p, const QList<QPolygonF>& eixos)
{
    double menor = std::numeric_limits<double>::infinity();
    for (const QPolygonF& eixo : eixos)
        for (qsizetype i = 0; i + 1 < eixo.size(); ++i)
            menor = std::min(menor, distanciaAoSegmento(p, eixo[i], eixo[i + 1]));
    return menor;
}

bool mesmoPoligono(const QPolygonF& a, const QPolygonF& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) // QPointF compara com tolerância
            return false;
    return true;
}

// Each edge is compared with the first edge of the current run, not with the previous one, so a
// gentle curve cannot grow into one endless side. With edges at 0°, 5°, 10° and 15°, the first
// three form a side and the fourth opens another.
QList<Lado> ladosDe(const QPolygonF& lote)
{
    QList<Lado> lados;
    const qsizetype n = lote.size();
    if (n <= 2)
        return lados;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = lote[i];
        const QPointF b = lote[(i + 1) % n];
        // A repeated point has no direction: atan2(0, 0) would give 0 and could split a side.
        if (QLineF(a, b).length() < 1e-6)
            continue;
        const double direcao = std::atan2(b.y() - a.y(), b.x() - a.x());
        if (!lados.isEmpty() && diferencaDeDirecao(direcao, lados.last().direcao) < dozeGraus)
            lados.last().fim = b;
        else
            lados.append({a, b, direcao});
    }
    // The polygon may start in the middle of a side, whose two halves then sit at the ends of the
    // list. The first one takes over the start of the last. The size test leaves at least two
    // sides.
    if (lados.size() > 2
        && diferencaDeDirecao(lados.last().direcao, lados.first().direcao) < dozeGraus) {
        lados.first().inicio = lados.last().inicio;
        lados.removeLast();
    }
    return lados;
}

} // namespace

// Projects p on the line and clamps t to the segment. For p (5, 3) and a segment from (0, 0) to
// (4, 0), t is 1.25, becomes 1, and the distance is taken to (4, 0). When a equals b, t stays 0
// and the result is the distance to a.
double distanciaAoSegmento(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double d2 = QPointF::dotProduct(d, d);
    double t = 0;
    if (d2 > 0) {
        t = QPointF::dotProduct(p - a, d) / d2;
        t = std::clamp(t, 0.0, 1.0);
    }
    return QLineF(p, a + t * d).length();
}

// Shoelace sum; the absolute value makes the winding irrelevant. A 10 by 10 square sums to 200 and
// gives 100.
double area(const QPolygonF& poligono)
{
    const qsizetype n = poligono.size();
    double soma = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF& p = poligono[i];
        const QPointF& q = poligono[(i + 1) % n];
        soma += p.x() * q.y() - q.x() * p.y();
    }
    return std::abs(soma) / 2;
}

QPointF pontoInterno(const QPolygonF& poligono)
{
    const qsizetype n = poligono.size();
    if (n == 0)
        return {};
    double s = 0, cx = 0, cy = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF& p = poligono[i];
        const QPointF& q = poligono[(i + 1) % n];
        const double c = p.x() * q.y() - q.x() * p.y();
        s += c;
        cx += (p.x() + q.x()) * c;
        cy += (p.y() + q.y()) * c;
    }
    // s is twice the signed area, so the centroid divides by 3s, and the sign cancels for either
    // winding. A nearly zero area skips this division.
    if (std::abs(s) > 1e-9) {
        const QPointF centroide(cx / (3 * s), cy / (3 * s));
        // The centroid of a concave shape, such as a U, may fall outside it; the horizontal cuts
        // below then look for a point.
        if (poligono.containsPoint(centroide, Qt::OddEvenFill))
            return centroide;
    }
    const QRectF caixa = poligono.boundingRect();
    for (const double f : {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8}) {
        const double y = caixa.top() + f * caixa.height();
        QList<double> cruzamentos;
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF& p = poligono[i];
            const QPointF& q = poligono[(i + 1) % n];
            // The same >= on both ends counts a vertex lying on the cut consistently and skips
            // horizontal edges, so the division never has a zero denominator.
            if ((y >= p.y()) != (y >= q.y()))
                cruzamentos.append(p.x() + (q.x() - p.x()) * (y - p.y()) / (q.y() - p.y()));
        }
        if (cruzamentos.size() < 2)
            continue;
        std::sort(cruzamentos.begin(), cruzamentos.end());
        double largura = -1, meio = 0;
        // Sorted crossings pair up as entry and exit. For 0, 2, 5 and 10 the inner spans are 0–2
        // and 5–10; the wider one wins and gives x = 7.5.
        for (qsizetype i = 0; i + 1 < cruzamentos.size(); i += 2) {
            const double l = cruzamentos[i + 1] - cruzamentos[i];
            if (l > largura) {
                largura = l;
                meio = (cruzamentos[i] + cruzamentos[i + 1]) / 2;
            }
        }
        if (largura > 0)
            return {meio, y};
    }
    // Last resort for degenerate shapes, such as a flat line; this point is not tested for being
    // inside.
    return caixa.center();
}

// The bulge at index i belongs to the segment from point i to the next; a missing or non-finite
// one means a straight segment. On reaching the limit, the points gathered so far are returned.
QPolygonF expandirArcos(
    const QPolygonF& pontos, const QList<double>& bojos, bool fechada, qint64 limite, bool* excedeu)
{
    if (excedeu)
        *excedeu = false;
    const qsizetype n = pontos.size();
    if (n < 2)
        return pontos;
    const qsizetype segmentos = fechada ? n : n - 1;
    // Sem bojo (o caso de quase todas as linhas), cada trecho é reto e a linha sai como
    // veio: a fechada volta ao primeiro ponto, que não se repete.
    const bool semBojo
        = std::none_of(bojos.cbegin(), bojos.cend(), [](double b) { return std::abs(b) > 1e-9; });
    // A closed line counts its return to the start here as in the loop, so four closed points need
    // a limit of 5.
    if (semBojo && (limite < 0 || segmentos + 1 <= limite))
        return pontos;
    QPolygonF saida;
    saida.reserve(n);
    saida.append(pontos[0]);
    for (qsizetype i = 0; i < segmentos; ++i) {
        const QPointF p = pontos[i];
        const QPointF q = pontos[(i + 1) % n];
        double b = i < bojos.size() ? bojos[i] : 0;
        if (!std::isfinite(b))
            b = 0;
        // The bulge is the tangent of a quarter of the arc's angle: 1 is a half circle, and the
        // sign gives the turning direction.
        const double theta = 4 * std::atan(b);
        const double c = QLineF(p, q).length();
        int passos = 1;
        // A bulge of 0.2 turns about 45.2°, which takes 10 steps. Tiny chords stay straight
        // because the centre calculation divides by c.
        if (std::abs(b) > 1e-9 && std::isfinite(c) && c >= 1e-9 && std::abs(theta) >= 1e-9)
            passos = std::clamp(int(std::ceil(std::abs(theta) / passoArco)), 2, 72); // |θ| < 2π
        // A segment adds exactly passos points, its end included, so testing beforehand never
        // leaves an arc cut halfway.
        if (limite >= 0 && saida.size() + passos > limite) {
            if (excedeu)
                *excedeu = true;
            return saida;
        }
        if (passos > 1) {
            const double r = c / (2 * std::sin(std::abs(theta) / 2));
            // On a half circle the centre lies on the chord, and rounding could make this slightly
            // negative.
            const double h2 = r * r - c * c / 4;
            const double h = h2 > 0 ? std::sqrt(h2) : 0;
            const QPointF m = (p + q) / 2;
            // The centre is to the left of p→q for a positive angle under 180° and changes sides
            // beyond that; negative angles mirror this.
            const double lado = ((theta > 0) == (std::abs(theta) < M_PI)) ? 1 : -1;
            const QPointF centro
                = m + lado * h * QPointF(-(q.y() - p.y()) / c, (q.x() - p.x()) / c);
            const double a0 = std::atan2(p.y() - centro.y(), p.x() - centro.x());
            for (int j = 1; j < passos; ++j) {
                const double a = a0 + j * theta / passos;
                saida.append(centro + r * QPointF(std::cos(a), std::sin(a)));
            }
        }
        // The end is the original point, not a computed one, so rounding opens no gap between
        // segments.
        saida.append(q);
    }
    if (fechada && saida.size() >= 2 && QLineF(saida.last(), saida.first()).length() < 1e-6)
        saida.removeLast();
    return saida;
}

// Inverse UTM by series expansion, with the result in degrees. Either output pointer may be null,
// and on false neither is written. Note that the outputs come before leste and norte.
bool utmParaLatLon(
    int zona, bool sul, double* latitude, double* longitude, double leste, double norte)
{
    // Written as a negated range so that NaN is refused too.
    if (!(leste >= 100000 && leste <= 900000 && norte >= 0 && norte <= 10000000) || zona < 1
        || zona > 60)
        return false;
    const double a = 6378137.0;
    const double e2 = 0.006694380022900787;
    const double el2 = 0.006739496775478957;
    const double x = leste - 500000;
    // Southern northings count down from 10,000,000 at the equator, so y becomes negative and so
    // does the latitude.
    const double y = sul ? norte - 10000000 : norte;
    const double mu = y / 0.9996 / 6367449.145908449;
    const double phi1 = mu + 0.0025188265967581876 * std::sin(2 * mu)
        + 3.700949071964013e-06 * std::sin(4 * mu) + 7.447813877211132e-09 * std::sin(6 * mu);
    const double tanPhi = std::tan(phi1);
    const double cosPhi = std::cos(phi1);
    const double sinPhi = std::sin(phi1);
    const double t = tanPhi * tanPhi;
    const double c = el2 * cosPhi * cosPhi;
    const double w = 1 - e2 * sinPhi * sinPhi;
    const double nn = a / std::sqrt(w);
    const double r = 6335439.327083875 / std::pow(w, 1.5);
    const double d = x / (0.9996 * nn);
    const double d2 = d * d;
    const double lat = phi1
        - (nn * tanPhi / r)
            * (d2 / 2 - (5 + 3 * t + 10 * c - 4 * c * c - 0.060655470979310615) * d2 * d2 / 24
                + (61 + 90 * t + 298 * c + 45 * t * t - 1.6983531874206972 - 3 * c * c) * d2 * d2
                    * d2 / 720);
    const double lon = (d - (1 + 2 * t + c) * d2 * d / 6
                           + (5 - 2 * c + 28 * t - 3 * c * c + 0.05391597420383166 + 24 * t * t)
                               * d2 * d2 * d / 120)
        / cosPhi;
    if (latitude)
        *latitude = lat * 57.29577951308232;
    // Adds the central meridian of the zone: zone 22 gives -51, the exact longitude when leste is
    // 500000.
    if (longitude)
        *longitude = lon * 57.29577951308232 + (6 * zona - 183);
    return true;
}

// Accepts "12" and " 7a ", but not "1234" or "A1".
bool ehNumeroDeLote(const QString& texto)
{
    static const QRegularExpression numero(QStringLiteral("^\\d{1,3}[A-Za-z]?$"));
    return numero.match(texto.trimmed()).hasMatch();
}

// " 007a " becomes "7A". The last character is always kept, so "000" becomes "0".
QString normalizarNumero(const QString& texto)
{
    QString t = texto.trimmed().toUpper();
    qsizetype zeros = 0;
    while (t.size() - zeros > 1 && t[zeros] == u'0')
        ++zeros;
    return t.mid(zeros);
}

// Returns 0 for whatever cannot be read, so a caller cannot tell that from a real zero.
double lerNumero(const QString& texto)
{
    // Sem o QLocale, que compara cada caractere com os símbolos do idioma e pesa num DXF
    // de milhões de números; a regra é a do toDouble do Qt (ponto decimal, sinal, expoente).
    const QStringView t = QStringView(texto).trimmed();
    char ascii[64];
    double v = 0;
    if (t.isEmpty() || t.size() >= qsizetype(sizeof ascii)) {
        bool ok = false;
        v = t.toString().toDouble(&ok);
        return ok && std::isfinite(v) ? v : 0;
    }
    qsizetype i = t.front() == u'+' ? 1 : 0; // o from_chars não aceita o '+'
    // Once the plus is skipped, "+-5" would otherwise be read as -5.
    if (i == 1 && (t.size() == 1 || t[1] == u'-' || t[1] == u'+'))
        return 0;
    qsizetype n = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= 128)
            return 0;
        ascii[n++] = char(c);
    }
    // The whole text must be consumed: "12,5" stops at the comma and gives 0.
    const auto [fim, erro] = std::from_chars(ascii, ascii + n, v);
    // "inf" e "nan" o Qt lê, mas não são medida de nada.
    return erro == std::errc() && fim == ascii + n && std::isfinite(v) ? v : 0;
}

QString rotuloComo(int como)
{
    switch (como) {
    case 1:
        return QStringLiteral("pelo número e a área");
    case 2:
        return QStringLiteral("pelo número, a área e os vizinhos");
    case 3:
        return QStringLiteral("⚠ só pela área (o número não está dentro do contorno)");
    case 4:
        return QStringLiteral("⚠ pelo número; a área do desenho é diferente");
    default:
        return {};
    }
}

// Succeeds only when exactly one side faces a street; otherwise ok stays false and motivo says
// why. In a 12 by 30 rectangle with a short side on the street, the side midpoints lie 15 away and
// the back one 30, so the back is chosen and both measures are 12.
FrenteFundos frenteFundos(
    const QPolygonF& lote, const QList<QPolygonF>& contornos, const QList<QPolygonF>& eixos)
{
    FrenteFundos r;
    if (eixos.isEmpty()) {
        r.motivo = QStringLiteral("sem os eixos das ruas");
        return r;
    }
    // The margin must stay above the 0.2 tolerance used below, or close neighbours would be
    // missed. The lot itself is left out, since it would mark all its own sides as shared.
    const QRectF caixa = lote.boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5);
    QList<const QPolygonF*> vizinhos;
    for (const QPolygonF& c : contornos)
        if (c.boundingRect().intersects(caixa) && !mesmoPoligono(c, lote))
            vizinhos.append(&c);

    const QList<Lado> lados = ladosDe(lote);
    QList<qsizetype> daRua;
    for (qsizetype i = 0; i < lados.size(); ++i) {
        const Lado& lado = lados[i];
        const double comprimento = QLineF(lado.inicio, lado.fim).length();
        if (!std::isfinite(comprimento))
            continue;
        // About two samples per unit of length: a side of 12 gives k = 24 and 25 samples. The cap
        // comes before the conversion to int.
        const int k = std::max(4, int(std::min<double>(2 * comprimento, maxAmostras)));
        int comuns = 0;
        for (int j = 0; j <= k; ++j) {
            const QPointF amostra = lado.inicio + (lado.fim - lado.inicio) * (double(j) / k);
            for (const QPolygonF* v : vizinhos)
                if (distanciaAoContorno(amostra, *v) < 0.2) {
                    ++comuns;
                    // A sample counts once, even where two neighbours meet.
                    break;
                }
        }
        // Shared along more than half: with k = 24, 13 common samples drop the side and 12 keep
        // it.
        if (2 * comuns > k)
            continue;
        const QPointF meio = (lado.inicio + lado.fim) / 2;
        if (distanciaAosEixos(meio, eixos) <= 12 && comprimento >= 2)
            daRua.append(i);
    }
    if (daRua.isEmpty()) {
        r.motivo = QStringLiteral("sem lado para a rua");
        return r;
    }
    if (daRua.size() > 1) {
        r.motivo = QStringLiteral("esquina ou mais de um lado para a rua");
        return r;
    }
    const Lado& rua = lados[daRua.first()];
    qsizetype fundo = -1;
    double maisLonge = -1;
    for (qsizetype i = 0; i < lados.size(); ++i) {
        if (i == daRua.first())
            continue;
        const double d
            = distanciaAoSegmento((lados[i].inicio + lados[i].fim) / 2, rua.inicio, rua.fim);
        // Starting from -1 lets a distance of 0 win, and on a tie the earlier side stays.
        if (d > maisLonge) {
            maisLonge = d;
            fundo = i;
        }
    }
    if (fundo < 0) {
        r.motivo = QStringLiteral("formato irregular");
        return r;
    }
    r.ok = true;
    r.frente = QLineF(rua.inicio, rua.fim).length();
    r.fundos = QLineF(lados[fundo].inicio, lados[fundo].fim).length();
    return r;
}

} // namespace DesenhoLotes
