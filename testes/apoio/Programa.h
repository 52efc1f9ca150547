#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Apoio {

// Roda um programa de verdade (pdftotext, zbarimg...) e devolve a saída; o
// código de saída em `codigo` (-1 quando não terminou em 60 s).
inline QByteArray rodarPrograma(const QString& programa, const QStringList& argumentos, int* codigo)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000)) {
        *codigo = -1;
        return {};
    }
    *codigo = p.exitCode();
    return p.readAllStandardOutput();
}

} // namespace Apoio
