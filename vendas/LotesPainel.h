#pragma once

#include "ImoveisExtensoes.h"

// O painel "Lotes" que os loteamentos põem na ficha do grupo.
namespace LotesPainel {

ImoveisExtensoes::PainelDoGrupo* criar(QWidget* pai);

} // namespace LotesPainel
