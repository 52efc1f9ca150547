/*
 * Fetches a monthly index series from the Banco Central and turns it into one 12-month percentage.
 * `buscarSerie` checks its input and sends the request, `lerSerie` separates transport failures
 * from usable replies, and `acumular` picks the months that `compor` multiplies together. Failures
 * travel through the same callback as results, with a message meant for the user. The time limit
 * is one value for the whole process, read when a request is created, so a change affects later
 * requests only.
 */
#include "LeituraHttp.h"
#include "Reajustes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>

#include <cmath>
#include <memory>

namespace Reajustes {

namespace {

constexpr int kLimitePadraoMs = 20000;
int g_limiteMs = kLimitePadraoMs;

QDate primeiroDia(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

} // namespace

QString urlBase()
{
    QString base = qEnvironmentVariable("VINDARA_BCB_URL");
    if (base.isEmpty())
        base = QStringLiteral("https://api.bcb.gov.br");
    // Trailing slashes go because the path appended by `enderecoDaSerie` starts with one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// For May 2024 the request runs from 01/05/2022 to 30/04/2024. Asking for 24 months leaves room to
// find 12 published ones when the latest are not out yet.
QUrl enderecoDaSerie(int serie, const QDate& mes)
{
    const QDate primeiro = primeiroDia(mes);
    const QString formato = QStringLiteral("dd/MM/yyyy");
    return QUrl(urlBase()
        + QStringLiteral(
            "/dados/serie/bcdata.sgs.%1/dados?formato=json&dataInicial=%2&dataFinal=%3")
              .arg(serie)
              .arg(primeiro.addMonths(-24).toString(formato),
                  primeiro.addDays(-1).toString(formato)));
}

int limiteMs()
{
    return g_limiteMs;
}

void definirLimite(int ms)
{
    g_limiteMs = ms > 0 ? ms : kLimitePadraoMs;
}

// Monthly rates compound rather than add up: 1.0 and 0.5 give 1.01 × 1.005 = 1.01505, hence 15050
// millionths and 1.505 %. An empty list gives 0.
double compor(const QList<double>& valores)
{
    long double produto = 1.0L;
    for (double v : valores)
        produto *= 1.0L + static_cast<long double>(v) / 100.0L;
    const long double milionesimos = std::round((produto - 1.0L) * 1000000.0L);
    return static_cast<double>(milionesimos) / 10000.0;
}

Acumulado acumular(const QByteArray& corpo, const QString& indice, const QDate& mes)
{
    // For May 2024 this is 01/04/2024, and entries dated later are ignored. A body that is not a
    // JSON array yields an empty list and ends in the "fewer than 12 months" error.
    const QDate limite = primeiroDia(mes).addMonths(-1);
    const QJsonArray lista = QJsonDocument::fromJson(corpo).array();
    QList<QPair<QDate, double>> pares;
    for (const QJsonValue& elemento : lista) {
        const QJsonObject o = elemento.toObject();
        const QDate data = QDate::fromString(
            o.value(QStringLiteral("data")).toString(), QStringLiteral("dd/MM/yyyy"));
        // Só o valor em texto: um número solto não é a forma do serviço.
        const QJsonValue v = o.value(QStringLiteral("valor"));
        bool ok = false;
        const double valor = v.isString() ? v.toString().toDouble(&ok) : 0.0;
        if (!data.isValid() || !ok || !std::isfinite(valor) || data > limite)
            continue;
        pares.append({data, valor});
    }
    Acumulado r;
    if (pares.size() < 12) {
        r.erro = QStringLiteral("O Banco Central ainda não tem 12 meses do %1 até %2.")
                     .arg(indice, limite.toString(QStringLiteral("MM/yyyy")));
        return r;
    }
    // Taken by position, so it relies on the service listing the oldest month first; with 23
    // usable entries, the first 11 are skipped.
    const auto ultimos = pares.mid(pares.size() - 12);
    QList<double> valores;
    for (const auto& par : ultimos)
        valores << par.second;
    r.ok = true;
    r.percentual = compor(valores);
    // Built from the months really used. If March is the latest one published for a May 2024
    // adjustment, the text reads "04/2023 a 03/2024".
    r.periodo = ultimos.first().first.toString(QStringLiteral("MM/yyyy")) + QStringLiteral(" a ")
        + ultimos.last().first.toString(QStringLiteral("MM/yyyy"));
    return r;
}

void lerSerie(
    QNetworkReply* resposta, const QString& indice, const QDate& mes, const Retorno& retorno)
{
    // Qt also reports HTTP error codes such as 404 through `error()`, so those replies end here
    // and their body is never parsed as a series.
    if (resposta->error() != QNetworkReply::NoError || LeituraHttp::status(resposta) == 0) {
        const QString erro = LeituraHttp::erro(resposta);
        qInfo().noquote() << "[Reajustes] série do" << indice << "falhou:" << erro;
        retorno(false, 0.0, QString(),
            LeituraHttp::textoDaFalha(0, erro, QStringLiteral("o Banco Central")));
        return;
    }
    const Acumulado a = acumular(LeituraHttp::corpo(resposta), indice, mes);
    retorno(a.ok, a.ok ? a.percentual : 0.0, a.periodo, a.erro);
}

// `retorno` can run before this method returns, so callers must have their state ready beforehand.
void buscarSerie(
    QNetworkAccessManager* rede, const QString& indice, const QDate& mes, Retorno retorno)
{
    const int serie = serieSgs(indice);
    if (serie < 1) {
        retorno(false, 0.0, QString(),
            indice + QStringLiteral(" não está no Banco Central: digite o percentual."));
        return;
    }
    if (!rede || !mes.isValid()) {
        retorno(false, 0.0, QString(),
            QStringLiteral("Sem resposta do Banco Central (sem acesso à rede)."));
        return;
    }
    QNetworkRequest pedido(enderecoDaSerie(serie, mes));
    // This timeout restarts whenever data moves, so a slow trickle could go on indefinitely; the
    // overall limit set below is three times as long, 60 s by default.
    pedido.setTransferTimeout(g_limiteMs);
    QNetworkReply* resposta = rede->get(pedido);
    // Doze meses de uma série são poucos KB; o prazo vale além do tempo sem bytes.
    LeituraHttp::limitar(resposta, {qint64(1) << 20, 3 * g_limiteMs});
    // Shared because the lambda's own copies are const; the flag ensures that `retorno` runs once
    // even if `finished` were emitted again.
    auto chamado = std::make_shared<bool>(false);
    QObject::connect(resposta, &QNetworkReply::finished, resposta,
        [resposta, chamado, indice, mes, retorno = std::move(retorno)] {
            // Deletion waits for the event loop, so the reply can still be read by `lerSerie`
            // below, and the early return does not leak it.
            resposta->deleteLater();
            if (*chamado)
                return;
            *chamado = true;
            lerSerie(resposta, indice, mes, retorno);
        });
}

} // namespace Reajustes
