#pragma once

class QComboBox;
class QHBoxLayout;
class QLabel;

// A lista dos condomínios das telas do condomínio (o resto da arrumação das
// telas vem de Telas).
namespace CondominioTela {

// "Condomínio:" e a lista dos condomínios ativos (texto o nome, dado o id),
// postos na fileira; `rotulo` recebe o rótulo, para esconder junto.
QComboBox* listaDeCondominios(QHBoxLayout* fileira, int largura, QLabel** rotulo = nullptr);
void encherCondominios(QComboBox* lista);

} // namespace CondominioTela
