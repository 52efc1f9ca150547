#include "RedeNoPortao.h"

#include "DbLocal.h"
#include "PortaoDaRede.h"
#include "SyncRede.h"

namespace RedeNoPortao {

void registrar()
{
    PortaoDaRede::definir({
        [] { return DbLocal::computador() > 0; },
        // Sem o estado lido, este computador não se tem por responsável.
        [] {
            bool ok = false;
            const QString v = SyncRede::valorEstado(QStringLiteral("responsavel"), &ok);
            return ok && v == QLatin1String("1");
        },
    });
}

} // namespace RedeNoPortao
