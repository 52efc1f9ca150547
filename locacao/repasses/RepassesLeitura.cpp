/*
 * Loads the charge items and reports read failures, keeping the first one found.
 */
#include "RepassesLeitura.h"

#include "Relogio.h"

#include <QDateTime>

namespace Repasses::Leitura {

Q_LOGGING_CATEGORY(logRepasses, "vindara.repasses")

ItensCobranca::Catalogo lerItens(QString& falha)
{
    ItensCobranca::Catalogo c;
    // After an earlier failure the catalogue is left unread, so that failure's text survives.
    if (!falha.isEmpty())
        return c;
    c = ItensCobranca::catalogo();
    if (!c.lido()) {
        qCWarning(logRepasses) << "[Repasses] itens de cobrança:" << c.erro();
        falha = QStringLiteral("os itens de cobrança: ") + c.erro();
    }
    return c;
}

bool falhou(const QString& falha, bool* ok, QString* erro)
{
    // ok is also written on success; erro is touched only on failure.
    if (ok)
        *ok = falha.isEmpty();
    if (falha.isEmpty())
        return false;
    if (erro)
        *erro = QStringLiteral("Não foi possível ler os repasses do mês: ") + falha;
    return true;
}

} // namespace Repasses::Leitura
