/*
 * Walks the field's parent chain twice, first to switch tabs and then, once it has focus, to
 * scroll.
 */
#include "CampoAVista.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

namespace CampoAVista {

void focar(QWidget* campo)
{
    if (!campo)
        return;
    // De dentro para fora: primeiro as abas, para o campo ter lugar na tela.
    for (QWidget *filho = campo, *pai = campo->parentWidget(); pai;
         filho = pai, pai = pai->parentWidget()) {
        // QTabWidget keeps its pages in an inner QStackedWidget, so the page is filho, one level
        // below pai, and the tab widget is the stack's parent.
        if (auto* pilha = qobject_cast<QStackedWidget*>(pai)) {
            if (pilha->indexOf(filho) >= 0) {
                if (auto* abas = qobject_cast<QTabWidget*>(pilha->parentWidget()))
                    abas->setCurrentWidget(filho);
            }
        }
    }
    campo->setFocus(Qt::OtherFocusReason);
    for (QWidget* pai = campo->parentWidget(); pai; pai = pai->parentWidget()) {
        if (auto* rolagem = qobject_cast<QScrollArea*>(pai)) {
            // Nested areas scroll from the innermost outwards, with margins of 20 pixels
            // horizontally and 40 vertically.
            if (rolagem->widget() && rolagem->widget()->isAncestorOf(campo))
                rolagem->ensureWidgetVisible(campo, 20, 40);
        }
    }
}

} // namespace CampoAVista
