#include "Texto.h"

namespace Texto {

QString soDigitos(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r.append(c);
    }
    return r;
}

} // namespace Texto
