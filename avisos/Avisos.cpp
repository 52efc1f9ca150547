/*
 * Answers a round at once with zero counts, and turns a typed phone number into its normalized
 * form.
 */
#include "Avisos.h"

namespace Avisos {

void rodar(std::function<void(int enviados, int falhas)> aoTerminar, bool)
{
    if (aoTerminar)
        aoTerminar(0, 0);
}

void conferirFalhasDoDia(QWidget*) { }

// Punctuation is dropped: "(11) 90000-0000" gives 5511900000000. With a plus, Brazilian numbers
// lose it and others of 8 to 15 digits keep it; unusable lengths give empty text.
QString normalizarCelular(const QString& celular)
{
    QString digitos;
    for (const QChar c : celular)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos += c;
    const qsizetype n = digitos.size();
    if (celular.trimmed().startsWith(QLatin1Char('+'))) {
        if (digitos.startsWith(QLatin1String("55")) && (n == 12 || n == 13))
            return digitos;
        if (n >= 8 && n <= 15)
            return QLatin1Char('+') + digitos;
        return {};
    }
    if (n == 10 || n == 11)
        return QStringLiteral("55") + digitos;
    if (n >= 12)
        return digitos;
    return {};
}

} // namespace Avisos
