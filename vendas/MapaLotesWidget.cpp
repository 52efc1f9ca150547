/*
 * Shows the lots over a plan image or as outlines of a drawing, and handles zoom, dragging,
 * tooltips and clicks. All geometry rests on one scale and one offset: paraTela and daTela convert
 * between content and screen, and hit tests, centring and zoom build on the same pair. New content
 * resets the fit, which resizing repeats until it has succeeded at a visible size. A mouse release
 * decides between a drag, a click on a lot and a point to be marked, and the last two leave as
 * signals.
 */
#include "MapaLotesWidget.h"

#include "DesenhoLotes.h"

#include "Texto.h"
#include "VendasTela.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Loteamentos {

QString textoArea(double m2)
{
    return DesenhoLotes::textoArea(m2);
}

} // namespace Loteamentos

namespace {

// O menor widget que se ajusta ao conteúdo.
constexpr int ladoMinimoDoAjuste = 10;
// The zoom limits are multiples of the scale that fits the content, not absolute scales, so they
// work alike for a large image and a small drawing.
constexpr double zoomMaximo = 60.0;
constexpr double zoomMinimo = 0.5;
constexpr double zoomDoLoteCentrado = 3.0;
constexpr double passoDaRoda = 1.2;
// Até aqui (|dx| + |dy|, em pixels) o mouse apertado ainda é um clique.
constexpr double folgaDoClique = 4.0;

// The negated comparisons also treat NaN as empty, which "<= 0" would let through.
bool vazia(const QRectF& r)
{
    return !(r.width() > 0) || !(r.height() > 0);
}

} // namespace

MapaLotesWidget::MapaLotesWidget(QWidget* pai)
    : QWidget(pai)
{
    setMouseTracking(true);
    setMinimumSize(300, 300);
    setFocusPolicy(Qt::StrongFocus);
}

void MapaLotesWidget::setLotes(const QList<Loteamentos::Lote>& lotes)
{
    m_lotes = lotes;
    update();
}

// Changes the highlight only; selecionarLote also brings the lot into view.
void MapaLotesWidget::setSelecionado(qint64 idImovel)
{
    m_selecionado = idImovel;
    update();
}

void MapaLotesWidget::setPlanta(const QImage& imagem)
{
    m_planta = imagem;
    // Clearing the flag first matters when the fit cannot be done yet, because the widget is too
    // small or has no content: the next resize then tries again.
    m_ajustado = false;
    ajustarVista();
}

void MapaLotesWidget::setModoDesenho(bool desenho)
{
    m_modoDesenho = desenho;
    m_ajustado = false;
    ajustarVista();
}

void MapaLotesWidget::setDesenho(const Loteamentos::Desenho& desenho)
{
    m_contornos.clear();
    m_contornos.reserve(desenho.contornos.size());
    m_fundo = desenho.fundo;
    m_fundoPronto = {};
    m_caixasDoFundo.clear();
    m_caixasDoFundo.reserve(m_fundo.size());
    // A união das caixas de todos os contornos e linhas.
    QRectF caixa;
    bool primeira = true;
    // The first box replaces the default rectangle instead of being joined to it, otherwise the
    // origin would enter the union: a drawing from 1000 to 1100 would be framed from 0 to 1100.
    // Boxes without width or height still count.
    const auto juntar = [&caixa, &primeira](const QRectF& r) {
        if (primeira) {
            caixa = r;
            primeira = false;
            return;
        }
        caixa = QRectF(QPointF(std::min(caixa.left(), r.left()), std::min(caixa.top(), r.top())),
            QPointF(std::max(caixa.right(), r.right()), std::max(caixa.bottom(), r.bottom())));
    };
    for (auto it = desenho.contornos.cbegin(); it != desenho.contornos.cend(); ++it) {
        const QRectF r = it.value().boundingRect();
        m_contornos.append({it.key(), it.value(), r});
        juntar(r);
    }
    for (const QPolygonF& linha : m_fundo) {
        const QRectF r = linha.boundingRect();
        // One box per background line, in the same order, so both lists share their indexes.
        m_caixasDoFundo.append(r);
        juntar(r);
    }
    // The margin of 5 drawing units also gives a flat or single-point drawing a size that can be
    // fitted.
    m_caixaDoDesenho = caixa.adjusted(-5, -5, 5, 5);
    m_ajustado = false;
    ajustarVista();
}

