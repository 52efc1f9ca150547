/*
 * Keeps one configuration for the whole process: configurar overwrites it and configuracao returns
 * a reference.
 */
#include "OrvalisAcesso.h"

namespace OrvalisAcesso {

namespace {

Configuracao& guardada()
{
    static Configuracao c;
    return c;
}

} // namespace

void configurar(const Configuracao& c)
{
    guardada() = c;
}

const Configuracao& configuracao()
{
    return guardada();
}

} // namespace OrvalisAcesso
