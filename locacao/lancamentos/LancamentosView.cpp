#include "LancamentosView.h"

LancamentosView::LancamentosView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Lançamentos do mês"), parent)
{
}
