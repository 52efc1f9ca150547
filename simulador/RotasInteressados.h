#pragma once

#include "Simulador.h"

// Põe um interessado no fim da fila `fila` (o escritório do token, ou o
// token), com o número seguinte (e um id "site-<n>" quando não tem); devolve o número.
qint64 adicionarInteressadoNaFila(Simulador& s, const QString& fila, QVariantMap interessado);
