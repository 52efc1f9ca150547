/*
 * Declares api() and brings Modelo.h to whoever includes it.
 */
#pragma once

#include "Modelo.h"

int api();
