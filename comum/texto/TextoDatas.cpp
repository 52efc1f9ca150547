/*
 * Writes months in Portuguese from fixed names, whatever the machine's locale; mesPorExtenso takes
 * its name from nomeDoMes and ignores the day.
 */
#include "Texto.h"

namespace Texto {

QString nomeDoMes(int mes)
{
    static const char* const nomes[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
        "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
    // Month 1 is index 0; fromUtf8 preserves the ç in "março".
    return mes >= 1 && mes <= 12 ? QString::fromUtf8(nomes[mes - 1]) : QString();
}

QString mesPorExtenso(const QDate& mes)
{
    if (!mes.isValid())
        return {};
    return QStringLiteral("%1 de %2").arg(nomeDoMes(mes.month())).arg(mes.year());
}

} // namespace Texto
