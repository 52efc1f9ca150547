#include "OrvalisNfse.h"

namespace OrvalisNfse {

namespace {

Textos& guardados()
{
    static Textos t;
    return t;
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

} // namespace OrvalisNfse
