#include "Texto.h"

#include <QLocale>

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

QString normalizarCelular(const QString& s)
{
    const QString digitos = soDigitos(s);
    const qsizetype n = digitos.size();
    if (s.trimmed().startsWith(QLatin1Char('+'))) {
        if (digitos.startsWith(QLatin1String("55")) && (n == 12 || n == 13))
            return digitos;
        if (n >= 8 && n <= 15)
            return QLatin1Char('+') + digitos;
        return {};
    }
    if (n <= 9)
        return {};
    if (n <= 11)
        return QStringLiteral("55") + digitos;
    return digitos;
}

QString percentual(double v, Percentual forma)
{
    switch (forma) {
    case Percentual::DuasCasas:
        return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2);
    case Percentual::DuasCasasDoLocal:
        return QLocale().toString(v, 'f', 2);
    case Percentual::QuatroAlgarismos:
        return QLocale().toString(v, 'g', 4);
    case Percentual::QuatroCasas:
        return QLocale().toString(v, 'f', 4);
    }
    return {};
}

} // namespace Texto
