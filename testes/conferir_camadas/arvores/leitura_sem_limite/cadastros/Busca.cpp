#include "Pessoas.h"

#include <QFile>
#include <QNetworkReply>

QByteArray lerResposta(QNetworkReply* r)
{
    // readAll() num comentário não conta
    return r->readAll();
}
