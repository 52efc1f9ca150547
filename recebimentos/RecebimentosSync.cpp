#include "RecebimentosSync.h"

namespace RecebimentosSync {

Notificador* notificador()
{
    static Notificador* unico = new Notificador(nullptr);
    return unico;
}

void sincronizar(QNetworkAccessManager*) { }

} // namespace RecebimentosSync
