#include "ChamadosView.h"

ChamadosView::ChamadosView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Chamados"), parent)
{
}
