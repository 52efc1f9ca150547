/*
 * Declares tela() and brings Banco.h to whoever includes it.
 */
#pragma once

#include "Banco.h"

int tela();
