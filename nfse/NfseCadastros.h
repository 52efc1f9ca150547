#pragma once

// O que a NFS-e acrescenta aos cadastros.
namespace Nfse {

// A aba "Nota fiscal" da ficha da pessoa (proprietário com CNPJ) e a da ficha
// do condomínio. No início do programa.
void registrarNosCadastros();

} // namespace Nfse
