#include "ContratosListaView.h"

ContratosListaView::ContratosListaView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Contratos"), parent)
{
}
