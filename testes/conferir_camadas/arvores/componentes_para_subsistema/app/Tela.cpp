/*
 * tela() forwards to nota(), so Tela depends on Nota.
 */
#include "Tela.h"
#include "Nota.h"

int tela()
{
    return nota();
}
