#include "FinanceiroView.h"

FinanceiroView::FinanceiroView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Financeiro"), parent)
{
}
