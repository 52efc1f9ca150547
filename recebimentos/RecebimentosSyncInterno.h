#pragma once

#include <QString>

namespace RecebimentosSync {

// Chama a parada dos testes, se houver.
void parar(const QString& passo);

} // namespace RecebimentosSync
