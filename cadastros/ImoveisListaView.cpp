#include "ImoveisListaView.h"

ImoveisListaView::ImoveisListaView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Imóveis"), parent)
{
}
