#pragma once

#include "Chamados.h"

class QWidget;

// O que o cadastro de pessoas usa dos chamados: a aba "Portal" da ficha da
// pessoa e o diálogo que dá, troca e revoga o acesso ao portal.
namespace Chamados {

// Um contrato ativo em que a pessoa é a locatária; 0 se não há (ou na falha).
qint64 contratoAtivoComoInquilina(qint64 idPessoa);

// A aba "Portal" da ficha da pessoa. No início do programa.
void registrarNosCadastros();

} // namespace Chamados

namespace ChamadosTela {

// Diálogo modal "Acesso ao portal" da pessoa (como inquilina do contrato ou
// como proprietária); volta quando fecha.
void darAcessoAoPortal(QWidget* parent, qint64 idPessoa, qint64 idContrato, bool inquilino);

} // namespace ChamadosTela
