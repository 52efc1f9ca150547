// Os chamados de manutenção.
#include "Chamados.h"

#include "Sql.h"

#include <QLoggingCategory>

namespace Chamados {

// Counts the chamados that are aberto or agendado in one query and packs both totals into one
// qint64: 2 urgent among 5 gives (2 << 32) | 5 = 8589934597, so a caller must split the halves
// before using either.
qint64 contarAbertos(bool* ok)
{
    QString erro;
    const auto linhas = Sql::linhas(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(prioridade = 'urgente'), 0) FROM chamados "
                       "WHERE situacao IN ('aberto', 'agendado')"),
        {}, ok, &erro);
    if (!*ok) {
        qWarning().noquote() << "[Chamados] contar os abertos:" << erro;
        return 0;
    }
    if (linhas.isEmpty())
        return 0;
    const qint64 abertos = linhas.first().value(0).toLongLong();
    const qint64 urgentes = linhas.first().value(1).toLongLong();
    return (urgentes << 32) | (abertos & 0xffffffffLL);
}

} // namespace Chamados
