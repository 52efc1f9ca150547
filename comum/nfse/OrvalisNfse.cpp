/*
 * Holds the module's texts and server settings in function-local statics, which start with the
 * header's defaults; configuring replaces the whole struct, so fields left unset return to their
 * defaults.
 */
#include "OrvalisNfse.h"

namespace OrvalisNfse {

namespace {

Textos& guardados()
{
    static Textos t;
    return t;
}

Servidores& enderecos()
{
    static Servidores s;
    return s;
}

} // namespace

void configurar(const Textos& textos)
{
    guardados() = textos;
}

const Textos& textos()
{
    return guardados();
}

void configurarServidores(const Servidores& servidores)
{
    enderecos() = servidores;
}

const Servidores& servidores()
{
    return enderecos();
}

} // namespace OrvalisNfse
