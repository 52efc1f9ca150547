#include "InicioView.h"

InicioView::InicioView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Início"), parent)
{
}
