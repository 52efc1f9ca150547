/*
 * Hands out a single shared notifier, created on the first call.
 */
#include "AvisoDeDados.h"

AvisoDeDados* AvisoDeDados::instancia()
{
    static AvisoDeDados* unico = new AvisoDeDados(nullptr);
    return unico;
}
