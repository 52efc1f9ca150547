#pragma once

#include <functional>

class QAbstractButton;
class QWidget;

// A trava dos botões das telas pelas permissões.
namespace OrvalisUsuarios {

// Esconde para sempre os botões da tela que `esconder` escolher.
void travar(QWidget* tela, const std::function<bool(QAbstractButton*)>& esconder);

} // namespace OrvalisUsuarios