void MapaLotesWidget::setModoMarcar(bool marcar)
{
    m_modoMarcar = marcar;
    setCursor(marcar ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

bool MapaLotesWidget::usaDesenho() const
{
    // The drawing needs at least one outline; background lines alone leave the plan in use.
    return m_modoDesenho && !m_contornos.isEmpty();
}

QRectF MapaLotesWidget::caixaDoConteudo() const
{
    if (usaDesenho())
        return m_caixaDoDesenho;
    if (!m_planta.isNull())
        return QRectF(0, 0, m_planta.width(), m_planta.height());
    return QRectF(0, 0, 0, 0);
}

double MapaLotesWidget::escalaDeAjuste() const
{
    const QRectF c = caixaDoConteudo();
    if (vazia(c) || width() < ladoMinimoDoAjuste || height() < ladoMinimoDoAjuste)
        return 1.0;
    // The smaller ratio makes everything fit: a 4000 x 2000 plan in an 800 x 600 widget gives 0.2
    // and 0.3, so 0.2 is used.
    return std::min(width() / c.width(), height() / c.height());
}

void MapaLotesWidget::ajustarVista()
{
    const QRectF c = caixaDoConteudo();
    if (!vazia(c) && width() >= ladoMinimoDoAjuste && height() >= ladoMinimoDoAjuste) {
        m_escala = escalaDeAjuste();
        // The leftover space is split evenly. In that 800 x 600 case the plan is 800 x 400 on
        // screen and the offset is (0, 100).
        m_deslocamento
            = QPointF((width() - c.width() * m_escala) / 2, (height() - c.height() * m_escala) / 2);
        m_ajustado = true;
        // Escondido, o widget ainda não tem o tamanho que o layout vai dar: o
        // primeiro redimensionamento à vista ajusta de novo.
        m_ajusteProvisorio = !isVisible();
    }
    update();
}

// Plan coordinates only need scale and offset. Drawing coordinates grow upwards, so y is measured
// from the largest y of the box, which lands at the top of the screen.
QPointF MapaLotesWidget::paraTela(QPointF p) const
{
    if (!usaDesenho())
        return m_deslocamento + p * m_escala;
    const QRectF& c = m_caixaDoDesenho;
    return QPointF(m_deslocamento.x() + (p.x() - c.left()) * m_escala,
        m_deslocamento.y() + (c.top() + c.height() - p.y()) * m_escala);
}

// Exact inverse of paraTela; a change to one must be made in the other, or clicks stop matching
// what is shown.
QPointF MapaLotesWidget::daTela(QPointF q) const
{
    const QPointF c = (q - m_deslocamento) / m_escala;
    if (!usaDesenho())
        return c;
    const QRectF& caixa = m_caixaDoDesenho;
    return QPointF(c.x() + caixa.left(), caixa.top() + caixa.height() - c.y());
}

// Marks are fractions of the image size, so they keep their place when the same plan is stored at
// another resolution.
QPointF MapaLotesWidget::marcaNaTela(double fx, double fy) const
{
    return m_deslocamento + QPointF(m_planta.width() * fx, m_planta.height() * fy) * m_escala;
}

QPointF MapaLotesWidget::fracaoNaPlanta(QPointF q) const
{
    // Sem planta não há fração: fora de 0..1, como um ponto fora da imagem.
    if (m_planta.isNull())
        return QPointF(-1, -1);
    const QPointF c = (q - m_deslocamento) / m_escala;
    return QPointF(c.x() / m_planta.width(), c.y() / m_planta.height());
}

double MapaLotesWidget::raioMarcador() const
{
    // The radius is 9 pixels at the fitted scale and follows the zoom between 7 and 16: at 1.5
    // times it is 13.5, at 3 times 27 is cut to 16, and at half 4.5 is raised to 7.
    const double r = 9.0 * m_escala / std::max(escalaDeAjuste(), 1e-9);
    return r > 16.0 ? 16.0 : std::max(r, 7.0);
}

qint64 MapaLotesWidget::loteEm(QPointF q) const
{
    // O que não aparece não está debaixo do cursor.
    if (vazia(caixaDoConteudo()))
        return 0;
    if (usaDesenho()) {
        const QPointF c = daTela(q);
        // The box test is cheap and rules out most outlines before the polygon test. Where
        // outlines overlap, the first in the list wins.
        for (const Contorno& k : m_contornos)
            if (k.caixa.contains(c) && k.pontos.containsPoint(c, Qt::OddEvenFill))
                return k.idImovel;
        return 0;
    }
    // Two extra pixels make the marker easier to hit.
    const double alcance = raioMarcador() + 2;
    for (const Loteamentos::Lote& l : m_lotes) {
        if (!l.marcado())
            continue;
        const QPointF d = marcaNaTela(l.mapaX, l.mapaY) - q;
        if (std::hypot(d.x(), d.y()) <= alcance)
            return l.idImovel;
    }
    return 0;
}

// The lot becomes selected even when it has no place on the current map; in that case the view
// simply stays where it is.
void MapaLotesWidget::selecionarLote(qint64 idImovel)
{
    m_selecionado = idImovel;
    if (vazia(caixaDoConteudo())) {
        update();
        return;
    }
    QPointF alvo;
    if (usaDesenho()) {
        const auto k = std::find_if(m_contornos.cbegin(), m_contornos.cend(),
            [idImovel](const Contorno& c) { return c.idImovel == idImovel; });
        if (k == m_contornos.cend()) {
            update();
            return;
        }
        alvo = k->caixa.center();
    } else {
        const auto l = std::find_if(
            m_lotes.cbegin(), m_lotes.cend(), [idImovel](const Loteamentos::Lote& x) {
                return x.idImovel == idImovel && x.marcado();
            });
        if (l == m_lotes.cend()) {
            update();
            return;
        }
        alvo = QPointF(m_planta.width() * l->mapaX, m_planta.height() * l->mapaY);
    }
    const double ajuste = escalaDeAjuste();
    // Keeps the current zoom if it lies between 3 and 60 times the fit. With a fit of 0.2, a scale
    // of 0.2 rises to 0.6 and a scale of 1 stays. It must be set before paraTela, which uses it to
    // work out the shift.
    m_escala = std::max(std::min(m_escala, zoomMaximo * ajuste), zoomDoLoteCentrado * ajuste);
    const QPointF p = paraTela(alvo);
    m_deslocamento += QPointF(width() / 2.0 - p.x(), height() / 2.0 - p.y());
    update();
}

QString MapaLotesWidget::textoDaDica(const Loteamentos::Lote& lote)
{
    // The label is escaped because the tooltip is rich text. A negative slope and a value of zero
    // or less are left out, while a slope of 0 is shown.
    QString t = QStringLiteral("<b>") + Loteamentos::rotuloLote(lote).toHtmlEscaped()
        + QStringLiteral("</b><br>")
        + Loteamentos::situacao(Loteamentos::situacaoDoLote(lote)).rotulo + QStringLiteral("<br>")
        + Loteamentos::textoArea(lote.areaTerrenoM2);
    if (lote.declividadePct >= 0)
        t += QStringLiteral(" · declividade ") + QLocale().toString(lote.declividadePct, 'f', 1)
            + QLatin1Char('%');
    if (lote.valor > 0)
        t += QStringLiteral("<br>") + Texto::dinheiro(lote.valor);
    return t;
}

bool MapaLotesWidget::event(QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    auto* ajuda = static_cast<QHelpEvent*>(e);
    const qint64 id = loteEm(ajuda->pos());
    const auto l = std::find_if(m_lotes.cbegin(), m_lotes.cend(),
        [id](const Loteamentos::Lote& x) { return id != 0 && x.idImovel == id; });
    // Without a lot under the cursor, any tooltip still open is hidden; true marks the event as
    // handled here.
    if (l == m_lotes.cend()) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    QToolTip::showText(ajuda->globalPos(), textoDaDica(*l), this);
    return true;
}

void MapaLotesWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_arrastando = true;
    m_moveu = false;
    m_pontoInicial = e->position();
    // The offset at the press is kept so that each move is computed from the start of the drag,
    // without accumulating small steps.
    m_deslocamentoInicial = m_deslocamento;
}

void MapaLotesWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (m_arrastando) {
        const QPointF d = e->position() - m_pontoInicial;
        // A shift of (2, 2) adds up to 4 and is still a click; (3, 2) adds up to 5 and starts a
        // drag. Once set, the flag lasts until the next press, so returning to the start does not
        // become a click.
        if (std::abs(d.x()) + std::abs(d.y()) > folgaDoClique)
            m_moveu = true;
        if (m_moveu) {
            // After a drag by the user, a resize must no longer replace the view with a fitted
            // one.
            m_ajusteProvisorio = false;
            m_deslocamento = m_deslocamentoInicial + d;
            update();
        }
        return;
    }
    if (!m_modoMarcar)
        setCursor(loteEm(e->position()) != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MapaLotesWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_arrastando)
        return;
    m_arrastando = false;
    if (m_moveu || vazia(caixaDoConteudo()))
        return;
    // Points are marked only on the plan. With the drawing in use, a click selects a lot even in
    // marking mode.
    if (!m_modoMarcar || usaDesenho()) {
        const qint64 id = loteEm(e->position());
        if (id != 0)
            emit loteClicado(id);
        return;
    }
    // Clicks outside the image give fractions outside 0 to 1 and are ignored; the edges count as
    // inside.
    const QPointF f = fracaoNaPlanta(e->position());
    if (f.x() >= 0 && f.x() <= 1 && f.y() >= 0 && f.y() <= 1)
        emit pontoClicado(f.x(), f.y());
}

void MapaLotesWidget::wheelEvent(QWheelEvent* e)
{
    // A roda fica no mapa: a tela em volta não rola junto.
    e->accept();
    if (vazia(caixaDoConteudo()))
        return;
    const double f = e->angleDelta().y() > 0 ? passoDaRoda : 1.0 / passoDaRoda;
    const double ajuste = escalaDeAjuste();
    const double s = std::max(std::min(m_escala * f, zoomMaximo * ajuste), zoomMinimo * ajuste);
    const QPointF p = e->position();
    m_ajusteProvisorio = false;
    // Keeps the content under the cursor still. With the cursor at 100, an offset of 20 and scale
    // 1 going to 1.2, the offset becomes 4, and (100 - 4) / 1.2 is still 80. The old scale is
    // needed here, so m_escala is updated afterwards.
    m_deslocamento = p - (p - m_deslocamento) * (s / m_escala);
    m_escala = s;
    update();
}

void MapaLotesWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Once fitted at a visible size, or moved by the user, the view keeps its scale and offset
    // when the window changes size.
    if (!m_ajustado || m_ajusteProvisorio)
        ajustarVista();
}
