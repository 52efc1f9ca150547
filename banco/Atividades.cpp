#include "Atividades.h"

// Provisório: o registro de atividades completo chega em seguida.
namespace Atividades {

bool migrar(QSqlDatabase&, QString*) { return true; }
bool instalar(QSqlDatabase&, QString*) { return true; }
void entrou(const QString&, const QString&) {}
void saiu() {}
void pausar(bool) {}
void registrar(const QString&) {}

} // namespace Atividades
