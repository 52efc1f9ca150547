#pragma once

#include "NfseCore.h"

#include <string>

// Apoio interno do núcleo, fora da interface pública.
namespace NfseCore {

// Caracteres (pontos de código) de um texto UTF-8: os bytes que não são de continuação.
std::size_t pontosDeCodigo(const std::string& texto);

// A chave do certificado, lida do PEM na primeira assinatura e guardada nele
// (nula com `erro` escrito quando o PEM não abre).
EVP_PKEY* chaveDoCertificado(const Certificado& certificado, std::string& erro);
// assinarXml com a chave já lida.
std::string assinarXml(const std::string& texto, const std::string& id, EVP_PKEY* chave,
    const std::string& certificadoDerBase64, std::string& erro);

} // namespace NfseCore
