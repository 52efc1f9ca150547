// Abre no navegador os endereços que o site e os interessados trazem.
#include "Anuncios.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QUrl>

namespace Anuncios {

bool abrirEndereco(const QString& endereco)
{
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (esquema != QLatin1String("http") && esquema != QLatin1String("https"))) {
        qWarning().noquote() << "[Anuncios] endereço recusado:" << endereco.left(200);
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace Anuncios
