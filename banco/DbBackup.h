#pragma once

#include <QDateTime>
#include <QString>

// Cópia local diária do banco em db-backup: db-<dia>-<HH>h<mm>.db, no máximo
// uma por dia do mês.
namespace DbBackup {

bool executar(QString* erro);
// O mesmo, com a hora dada (testes).
bool executar(const QDateTime& agora, QString* erro);
// A cópia mais nova de `pasta` (diárias e de antes de migrar) que passa na
// conferência; vazio se nenhuma.
QString copiaBoaMaisNova(const QString& pasta);

} // namespace DbBackup
