/*
 * Formats areas and money for display and defines a simple map widget. The setters for the lots,
 * the selection, the plan and the modes store what they receive and call update() to request a
 * repaint. Coordinates pass through the conversions unchanged, at a scale of 1, and no position is
 * matched to a lot.
 */
#include "MapaLotes.h"

#include "VendasTela.h"

#include <QLocale>

namespace Loteamentos {

// Uses the default locale for the separators and always two decimals: under a Brazilian locale,
// 1234.5 becomes "1.234,50 m²".
QString textoArea(double m2)
{
    return QLocale().toString(m2, 'f', 2) + QStringLiteral(" m²");
}

// The amount is a whole number of cents, so no fraction is lost before formatting.
QString textoValor(qint64 centavos)
{
    return VendasTela::textoEmReais(centavos);
}

} // namespace Loteamentos

MapaLotes::MapaLotes(QWidget* pai)
    : QWidget(pai)
{
    // Without tracking, move events would arrive only while a button is held.
    setMouseTracking(true);
    setMinimumSize(300, 300);
    setFocusPolicy(Qt::StrongFocus);
}

void MapaLotes::setLotes(const QList<Loteamentos::Lote>& lotes)
{
    m_lotes = lotes;
    update();
}
void MapaLotes::setSelecionado(qint64 idImovel)
{
    m_selecionado = idImovel;
    update();
}
void MapaLotes::setPlanta(const QImage& imagem)
{
    m_planta = imagem;
    update();
}
void MapaLotes::setModoDesenho(bool desenho)
{
    m_modoDesenho = desenho;
    update();
}
void MapaLotes::setDesenho(const Loteamentos::Desenho&)
{
    update();
}
void MapaLotes::setModoMarcar(bool marcar)
{
    m_modoMarcar = marcar;
    update();
}
// Selecting here does not move the view; it does the same as setSelecionado.
void MapaLotes::selecionarLote(qint64 idImovel)
{
    setSelecionado(idImovel);
}
void MapaLotes::ajustarVista()
{
    update();
}
QRectF MapaLotes::caixaDoConteudo() const
{
    return {};
}
double MapaLotes::escalaDeAjuste() const
{
    return 1.0;
}
QPointF MapaLotes::paraTela(QPointF p) const
{
    return p;
}
QPointF MapaLotes::daTela(QPointF q) const
{
    return q;
}
QPointF MapaLotes::marcaNaTela(double fx, double fy) const
{
    return {fx, fy};
}
QPointF MapaLotes::fracaoNaPlanta(QPointF q) const
{
    return q;
}
double MapaLotes::raioMarcador() const
{
    return 9.0;
}
qint64 MapaLotes::loteEm(QPointF) const
{
    return 0;
}
bool MapaLotes::usaDesenho() const
{
    return false;
}
QString MapaLotes::textoDaDica(const Loteamentos::Lote&)
{
    return {};
}
bool MapaLotes::event(QEvent* e)
{
    return QWidget::event(e);
}
void MapaLotes::mousePressEvent(QMouseEvent*) { }
void MapaLotes::mouseReleaseEvent(QMouseEvent*) { }
void MapaLotes::mouseMoveEvent(QMouseEvent*) { }
void MapaLotes::wheelEvent(QWheelEvent*) { }
void MapaLotes::paintEvent(QPaintEvent*) { }
void MapaLotes::resizeEvent(QResizeEvent*) { }
