#pragma once

class QListWidget;
class QWidget;

// O diálogo "Características dos imóveis".
namespace Imoveis {

bool gerenciarCaracteristicas(QWidget* parent);
// O botão "Nova..." do diálogo.
void novaCaracteristica(QListWidget* lista, QWidget* parent);

} // namespace Imoveis
