#pragma once

#include <QtGlobal>

class QWidget;

namespace Assinatura {

// O diálogo da chave do serviço e do modo de teste.
void configurar(QWidget* parent);

} // namespace Assinatura
