/*
 * Hashes and checks passwords with Argon2id through libsodium, and converts permission levels to
 * and from JSON. A stored hash passes a length check and a parse of its type, version and costs
 * before libsodium sees it, so by then its costs are within the limits set in the header. Password
 * bytes live in short-lived UTF-8 copies that are wiped when their scope ends.
 */
#include "OrvalisUsuarios.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <sodium.h>

namespace OrvalisUsuarios {

namespace {

// Os parâmetros de "$argon2id$v=19$m=…,t=…,p=…$sal$hash".
struct Parametros
{
    quint32 memoriaKib = 0;
    quint32 passadas = 0;
    quint32 paralelismo = 0;
};

// The 10 extra characters are the digits of the largest 32-bit number: "m=42949672960" is refused
// by length and "m=4294967296" by range. valor is written on success alone.
bool lerNumero(const QString& parte, const QString& nome, quint32* valor)
{
    if (!parte.startsWith(nome) || parte.size() > nome.size() + 10)
        return false;
    bool ok = false;
    const qulonglong v = QStringView(parte).mid(nome.size()).toULongLong(&ok, 10);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    *valor = quint32(v);
    return true;
}

// Lê e confere o tipo e os custos; false com o motivo (sem o hash) em `motivo`.
bool lerParametros(const QString& hash, Parametros* p, QString* motivo)
{
    // The leading '$' yields an empty first part, so a well-formed hash splits into exactly six.
    // On failure p may already hold some of the costs.
    const QStringList partes = hash.split(QLatin1Char('$'));
    // "", "argon2id", "v=19", "m=…,t=…,p=…", sal, hash
    if (partes.size() != 6 || !partes.at(0).isEmpty() || partes.at(4).isEmpty()
        || partes.at(5).isEmpty()) {
        *motivo = QStringLiteral("formato desconhecido");
        return false;
    }
    if (partes.at(1) != QLatin1String("argon2id")) {
        *motivo = QStringLiteral("tipo %1 (só argon2id é aceito)").arg(partes.at(1).left(16));
        return false;
    }
    if (partes.at(2) != QLatin1String("v=19")) {
        *motivo = QStringLiteral("versão desconhecida");
        return false;
    }
    const QStringList custos = partes.at(3).split(QLatin1Char(','));
    if (custos.size() != 3 || !lerNumero(custos.at(0), QStringLiteral("m="), &p->memoriaKib)
        || !lerNumero(custos.at(1), QStringLiteral("t="), &p->passadas)
        || !lerNumero(custos.at(2), QStringLiteral("p="), &p->paralelismo)) {
        *motivo = QStringLiteral("custos ilegíveis");
        return false;
    }
    if (p->memoriaKib < kMemMinimaKib || p->memoriaKib > kMemMaximaKib) {
        *motivo = QStringLiteral("memória de %1 KiB fora de %2..%3")
                      .arg(p->memoriaKib)
                      .arg(kMemMinimaKib)
                      .arg(kMemMaximaKib);
        return false;
    }
    if (p->passadas < 1 || p->passadas > kOpsMaximo) {
        *motivo = QStringLiteral("%1 passadas fora de 1..%2").arg(p->passadas).arg(kOpsMaximo);
        return false;
    }
    if (p->paralelismo < 1 || p->paralelismo > kParalelismoMaximo) {
        *motivo = QStringLiteral("paralelismo %1 fora de 1..%2")
                      .arg(p->paralelismo)
                      .arg(kParalelismoMaximo);
        return false;
    }
    return true;
}

} // namespace

// data() on a shared array would detach it and wipe the fresh copy instead, so a buffer with other
// owners is just released here.
void apagar(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

SenhaUtf8::SenhaUtf8(const QString& senha)
    : m_bytes(senha.toUtf8())
{
}

SenhaUtf8::~SenhaUtf8()
{
    apagar(m_bytes);
}

// Four emoji take eight UTF-16 units but count as 4 here and are refused.
QString conferirSenhaNova(const QString& senha)
{
    // Por caractere, não por unidade UTF-16.
    if (senha.toUcs4().size() < kSenhaMinima)
        return QStringLiteral("A senha precisa ter pelo menos %1 caracteres.").arg(kSenhaMinima);
    return {};
}

QString gerarHash(const QString& senha, QString* erro)
{
    // sodium_init returns 1 when it has already run, so only a negative value is a failure and
    // repeated calls pass.
    if (sodium_init() < 0) {
        if (erro)
            *erro = QStringLiteral("Não consegui preparar a criptografia.");
        return {};
    }
    SenhaUtf8 bytes(senha);
    char saida[crypto_pwhash_STRBYTES];
    sodium_memzero(saida, sizeof saida);
    // The output carries a random salt, so the same password gives a different text each time and
    // must be checked with conferirHash, not by comparing hashes.
    if (crypto_pwhash_str(saida, bytes.dados(), bytes.tamanho(), kOpsLimite, kMemLimite) != 0) {
        if (erro)
            *erro = QStringLiteral("Memória insuficiente para gerar o hash da senha.");
        return {};
    }
    const QString hash = QString::fromLatin1(saida, qstrnlen(saida, sizeof saida));
    sodium_memzero(saida, sizeof saida);
    return hash;
}

bool conferirHash(const QString& hash, const QString& senha)
{
    if (hash.isEmpty())
        return false;
    // Os custos são lidos antes: a libsodium faria as passadas que o hash pedir.
    Parametros p;
    QString motivo;
    // crypto_pwhash_STRBYTES counts the terminating zero, hence >= rather than >.
    if (hash.size() >= qsizetype(crypto_pwhash_STRBYTES)) {
        qWarning() << "[OrvalisUsuarios] hash recusado: longo demais";
        return false;
    }
    if (!lerParametros(hash, &p, &motivo)) {
        qWarning().noquote() << "[OrvalisUsuarios] hash recusado:" << motivo;
        return false;
    }
    QByteArray h = hash.toLatin1();
    if (sodium_init() < 0)
        return false;
    SenhaUtf8 bytes(senha);
    // A libsodium lê o hash como texto terminado em zero; QByteArray sempre termina em zero.
    const bool ok = crypto_pwhash_str_verify(h.constData(), bytes.dados(), bytes.tamanho()) == 0;
    apagar(h);
    return ok;
}

// With m=32768 the hash uses 33554432 bytes, below 67108864, so it is weak; m=65536 with t=2
// equals both limits and is not. A hash that cannot be parsed returns false, because conferirHash
// would refuse it anyway.
bool hashFraco(const QString& hash)
{
    Parametros p;
    QString motivo;
    if (hash.size() >= qsizetype(crypto_pwhash_STRBYTES) || !lerParametros(hash, &p, &motivo))
        return false;
    return quint64(p.memoriaKib) * 1024 < kMemLimite || p.passadas < kOpsLimite;
}

QString nomeDoNivel(int nivel)
{
    switch (nivel) {
    case SemAcesso:
        return QStringLiteral("Sem acesso");
    case SoVer:
        return QStringLiteral("Só ver");
    case Alterar:
        return QStringLiteral("Alterar");
    default:
        return QStringLiteral("Alterar e excluir");
    }
}

QString permissoesParaJson(const QMap<QString, int>& permissoes)
{
    QJsonObject o;
    for (auto it = permissoes.cbegin(); it != permissoes.cend(); ++it)
        o.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object gives an empty map.
QMap<QString, int> permissoesDeJson(const QString& json)
{
    QMap<QString, int> mapa;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        // Só número inteiro vale; 2.5 ou "2" viram 0.
        const int nivel = it.value().toInt(0);
        mapa.insert(it.key(), nivel);
    }
    return mapa;
}

} // namespace OrvalisUsuarios
