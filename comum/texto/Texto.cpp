#include "Texto.h"

#include <QLocale>

namespace Texto {

QString soDigitos(const QString& texto)
{
    // Um algarismo de outra escrita (arábico-índico, de largura cheia) é o
    // mesmo número que a pessoa quis digitar: vira o seu 0-9. Romanos, frações
    // e expoentes não são algarismos.
    QString r;
    r.reserve(texto.size());
    for (const char32_t c : texto.toUcs4()) {
        if (c >= U'0' && c <= U'9')
            r.append(QChar(char16_t(c)));
        else if (c > 0x7F && QChar::category(c) == QChar::Number_DecimalDigit
            && QChar::digitValue(c) >= 0)
            r.append(QChar(char16_t(u'0' + QChar::digitValue(c))));
    }
    return r;
}

QString normalizarCelular(const QString& s)
{
    // O número internacional só em dígitos (o código do país, o DDD e o
    // número), como o WhatsApp o usa: 8 a 15 dígitos depois de um "+"; 10 ou 11
    // sem ele são do Brasil e ganham o 55; 12 a 15 sem ele já trazem o país.
    const QString digitos = soDigitos(s);
    const qsizetype n = digitos.size();
    if (s.trimmed().startsWith(QLatin1Char('+'))) {
        if (digitos.startsWith(QLatin1String("55")))
            return n == 12 || n == 13 ? digitos : QString();
        return n >= 8 && n <= 15 ? digitos : QString();
    }
    if (n == 10 || n == 11)
        return QStringLiteral("55") + digitos;
    if (n >= 12 && n <= 15)
        return digitos;
    return {};
}

QString tamanho(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    static const char* const unidades[] = {"KB", "MB", "GB", "TB"};
    qint64 unidade = 1024;
    int i = 0;
    while (i < 3 && bytes >= unidade * 1024) {
        unidade *= 1024;
        ++i;
    }
    const QString nome = QLatin1String(unidades[i]);
    if (bytes % unidade == 0)
        return QStringLiteral("%1 %2").arg(bytes / unidade).arg(nome);
    const double v = double(bytes) / double(unidade);
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    if (v < 9.95)
        return br.toString(v, 'f', 1) + QLatin1Char(' ') + nome;
    return QString::number(qRound64(v)) + QLatin1Char(' ') + nome;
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
