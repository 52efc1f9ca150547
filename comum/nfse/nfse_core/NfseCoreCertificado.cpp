/*
 * Opens a PKCS#12 file with its password and copies what signing needs into a Certificado: the key
 * as PEM, the certificate as DER in base64, plus name, document and expiry date.
 * carregarCertificado drives it all: it tries to open the file, retries with the old algorithms
 * loaded if that fails, then fills the destination field by field. OpenSSL objects live only
 * inside these functions, and the results leave as plain strings. The provider pointers are the
 * one process-wide state, shared by the loading function and its exit handler.
 */
#include "NfseCore.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace NfseCore {

namespace {

// Os provedores "legacy" e "default" entram uma vez por processo, no primeiro
// PKCS#12 que só abre com os algoritmos antigos, e saem no fim do processo.
bool provedoresAntigos = false;
OSSL_PROVIDER* provedorLegado = nullptr;
OSSL_PROVIDER* provedorPadrao = nullptr;

void descarregarProvedoresAntigos()
{
    if (provedorLegado)
        OSSL_PROVIDER_unload(provedorLegado);
    if (provedorPadrao)
        OSSL_PROVIDER_unload(provedorPadrao);
    provedorLegado = nullptr;
    provedorPadrao = nullptr;
}

// The flag is set before the loads, so there is one attempt per process even if a provider fails
// to load. The "default" provider is loaded by hand because OpenSSL 3 stops loading it
// automatically once another provider has been loaded explicitly; without it the modern algorithms
// would disappear.
void carregarProvedoresAntigos()
{
    if (provedoresAntigos)
        return;
    provedoresAntigos = true;
    provedorLegado = OSSL_PROVIDER_load(nullptr, "legacy");
    provedorPadrao = OSSL_PROVIDER_load(nullptr, "default");
    // Registrado depois do OpenSSL, roda antes da limpeza dele.
    std::atexit(descarregarProvedoresAntigos);
}

// Returns true only when the structure decodes and PKCS12_parse accepts the password. The caller
// owns whatever lands in chave, cert and extras and must free it. The BIO reads straight from the
// bytes of pfx, with no copy, so it is released before the function returns.
bool abrirPkcs12(const std::string& pfx, const std::string& senha, EVP_PKEY** chave, X509** cert,
    STACK_OF(X509) * *extras)
{
    BIO* bio = BIO_new_mem_buf(pfx.data(), static_cast<int>(pfx.size()));
    if (!bio)
        return false;
    PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
    bool certo = false;
    if (p12)
        certo = PKCS12_parse(p12, senha.c_str(), chave, cert, extras) == 1;
    PKCS12_free(p12);
    BIO_free(bio);
    return certo;
}

// The value of an "other name" may arrive in several ASN.1 string types, which share the same
// layout and can be read alike. Other types give an empty text, which the caller sees as a field
// without digits.
std::string textoOutroNome(const ASN1_TYPE* valor)
{
    switch (valor->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING: {
        const ASN1_STRING* s = valor->value.asn1_string;
        if (!s)
            return std::string();
        return std::string(
            reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
    }
    default:
        return std::string();
    }
}

// CNPJ (2.16.76.1.3.3) ou CPF (2.16.76.1.3.1, depois da data de nascimento)
// do nome alternativo; o primeiro campo que der um número vence.
std::string documentoDoNomeAlternativo(X509* cert)
{
    auto* nomes = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!nomes)
        return std::string();
    std::string documento;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && documento.empty(); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        if (g->type != GEN_OTHERNAME || !g->d.otherName || !g->d.otherName->value)
            continue;
        char oid[64] = {};
        // The last argument asks for the dotted numeric form, so the comparison below works
        // whether or not OpenSSL has a name for the identifier.
        OBJ_obj2txt(oid, sizeof oid, g->d.otherName->type_id, 1);
        const std::string digitos = soDigitos(textoOutroNome(g->d.otherName->value));
        const std::string tipo(oid);
        // For a CNPJ the last 14 digits count, so a 16-digit field loses its first two. For a CPF
        // the 8 digits of the birth date are skipped and the next 11 taken, which needs at least
        // 19 digits: positions 0 to 7 are the date, 8 to 18 the CPF.
        if (tipo == "2.16.76.1.3.3" && digitos.size() >= 14)
            documento = digitos.substr(digitos.size() - 14);
        else if (tipo == "2.16.76.1.3.1" && digitos.size() > 18)
            documento = digitos.substr(8, 11);
    }
    GENERAL_NAMES_free(nomes);
    return documento;
}

} // namespace

Certificado::~Certificado()
{
    apagarChave();
}

// The bytes are overwritten before clear(), which by itself would only change the length and leave
// the key in memory. The key already parsed from this PEM is dropped as well, so that it can't
// outlive the text it came from.
void Certificado::apagarChave()
{
    if (!chavePem.empty())
        OPENSSL_cleanse(chavePem.data(), chavePem.size());
    chavePem.clear();
    chaveLida.reset();
}

