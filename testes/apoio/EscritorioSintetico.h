#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// Um escritório grande para as medidas, na conexão padrão já aberta, numa só
// transação (Apoio::Escritorio::Gravador):
//   p.pessoas pessoas com nomes variados (acentos, caixa, espaços nas pontas);
//   p.grupos grupos (um em cada quatro é condomínio) com p.imoveis imóveis
//   repartidos entre eles, cada um com um proprietário;
//   p.contratos contratos, nos primeiros imóveis, cada um com um locatário;
//   p.meses meses de aluguel por contrato a partir de 2024-01 (os meses antes
//   do último pagos, o último em aberto).
namespace EscritorioSintetico {

// O tamanho do escritório; as medidas usam estes números, os testes menores.
struct Tamanho
{
    int pessoas = 100000;
    int imoveis = 8000;
    int grupos = 300;
    int contratos = 5000;
    int meses = 12;
};

bool montar(const Tamanho& p, QString* erro);

// O que a cobrança do mês lê, por cima de montar() (as outras medidas não o
// chamam): nos condomínios, configuração (metade "fixa" com 10 % de fundo,
// metade "rateio" com despesas todo mês), frações ideais e uma linha de cota em
// nove de cada dez unidades; uma cobrança mensal em um de cada cinco contratos
// (IPTU em 10 parcelas ou seguro que fica com a imobiliária); e, nos p.meses
// meses de montar(), as cotas, fundos e cobranças já lançados e pagos.
bool montarCobranca(const Tamanho& p, QString* erro);

// Abre o banco na conexão padrão (DbLocal::abrir) e monta o escritório nele.
bool abrirEMontar(const Tamanho& p, QString* erro);

// Roda os comandos ({sql, valores...}) em ordem numa transação, na conexão
// padrão; para no primeiro que falhar e não grava nada.
bool executarEmTransacao(const QList<QVariantList>& comandos, QString* erro);

// Fecha e retira a conexão padrão, se houver.
void fecharPadrao();

} // namespace EscritorioSintetico
