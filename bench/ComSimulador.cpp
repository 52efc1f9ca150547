/*
 * Opens the database and starts the simulator; only if both succeed does it set VINDARA_API,
 * configure the token store and create the network manager. erro must not be null.
 */
#include "ComSimulador.h"

#include "CofreToken.h"
#include "DbLocal.h"

namespace ComSimulador {

bool abrir(std::unique_ptr<Simulador>& sim, std::unique_ptr<QNetworkAccessManager>& rede,
    const QString& nomeApp, const std::function<QString()>& token, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    sim = Apoio::iniciarSimulador();
    if (!sim) {
        *erro = QStringLiteral("o simulador não subiu");
        return false;
    }
    qputenv("VINDARA_API", sim->url().toUtf8());
    CofreToken::configurar(nomeApp, DbLocal::pastaDados(), token, [](const QString&) {});
    rede = std::make_unique<QNetworkAccessManager>();
    return true;
}

} // namespace ComSimulador
