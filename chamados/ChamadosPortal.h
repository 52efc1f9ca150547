#pragma once

#include "Chamados.h"

// O que o cadastro de pessoas e os contratos usam dos chamados: a aba "Portal"
// da ficha da pessoa (o diálogo do acesso é o AcessoPortalDialog) e o fim dos
// acessos do contrato encerrado.
namespace Chamados {

// Um contrato ativo em que a pessoa é a locatária; 0 se não há. `ok` false
// (e 0) quando a leitura falhou.
qint64 contratoAtivoComoInquilina(qint64 idPessoa, bool* ok);

// A aba "Portal" da ficha da pessoa. No início do programa.
void registrarNosCadastros();
// O contrato encerrado leva os acessos do inquilino dele ao portal: revogados
// lá quando o serviço responde (aqui eles já não dão nada). No início do programa.
void registrarNosContratos();
// O que o encerramento chama: pede ao portal que revogue os acessos ainda
// vivos do inquilino do contrato.
void revogarAcessosDoContrato(qint64 idContrato);

} // namespace Chamados
