/*
 * Keeps the whole text in m_texto and puts in the QLabel only what fits the current width. Setting
 * the text, a resize and a font or style change all end in cortar(), which cuts again from
 * m_texto, so a wider label gets its letters back.
 */
#include "RotuloCortado.h"

#include <QEvent>

#include <algorithm>

RotuloCortado::RotuloCortado(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void RotuloCortado::definirTexto(const QString& texto)
{
    m_texto = texto;
    cortar();
}

QSize RotuloCortado::minimumSizeHint() const
{
    // Width 0 lets a layout shrink the label below its text.
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize RotuloCortado::sizeHint() const
{
    // Pede no máximo uma largura de título; o resto fica na dica.
    const QMargins m = contentsMargins();
    const int texto = fontMetrics().horizontalAdvance(m_texto) + m.left() + m.right();
    return QSize(
        std::min(texto, 40 * fontMetrics().averageCharWidth()), QLabel::sizeHint().height());
}

void RotuloCortado::resizeEvent(QResizeEvent* evento)
{
    QLabel::resizeEvent(evento);
    cortar();
}

void RotuloCortado::changeEvent(QEvent* evento)
{
    QLabel::changeEvent(evento);
    if (evento->type() == QEvent::FontChange || evento->type() == QEvent::StyleChange)
        cortar();
}

void RotuloCortado::cortar()
{
    const int largura = std::max(0, contentsRect().width());
    const QString cabe = fontMetrics().elidedText(m_texto, Qt::ElideRight, largura);
    // Setting the same text again would ask the layout for needless work.
    if (cabe != text())
        setText(cabe);
    setToolTip(cabe == m_texto ? QString() : m_texto);
}
