#pragma once

#include "Avisos.h"

#include <QSqlRecord>

// Peças dos avisos partilhadas entre os seus arquivos; não saem de avisos/.
namespace Avisos::Interno {

void marcarRodando(bool rodando);
// Preenche o contato de `p` a partir das colunas nome, email, celular,
// avisar_email e avisar_whats de `r`.
void contatoDe(const QSqlRecord& r, Pendente& p);
// "yyyy-MM-dd HH:mm:ss" de `horas` horas atrás.
QString horasAtras(int horas);
void garantirIndices();

} // namespace Avisos::Interno
