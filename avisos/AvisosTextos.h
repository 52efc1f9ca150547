#pragma once

#include <QString>

// Os textos comuns das telas dos avisos.
namespace AvisosTextos {

QString tipo(const QString& tipo);
// O número e o substantivo no singular (1) ou no plural.
QString contagem(int n, const QString& singular, const QString& plural);

} // namespace AvisosTextos
