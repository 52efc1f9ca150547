/*
 * Returns what f still holds from its current position on.
 */
#include "Pessoas.h"

#include <QFile>

QByteArray lerArquivo(QFile& f)
{
    return f.readAll();
}
