#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Dinheiro em centavos inteiros nas contas; só vira número decimal na coluna do
// banco e no campo da tela. A coluna DECIMAL(12,2) tem afinidade NUMERIC: o
// texto "1234.56" que paraSql liga o SQLite guarda como REAL (um double; sem
// centavos, "1234.00", como inteiro). deSql lê pela forma decimal mais curta do
// double, que devolve o mesmo centavo enquanto o valor tem até 15 algarismos.
// Uma soma em SQL que precisa do centavo exato converte cada linha para inteiro
// antes de somar (ROUND(valor * 100)).
namespace Dinheiro {

// Reais em centavos, metade para longe do zero, pela forma decimal mais curta
// do número (1,005 dá 101). Infinito ou NaN dão 0; fora do alcance, o limite.
qint64 deReais(double reais);
// O valor lido de uma coluna de dinheiro (número ou texto "1234.56"); nulo
// ou ilegível dá 0, e `ok` diz se havia um número.
qint64 deSql(const QVariant& v, bool* ok = nullptr);
// O valor para ligar numa coluna de dinheiro: o texto exato "1234.56" (a
// coluna o guarda como número, como dito acima).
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
// Um percentual (10.5 = 10,5%) em centésimos de ponto, pela sua forma decimal
// mais curta, metade para longe do zero: 1,005 dá 101, e não os 100 que sairiam
// de 1,005 × 100 em double. NaN ou infinito dão 0.
qint64 centesimos(double percentual);
// `percentual` % de `centavos`, com o percentual em centésimos e a conta em
// inteiros, metade para longe do zero.
qint64 percentual(qint64 centavos, double percentual);

// Divide `total` em partes proporcionais aos pesos (inteiros, >= 0): cada
// parte é a conta exata cortada ao centavo, e os centavos que sobram vão para a
// primeira das maiores partes, para que a soma seja o total. Pesos todos iguais
// dão a divisão em partes iguais. Soma dos pesos 0 ou menos: lista de zeros.
QList<qint64> repartir(qint64 total, const QList<qint64>& pesos);

} // namespace Dinheiro
