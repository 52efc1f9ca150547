#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// A pergunta, num computador da rede, sobre o pedido de entrada de outro:
// mostra o nome e o código para conferir e permite, recusa ou deixa para depois.
namespace PedidoEntradaDialog {

// `avisoCobranca`, quando não vazio, aparece embaixo da pergunta.
void perguntar(QWidget* pai, const QString& pedidoId, const QString& nome,
    const QByteArray& chavePublica, const QString& avisoCobranca);

} // namespace PedidoEntradaDialog
