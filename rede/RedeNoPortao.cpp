#include "RedeNoPortao.h"

#include "DbLocal.h"
#include "PortaoDaRede.h"
#include "SyncRede.h"

#include <QDebug>

namespace RedeNoPortao {

void registrar()
{
    PortaoDaRede::definir({
        // Sem o número lido, este computador não se tem por sozinho: o que só o
        // responsável faz é recusado aqui em vez de sair em dobro.
        [] {
            bool ok = false;
            QString erro;
            const qint64 n = DbLocal::computador(&ok, &erro);
            if (!ok) {
                qWarning().noquote() << "[Rede] tido como em rede e não responsável:" << erro;
                return true;
            }
            return n > 0;
        },
        // Sem o estado lido, este computador não se tem por responsável.
        [] {
            bool ok = false;
            const QString v = SyncRede::valorEstado(QStringLiteral("responsavel"), &ok);
            return ok && v == QLatin1String("1");
        },
    });
}

} // namespace RedeNoPortao
