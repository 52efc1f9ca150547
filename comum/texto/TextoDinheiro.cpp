#include "Texto.h"
#include "TextoDocumento.h"

namespace Texto {

QString reais(qint64 centavos)
{
    // Em inteiros, sem double nem o local da máquina: cada centavo fica exato em
    // qualquer valor (quint64 cobre o mínimo de qint64).
    const bool negativo = centavos < 0;
    const quint64 absoluto
        = negativo ? quint64(0) - static_cast<quint64>(centavos) : static_cast<quint64>(centavos);
    QString inteiro = QString::number(absoluto / 100);
    for (qsizetype p = inteiro.size() - 3; p > 0; p -= 3)
        inteiro.insert(p, QLatin1Char('.'));
    // Os dois algarismos dos centavos direto: as listas pedem milhares de valores.
    const int centavosDoReal = int(absoluto % 100);
    QString r;
    r.reserve(inteiro.size() + 4);
    if (negativo)
        r += QLatin1Char('-');
    r += inteiro;
    r += QLatin1Char(',');
    r += QLatin1Char(char('0' + centavosDoReal / 10));
    r += QLatin1Char(char('0' + centavosDoReal % 10));
    return r;
}

QString dinheiro(qint64 centavos)
{
    return QStringLiteral("R$ ") + reais(centavos);
}

QString dinheiroNoDocumento(qint64 centavos)
{
    return QStringLiteral("R$") + QChar(QChar::Nbsp) + reais(centavos);
}

} // namespace Texto
