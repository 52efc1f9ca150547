/*
 * Paints a triangular arrow over the normal push button, in the button's text colour for its
 * enabled or disabled state.
 */
#include "BotaoSeta.h"

#include <QPainter>

BotaoSeta::BotaoSeta(bool paraDireita, QWidget* parent)
    : QPushButton(parent)
    , direita(paraDireita)
{
    setFixedWidth(36);
}

void BotaoSeta::paintEvent(QPaintEvent* e)
{
    QPushButton::paintEvent(e);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPalette::ColorGroup grupo = isEnabled() ? QPalette::Active : QPalette::Disabled;
    p.setBrush(palette().color(grupo, QPalette::ButtonText));

    const qreal cx = width() * 0.5;
    const qreal cy = height() * 0.5;
    const qreal ponta = direita ? 4.5 : -4.5;
    // At 36 pixels wide cx is 18: pointing right, the tip is at 22.5 and the base at 13.5; the
    // negative ponta swaps them.
    const QPointF seta[3]
        = {QPointF(cx + ponta, cy), QPointF(cx - ponta, cy - 5), QPointF(cx - ponta, cy + 5)};
    p.drawPolygon(seta, 3);
}
