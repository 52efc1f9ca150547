/*
 * nota() forwards to tela(), reaching its header by a relative path.
 */
#include "Nota.h"
#include "../app/Tela.h"

int nota()
{
    return tela();
}
