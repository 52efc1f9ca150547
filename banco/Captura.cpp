#include "DbLocal.h"

// Provisório: a captura de mudanças completa chega em seguida.
namespace DbLocal {

bool instalarCaptura(QSqlDatabase&, QString*) { return true; }

} // namespace DbLocal
