#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkRequest;

// O único cliente do serviço HTTP JSON do fornecedor. Cada chamador passa seu
// próprio QNetworkAccessManager; a resposta volta pelo callback, no laço de
// eventos (ou na hora, quando não há token: 401 {"erro":"token_ausente"}).
namespace ApiHttp {

// Endereço usado quando VINDARA_API não está definida (ou está vazia).
inline constexpr char urlPadrao[] = "https://api.vindara.invalid";

// status HTTP (0 sem resposta), objeto JSON da resposta (vazio se não for um), texto do erro.
using Callback = std::function<void(int status, const QJsonObject& resposta, const QString& erro)>;
// Idem, com o corpo bruto da resposta.
using CallbackBinario = std::function<void(
    int status, const QByteArray& corpo, const QJsonObject& resposta, const QString& erro)>;
// Cabeçalhos extras, na ordem: (nome, valor).
using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;

// O maior corpo de resposta lido (JSON e lotes); passando dele, o pedido é
// interrompido e volta com status 0. A foto do banco tem um limite próprio.
inline constexpr qint64 limiteCorpo = qint64(64) << 20;
inline constexpr qint64 limiteArquivo = qint64(1) << 30;

QString urlBase();
QString tokenApi();

void requisitar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QJsonObject* corpo, Callback cb);
void requisitarBytes(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QByteArray& corpo, const QByteArray& tipo, Callback cb);
void requisitarBinario(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QByteArray& corpo, const Cabecalhos& cabecalhos, CallbackBinario cb, int limiteMs,
    qint64 limiteBytes = limiteCorpo);
// Para quem ainda não tem token (entrar numa rede de escritório): sem Authorization.
void requisitarBinarioSemToken(QNetworkAccessManager* rede, const QByteArray& verbo,
    const QString& caminho, const QByteArray& corpo, const Cabecalhos& cabecalhos,
    CallbackBinario cb);

// UUID desta instalação, 36 caracteres minúsculos; criado e guardado na primeira vez.
QString idInstalacao();
void colocarIdInstalacao(QNetworkRequest& req);

} // namespace ApiHttp
