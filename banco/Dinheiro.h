#pragma once

#include <QString>
#include <QVariant>

// Dinheiro em centavos inteiros; só vira número decimal na coluna do banco
// (DECIMAL(12,2)) e no campo da tela.
namespace Dinheiro {

// Reais em centavos, metade para longe do zero, pela forma decimal mais curta
// do número (1,005 dá 101). Infinito ou NaN dão 0; fora do alcance, o limite.
qint64 deReais(double reais);
// O valor lido de uma coluna de dinheiro (número ou texto "1234.56"); nulo
// ou ilegível dá 0, e `ok` diz se havia um número.
qint64 deSql(const QVariant& v, bool* ok = nullptr);
// O valor para ligar numa coluna de dinheiro: o texto "1234.56", que a coluna
// NUMERIC guarda como número sem passar por double.
QVariant paraSql(qint64 centavos);
// Um double como decimal simples com duas casas, arredondado metade para longe
// do zero a partir da sua forma decimal mais curta: 1.005 dá "1.01" e não o
// "1.00" que sairia do valor binário 1,00499999...
QString decimalDuasCasas(double v);
// "1234.56" / "-0.05": o texto decimal com duas casas.
QString textoDecimal(qint64 centavos);
// valor × numerador ÷ denominador, em inteiros de 128 bits, arredondado metade
// para longe do zero (a parte de dias de um aluguel, um percentual em
// centésimos). Denominador 0 dá 0; fora do alcance, o limite.
qint64 proporcional(qint64 valor, qint64 numerador, qint64 denominador);

} // namespace Dinheiro
