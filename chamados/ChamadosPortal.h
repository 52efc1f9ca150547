#pragma once

#include "Chamados.h"

// O que o cadastro de pessoas usa dos chamados: a aba "Portal" da ficha da
// pessoa (o diálogo do acesso é o AcessoPortalDialog).
namespace Chamados {

// Um contrato ativo em que a pessoa é a locatária; 0 se não há (ou na falha).
qint64 contratoAtivoComoInquilina(qint64 idPessoa);

// A aba "Portal" da ficha da pessoa. No início do programa.
void registrarNosCadastros();

} // namespace Chamados
