#pragma once

#include <QString>
#include <functional>

class QNetworkAccessManager;
class QWidget;

// PROVISÓRIO: o backup na nuvem chega com o seu subsistema; por ora está sempre desligado.
namespace BackupNuvem {

enum class ResultadoEnvio { Enviado, NadaMudou, OutroComputador, Desligado, Falhou };

void enviar(QNetworkAccessManager* rede, bool forcar,
    std::function<void(ResultadoEnvio resultado, const QString& texto)> aoTerminar);
// Ao fechar: envia quando ligado (com o diálogo "Backup na nuvem"); senão volta na hora.
void enviarAoFechar(QWidget* pai);
bool reiniciando();

} // namespace BackupNuvem
