/*
 * Converts money between doubles, SQL values, text and whole cents, and does the proportional
 * arithmetic on cents. Doubles enter through decimalDuasCasas, which rounds on decimal digits
 * instead of binary fractions, and deReais turns that text into an integer. From there
 * proporcional and repartir work in 128-bit integers. Results beyond qint64 are clamped in deReais
 * and proporcional.
 */
#include "Dinheiro.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Dinheiro {

QString decimalDuasCasas(double v)
{
    // The sign is set aside here and put back at the end, so rounding works on the magnitude and
    // goes away from zero on both sides.
    const QString curto = QString::number(std::fabs(v), 'f', QLocale::FloatingPointShortest);
    const qsizetype ponto = curto.indexOf(QLatin1Char('.'));
    QString inteiro = ponto < 0 ? curto : curto.left(ponto);
    QString fracao = ponto < 0 ? QString() : curto.mid(ponto + 1);
    // The third decimal alone decides the rounding: 1.005 gives "005", so the digits "100" go up
    // to "101" and come out as "1.01".
    fracao = (fracao + QStringLiteral("000")).left(3);
    const bool sobe = fracao.at(2) >= QLatin1Char('5');

    QString digitos = inteiro + fracao.left(2);
    if (sobe) {
        qsizetype i = digitos.size() - 1;
        for (; i >= 0; --i) {
            if (digitos.at(i) == QLatin1Char('9')) {
                digitos[i] = QLatin1Char('0');
            } else {
                digitos[i] = QChar(digitos.at(i).unicode() + 1);
                break;
            }
        }
        // The carry ran past the first digit: 9.995 has the digits "999", which become "000" and
        // then "1000", read as "10.00".
        if (i < 0)
            digitos.prepend(QLatin1Char('1'));
    }
    while (digitos.size() > 3 && digitos.at(0) == QLatin1Char('0'))
        digitos.remove(0, 1);
    while (digitos.size() < 3)
        digitos.prepend(QLatin1Char('0'));

    // Keeps -0.001 from coming out as "-0.00".
    const bool zero = digitos.count(QLatin1Char('0')) == digitos.size();
    QString r = digitos.left(digitos.size() - 2) + QLatin1Char('.') + digitos.right(2);
    if (v < 0 && !zero)
        r.prepend(QLatin1Char('-'));
    return r;
}

qint64 deReais(double reais)
{
    if (!std::isfinite(reais))
        return 0;
    bool cabe = false;
    // Without its point, the two-decimal text is already the count of cents: "12.34" becomes 1234.
    // A failed conversion here means the value is out of range.
    const qint64 c = decimalDuasCasas(reais).remove(QLatin1Char('.')).toLongLong(&cabe);
    if (!cabe)
        return reais > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return c;
}

qint64 deSql(const QVariant& v, bool* ok)
{
    // Cleared first, so each early return below reports that no number was read.
    if (ok)
        *ok = false;
    if (v.isNull())
        return 0;
    bool lido = false;
    double reais = 0;
    if (v.typeId() == QMetaType::QString)
        reais = QLocale::c().toDouble(v.toString().trimmed(), &lido);
    else
        reais = v.toDouble(&lido);
    if (!lido || !std::isfinite(reais))
        return 0;
    if (ok)
        *ok = true;
    return deReais(reais);
}

QString textoDecimal(qint64 centavos)
{
    // Sem passar por double: cada centavo fica exato em qualquer valor.
    const bool negativo = centavos < 0;
    // Negating as unsigned also covers the lowest qint64, whose magnitude doesn't fit in qint64.
    const quint64 absoluto
        = negativo ? 0 - static_cast<quint64>(centavos) : static_cast<quint64>(centavos);
    QString r = QString::number(absoluto / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(absoluto % 100, 2, 10, QLatin1Char('0'));
    if (negativo)
        r.prepend(QLatin1Char('-'));
    return r;
}

QVariant paraSql(qint64 centavos)
{
    return textoDecimal(centavos);
}

qint64 proporcional(qint64 valor, qint64 numerador, qint64 denominador)
{
    if (denominador == 0)
        return 0;
    __int128 n = static_cast<__int128>(valor) * numerador;
    __int128 d = denominador;
    // The sign moves to the numerator, because the rounding below needs a positive divisor.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const bool negativo = n < 0;
    const __int128 a = negativo ? -n : n;
    // Adds half a divisor before the integer division: 5 × 1 ÷ 2 gives (10 + 2) / 4 = 3, and -5
    // gives -3.
    __int128 q = (2 * a + d) / (2 * d);
    if (negativo)
        q = -q;
    if (q > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (q < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(q);
}

qint64 centesimos(double percentual)
{
    return deReais(percentual);
}

qint64 percentual(qint64 centavos, double percentual)
{
    // 10.5 becomes 1050 hundredths, hence the 10000: on 1999 cents, 209.895 rounds to 210.
    return proporcional(centavos, centesimos(percentual), 10000);
}

QList<qint64> repartir(qint64 total, const QList<qint64>& pesos)
{
    QList<qint64> partes(pesos.size(), 0);
    // Negative weights count as zero here and in the split below, so both use the same total.
    __int128 soma = 0;
    for (qint64 p : pesos)
        soma += std::max<qint64>(0, p);
    if (soma <= 0 || pesos.isEmpty())
        return partes;
    const bool negativo = total < 0;
    const __int128 absoluto = negativo ? -static_cast<__int128>(total) : total;
    __int128 distribuido = 0;
    int maior = 0;
    for (int i = 0; i < pesos.size(); ++i) {
        // 100 over weights 1, 1, 1 gives 33 each; the strict comparison below keeps the first as
        // largest, and it takes the missing cent: 34, 33, 33.
        const __int128 parte = absoluto * std::max<qint64>(0, pesos.at(i)) / soma;
        partes[i] = static_cast<qint64>(parte);
        distribuido += parte;
        if (partes.at(i) > partes.at(maior))
            maior = i;
    }
    partes[maior] += static_cast<qint64>(absoluto - distribuido);
    if (negativo)
        for (qint64& p : partes)
            p = -p;
    return partes;
}

} // namespace Dinheiro
