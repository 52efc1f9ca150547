#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: a emissão de NFS-e chega com o seu subsistema.
class NfseView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit NfseView(QWidget* parent);
};
