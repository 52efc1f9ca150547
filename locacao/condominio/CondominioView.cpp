/*
 * Fills the condominium screen with a provisional page that only sets its title.
 */
#include "CondominioView.h"

CondominioView::CondominioView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Condomínio"), parent)
{
}
