/*
 * Declares nota() and brings Pessoas.h to whoever includes it.
 */
#pragma once

#include "Pessoas.h"

int nota();
