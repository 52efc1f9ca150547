#include "CrmView.h"

CrmView::CrmView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Interessados"), parent)
{
}
