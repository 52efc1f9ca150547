#pragma once

#include <QList>
#include <QPair>
#include <QString>

// As despesas do condomínio (tabela condominio_despesas) e a lista dos
// condomínios ativos que as telas do condomínio oferecem. Dinheiro em centavos.
namespace Condominio {

struct Despesa
{
    qint64 id = 0;
    qint64 idGrupo = 0;
    QString competencia; // "yyyy-MM": o mês em que foi lançada, nunca muda
    QString categoria;
    QString descricao;
    QString fornecedor;
    qint64 valor = 0;
    QString vencimento; // "yyyy-MM-dd" ou vazio
    QString pagoEm; // "yyyy-MM-dd"; vazio enquanto não paga
    QString formaPagamento; // código da forma; vazio enquanto não paga
    bool rateavel = true;
    QString observacoes;
    QString criadoEm;

    bool paga() const { return !pagoEm.isEmpty(); }
};

// Os condomínios ativos (id, nome), em ordem de nome sem caixa nem acentos.
QList<QPair<qint64, QString>> condominiosAtivos(bool* ok, QString* erro = nullptr);

// As despesas do grupo na competência, por vencimento (o vazio primeiro) e id.
QList<Despesa> despesasDoMes(
    qint64 idGrupo, const QString& competencia, bool* ok, QString* erro = nullptr);
// A despesa `id`; `achou` false quando não existe (apagada em outro computador).
Despesa despesa(qint64 id, bool* achou, bool* ok, QString* erro = nullptr);
// Grava a despesa: nova (id 0, ganha id de DbLocal::novoId e criado_em agora)
// ou a existente, sem mudar grupo, competência nem criado_em. Os textos vão
// aparados. false com o motivo do banco em `erro`; uma despesa que não existe
// mais também é falha.
bool gravarDespesa(Despesa* d, QString* erro);
// Marca como paga na data "yyyy-MM-dd" com a forma, ou volta para "a pagar"
// (data e forma vazias). false quando o comando falha ou a despesa sumiu.
bool pagarDespesa(qint64 id, const QString& data, const QString& forma, QString* erro);
bool desfazerPagamento(qint64 id, QString* erro);
bool excluirDespesa(qint64 id, QString* erro);

// Há cota de condomínio (não cancelada) do grupo lançada na competência? O
// fundo de reserva e os outros tipos não contam.
bool cotasJaLancadas(qint64 idGrupo, const QString& competencia, bool* ok);

} // namespace Condominio
