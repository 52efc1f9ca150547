/*
 * calculo() returns the constant 1 in a unit that includes QMessageBox.
 */
#include "Caixas.h"
#include <QMessageBox>
#include <QString>

int calculo()
{
    return 1;
}
