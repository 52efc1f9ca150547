#pragma once

// A aba "Nota fiscal" da ficha do grupo no cadastro de imóveis (NfseNoGrupo.cpp).
namespace Nfse {
void registrarNoGrupo();
}
