/*
 * Builds the requests to the signing service and turns its replies and failures into text. The
 * base address and the time limit are shared: requisicao and the two reply limits follow
 * g_limiteMs, so changing it affects requests made afterwards. A caller makes the request, posts a
 * corpoGraphQL body and sets the reading limit right away, as conferirConta does.
 */
#include "Assinatura.h"
#include "LeituraHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace Assinatura {

namespace {

int g_limiteMs = 60000;

QJsonObject corpoDaResposta(QNetworkReply* r)
{
    return QJsonDocument::fromJson(LeituraHttp::corpo(r)).object();
}

} // namespace

// The network manager is a child of the client, so destroying the client also ends its pending
// replies.
Cliente::Cliente(QObject* parent)
    : QObject(parent)
    , m_rede(new QNetworkAccessManager(this))
{
}

QString urlBase()
{
    QString base = qEnvironmentVariable("VINDARA_ASSINATURA_URL");
    if (base.isEmpty())
        base = QStringLiteral("https://api.autentique.com.br");
    // Paths are appended with their own leading slash, so any slashes at the end would be doubled.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

void definirLimiteMs(int ms)
{
    // Zero or a negative value goes back to the default instead of switching the limit off.
    g_limiteMs = ms > 0 ? ms : 60000;
}

int limiteMs()
{
    return g_limiteMs;
}

QNetworkRequest requisicao(const QString& token)
{
    QNetworkRequest r(QUrl(urlBase() + QStringLiteral("/v2/graphql")));
    r.setRawHeader("Authorization", QByteArray("Bearer ") + token.toUtf8());
    r.setTransferTimeout(g_limiteMs);
    return r;
}

QByteArray corpoGraphQL(const QString& query, const QJsonObject& variaveis)
{
    QJsonObject o{{QStringLiteral("query"), query}};
    if (!variaveis.isEmpty())
        o.insert(QStringLiteral("variables"), variaveis);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Uses the key it receives, not the stored one, so a typed key can be tried before it is saved.
// `pronto` must be callable; it runs when the reply finishes, and not at all if `cliente` is
// destroyed first.
void conferirConta(Cliente* cliente, const QString& token,
    const std::function<void(bool ok, const QString& mensagem)>& pronto)
{
    QNetworkRequest r = requisicao(token);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* resposta
        = cliente->rede()->post(r, corpoGraphQL(QStringLiteral("query { me { name email } }")));
    limitarJson(resposta);
    QObject::connect(resposta, &QNetworkReply::finished, cliente, [resposta, pronto] {
        resposta->deleteLater();
        const QJsonObject corpo = corpoDaResposta(resposta);
        const QJsonObject eu
            = corpo.value(QStringLiteral("data")).toObject().value(QStringLiteral("me")).toObject();
        if (eu.isEmpty()) {
            pronto(false, mensagemDeErro(resposta, corpo));
            return;
        }
        pronto(true,
            QStringLiteral("Conta: %1 (%2)")
                .arg(eu.value(QStringLiteral("name")).toString(),
                    eu.value(QStringLiteral("email")).toString()));
    });
}

QString telefoneWhatsApp(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos += c;
    if (digitos.isEmpty())
        return {};
    // Up to 11 digits is taken as a Brazilian number without its country code: "(11) 90000-0000"
    // becomes "+5511900000000". Longer numbers are assumed to carry their code already.
    if (digitos.size() <= 11)
        digitos.prepend(QStringLiteral("55"));
    return QLatin1Char('+') + digitos;
}

QString mensagemDeErro(int status, const QString& erroRede, const QJsonObject& corpo)
{
    QStringList mensagens;
    for (const QJsonValue& e : corpo.value(QStringLiteral("errors")).toArray())
        mensagens << e.toObject().value(QStringLiteral("message")).toString();
    const QString juntas = mensagens.join(QStringLiteral("; "));
    // Tested first and not by status alone, because GraphQL can report a refused key in the body
    // of a 200 reply.
    if (status == 401 || juntas.contains(QLatin1String("unauthenticated"), Qt::CaseInsensitive)
        || juntas.contains(QLatin1String("token"), Qt::CaseInsensitive))
        return QStringLiteral("A Autentique não aceitou a chave (token). Confira em Documentos → "
                              "Assinatura digital.");
    // Two errors "a" and "b" are shown as "a; b". With status 0 there was no HTTP reply, so the
    // text comes from the network failure.
    if (status != 0 && !juntas.isEmpty())
        return QStringLiteral("A Autentique respondeu: ") + juntas;
    return LeituraHttp::textoDaFalha(status, erroRede, QStringLiteral("a Autentique"));
}

QString mensagemDeErro(QNetworkReply* resposta, const QJsonObject& corpo)
{
    return mensagemDeErro(LeituraHttp::status(resposta), LeituraHttp::erro(resposta), corpo);
}

void limitarJson(QNetworkReply* resposta)
{
    // 4 MB and three times the request limit: 180 s by default.
    LeituraHttp::limitar(resposta, {qint64(4) << 20, 3 * g_limiteMs});
}

void limitarPdf(QNetworkReply* resposta)
{
    // 64 MB and ten times the request limit: 600 s by default, since a PDF takes longer than a
    // JSON reply.
    LeituraHttp::limitar(resposta, {qint64(64) << 20, 10 * g_limiteMs});
}

// Drops characters instead of refusing the id, so `ab-1"}` becomes `ab-1`; an id with nothing to
// keep comes back empty.
QString filtrarId(const QString& id)
{
    QString r;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '-'
            || c.isLetterOrNumber())
            r += c;
    }
    return r;
}

} // namespace Assinatura
