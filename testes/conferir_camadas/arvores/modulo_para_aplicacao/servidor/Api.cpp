/*
 * api() forwards to banco(), so Api depends on Banco.
 */
#include "Api.h"
#include "Banco.h"

int api()
{
    return banco();
}
