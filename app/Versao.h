#pragma once

#include <QString>

namespace Versao {

// Versão do programa mostrada na barra de status e comparada pela atualização.
inline QString texto()
{
    return QStringLiteral(VINDARA_VERSAO);
}

} // namespace Versao
