/*
 * janela() sums nota() and tela(), so it depends on both.
 */
#include "Nota.h"
#include "Tela.h"

int janela()
{
    return nota() + tela();
}
