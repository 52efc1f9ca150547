/*
 * Handles the keys of the backup: random bytes, derivation from a password, subkeys, the recovery
 * key as text and the wrapping of one key with another. The parameters from novosParametros feed
 * chaveDaSenha, whose 32-byte result has the size subchave takes as its master, and a subkey in
 * turn has the size embrulhar needs for wrapping. Parameters and wrapped keys travel as JSON with
 * their bytes in base64. libsodium is initialised before each use, in embrulhar by way of
 * aleatorio.
 */
#include "BackupCripto.h"

#include <cstring>
#include <sodium.h>

namespace BackupCripto {

namespace {

// The position of a character is its 5-bit value, so changing the order would make recovery keys
// already written down decode to other bytes.
const char alfabeto[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
// A 32-byte key has 256 bits; 51 characters of 5 bits hold 255, so a 52nd is needed and carries 4
// padding bits.
constexpr int caracteresDaChave = 52;
constexpr int tamanhoChave = 32;

bool iniciar()
{
    // sodium_init() returns 1 when the library is already initialised, so repeated calls count as
    // success.
    return sodium_init() >= 0;
}

QByteArray base64(const QString& texto)
{
    // fromBase64 skips invalid characters by default instead of failing, which is why the callers
    // check the decoded size.
    return QByteArray::fromBase64(texto.toLatin1());
}

} // namespace

QByteArray aleatorio(int n)
{
    if (n <= 0 || !iniciar())
        return QByteArray();
    QByteArray b(n, Qt::Uninitialized);
    randombytes_buf(b.data(), size_t(n));
    return b;
}

Parametros novosParametros()
{
    Parametros p;
    p.versao = 1;
    p.opslimit = 3;
    p.memlimit = 268435456ULL;
    // If no random bytes can be had the salt stays empty, and chaveDaSenha refuses it by its size.
    p.sal = aleatorio(16);
    return p;
}

QByteArray chaveDaSenha(const QString& senha, const Parametros& p)
{
    // crypto_pwhash takes the salt without a length and reads SALTBYTES from it, so the size has
    // to be checked first.
    if (!iniciar() || p.sal.size() != crypto_pwhash_SALTBYTES)
        return QByteArray();
    const QByteArray utf8 = senha.toUtf8();
    QByteArray chave(tamanhoChave, Qt::Uninitialized);
    if (crypto_pwhash(reinterpret_cast<unsigned char*>(chave.data()), tamanhoChave,
            utf8.constData(), quint64(utf8.size()),
            reinterpret_cast<const unsigned char*>(p.sal.constData()), p.opslimit,
            size_t(p.memlimit), crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return QByteArray();
    return chave;
}

QByteArray subchave(const QByteArray& mestra, quint64 numero, const char* rotulo)
{
    // The label is also passed without a length, so it must have exactly 8 characters, as
    // "VNDSENHA" does.
    if (mestra.size() != crypto_kdf_KEYBYTES || !rotulo
        || qstrlen(rotulo) != crypto_kdf_CONTEXTBYTES || !iniciar())
        return QByteArray();
    QByteArray sub(tamanhoChave, Qt::Uninitialized);
    if (crypto_kdf_derive_from_key(reinterpret_cast<unsigned char*>(sub.data()), tamanhoChave,
            numero, rotulo, reinterpret_cast<const unsigned char*>(mestra.constData()))
        != 0)
        return QByteArray();
    return sub;
}

QJsonObject parametrosParaJson(const Parametros& p)
{
    return QJsonObject{
        {QStringLiteral("versao"), p.versao},
        {QStringLiteral("alg"), QStringLiteral("argon2id13")},
        {QStringLiteral("opslimit"), qint64(p.opslimit)},
        {QStringLiteral("memlimit"), qint64(p.memlimit)},
        {QStringLiteral("sal"), QString::fromLatin1(p.sal.toBase64())},
    };
}

Parametros parametrosDeJson(const QJsonObject& o, bool* ok)
{
    auto semSinal = [&o](const char* nome) -> quint64 {
        // A missing or negative number becomes 0, which the lower limits below refuse; a plain
        // cast would turn -1 into a huge value.
        const qint64 v = o.value(QLatin1String(nome)).toInteger(0);
        return v > 0 ? quint64(v) : 0;
    };
    Parametros p;
    p.versao = qint32(o.value(QStringLiteral("versao")).toInteger(0));
    p.opslimit = semSinal("opslimit");
    p.memlimit = semSinal("memlimit");
    p.sal = base64(o.value(QStringLiteral("sal")).toString());
    const QString alg = o.value(QStringLiteral("alg")).toString();
    // The parameters are returned even when they are refused, so the caller has to look at ok.
    const bool usaveis = alg == QLatin1String("argon2id13") && p.versao == 1
        && p.opslimit >= crypto_pwhash_OPSLIMIT_INTERACTIVE
        && p.opslimit <= crypto_pwhash_OPSLIMIT_SENSITIVE
        && p.memlimit >= crypto_pwhash_MEMLIMIT_INTERACTIVE
        && p.memlimit <= crypto_pwhash_MEMLIMIT_SENSITIVE && p.sal.size() == 16;
    if (ok)
        *ok = usaveis;
    return p;
}

QString textoChaveRecuperacao(const QByteArray& chave)
{
    QString texto;
    quint32 acumulado = 0;
    int bits = 0;
    int escritos = 0;
    auto escrever = [&](int indice) {
        if (escritos > 0 && escritos % 4 == 0)
            texto += QLatin1Char('-');
        texto += QLatin1Char(alfabeto[indice]);
        ++escritos;
    };
    // Bits enter on the right and leave from the top in fives. The byte 0xFF writes 31 (Z) and
    // keeps three bits, which the last step pads to 11100, or 28 (W). Older bits remain in
    // acumulado, but the mask drops them.
    for (const char c : chave) {
        acumulado = (acumulado << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            escrever(int((acumulado >> (bits - 5)) & 0x1f));
            bits -= 5;
        }
    }
    if (bits > 0)
        escrever(int((acumulado << (5 - bits)) & 0x1f));
    return texto;
}

QByteArray lerChaveRecuperacao(const QString& texto)
{
    QByteArray limpo;
    for (QChar c : texto.toUpper()) {
        if (c == QLatin1Char('I') || c == QLatin1Char('L'))
            c = QLatin1Char('1');
        else if (c == QLatin1Char('O'))
            c = QLatin1Char('0');
        // Dashes, spaces and other characters outside the alphabet are dropped. The test for 0 is
        // needed because strchr also finds the string's terminator.
        if (c.unicode() < 128 && c.unicode() != 0 && std::strchr(alfabeto, char(c.unicode())))
            limpo += char(c.unicode());
    }
    if (limpo.size() != caracteresDaChave)
        return QByteArray();
    QByteArray chave;
    quint32 acumulado = 0;
    int bits = 0;
    for (const char c : std::as_const(limpo)) {
        acumulado = (acumulado << 5) | quint32(std::strchr(alfabeto, c) - alfabeto);
        bits += 5;
        // At most 7 bits wait here, so each character completes at most one byte. The 52
        // characters give 32 bytes, and the 4 padding bits are left over.
        if (bits >= 8) {
            chave += char((acumulado >> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    return chave.left(tamanhoChave);
}

QJsonObject embrulhar(const QByteArray& chave, const QByteArray& chaveDeEmbrulho)
{
    // Every wrapping draws a new nonce, since secretbox must not repeat one under the same key. It
    // is not secret and is stored beside the cipher text.
    const QByteArray nonce = aleatorio(crypto_secretbox_NONCEBYTES);
    if (nonce.isEmpty() || chaveDeEmbrulho.size() != crypto_secretbox_KEYBYTES)
        return QJsonObject();
    QByteArray cifra(chave.size() + crypto_secretbox_MACBYTES, Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(cifra.data()),
        reinterpret_cast<const unsigned char*>(chave.constData()), quint64(chave.size()),
        reinterpret_cast<const unsigned char*>(nonce.constData()),
        reinterpret_cast<const unsigned char*>(chaveDeEmbrulho.constData()));
    return QJsonObject{
        {QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64())},
        {QStringLiteral("cifra"), QString::fromLatin1(cifra.toBase64())},
    };
}

QByteArray desembrulhar(const QJsonObject& embrulhada, const QByteArray& chaveDeEmbrulho)
{
    const QByteArray nonce = base64(embrulhada.value(QStringLiteral("nonce")).toString());
    const QByteArray cifra = base64(embrulhada.value(QStringLiteral("cifra")).toString());
    // The <= refuses a cipher text that holds nothing but the authentication code, and keeps the
    // size computed below above zero.
    if (nonce.size() != crypto_secretbox_NONCEBYTES || cifra.size() <= crypto_secretbox_MACBYTES
        || chaveDeEmbrulho.size() != crypto_secretbox_KEYBYTES || !iniciar())
        return QByteArray();
    QByteArray chave(cifra.size() - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // A wrong wrapping key and altered data fail in the same way, and both return an empty key.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(chave.data()),
            reinterpret_cast<const unsigned char*>(cifra.constData()), quint64(cifra.size()),
            reinterpret_cast<const unsigned char*>(nonce.constData()),
            reinterpret_cast<const unsigned char*>(chaveDeEmbrulho.constData()))
        != 0)
        return QByteArray();
    return chave;
}

} // namespace BackupCripto
