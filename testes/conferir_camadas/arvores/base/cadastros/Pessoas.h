/*
 * Declares pessoas() and brings Tela.h to whoever includes it.
 */
#pragma once

#include "Tela.h"

int pessoas();
