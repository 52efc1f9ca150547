#pragma once

#include <QString>

// Cópia local diária do banco em db-backup.
namespace DbBackup {

bool executar(QString* erro);

} // namespace DbBackup
