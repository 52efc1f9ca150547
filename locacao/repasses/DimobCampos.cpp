#include "Dimob.h"
#include "Fmt.h"
#include "Texto.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace Dimob {

QString numero(const QString& texto, int largura)
{
    if (largura <= 0)
        return {};
    const QString cortado = texto.size() > largura ? texto.right(largura) : texto;
    return cortado.rightJustified(largura, QLatin1Char('0'));
}

QString texto(const QString& texto, int largura)
{
    if (largura <= 0)
        return {};
    return semAcento(texto).left(largura).leftJustified(largura, QLatin1Char(' '));
}

QString documento(const QString& texto)
{
    const QString d = Fmt::soLetrasENumeros(texto);
    if (d.size() == 11)
        return d + QStringLiteral("   ");
    return d.left(14).leftJustified(14, QLatin1Char(' '));
}

bool acrescentarValor(QString& destino, qint64 centavos)
{
    // Cortado à esquerda, um valor de 15 algarismos sairia outro valor.
    if (centavos > maiorValor)
        return false;
    // Os algarismos escritos da direita num campo de zeros: o arquivo tem
    // trinta e seis valores por registro.
    char campo[14];
    std::memset(campo, '0', sizeof campo);
    quint64 resto = centavos < 0 ? 0 : quint64(centavos);
    for (int i = 13; resto > 0 && i >= 0; --i, resto /= 10)
        campo[i] = char('0' + resto % 10);
    destino.append(QLatin1StringView(campo, sizeof campo));
    return true;
}

QString valor(qint64 centavos, bool* ok)
{
    QString campo;
    const bool cabe = acrescentarValor(campo, centavos);
    if (ok)
        *ok = cabe;
    return campo;
}

QString semAcento(const QString& texto)
{
    // Só ASCII imprimível: a decomposição não muda nada.
    if (std::all_of(texto.cbegin(), texto.cend(),
            [](QChar c) { return c.unicode() >= 32 && c.unicode() <= 126; }))
        return texto.simplified();
    const QString decomposto = texto.normalized(QString::NormalizationForm_KD);
    QString r;
    r.reserve(decomposto.size());
    // Por ponto de código: um par substituto inteiro vira um branco só.
    for (const char32_t c : decomposto.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing)
            continue;
        r += (c >= 32 && c <= 126) ? QChar(char16_t(c)) : QLatin1Char(' ');
    }
    return r.simplified();
}

bool documentoValido(const QString& texto)
{
    QString d;
    for (const QChar c : texto) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            d += c;
    }
    if (d.size() == 11)
        return Fmt::cpfValido(d);
    if (d.size() == 14)
        return Fmt::cnpjValido(d);
    return false;
}

} // namespace Dimob
