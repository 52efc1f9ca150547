#include "DbLocal.h"

// Provisório: abertura completa chega em seguida.
namespace DbLocal {

bool abrir(QString* erro)
{
    if (erro)
        *erro = QStringLiteral("ainda não implementado");
    return false;
}

} // namespace DbLocal
