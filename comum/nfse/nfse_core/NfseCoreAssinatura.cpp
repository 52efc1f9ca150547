/*
 * Produces the XML signature of a piece of text with OpenSSL: it hashes the text, places the hash
 * in a SignedInfo, signs that with RSA-SHA256 and returns the finished Signature element, which
 * the caller must insert. The text is hashed byte for byte, so it must already be in canonical
 * form. The key comes either from a PEM read on each call or from chaveDoCertificado(), which
 * keeps the parsed key inside the certificate. Failures return empty, null or false and leave the
 * message in erro.
 */
#include "NfseCore.h"
#include "NfseCoreInterno.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <memory>

namespace NfseCore {

namespace {

// These identifiers are part of the signed text and tell the verifier what to recompute, so they
// must change together with the EVP calls that hash and sign.
constexpr const char* nsAssinatura = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* rsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
constexpr const char* envelopada = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* sha256 = "http://www.w3.org/2001/04/xmlenc#sha256";

// Writes an opening and a closing tag instead of "/>", because canonical XML has no short form for
// empty elements and this text is signed as it stands.
std::string semConteudo(const char* nome, const std::string& algoritmo)
{
    return std::string("<") + nome + " Algorithm=\"" + algoritmo + "\"></" + nome + ">";
}

} // namespace

std::string erroOpenSsl()
{
    // Takes the oldest error in OpenSSL's queue, then empties the queue so that a later failure
    // does not report leftovers from this one.
    const unsigned long codigo = ERR_get_error();
    if (codigo == 0)
        return std::string();
    char buf[256] = {};
    ERR_error_string_n(codigo, buf, sizeof buf);
    ERR_clear_error();
    return std::string(buf);
}

std::string base64(const std::string& bytes)
{
    if (bytes.empty())
        return std::string();
    // Four characters per group of three bytes, rounded up, plus the zero byte that
    // EVP_EncodeBlock writes at the end: 32 bytes give 4 * 11 + 1 = 45. The resize below drops
    // that zero and leaves 44.
    std::string saida(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    if (n < 0)
        return std::string();
    saida.resize(static_cast<std::size_t>(n));
    return saida;
}

namespace {

// The caller owns the returned key and must free it with EVP_PKEY_free(). The BIO reads straight
// from chavePem without copying it.
EVP_PKEY* lerChave(const std::string& chavePem, std::string& erro)
{
    BIO* bio = BIO_new_mem_buf(chavePem.data(), static_cast<int>(chavePem.size()));
    EVP_PKEY* chave = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!chave)
        erro = "Não foi possível ler a chave do certificado. " + erroOpenSsl();
    return chave;
}

bool resumoDoPem(const std::string& chavePem, std::array<unsigned char, 32>& resumo)
{
    unsigned int n = 0;
    return EVP_Digest(chavePem.data(), chavePem.size(), resumo.data(), &n, EVP_sha256(), nullptr)
        == 1
        && n == resumo.size();
}

bool assinarCom(
    EVP_PKEY* chave, const std::string& dados, std::string& assinatura, std::string& erro)
{
    bool certo = false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string buf;
    std::size_t n = 0;
    // The first Final call, with no buffer, only reports the largest size the signature can have.
    // The second writes it and sets n to the real size, hence the second resize. assinatura is
    // replaced only when everything worked.
    if (ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, chave) == 1
        && EVP_DigestSignUpdate(ctx, dados.data(), dados.size()) == 1
        && EVP_DigestSignFinal(ctx, nullptr, &n) == 1) {
        buf.resize(n);
        if (EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(buf.data()), &n) == 1) {
            buf.resize(n);
            certo = true;
        }
    }
    if (certo)
        assinatura = std::move(buf);
    else
        erro = "Falha ao assinar. " + erroOpenSsl();
    EVP_MD_CTX_free(ctx);
    return certo;
}

} // namespace

// Owns the parsed key together with the hash of the PEM it came from. Copies of a Certificado
// share this object, and the key is freed when the last of them lets go.
struct ChaveLida
{
    std::array<unsigned char, 32> resumoDoPem{};
    EVP_PKEY* chave = nullptr;
    ~ChaveLida() { EVP_PKEY_free(chave); }
};

