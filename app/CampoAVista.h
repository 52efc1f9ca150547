#pragma once

class QWidget;

// Leva o usuário até um campo: abre as abas em que ele está, rola as áreas de
// rolagem até ele aparecer e põe o foco nele.
namespace CampoAVista {

void focar(QWidget* campo);

} // namespace CampoAVista
