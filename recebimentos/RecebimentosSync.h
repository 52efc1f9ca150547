#pragma once

#include <QObject>
#include <QStringList>

class QNetworkAccessManager;

// PROVISÓRIO: a consulta dos PIX recebidos chega com o seu subsistema; por ora
// nunca há o que consultar.
namespace RecebimentosSync {

class Notificador : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void baixasFeitas(int quantidade, bool algumaDeTeste, const QStringList& detalhes);
    void aviso(const QString& texto);
};

Notificador* notificador();
void sincronizar(QNetworkAccessManager* rede);

} // namespace RecebimentosSync
