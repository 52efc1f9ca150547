#pragma once

#include "OrvalisRecebimentos.h"

#include <QString>

#include <functional>

class QNetworkAccessManager;

// O lado local das cobranças PIX com baixa automática: uma linha de
// recebimento_cobrancas por intenção de cobrança (com a chave de idempotência
// que se reaproveita enquanto ela serve), o pedido ao serviço e o cancelamento
// das cobranças de um mês que não valem mais.
namespace RecebimentosLocal {

// "sandbox" ou "producao" (recebimentos_ambiente em cfg_app). Vazio, com `ok`
// false e o motivo em `erro`, quando não foi lido: nada vai ao banco sem ele.
QString ambiente(bool* ok, QString* erro);
// Grava "sandbox" só para exatamente "sandbox"; qualquer outro texto, "producao".
bool definirAmbiente(const QString& ambiente, QString* erro = nullptr);

// Pede (ou reaproveita) a cobrança PIX da referência ("C-<contrato>" ou
// "U-<cota>") no mês. O retorno vem ok só com a cobrança ATIVA no serviço;
// erro "sem_baixa_automatica", "falha_local", "cobranca_paga",
// "pix_vencido_sem_pagamento", "cobranca_nao_ativa" ou o código do serviço.
void cobrar(QNetworkAccessManager* rede, const QString& referencia, const QString& competencia,
    qint64 centavos, OrvalisRecebimentos::Retorno retorno);

// Pede ao serviço o cancelamento das cobranças ATIVA da referência no mês,
// menos a `manter` (vazio: nenhuma fica). Devolve quantas pediu; as respostas
// chegam depois e gravam a situação de cada uma.
int cancelarAbertas(const QString& referencia, const QString& competencia, const QString& manter);

// A situação da cobrança do serviço. Um id vazio não muda nada (e dá true).
bool marcarStatus(const QString& cobrancaId, const QString& status, QString* erro = nullptr);

// Quem avisa o usuário quando o cancelamento pedido acha a cobrança (o id) já
// paga: a baixa automática vai registrar esse pagamento também.
using AvisoJaPago = std::function<void(const QString& cobrancaId)>;

// Liga o cancelamento acima ao recebimento à mão dos lançamentos e o copia e
// cola da conta de recebimento à fatura do mês. Sem `avisarJaPago`, a cobrança
// já paga só fica com a situação gravada.
void registrarNosLancamentos(AvisoJaPago avisarJaPago);

} // namespace RecebimentosLocal
