#pragma once

#include <QString>

// Uma tela X virtual (Xvfb) para os testes que precisam da plataforma em que o
// programa roda (xcb): a fonte que o fontconfig dá, as medidas do estilo e o
// DPI de uma tela de verdade, que o offscreen não tem. Suba antes do
// QApplication; o Xvfb termina junto com o processo do teste.
namespace TelaVirtual {

// Sobe um Xvfb de `largura` × `altura` num número de tela livre e aponta DISPLAY
// e QT_QPA_PLATFORM=xcb para ele. Sem o Xvfb (ou se ele não subir), deixa o
// ambiente como está e devolve false com o motivo em `erro`.
bool subir(int largura, int altura, QString* erro);

} // namespace TelaVirtual
