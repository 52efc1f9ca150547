#include "DbBackup.h"

// Provisório: a cópia diária completa chega em seguida.
namespace DbBackup {

bool executar(QString*) { return true; }

} // namespace DbBackup
