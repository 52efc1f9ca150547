#include "FilaEmail.h"

namespace Nfse {

FilaEmail* FilaEmail::instancia()
{
    static FilaEmail* unica = new FilaEmail(nullptr);
    return unica;
}

void FilaEmail::iniciar() { }

} // namespace Nfse
