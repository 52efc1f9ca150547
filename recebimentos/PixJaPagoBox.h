#pragma once

#include <QString>

// O aviso de que a cobrança PIX que se pediu para cancelar já estava paga.
namespace PixJaPagoBox {

void avisar(const QString& cobrancaId);

} // namespace PixJaPagoBox
