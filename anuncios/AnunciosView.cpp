#include "AnunciosView.h"

AnunciosView::AnunciosView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Anúncios"), parent)
{
}