std::string pemDoCertificado(X509* certificado)
{
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio)
        return std::string();
    std::string pem;
    if (PEM_write_bio_X509(bio, certificado) == 1) {
        BUF_MEM* m = nullptr;
        BIO_get_mem_ptr(bio, &m);
        if (m && m->length > 0)
            pem.assign(m->data, m->length);
    }
    BIO_free(bio);
    return pem;
}

bool carregarCertificado(
    const std::string& pfx, const std::string& senha, Certificado& destino, std::string& erro)
{
    static const char* msgAbrir
        = "Não foi possível abrir o certificado. Confira a senha e se o arquivo é o .pfx (A1).";
    ERR_clear_error();
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* extras = nullptr;
    bool aberto = abrirPkcs12(pfx, senha, &chave, &cert, &extras);
    if (!aberto) {
        // Errors of the first attempt are discarded, so the message shown further down speaks of
        // the second one. Any failure leads here, a wrong password included.
        ERR_clear_error();
        carregarProvedoresAntigos();
        aberto = abrirPkcs12(pfx, senha, &chave, &cert, &extras);
    }
    // A PKCS#12 can open correctly and still bring no key or no certificate, so both pointers are
    // checked too. The free functions accept null, and the destination has not been touched yet.
    if (!aberto || !chave || !cert) {
        const std::string texto = erroOpenSsl();
        erro = msgAbrir;
        if (!texto.empty())
            erro += " [" + texto + "]";
        EVP_PKEY_free(chave);
        X509_free(cert);
        sk_X509_pop_free(extras, X509_free);
        return false;
    }

    char cn[512] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn);
    const std::string nomeComum(cn);
    // A common name such as "EMPRESA:11222333000181" gives the name "EMPRESA", up to the first
    // colon. The digits after the last colon serve as the document only when the alternative name
    // gave none, and only if there are exactly 14 or 11. Without a colon the whole text is the
    // name.
    destino.nome = nomeComum.substr(0, nomeComum.find(':'));

    destino.documento = documentoDoNomeAlternativo(cert);
    const std::size_t doisPontos = nomeComum.rfind(':');
    if (destino.documento.empty() && doisPontos != std::string::npos) {
        const std::string d = soDigitos(nomeComum.substr(doisPontos + 1));
        if (d.size() == 14 || d.size() == 11)
            destino.documento = d;
    }

    const ASN1_TIME* fim = X509_get0_notAfter(cert);
    std::tm tm{};
    destino.validade.clear();
    // The tm structure counts years from 1900 and months from 0, so tm_year 125 and tm_mon 0
    // become "2025-01".
    if (fim && ASN1_TIME_to_tm(fim, &tm) == 1) {
        char data[32] = {};
        std::snprintf(
            data, sizeof data, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        destino.validade = data;
    }
    // Expiry is only recorded here; an expired certificate still loads.
    destino.vencido = fim && X509_cmp_current_time(fim) < 0;

    destino.certificadoPem = pemDoCertificado(cert);
    destino.cadeiaPem.clear();
    // With no extra certificates the stack may be null; sk_X509_num then returns -1 and the loop
    // does not run.
    for (int i = 0; i < sk_X509_num(extras); ++i)
        destino.cadeiaPem += pemDoCertificado(sk_X509_value(extras, i));

    destino.certificadoDerBase64.clear();
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, which is why OPENSSL_free
    // follows.
    const int n = i2d_X509(cert, &der);
    if (n > 0)
        destino.certificadoDerBase64
            = base64(std::string(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n)));
    OPENSSL_free(der);

    if (EVP_PKEY_get_base_id(chave) == EVP_PKEY_RSA) {
        BIO* bio = BIO_new(BIO_s_mem());
        if (bio
            && PEM_write_bio_PrivateKey_traditional(
                   bio, chave, nullptr, nullptr, 0, nullptr, nullptr)
                == 1) {
            BUF_MEM* m = nullptr;
            BIO_get_mem_ptr(bio, &m);
            if (m && m->length > 0) {
                // The previous key is wiped first, since assign could move to a new buffer and
                // leave the old bytes behind.
                destino.apagarChave();
                destino.chavePem.assign(m->data, m->length);
                // The BIO holds another plain copy of the key, so its whole allocated capacity is
                // wiped, not just the part in use.
                OPENSSL_cleanse(m->data, m->max > 0 ? m->max : m->length);
            }
        }
        BIO_free(bio);
    }

    EVP_PKEY_free(chave);
    X509_free(cert);
    sk_X509_pop_free(extras, X509_free);

    if (destino.chavePem.empty() || destino.certificadoDerBase64.empty()) {
        erro = "O certificado foi aberto, mas não foi possível ler a chave (precisa ser RSA, como "
               "os A1 ICP-Brasil). "
            + erroOpenSsl();
        return false;
    }
    return true;
}

} // namespace NfseCore
