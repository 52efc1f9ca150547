#pragma once

#include <string>

// Apoio interno do núcleo, fora da interface pública.
namespace NfseCore {

// Caracteres (pontos de código) de um texto UTF-8: os bytes que não são de continuação.
std::size_t pontosDeCodigo(const std::string& texto);

} // namespace NfseCore
