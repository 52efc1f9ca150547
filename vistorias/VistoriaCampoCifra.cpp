// O envelope da vistoria pelo celular: AES-256-GCM do OpenSSL com o nonce do
// libsodium. A página do celular abre e fecha os mesmos envelopes com os
// mesmos rótulos (os dados associados).
#include "VistoriaCampo.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <sodium.h>

#include <memory>

namespace VistoriaCampo {

namespace {

// Seals and opens the envelopes shared with the phone page, and makes the keys, labels and hashes
// that go with them. The caller gets a key from gerarChave, picks a label from rotuloPacote or
// rotuloArquivo, and passes both to cifrar or decifrar, which have to agree on key, label and byte
// layout. Nothing is kept between calls: each operation builds its own OpenSSL context. Failures
// come back as an empty array, and decifrar also reports through ok.
constexpr int tamanhoChave = 32;
constexpr int tamanhoNonce = 12;
constexpr int tamanhoEtiqueta = 16;
constexpr char formato = 1;
// O prefixo dos rótulos: a versão do formato, igual na página do celular.
constexpr char prefixoRotulo[] = "vindara-vistoria-campo-1";

using Contexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The context is freed on every exit path by the deleter. A failed allocation leaves the pointer
// null, so callers test it before use.
Contexto novoContexto()
{
    return Contexto(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char* u(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

unsigned char* u(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}

} // namespace

bool disponivel()
{
    return EVP_aes_256_gcm() != nullptr;
}

QByteArray gerarChave()
{
    // sodium_init returns 1 when the library is already initialised, so only a negative value is a
    // failure.
    if (sodium_init() < 0)
        return {};
    QByteArray chave(tamanhoChave, Qt::Uninitialized);
    randombytes_buf(chave.data(), size_t(chave.size()));
    return chave;
}

QString sha256Hex(const QByteArray& dados)
{
    // O do OpenSSL: o resumo portátil do Qt levava mais que a cifra nas fotos.
    unsigned char resumo[EVP_MAX_MD_SIZE];
    // EVP_Digest returns 1 on success; anything else falls back to Qt's hash, which gives the same
    // 64 lowercase hex digits.
    unsigned int tamanho = 0;
    if (EVP_Digest(dados.constData(), size_t(dados.size()), resumo, &tamanho, EVP_sha256(), nullptr)
        != 1)
        return QString::fromLatin1(
            QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toHex());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(resumo), int(tamanho)).toHex());
}

QByteArray rotuloPacote()
{
    return QByteArray(prefixoRotulo) + "|pacote";
}

QByteArray rotuloArquivo(const QString& codigo, const QString& arquivo)
{
    // With code "abc" and file "f1" the label is "vindara-vistoria-campo-1|abc|f1", so an envelope
    // sealed for one entry does not open under another entry's id.
    return QByteArray(prefixoRotulo) + '|' + codigo.toUtf8() + '|' + arquivo.toUtf8();
}

QByteArray cifrar(const QByteArray& chave, const QByteArray& rotulo, const QByteArray& texto)
{
    if (chave.size() != tamanhoChave || sodium_init() < 0)
        return {};
    // The layout adds 29 bytes to the text: 100 bytes of text give 1 + 12 + 100 + 16 = 129.
    QByteArray saida(1 + tamanhoNonce + texto.size() + tamanhoEtiqueta, Qt::Uninitialized);
    saida[0] = formato;
    // A fresh random nonce for each envelope: GCM loses its protection if a nonce repeats under
    // the same key.
    randombytes_buf(saida.data() + 1, tamanhoNonce);
    const Contexto ctx = novoContexto();
    unsigned char* nonce = u(saida) + 1;
    unsigned char* cifrado = nonce + tamanhoNonce;
    int n = 0;
    // The order matters: the cipher first, then the nonce length, and only then the key and nonce.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, tamanhoNonce, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(chave), nonce) != 1)
        return {};
    // A null output buffer makes OpenSSL take the bytes as associated data, which has to go in
    // before any text.
    if (!rotulo.isEmpty()
        && EVP_EncryptUpdate(ctx.get(), nullptr, &n, u(rotulo), int(rotulo.size())) != 1)
        return {};
    int escritos = 0;
    if (!texto.isEmpty()) {
        if (EVP_EncryptUpdate(ctx.get(), cifrado, &n, u(texto), int(texto.size())) != 1)
            return {};
        escritos = n;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), cifrado + escritos, &n) != 1)
        return {};
    escritos += n;
    // GCM keeps the text's length, so the tag lands exactly in the last 16 bytes reserved above.
    if (escritos != texto.size()
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tamanhoEtiqueta, cifrado + escritos)
            != 1)
        return {};
    return saida;
}

QByteArray decifrar(
    const QByteArray& chave, const QByteArray& rotulo, const QByteArray& dados, bool* ok)
{
    if (ok)
        *ok = false;
    // The shortest envelope accepted has 29 bytes, which is an empty text. That result is also an
    // empty array, so only ok tells it from a failure.
    if (chave.size() != tamanhoChave || dados.size() <= 1 + tamanhoNonce + tamanhoEtiqueta - 1
        || dados.at(0) != formato)
        return {};
    const qsizetype n = dados.size() - 1 - tamanhoNonce - tamanhoEtiqueta;
    const unsigned char* nonce = u(dados) + 1;
    const unsigned char* cifrado = nonce + tamanhoNonce;
    // A mutable copy, because the OpenSSL control call takes a non-const pointer.
    QByteArray etiqueta = dados.right(tamanhoEtiqueta);
    QByteArray texto(n, Qt::Uninitialized);
    const Contexto ctx = novoContexto();
    int m = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, tamanhoNonce, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(chave), nonce) != 1)
        return {};
    if (!rotulo.isEmpty()
        && EVP_DecryptUpdate(ctx.get(), nullptr, &m, u(rotulo), int(rotulo.size())) != 1)
        return {};
    int lidos = 0;
    if (n > 0) {
        if (EVP_DecryptUpdate(ctx.get(), u(texto), &m, cifrado, int(n)) != 1)
            return {};
        lidos = m;
    }
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tamanhoEtiqueta, u(etiqueta)) != 1)
        return {};
    // Só a etiqueta conferida solta o texto: antes disso ele não vale nada.
    if (EVP_DecryptFinal_ex(ctx.get(), u(texto) + lidos, &m) != 1) {
        sodium_memzero(texto.data(), size_t(texto.size()));
        return {};
    }
    if (ok)
        *ok = true;
    return texto;
}

} // namespace VistoriaCampo
