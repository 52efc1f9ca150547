#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// Multa, juros e os parâmetros da cobrança por PIX; as formas de pagamento.
namespace Cobranca {

// O custo de um lançamento num dia (centavos).
struct Atraso
{
    int dias = 0; // 0 quando não está vencido
    qint64 multa = 0;
    qint64 juros = 0;
    qint64 total = 0; // o valor do lançamento quando não está vencido

    bool operator==(const Atraso&) const = default;
};

// Dias que a cobrança por PIX vale depois do vencimento (0 a 365; padrão 365);
// `ok` false (com o motivo em `erro`) quando a configuração não foi lida.
int validadePixDias(bool* ok, QString* erro);
void definirValidadePixDias(int dias);
// Multa e juros ao mês (%) do contrato, ou do condomínio da cota; 0 sem nenhum.
// Falso (e 0) quando a leitura falha, com o texto em `erro`.
bool percentuais(
    qint64 idContrato, qint64 idCota, double* multa, double* juros, QString* erro = nullptr);
// Multa uma vez e juros simples por dia (mês de 30 dias) do lançamento na data.
// Uma leitura que falha dá *ok false e um Atraso vazio, nunca o valor sem multa.
Atraso atraso(qint64 idLancamento, const QDate& data, bool* ok, QString* erro = nullptr);
// O mesmo cálculo sobre valores já lidos: valor em centavos, vencimento (nulo ou
// inválido: não vence) e os percentuais de percentuais().
Atraso atrasoDe(
    qint64 valor, const QDate& vencimento, double multaPct, double jurosPct, const QDate& data);
// Vencimento, multa e juros para a cobrança por PIX da referência ("C-<id do
// contrato>" ou "U-<id da cota>") na competência; vazio sem o que cobrar.
// `ok` false (vazio, com o texto em `erro`) só quando a leitura falhou.
QJsonObject parametrosPix(
    const QString& referencia, const QString& competencia, bool* ok, QString* erro);
// (código, rótulo) das formas oferecidas, nesta ordem.
const QList<QPair<QString, QString>>& formasPagamento();
// O rótulo de um código; o próprio código quando não tem.
QString rotuloForma(const QString& codigo);

} // namespace Cobranca
