#pragma once

#include <QString>

namespace SyncArquivos {

bool criarTabelas(QString* erro);

} // namespace SyncArquivos
