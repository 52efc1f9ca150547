#include "RedeNoPortao.h"

#include "DbLocal.h"
#include "PortaoDaRede.h"
#include "SyncRede.h"

namespace RedeNoPortao {

void registrar()
{
    PortaoDaRede::definir({
        [] { return DbLocal::computador() > 0; },
        [] { return SyncRede::valorEstado(QStringLiteral("responsavel")) == QLatin1String("1"); },
    });
}

} // namespace RedeNoPortao
