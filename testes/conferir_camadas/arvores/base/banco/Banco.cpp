/*
 * Defines banco() as the constant 1, calling nothing else.
 */
#include "Banco.h"

int banco()
{
    return 1;
}
