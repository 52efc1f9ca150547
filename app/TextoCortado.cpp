/*
 * Catches tooltip events on the viewport of an item view, measures the hovered cell's text against
 * the cell's rectangle and, when it does not fit, shows the whole text itself. In the other cases
 * it returns false and the event follows its usual path.
 */
#include "TextoCortado.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

bool TextoCortado::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() != QEvent::ToolTip || !objeto->isWidgetType())
        return false;
    auto* viewport = static_cast<QWidget*>(objeto);
    auto* view = qobject_cast<QAbstractItemView*>(viewport->parentWidget());
    if (!view || view->viewport() != viewport)
        return false;

    auto* ajuda = static_cast<QHelpEvent*>(evento);
    const QModelIndex indice = view->indexAt(ajuda->pos());
    if (!indice.isValid() || view->indexWidget(indice))
        return false;
    const QString texto = indice.data(Qt::DisplayRole).toString();
    if (texto.isEmpty())
        return false;

    const QRect celula = view->visualRect(indice);
    const QVariant dadoFonte = indice.data(Qt::FontRole);
    const QFont fonte = dadoFonte.canConvert<QFont>() ? dadoFonte.value<QFont>() : view->font();
    // The text needs its own width, a focus margin on each side and 2 spare pixels: 100 of text
    // with a margin of 3 needs 108.
    int precisa = QFontMetrics(fonte).horizontalAdvance(texto)
        + 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 2;
    if (!indice.data(Qt::DecorationRole).isNull()) {
        const QSize icone = view->iconSize();
        // A view with no icon size set reports negative sides, so 20 pixels are assumed.
        precisa += (icone.width() >= 0 && icone.height() >= 0) ? icone.width() + 4 : 20;
    }
    if (celula.width() >= precisa)
        return false;

    QString dica = texto;
    const QString propria = indice.data(Qt::ToolTipRole).toString();
    if (!propria.isEmpty())
        dica += QStringLiteral("\n\n") + propria;
    QToolTip::showText(ajuda->globalPos(), dica, viewport, celula);
    return true;
}
