#include "DocumentosView.h"

DocumentosView::DocumentosView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Documentos"), parent)
{
}
