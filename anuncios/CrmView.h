#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: os interessados chegam com os anúncios.
class CrmView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit CrmView(QWidget* parent);
};
