/*
 * Answers from memory while the user id is nonzero, else queries the default connection; a failed
 * query or missing row gives an empty string.
 */
#include "AuthSistema.h"

#include "Usuarios.h"

#include <QSqlQuery>

namespace AuthSistema {

void configurarModuloAcesso() { }

QString loginAtual()
{
    if (Usuarios::atual().id != 0)
        return Usuarios::atual().login;
    QSqlQuery q;
    if (q.exec(QStringLiteral("SELECT login FROM cfg_acesso WHERE id = 1")) && q.next())
        return q.value(0).toString();
    return QString();
}

} // namespace AuthSistema
