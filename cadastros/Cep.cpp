#include "Cep.h"
#include "Texto.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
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

QString digitos(const QString& cep)
{
    return Texto::soDigitos(cep);
}

void buscar(
    QNetworkAccessManager* rede, const QString& cep, std::function<void(const Resposta&)> retorno)
{
    const QString d = digitos(cep);
    if (d.size() != 8 || !rede) {
        if (retorno)
            retorno({d.size() != 8 ? Situacao::NaoAchou : Situacao::SemServico, {}});
        return;
    }

    QNetworkRequest pedido(QUrl(urlBase() + QStringLiteral("/ws/%1/json/").arg(d)));
    QNetworkReply* resposta = rede->get(pedido);

    // Sem limite, um serviço mudo deixaria o botão "Buscando..." para sempre.
    auto* relogio = new QTimer(resposta);
    relogio->setSingleShot(true);
    QObject::connect(relogio, &QTimer::timeout, resposta, [resposta] {
        qInfo() << "[Cep] busca sem resposta em" << g_limiteMs << "ms; desistindo";
        resposta->abort();
    });
    relogio->start(g_limiteMs);

    auto chamado = std::make_shared<bool>(false);
    QObject::connect(resposta, &QNetworkReply::finished, resposta,
        [resposta, chamado, retorno = std::move(retorno)] {
            resposta->deleteLater();
            if (*chamado)
                return;
            *chamado = true;
            Resposta r;
            if (resposta->error() == QNetworkReply::NoError) {
                const QJsonObject objeto = QJsonDocument::fromJson(resposta->readAll()).object();
                if (objeto.contains(QStringLiteral("erro"))) {
                    r.situacao = Situacao::NaoAchou;
                } else if (!objeto.isEmpty()) {
                    r.situacao = Situacao::Achou;
                    r.endereco = objeto;
                } else {
                    qInfo() << "[Cep] resposta que não é um endereço";
                }
            } else {
                qInfo() << "[Cep] busca falhou:" << resposta->errorString();
            }
            if (retorno)
                retorno(r);
        });
}

} // namespace Cep
