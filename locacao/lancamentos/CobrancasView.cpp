#include "CobrancasView.h"

CobrancasView::CobrancasView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Cobranças"), parent)
{
}

void CobrancasView::mostrarEmAtraso() { }
