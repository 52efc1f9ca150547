#include "PessoasListaView.h"

PessoasListaView::PessoasListaView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Pessoas"), parent)
{
}
