/*
 * Turns a notice kind or a count into display text; a kind other than "lembrete" reads as a
 * collection, and zero takes the plural.
 */
#include "AvisosTextos.h"
#include "Texto.h"

namespace AvisosTextos {

QString tipo(const QString& t)
{
    return t == QLatin1String("lembrete") ? QStringLiteral("Lembrete do vencimento")
                                          : QStringLiteral("Cobrança em aberto");
}

QString contagem(int n, const QString& singular, const QString& plural)
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

} // namespace AvisosTextos
