#include "ApiHttp.h"

#include "CofreToken.h"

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

constexpr int limiteJsonMs = 60000;

QJsonObject respostaSemToken()
{
    return QJsonObject{{QStringLiteral("erro"), QStringLiteral("token_ausente")}};
}

// Sem rede ou sem token nada é enviado: o callback recebe o 401 local na hora.
bool respondeuSemToken(QNetworkAccessManager* rede, const Callback& cb)
{
    if (rede && !tokenApi().isEmpty())
        return false;
    if (cb)
        cb(401, respostaSemToken(), QString());
    return true;
}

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

// 0 quando não chegou resposta HTTP inteira: sem conexão, tempo esgotado, ou a
// conexão caiu no meio do corpo (aí nem o status dos cabeçalhos nem o pedaço
// de corpo recebido valem como resposta).
int statusDe(QNetworkReply* r)
{
    const QNetworkReply::NetworkError e = r->error();
    if (e != QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied)
        return 0;
    return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// O corpo lido aos pedaços, enquanto chega: passando do limite, o pedido é
// interrompido em vez de a resposta inteira ir para a memória.
struct Leitura
{
    QByteArray corpo;
    bool excedeu = false;
};

std::shared_ptr<Leitura> lerComLimite(QNetworkReply* r, qint64 limite)
{
    auto leitura = std::make_shared<Leitura>();
    r->setReadBufferSize(1 << 20);
    auto cortar = [r, leitura] {
        leitura->excedeu = true;
        leitura->corpo.clear();
        r->abort();
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, limite, leitura, cortar] {
        const QVariant tamanho = r->header(QNetworkRequest::ContentLengthHeader);
        if (!leitura->excedeu && tamanho.isValid() && tamanho.toLongLong() > limite)
            cortar();
    });
    QObject::connect(r, &QIODevice::readyRead, r, [r, limite, leitura, cortar] {
        if (leitura->excedeu)
            return;
        if (leitura->corpo.size() + r->bytesAvailable() > limite) {
            cortar();
            return;
        }
        leitura->corpo += r->readAll();
    });
    return leitura;
}

QString textoExcedeu(qint64 limite)
{
    return QStringLiteral("A resposta do servidor passou de %1 MB e foi interrompida.")
        .arg(limite / (1024 * 1024));
}

QJsonObject objetoDe(const QByteArray& corpo)
{
    return QJsonDocument::fromJson(corpo).object();
}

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
    const auto leitura = lerComLimite(r, limiteCorpo);
    QObject::connect(r, &QNetworkReply::finished, r, [r, leitura, cb = std::move(cb)] {
        r->deleteLater();
        if (leitura->excedeu) {
            if (cb)
                cb(0, QJsonObject(), textoExcedeu(limiteCorpo));
            return;
        }
        const int status = statusDe(r);
        const QJsonObject obj = status ? objetoDe(leitura->corpo + r->readAll()) : QJsonObject();
        if (cb)
            cb(status, obj, r->errorString());
    });
}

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
    req.setTransferTimeout(limiteMs);
    colocarIdInstalacao(req);
    // setRawHeader substitui um cabeçalho de mesmo nome: o último da lista vence.
    for (const auto& c : cabecalhos)
        req.setRawHeader(c.first, c.second);

    QNetworkReply* r = despachar(rede, req, verbo, corpo);
    const auto leitura = lerComLimite(r, limiteBytes);
    QObject::connect(r, &QNetworkReply::finished, r, [r, leitura, limiteBytes, cb = std::move(cb)] {
        r->deleteLater();
        if (leitura->excedeu) {
            if (cb)
                cb(0, QByteArray(), QJsonObject(), textoExcedeu(limiteBytes));
            return;
        }
        const int status = statusDe(r);
        const QByteArray bruto = status ? leitura->corpo + r->readAll() : QByteArray();
        if (cb)
            cb(status, bruto, objetoDe(bruto), r->errorString());
    });
}

} // namespace

QString urlBase()
{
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
    enviarBinario(
        rede, verbo, caminho, corpo, cabecalhos, std::move(cb), limiteJsonMs, false, limiteCorpo);
}

QString idInstalacao()
{
    static QString id;
    if (!id.isEmpty())
        return id;

    QSettings cfg(QStringLiteral("Orvalis"), QStringLiteral("Vindara"));
    id = cfg.value(QStringLiteral("instalacao/id")).toString().trimmed().toLower();
    // Só a forma de 36 caracteres vale: chaves ou outro formato geram um id novo.
    const QUuid lido = QUuid::fromString(id);
    if (id.size() != 36 || lido.isNull()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        cfg.setValue(QStringLiteral("instalacao/id"), id);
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
