#pragma once

#include <QString>

// Valores por extenso dos recibos, em minúsculas ("quatorze").
namespace Extenso {

// "vinte e um reais e trinta e cinco centavos"; 0 ou negativo dá "zero real".
QString valor(qint64 centavos);
// 1 a 999 por extenso ("cento e quinze"); vazio para 0.
QString ate999(int n);

} // namespace Extenso
