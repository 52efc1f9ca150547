#pragma once

#include "DbLocal.h"

namespace Apoio {

// As mudanças capturadas a enviar; -1 quando a contagem não rodou.
inline int mudancasPendentes()
{
    bool ok = false;
    const int n = DbLocal::mudancasPendentes(&ok);
    return ok ? n : -1;
}

} // namespace Apoio
