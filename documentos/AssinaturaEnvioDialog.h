#pragma once

#include <QtGlobal>

class QWidget;

namespace Assinatura {

// O diálogo de envio do documento; true quando ele foi enviado e anotado.
bool enviarDialogo(QWidget* parent, qint64 idDocumento);

} // namespace Assinatura
