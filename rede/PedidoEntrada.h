#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// PROVISÓRIO: o pedido de entrada na rede chega com a rede do escritório.
namespace PedidoEntrada {

void perguntar(QWidget* pai, const QString& pedidoId, const QString& nome,
    const QByteArray& chavePublica, const QString& avisoCobranca);

} // namespace PedidoEntrada
