#pragma once

#include <QString>

// O dinheiro nos documentos (HTML e PDF).
namespace Texto {

// "R$ 1.234,56" como Texto::dinheiro, com o "R$" e o número unidos por um
// espaço que não quebra: a linha nunca os separa.
QString dinheiroNoDocumento(qint64 centavos);

} // namespace Texto
