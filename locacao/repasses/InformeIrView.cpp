#include "InformeIrView.h"

InformeIrView::InformeIrView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Informe para o IR"), parent)
{
}
