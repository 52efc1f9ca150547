/*
 * torto() returns one more than tela(), written on a single line.
 */
#include "Tela.h"

int torto() { int a=1;   return a+tela(); }
