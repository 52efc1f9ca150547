#include "BackupNuvem.h"

namespace BackupNuvem {

void enviar(QNetworkAccessManager*, bool,
    std::function<void(ResultadoEnvio resultado, const QString& texto)> aoTerminar)
{
    if (aoTerminar)
        aoTerminar(ResultadoEnvio::Desligado, QString());
}

void enviarAoFechar(QWidget*) { }

bool reiniciando()
{
    return false;
}

} // namespace BackupNuvem
