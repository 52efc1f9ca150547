#include "VendasView.h"

VendasView::VendasView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Vendas"), parent)
{
}
