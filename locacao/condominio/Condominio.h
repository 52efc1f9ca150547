#pragma once

#include "CondominioConfig.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// As cotas de condomínio que a geração do mês e a cobrança usam: valor da cota,
// fundo de reserva, quem paga, despesas do mês e o rateio. Dinheiro em centavos.
namespace Condominio {

// O valor fixo da unidade quando acima de 0; senão a cota padrão do grupo.
qint64 valorDaCota(qint64 cotaPadrao, qint64 valorFixo);
// cota × percentual ÷ 100, ao centavo (metade para longe do zero); 0 quando um
// dos dois é 0 ou menos.
qint64 fundoReserva(qint64 cota, double percentual);

// Quem paga a cota da unidade: o responsável quando acima de 0; senão o
// primeiro locatário gravado de um contrato ativo do imóvel; senão o dono de
// maior percentual (no empate, o de menor id); senão 0.
qint64 pagador(qint64 idImovel, qint64 idResponsavel, bool* ok);
// Quem paga pela regra, sem responsável escolhido: o inquilino ou o dono; 0
// quando ninguém (ou a consulta falhou, com `ok` false).
qint64 pagadorPadrao(qint64 idImovel, bool* ok);
// A mesma regra como expressão SQL, sobre as colunas dadas (nomes do próprio
// programa): serve às consultas que leem muitas unidades de uma vez.
QString sqlPagador(const QString& colunaImovel, const QString& colunaResponsavel);

// "yyyy-MM" do mês anterior; vazio quando o texto não é um mês.
QString competenciaAnterior(const QString& competencia);
// Soma das despesas do grupo na competência (só as rateáveis, se pedido).
qint64 totalDespesas(qint64 idGrupo, const QString& competencia, bool soRateaveis, bool* ok);
// As mesmas somas de todos os grupos com despesa na competência, numa
// consulta; grupo sem despesa fica de fora (soma 0).
QHash<qint64, qint64> totaisDespesas(const QString& competencia, bool soRateaveis, bool* ok);
// A soma das despesas em centavos exatos, como expressão SQL sobre `valor`.
QString sqlSomaDespesas();

// Uma unidade que entra no rateio: o imóvel e a fração ideal em milionésimos.
struct UnidadeRateio
{
    qint64 idImovel = 0;
    qint64 fracao = 0;
};
// A fração ideal (DECIMAL(12,6)) em milionésimos inteiros.
qint64 fracaoEmMilionesimos(const QVariant& valor);
// O rateio sobre as unidades já lidas (em ordem de imóvel; um imóvel repetido
// conta uma vez): "igual" em partes iguais, qualquer outra divisão pelas
// frações. Vazio com o motivo em `erro` quando não há unidade ou frações.
QMap<qint64, qint64> ratearUnidades(
    const QList<UnidadeRateio>& unidades, const QString& divisao, qint64 total, QString* erro);
// O rateio do grupo: as unidades ativas com cota ativa (ou sem cota) e com quem
// pague, em ordem de imóvel. Só lê.
QMap<qint64, qint64> ratear(qint64 idGrupo, const QString& divisao, QString* erro, qint64 total);

// O id da linha de cotas da unidade (a de menor id); sem linha, cria uma (id de
// DbLocal::novoId) na transação de quem chama. 0 se uma consulta falhar.
qint64 garantirCota(qint64 idImovel, QString* erro = nullptr);

// As 14 categorias de despesa oferecidas, na ordem da lista.
const QStringList& categoriasDespesa();

} // namespace Condominio
