#pragma once

#include <QString>
#include <functional>

// As cobranças PIX que o recebimento à mão manda cancelar quando a conta do mês
// (a cota ou o contrato) fica sem nada em aberto. Quem as cancela de verdade são
// os recebimentos, que se ligam aqui na partida; sem eles, nada acontece.
namespace CobrancasPix {

// (referência "C-<contrato>" ou "U-<cota>", competência, cobrança a manter) ->
// quantas cobranças pediu para cancelar.
using Cancelamento = std::function<int(
    const QString& referencia, const QString& competencia, const QString& manter)>;

void definirCancelamento(Cancelamento cancelar);
// 0 sem cancelamento ligado.
int cancelarAbertas(const QString& referencia, const QString& competencia, const QString& manter);

} // namespace CobrancasPix
