/*
 * Receives a request to enter the network and does nothing.
 */
#include "PedidoEntrada.h"

namespace PedidoEntrada {

void perguntar(QWidget*, const QString&, const QString&, const QByteArray&, const QString&) { }

} // namespace PedidoEntrada
