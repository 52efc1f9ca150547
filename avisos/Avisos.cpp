#include "Avisos.h"

namespace Avisos {

void rodar(std::function<void(int enviados, int falhas)> aoTerminar, bool)
{
    if (aoTerminar)
        aoTerminar(0, 0);
}

void conferirFalhasDoDia(QWidget*) { }

} // namespace Avisos
