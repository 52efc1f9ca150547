#pragma once
// Os chamados de manutenção.
#include <QtGlobal>

namespace Chamados {

// Os chamados abertos ou agendados: os urgentes nos 32 bits de cima, todos nos
// de baixo; 0 sem linha ou se a consulta falhar.
qint64 contarAbertos();

} // namespace Chamados
