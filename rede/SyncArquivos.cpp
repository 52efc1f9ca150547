#include "SyncArquivos.h"

// Provisório.
namespace SyncArquivos {

bool criarTabelas(QString*) { return true; }

} // namespace SyncArquivos
