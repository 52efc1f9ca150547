/*
 * ficha() returns the constant 1 in a unit that includes QWidget.
 */
#include "Caixas.h"

#include <QWidget>

int ficha()
{
    return 1;
}
