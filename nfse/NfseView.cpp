#include "NfseView.h"

NfseView::NfseView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Nota fiscal"), parent)
{
}
