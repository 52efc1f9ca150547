#pragma once

#include "Apoio.h"

#include <QNetworkAccessManager>
#include <QString>
#include <functional>
#include <memory>

// As medidas que falam com o simulador: o banco aberto na conexão padrão, o
// simulador no ar com VINDARA_API apontando para ele, o cofre do app com o
// token dado e um gerenciador de rede novo.
namespace ComSimulador {

bool abrir(std::unique_ptr<Simulador>& sim, std::unique_ptr<QNetworkAccessManager>& rede,
    const QString& nomeApp, const std::function<QString()>& token, QString* erro);

} // namespace ComSimulador
