#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// O balancete mensal do condomínio pelo regime de caixa: o saldo inicial
// informado uma vez, as entradas das cotas pagas, as despesas pagas, o fundo
// de reserva, as contas a pagar e as unidades em atraso. Centavos.
namespace Condominio {

// No primeiro dia de `mes` ("yyyy-MM", vazio: não informado) o caixa era `valor`.
struct SaldoInicial
{
    qint64 valor = 0;
    QString mes;
};

// As entradas (lançamentos pagos ligados a uma cota) de um período.
struct Recebimentos
{
    QMap<QString, qint64> porTipo; // tipo -> soma do valor cobrado
    qint64 multasJuros = 0; // o que se pagou acima do valor
    qint64 total = 0; // soma do maior entre o cobrado e o pago
};

// `ok` false (com o motivo em `erro`) quando as chaves não foram lidas.
SaldoInicial saldoInicial(qint64 idGrupo, bool* ok, QString* erro);
// Grava as duas chaves juntas; false com o motivo, e nenhuma muda.
bool definirSaldoInicial(qint64 idGrupo, const SaldoInicial& saldo, QString* erro);

// Datas "yyyy-MM-dd", as duas incluídas. `ok` false quando a consulta falhou.
qint64 despesasPagas(qint64 idGrupo, const QString& de, const QString& ate, bool* ok);
Recebimentos recebimentos(qint64 idGrupo, const QString& de, const QString& ate, bool* ok);

// O balancete da competência em HTML. Vazio, com o motivo em `erro`, quando o
// condomínio não existe ou uma das leituras falhou: um balancete com partes
// faltando não sai.
QString balancete(qint64 idGrupo, const QString& competencia, QString* erro = nullptr);

// Guarda o PDF em Documentos (documentos_emitidos, contexto 'balancete').
bool guardarBalancete(
    qint64 idGrupo, const QString& nomeArquivo, const QByteArray& pdf, QString* erro);

} // namespace Condominio
