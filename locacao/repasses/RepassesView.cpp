#include "RepassesView.h"

RepassesView::RepassesView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Repasses"), parent)
{
}