// The returned key is borrowed: it belongs to certificado.chaveLida and the caller must not free
// it. It stops being valid once that cache is replaced or released. Although the certificate is
// const, this call may write to its cache.
EVP_PKEY* chaveDoCertificado(const Certificado& certificado, std::string& erro)
{
    // O resumo diz se o PEM mudou desde a leitura, sem guardar dele outra cópia.
    std::array<unsigned char, 32> resumo{};
    if (!resumoDoPem(certificado.chavePem, resumo)) {
        erro = "Falha ao assinar. " + erroOpenSsl();
        return nullptr;
    }
    if (certificado.chaveLida && certificado.chaveLida->resumoDoPem == resumo)
        return certificado.chaveLida->chave;
    // The old key is released before the new PEM is read, so a failed read leaves the cache empty
    // instead of holding a key that no longer matches.
    certificado.chaveLida.reset();
    EVP_PKEY* chave = lerChave(certificado.chavePem, erro);
    if (!chave)
        return nullptr;
    auto lida = std::make_shared<ChaveLida>();
    lida->resumoDoPem = resumo;
    // From here on lida owns the key, and its destructor will free it.
    lida->chave = chave;
    certificado.chaveLida = std::move(lida);
    return chave;
}

// Reads the PEM and frees the key on each call, with no cache, for callers that have only the PEM
// and not a Certificado.
bool assinarRsa(const std::string& chavePem, const std::string& dados, std::string& assinatura,
    std::string& erro)
{
    EVP_PKEY* chave = lerChave(chavePem, erro);
    if (!chave)
        return false;
    const bool certo = assinarCom(chave, dados, assinatura, erro);
    EVP_PKEY_free(chave);
    return certo;
}

std::string assinarXml(const std::string& texto, const std::string& id, const std::string& chavePem,
    const std::string& certificadoDerBase64, std::string& erro)
{
    // Tested first so that a missing certificate gets a clear message instead of an OpenSSL read
    // error.
    if (chavePem.empty() || certificadoDerBase64.empty()) {
        erro = "O certificado não está carregado.";
        return std::string();
    }
    EVP_PKEY* chave = lerChave(chavePem, erro);
    if (!chave)
        return std::string();
    // The EVP_PKEY* argument selects the overload below, which only borrows the key; that is why
    // it is freed here, whether signing worked or not.
    std::string saida = assinarXml(texto, id, chave, certificadoDerBase64, erro);
    EVP_PKEY_free(chave);
    return saida;
}

// id must be the Id of the element whose canonical text is in texto, since the Reference points to
// it. The verifier removes the Signature before hashing, so texto is the element without it.
std::string assinarXml(const std::string& texto, const std::string& id, EVP_PKEY* chave,
    const std::string& certificadoDerBase64, std::string& erro)
{
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_Digest(texto.data(), texto.size(), resumo, &tamanho, EVP_sha256(), nullptr) != 1) {
        erro = "Falha ao assinar. " + erroOpenSsl();
        return std::string();
    }
    const std::string digestValue
        = base64(std::string(reinterpret_cast<const char*>(resumo), tamanho));

    // Built once and used twice, in the text that is signed and in the output, so the two cannot
    // drift apart.
    std::string interno;
    interno.reserve(700);
    interno += semConteudo("CanonicalizationMethod", c14n);
    interno += semConteudo("SignatureMethod", rsaSha256);
    interno += "<Reference URI=\"#" + id + "\"><Transforms>";
    interno += semConteudo("Transform", envelopada);
    interno += semConteudo("Transform", c14n);
    interno += "</Transforms>";
    interno += semConteudo("DigestMethod", sha256);
    interno += "<DigestValue>" + digestValue + "</DigestValue></Reference>";

    // Forma canônica do SignedInfo: herda a declaração do Signature.
    const std::string canonico
        = std::string("<SignedInfo xmlns=\"") + nsAssinatura + "\">" + interno + "</SignedInfo>";
    // The signature covers SignedInfo, not texto directly; texto is protected through the
    // DigestValue inside it.
    std::string assinatura;
    if (!assinarCom(chave, canonico, assinatura, erro))
        return std::string();

    std::string saida;
    saida.reserve(interno.size() + certificadoDerBase64.size() + 600);
    saida += std::string("<Signature xmlns=\"") + nsAssinatura + "\">";
    // Has no xmlns of its own because it inherits the one from Signature; canonicalizing it gives
    // back exactly the bytes signed above. Adding even a space or line break here alone would make
    // the signature fail.
    saida += "<SignedInfo>" + interno + "</SignedInfo>";
    saida += "<SignatureValue>" + base64(assinatura) + "</SignatureValue>";
    saida += "<KeyInfo><X509Data><X509Certificate>" + certificadoDerBase64
        + "</X509Certificate></X509Data></KeyInfo>";
    saida += "</Signature>";
    return saida;
}

} // namespace NfseCore
