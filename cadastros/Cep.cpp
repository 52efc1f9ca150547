/*
 * Looks up a Brazilian postal code over HTTP and hands the outcome to a callback. buscar rejects
 * bad input without touching the network, otherwise sends a GET and turns the reply into one of
 * three situations when it finishes. The time limit is shared by the whole process and is read as
 * each search starts, so changing it does not affect one already running.
 */
#include "Cep.h"
#include "LeituraHttp.h"
#include "Texto.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

namespace Cep {

namespace {

int g_limiteMs = 15000;

} // namespace

int limiteMs()
{
    return g_limiteMs;
}

void definirLimite(int ms)
{
    // Zero or a negative value restores the 15000 ms default.
    g_limiteMs = ms > 0 ? ms : 15000;
}

QString urlBase()
{
    QString base = qEnvironmentVariable("VINDARA_CEP_URL");
    if (base.isEmpty())
        base = QStringLiteral("https://viacep.com.br");
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

void buscar(
    QNetworkAccessManager* rede, const QString& cep, std::function<void(const Resposta&)> retorno)
{
    const QString d = Texto::soDigitos(cep);
    // Here the callback runs before buscar returns. A wrong digit count wins over a missing
    // network manager.
    if (d.size() != 8 || !rede) {
        if (retorno)
            retorno({d.size() != 8 ? Situacao::NaoAchou : Situacao::SemServico, {}});
        return;
    }

    QNetworkRequest pedido(QUrl(urlBase() + QStringLiteral("/ws/%1/json/").arg(d)));
    pedido.setTransferTimeout(g_limiteMs);
    QNetworkReply* resposta = rede->get(pedido);
    // Sem prazo, um serviço mudo (ou que pinga um byte de vez em quando) deixaria
    // o botão "Buscando..." para sempre. Um endereço é um JSON pequeno.
    LeituraHttp::limitar(resposta, {64 * 1024, g_limiteMs});

    auto chamado = std::make_shared<bool>(false);
    QObject::connect(resposta, &QNetworkReply::finished, resposta,
        [resposta, chamado, retorno = std::move(retorno)] {
            // Deletion waits for the event loop, so the reply can still be read below.
            resposta->deleteLater();
            if (*chamado)
                return;
            *chamado = true;
            Resposta r;
            if (LeituraHttp::status(resposta) == 200) {
                const QJsonObject objeto
                    = QJsonDocument::fromJson(LeituraHttp::corpo(resposta)).object();
                // The presence of the key decides, whatever its value.
                if (objeto.contains(QStringLiteral("erro"))) {
                    r.situacao = Situacao::NaoAchou;
                } else if (!objeto.isEmpty()) {
                    r.situacao = Situacao::Achou;
                    r.endereco = objeto;
                } else {
                    // A body that is not a JSON object parses to an empty one and lands here,
                    // keeping the default SemServico.
                    qInfo() << "[Cep] resposta que não é um endereço";
                }
            } else {
                qInfo().noquote() << "[Cep] busca falhou:" << LeituraHttp::erro(resposta);
            }
            if (retorno)
                retorno(r);
        });
}

} // namespace Cep
