#include "FilaEmail.h"

namespace Nfse {

FilaEmail* FilaEmail::instancia()
{
    static FilaEmail* unica = new FilaEmail(nullptr);
    return unica;
}

void FilaEmail::iniciar() { }

void FilaEmail::enfileirarSeAvisar(qint64) { }

} // namespace Nfse
