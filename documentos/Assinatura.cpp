#include "Assinatura.h"

namespace Assinatura {

void iniciarAcompanhamento(QObject*) { }

} // namespace Assinatura
