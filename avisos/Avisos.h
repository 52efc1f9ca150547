#pragma once

#include <QString>
#include <functional>

class QWidget;

// PROVISÓRIO: os avisos automáticos chegam com o seu subsistema; por ora nada sai.
namespace Avisos {

// Uma rodada dos avisos devidos; `aoTerminar` (pode ser vazio) recebe enviados e falhas.
void rodar(std::function<void(int enviados, int falhas)> aoTerminar, bool ignorarHorario);
void conferirFalhasDoDia(QWidget* pai);

// O celular como os avisos pelo WhatsApp o usam: só dígitos, com o 55 do
// Brasil; "+" e os dígitos para um número de fora; vazio quando não é celular.
QString normalizarCelular(const QString& celular);

} // namespace Avisos
