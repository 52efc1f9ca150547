#pragma once

#include "TelaProvisoria.h"

// PROVISÓRIO: os documentos emitidos chegam com o seu subsistema.
class DocumentosView : public TelaProvisoria
{
    Q_OBJECT

public:
    explicit DocumentosView(QWidget* parent);
};
