/*
 * pessoas() forwards to nota(), so Pessoas depends on Nota.
 */
#include "Pessoas.h"
#include "Nota.h"

int pessoas()
{
    return nota();
}
