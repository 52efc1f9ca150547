/*
 * Forwards certificate creation to CertificadosTeste and adds what a TLS test needs: trust in the
 * test authority and a simulator listening over TLS. simuladorTls chains the steps, stopping at
 * the first failure.
 */
#include "CertificadoA1.h"

#include "Apoio.h"

#include <QSslCertificate>
#include <QSslSocket>

namespace Apoio::CertificadoA1 {

QString autoridade(const QString& pasta, QString* erro)
{
    return CertificadosTeste::autoridade(pasta, erro);
}

QString criarPfx(const QString& pasta, const QString& nome, const Pedido& pedido, QString* erro)
{
    return CertificadosTeste::criarPfx(pasta, nome, pedido, erro);
}

QSslConfiguration configuracaoServidor(const QString& pasta, QString* erro)
{
    return CertificadosTeste::configuracaoServidor(pasta, erro);
}

bool confiarNaAutoridade(const QString& pasta, QString* erro)
{
    const QString ac = autoridade(pasta, erro);
    if (ac.isEmpty())
        return false;
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.addCaCertificates(QSslCertificate::fromPath(ac));
    // This is process-wide and isn't undone here; connections that take the default configuration
    // afterwards accept the authority too.
    QSslConfiguration::setDefaultConfiguration(c);
    return true;
}

std::unique_ptr<Simulador> simuladorTls(const QString& pasta, QString* erro)
{
    const QSslConfiguration servidor = configuracaoServidor(pasta, erro);
    // A null local certificate is how a failed server configuration shows up.
    if (servidor.localCertificate().isNull() || !confiarNaAutoridade(pasta, erro))
        return nullptr;
    std::unique_ptr<Simulador> s = iniciarSimulador();
    // Port 0 means TLS isn't listening. `erro` is written unchecked, so it must not be null.
    if (!s || s->iniciarTls(servidor) == 0) {
        *erro = QStringLiteral("o simulador não abriu a escuta TLS");
        return nullptr;
    }
    return s;
}

} // namespace Apoio::CertificadoA1
