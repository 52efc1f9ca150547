#pragma once

#include "Bench.h"

#include <QString>

// Um escritório grande para as medidas, na conexão padrão já aberta, numa só
// transação (Apoio::Escritorio::Gravador):
//   p.pessoas pessoas com nomes variados (acentos, caixa, espaços nas pontas);
//   p.grupos grupos (um em cada quatro é condomínio) com p.imoveis imóveis
//   repartidos entre eles, cada um com um proprietário;
//   p.contratos contratos, nos primeiros imóveis, cada um com um locatário;
//   p.meses meses de aluguel por contrato a partir de 2024-01 (os meses antes
//   do último pagos, o último em aberto).
namespace EscritorioSintetico {

bool montar(const Bench::Parametros& p, QString* erro);

// Abre o banco na conexão padrão (DbLocal::abrir) e monta o escritório nele.
bool abrirEMontar(const Bench::Parametros& p, QString* erro);

// Fecha e retira a conexão padrão, se houver.
void fecharPadrao();

} // namespace EscritorioSintetico
