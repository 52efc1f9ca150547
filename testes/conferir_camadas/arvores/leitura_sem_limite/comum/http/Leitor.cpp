/*
 * Returns the bytes r has available when it is called.
 */
#include <QNetworkReply>

QByteArray puxar(QNetworkReply* r)
{
    return r->readAll();
}
