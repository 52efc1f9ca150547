#include "RepassesLeitura.h"

#include "Relogio.h"

#include <QDateTime>

namespace Repasses::Leitura {

Q_LOGGING_CATEGORY(logRepasses, "vindara.repasses")

bool falhou(const QString& falha, bool* ok, QString* erro)
{
    if (ok)
        *ok = falha.isEmpty();
    if (falha.isEmpty())
        return false;
    if (erro)
        *erro = QStringLiteral("Não foi possível ler os repasses do mês: ") + falha;
    return true;
}

} // namespace Repasses::Leitura
