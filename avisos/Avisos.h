#pragma once

#include <functional>

class QWidget;

// PROVISÓRIO: os avisos automáticos chegam com o seu subsistema; por ora nada sai.
namespace Avisos {

// Uma rodada dos avisos devidos; `aoTerminar` (pode ser vazio) recebe enviados e falhas.
void rodar(std::function<void(int enviados, int falhas)> aoTerminar, bool ignorarHorario);
void conferirFalhasDoDia(QWidget* pai);

} // namespace Avisos
