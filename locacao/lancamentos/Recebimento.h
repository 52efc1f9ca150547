#pragma once

#include "Cobranca.h"

#include <QDate>
#include <QString>

// Receber um lançamento em aberto (com a divisão do que falta) e desfazer um
// recebimento. Dinheiro em centavos; ids de 64 bits.
namespace Recebimento {

struct Aberto
{
    qint64 id = 0;
    qint64 idPessoa = 0;
    qint64 idImovel = 0;
    QString descricao;
    qint64 valor = 0;
    QString vencimento; // como guardado
    QString competencia;
    qint64 idContrato = 0;
    qint64 idCota = 0;
    QString tipo;
};

// O lançamento, só se ainda está em aberto; false quando não está. `lido` false
// (e `erro`) quando a consulta falhou.
bool lerAberto(qint64 id, Aberto* a, bool* lido, QString* erro = nullptr);

enum class Resultado { Recebido, NaoEstaAberto, Falhou };

struct Baixa
{
    qint64 valor = 0; // o valor do lançamento lido na hora de gravar
    qint64 idRestante = 0; // 0: não sobrou nada
    qint64 restante = 0;
};

// Dentro da transação de quem chama, separa do lançamento em aberto o que
// passa de `pago`: um lançamento novo " (restante)" de `restante` com as
// mesmas chaves, o mesmo vencimento e o mesmo repassar, e o lançamento fica
// com `pago`. Recebido quando separou (o id novo em `idRestante`);
// NaoEstaAberto quando outro pagou antes; Falhou com o erro do banco ou sem id.
Resultado separarRestante(
    qint64 id, qint64 pago, qint64 restante, qint64* idRestante = nullptr, QString* erro = nullptr);

// Dentro da transação de quem chama: lê o lançamento de novo, e só enquanto ele
// está em aberto divide o que falta (um lançamento novo " (restante)" com as
// mesmas chaves, o mesmo vencimento e o mesmo repassar) e o marca pago. Cada
// comando leva situacao = 'aberto' e as linhas mudadas são contadas: quando
// outro (o PIX, outro computador) pagou antes, NaoEstaAberto, e quem chama
// desfaz a transação.
Resultado baixar(qint64 id, const QDate& pagoEm, qint64 recebido, const QString& forma,
    Baixa* baixa = nullptr, QString* erro = nullptr);
// baixar() numa transação própria, com o começo e o fim conferidos.
Resultado receber(qint64 id, const QDate& pagoEm, qint64 recebido, const QString& forma,
    Baixa* baixa = nullptr, QString* erro = nullptr);

// "C-<contrato>" ou "U-<cota>" quando a conta do mês do lançamento não tem mais
// nada em aberto; vazio quando tem ou quando não é de conta nenhuma. `ok` false
// (e vazio) quando a contagem falhou.
QString referenciaQuitada(const Aberto& a, bool* ok);

// Volta o lançamento pago para em aberto: 1 quando voltou, 0 quando não estava
// pago, -1 com o erro do banco.
int desfazer(qint64 id, QString* erro = nullptr);

// Textos do diálogo: "1 dia" / "N dias"; "<b>R$ …</b> (em dia)" ou com o atraso;
// o aviso (rico) de quem recebe menos que o valor ou que o total do dia.
QString textoDias(int dias);
QString textoDevido(const Cobranca::Atraso& a);
QString aviso(qint64 valor, qint64 totalNaData, qint64 recebido);

} // namespace Recebimento
