/*
 * modelo() forwards to tela(), so Modelo depends on Tela.
 */
#include "Modelo.h"
#include "Tela.h"

int modelo()
{
    return tela();
}
