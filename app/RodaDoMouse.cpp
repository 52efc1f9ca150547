/*
 * Catches two events of combo boxes and spin boxes. At Polish the box stops taking focus from the
 * wheel; a later Wheel over a box without focus goes to the viewport of the nearest scroll area
 * above it instead.
 */
#include "RodaDoMouse.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>

namespace {

QWidget* caixaDeValor(QObject* objeto)
{
    if (qobject_cast<QComboBox*>(objeto) || qobject_cast<QAbstractSpinBox*>(objeto))
        return static_cast<QWidget*>(objeto);
    return nullptr;
}

} // namespace

bool RodaDoMouse::eventFilter(QObject* objeto, QEvent* evento)
{
    const QEvent::Type tipo = evento->type();
    if (tipo != QEvent::Polish && tipo != QEvent::Wheel)
        return QObject::eventFilter(objeto, evento);
    QWidget* caixa = caixaDeValor(objeto);
    if (!caixa)
        return QObject::eventFilter(objeto, evento);

    if (tipo == QEvent::Polish) {
        // Only WheelFocus is lowered: a box given NoFocus or another policy keeps it.
        if (caixa->focusPolicy() == Qt::WheelFocus)
            caixa->setFocusPolicy(Qt::StrongFocus);
        return QObject::eventFilter(objeto, evento);
    }
    if (caixa->hasFocus())
        return QObject::eventFilter(objeto, evento);

    for (QWidget* w = caixa->parentWidget(); w; w = w->parentWidget()) {
        if (auto* rolagem = qobject_cast<QAbstractScrollArea*>(w)) {
            QCoreApplication::sendEvent(rolagem->viewport(), evento);
            break;
        }
    }
    // Consumed even with no scroll area found, so the value stays as it was.
    return true;
}
