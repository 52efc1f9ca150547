/*
 * Sends HTTP requests to the API through a network manager supplied by the caller and turns each
 * reply into one callback. The public functions differ in the kind of body and in whether a token
 * is needed, and they meet in two internal senders that build the request, add the identifying
 * headers, dispatch the verb and attach size and time limits. A missing manager or required token
 * is answered at once with a local 401, so a callback can run before the call returns.
 */
#include "ApiHttp.h"

#include "CofreToken.h"
#include "LeituraHttp.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QUrl>
#include <QUuid>
#include <memory>

namespace ApiHttp {

namespace {

// One minute without traffic, used for JSON requests and for binary ones sent without a token.
constexpr int limiteJsonMs = 60000;

// Uses the same "erro" field callers read in server replies, so they can handle both alike.
QJsonObject respostaSemToken()
{
    return QJsonObject{{QStringLiteral("erro"), QStringLiteral("token_ausente")}};
}

// Sem rede ou sem token nada é enviado: o callback recebe o 401 local na hora.
bool respondeuSemToken(QNetworkAccessManager* rede, const Callback& cb)
{
    if (rede && !tokenApi().isEmpty())
        return false;
    // An empty callback is accepted; the result is still true, so the caller stops.
    if (cb)
        cb(401, respostaSemToken(), QString());
    return true;
}

// The path is joined as given, with no separator added: it needs its leading slash and may carry a
// query, as in /v1/sync/lotes?depois=7&limite=200.
QNetworkRequest pedidoPara(const QString& caminho)
{
    return QNetworkRequest(QUrl(urlBase() + caminho, QUrl::TolerantMode));
}

void colocarToken(QNetworkRequest& req)
{
    req.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(tokenApi()).toUtf8());
}

// GET não leva corpo; POST vai como POST; qualquer outro verbo (inclusive "get"
// minúsculo) vai como pedido personalizado com o corpo.
QNetworkReply* despachar(QNetworkAccessManager* rede, const QNetworkRequest& req,
    const QByteArray& verbo, const QByteArray& corpo)
{
    if (verbo == "GET")
        return rede->get(req);
    if (verbo == "POST")
        return rede->post(req, corpo);
    return rede->sendCustomRequest(req, verbo, corpo);
}

// Sem nenhum byte novo por muito tempo vale o limite do pedido; estes são os
// prazos da resposta inteira.
constexpr int prazoJsonMs = 5 * 60 * 1000;
constexpr int prazoBinarioMs = 10 * 60 * 1000;
// 14400000 ms, four hours, which fits in an int.
constexpr int prazoArquivoMs = 4 * 60 * 60 * 1000;

// The comparison is strict: a limit equal to limiteCorpo still gets ten minutes, and one byte more
// gets four hours.
int prazoPara(qint64 limiteBytes)
{
    return limiteBytes > limiteCorpo ? prazoArquivoMs : prazoBinarioMs;
}

// Invalid JSON or a top-level array gives an empty object, so a binary body can pass through here
// and callers just find no fields.
QJsonObject objetoDe(const QByteArray& corpo)
{
    return QJsonDocument::fromJson(corpo).object();
}

// A non-empty tipo selects bruto as the body. Otherwise temJson separates sending no body from
// sending an empty object, which goes out as {}.
void enviar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QJsonObject& json, bool temJson, Callback cb, const QByteArray& bruto,
    const QByteArray& tipo)
{
    QNetworkRequest req = pedidoPara(caminho);
    colocarToken(req);
    req.setTransferTimeout(limiteJsonMs);
    colocarIdInstalacao(req);

    QByteArray corpo;
    if (!tipo.isEmpty()) {
        req.setRawHeader("Content-Type", tipo);
        corpo = bruto;
    } else if (temJson) {
        req.setRawHeader("Content-Type", "application/json");
        corpo = QJsonDocument(json).toJson(QJsonDocument::Compact);
    }

    QNetworkReply* r = despachar(rede, req, verbo, corpo);
    LeituraHttp::limitar(r, {limiteCorpo, prazoJsonMs});
    // The reply is also the connection's context, so the callback is released with it. deleteLater
    // waits for the event loop, which keeps r readable for the rest of this function.
    QObject::connect(r, &QNetworkReply::finished, r, [r, cb = std::move(cb)] {
        r->deleteLater();
        const int status = LeituraHttp::status(r);
        const QJsonObject obj = status ? objetoDe(LeituraHttp::corpo(r)) : QJsonObject();
        if (cb)
            cb(status, obj, LeituraHttp::erro(r));
    });
}

