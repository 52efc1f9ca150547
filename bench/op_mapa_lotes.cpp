// O mapa dos lotes: um quadro de 1.000 contornos e 30.000 linhas de fundo na
// escala de ajuste, ao lado de um QPainter cru que transforma e desenha as
// mesmas linhas, polígonos e rótulos; e o lote debaixo do mouse.
#include "Bench.h"
#include "MapaLotesWidget.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>
#include <memory>

namespace {

// Forty blocks of 25 lots: preparar derives block and position from the index by dividing by 25.
constexpr int kLotes = 1000;
constexpr int kFundo = 30000;
constexpr int kPontosDoMouse = 1000;

// State shared by preparar, the measured bodies and limpar. The contour keys and each lot's
// idImovel must match, since quadroCru looks contours up by that id.
struct Dados
{
    Loteamentos::Desenho desenho;
    QList<Loteamentos::Lote> lotes;
    std::unique_ptr<MapaLotesWidget> mapa;
    QImage quadro;
    QList<QPointF> pontos; // do mouse, no widget
};

Dados& dados()
{
    // Built on the first call, so registering the benchmarks during static initialisation creates
    // none of this; the widget itself waits for preparar.
    static Dados d;
    return d;
}

// 40 quadras de 25 lotes de 12 × 30 em UTM e o fundo de linhas de 16 vértices.
bool preparar(const Bench::Parametros&, QString*)
{
    Dados& d = dados();
    d.desenho = {};
    d.lotes.clear();
    const double x0 = 712000, y0 = 7410000;
    for (int i = 0; i < kLotes; ++i) {
        // Blocks sit eight to a row, 400 apart across and 80 apart up. For i = 499, q = 19 and k =
        // 24, so x = x0 + 3 * 400 + 288 and y = y0 + 2 * 80; its id is 500, the lot selected
        // below.
        const int q = i / 25, k = i % 25;
        const double x = x0 + (q % 8) * 400 + k * 12, y = y0 + (q / 8) * 80;
        d.desenho.contornos.insert(i + 1,
            QPolygonF(
                {QPointF(x, y), QPointF(x + 12, y), QPointF(x + 12, y + 30), QPointF(x, y + 30)}));
        Loteamentos::Lote l;
        l.idImovel = i + 1;
        l.quadra = QString::number(q + 1);
        l.lote = QString::number(k + 1);
        // Cycles through six situations, so the list must hold at least six entries.
        l.situacao = Loteamentos::situacoes().at(i % 6).codigo;
        d.lotes.append(l);
    }
    for (int i = 0; i < kFundo; ++i) {
        QPolygonF linha;
        // Each line is shifted slightly from the last and stays between y0 - 300 and about y0 -
        // 183, below the lots.
        for (int v = 0; v < 16; ++v)
            linha.append(QPointF(x0 - 500 + i * 0.1234567 + v * 3.3333333, y0 - 300 + v * 7.77777));
        d.desenho.fundo.append(linha);
    }
    d.mapa = std::make_unique<MapaLotesWidget>();
    d.mapa->resize(1200, 800);
    d.mapa->setLotes(d.lotes);
    d.mapa->setDesenho(d.desenho);
    d.mapa->setSelecionado(500);
    d.quadro = QImage(d.mapa->size(), QImage::Format_ARGB32_Premultiplied);
    // The fixed seed gives the same points on every run; the bounds must follow the widget's 1200
    // × 800 size.
    QRandomGenerator g(58);
    d.pontos.clear();
    for (int i = 0; i < kPontosDoMouse; ++i)
        d.pontos.append(QPointF(g.bounded(1200.0), g.bounded(800.0)));
    return true;
}

void limpar()
{
    // Destroys the widget here rather than leaving it to the destruction of the static, which
    // comes after main ends.
    dados().mapa.reset();
}

// O mesmo quadro sem o mapa: QTransform nos pontos, as mesmas canetas e rótulos.
void quadroCru()
{
    Dados& d = dados();
    const MapaLotesWidget& m = *d.mapa;
    const QRectF c = m.caixaDoConteudo();
    QTransform t;
    // Points are scaled first and then moved. The negative y scale flips the drawing, as its y
    // grows upwards: with scale 0.25, offset 10, top 100 and height 400, y = 500 lands on 10 and y
    // = 100 on 110.
    t.translate(m.deslocamento().x() - c.left() * m.escala(),
        m.deslocamento().y() + (c.top() + c.height()) * m.escala());
    t.scale(m.escala(), -m.escala());
    QPainter p(&d.quadro);
    p.fillRect(d.quadro.rect(), m.palette().color(QPalette::Base));
    p.setRenderHint(QPainter::Antialiasing);
    QPen fundo(QColor(140, 140, 140), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    fundo.setCosmetic(true);
    QPen borda(QColor(60, 60, 60), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    borda.setCosmetic(true);
    p.setPen(fundo);
    for (const QPolygonF& linha : d.desenho.fundo)
        p.drawPolyline(t.map(linha));
    QFont letra = m.font();
    letra.setWeight(QFont::Bold);
    QPolygonF selecionado;
    const QDate hoje = QDate::currentDate();
    for (const Loteamentos::Lote& l : d.lotes) {
        const QPolygonF tela = t.map(d.desenho.contornos.value(l.idImovel));
        // Kept for the end, so that neighbouring lots don't paint over its outline.
        if (l.idImovel == m.selecionado())
            selecionado = tela;
        QColor cor = Loteamentos::situacao(Loteamentos::situacaoDoLote(l, hoje)).cor;
        cor.setAlpha(170);
        p.setBrush(cor);
        p.setPen(borda);
        p.drawPolygon(tela, Qt::OddEvenFill);
        const QRectF r = tela.boundingRect();
        if (r.width() > 14 && r.height() > 10) {
            // A third of the shorter side, held between 7 and 18 pixels: a 24 × 60 lot gets 8,
            // while 18 × 45 gives 6 and is raised to 7.
            letra.setPixelSize(
                static_cast<int>(std::clamp(std::min(r.width(), r.height()) / 3, 7.0, 18.0)));
            p.setFont(letra);
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, l.quadra + l.lote);
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(28, 126, 214, 220), 5));
    p.drawPolygon(selecionado);
}

const bool quadro = Bench::registrar({
    QStringLiteral("mapa: um quadro de 1.000 contornos e 30.000 linhas de fundo (1200 × 800, "
                   "escala de ajuste)"),
    preparar,
    [] {
        Dados& d = dados();
        d.mapa->render(&d.quadro);
    },
    quadroCru,
    {},
    limpar,
    QStringLiteral("menos de 40 ms; razão até 1,5 contra o QPainter cru"),
});

const bool loteEm = Bench::registrar({
    QStringLiteral("mapa: loteEm em 1.000 pontos do mouse (1.000 contornos)"),
    preparar,
    [] {
        Dados& d = dados();
        qint64 soma = 0;
        for (const QPointF& q : d.pontos)
            soma += d.mapa->loteEm(q);
        // Using the sum keeps the compiler from dropping the loop as dead work.
        if (soma < 0)
            std::printf(" ");
    },
    // Sem as caixas: cada polígono inteiro, o mesmo lote achado.
    [] {
        Dados& d = dados();
        qint64 soma = 0;
        for (const QPointF& q : d.pontos) {
            const QPointF c = d.mapa->daTela(q);
            // The first contour holding the point ends the search; a point outside them all costs
            // a test of all 1,000.
            for (auto it = d.desenho.contornos.cbegin(); it != d.desenho.contornos.cend(); ++it)
                if (it.value().containsPoint(c, Qt::OddEvenFill)) {
                    soma += it.key();
                    break;
                }
        }
        if (soma < 0)
            std::printf(" ");
    },
    {},
    limpar,
    QStringLiteral("menos de 1 ms cada: menos de 1.000 ms os 1.000"),
});

} // namespace
