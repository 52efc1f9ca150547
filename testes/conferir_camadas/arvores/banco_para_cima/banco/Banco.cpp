/*
 * banco() forwards to tela(), so Banco depends on Tela.
 */
#include "Banco.h"
#include "Tela.h"

int banco()
{
    return tela();
}