// Here the token is optional: with comToken false, only a missing manager produces the local 401.
void enviarBinario(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QByteArray& corpo, const Cabecalhos& cabecalhos, CallbackBinario cb, int limiteMs,
    bool comToken, qint64 limiteBytes)
{
    if (!rede || (comToken && tokenApi().isEmpty())) {
        if (cb)
            cb(401, QByteArray(), respostaSemToken(), QString());
        return;
    }

    QNetworkRequest req = pedidoPara(caminho);
    if (comToken)
        colocarToken(req);
    // limiteMs bounds silence between bytes; the deadline for the whole response comes from
    // prazoPara below.
    req.setTransferTimeout(limiteMs);
    colocarIdInstalacao(req);
    // setRawHeader substitui um cabeçalho de mesmo nome: o último da lista vence.
    for (const auto& c : cabecalhos)
        req.setRawHeader(c.first, c.second);

    QNetworkReply* r = despachar(rede, req, verbo, corpo);
    LeituraHttp::limitar(r, {limiteBytes, prazoPara(limiteBytes)});
    QObject::connect(r, &QNetworkReply::finished, r, [r, cb = std::move(cb)] {
        r->deleteLater();
        const int status = LeituraHttp::status(r);
        // Status 0 yields an empty body; otherwise the callback receives the bytes both raw and
        // parsed.
        const QByteArray bruto = status ? LeituraHttp::corpo(r) : QByteArray();
        if (cb)
            cb(status, bruto, objetoDe(bruto), LeituraHttp::erro(r));
    });
}

} // namespace

QString urlBase()
{
    // A variable that is set but empty counts as unset, and the default address is used.
    const QString env = qEnvironmentVariable("VINDARA_API");
    return env.isEmpty() ? QString::fromLatin1(urlPadrao) : env;
}

QString tokenApi()
{
    return CofreToken::token();
}

void requisitar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QJsonObject* corpo, Callback cb)
{
    if (respondeuSemToken(rede, cb))
        return;
    // A null corpo means no body, while a pointer to an empty object still sends one.
    enviar(rede, verbo, caminho, corpo ? *corpo : QJsonObject(), corpo != nullptr, std::move(cb),
        QByteArray(), QByteArray());
}

void requisitarBytes(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QByteArray& corpo, const QByteArray& tipo, Callback cb)
{
    if (respondeuSemToken(rede, cb))
        return;
    enviar(rede, verbo, caminho, QJsonObject(), false, std::move(cb), corpo, tipo);
}

void requisitarBinario(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QByteArray& corpo, const Cabecalhos& cabecalhos, CallbackBinario cb, int limiteMs,
    qint64 limiteBytes)
{
    enviarBinario(
        rede, verbo, caminho, corpo, cabecalhos, std::move(cb), limiteMs, true, limiteBytes);
}

void requisitarBinarioSemToken(QNetworkAccessManager* rede, const QByteArray& verbo,
    const QString& caminho, const QByteArray& corpo, const Cabecalhos& cabecalhos,
    CallbackBinario cb)
{
    // No Authorization header is added here, but the installation id still goes out.
    enviarBinario(
        rede, verbo, caminho, corpo, cabecalhos, std::move(cb), limiteJsonMs, false, limiteCorpo);
}

QString idInstalacao()
{
    // Cached for the life of the process, so settings are read on the first call.
    static QString id;
    if (!id.isEmpty())
        return id;

    QSettings cfg(QStringLiteral("Orvalis"), QStringLiteral("Vindara"));
    id = cfg.value(QStringLiteral("instalacao/id")).toString().trimmed().toLower();
    // Só a forma de 36 caracteres vale: chaves ou outro formato geram um id novo.
    const QUuid lido = QUuid::fromString(id);
    // QUuid also accepts text in braces, which is 38 characters long, so the size test rejects it;
    // isNull rejects 36 characters that do not form a UUID.
    if (id.size() != 36 || lido.isNull()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        cfg.setValue(QStringLiteral("instalacao/id"), id);
        // Writing now lets status() reveal a failure. The new id stays in use for this run even if
        // it was not saved.
        cfg.sync();
        if (cfg.status() != QSettings::NoError)
            qWarning() << "[ApiHttp] não foi possível guardar o id da instalação";
    }
    return id;
}

void colocarIdInstalacao(QNetworkRequest& req)
{
    req.setRawHeader("X-Instalacao", idInstalacao().toLatin1());
}

} // namespace ApiHttp
