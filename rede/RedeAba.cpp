#include "RedeAba.h"

RedeAba::RedeAba(QWidget* parent)
    : ParteProvisoria(parent)
{
}
