// As credenciais do banco seladas (crypto_box_seal) para a chave do servidor.
#include "OrvalisRecebimentos.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include <memory>
#include <sodium.h>

namespace OrvalisRecebimentos {

namespace {

void apagar(QByteArray& b)
{
    // A plain memset on memory about to be released may be removed by the optimizer;
    // sodium_memzero is made to survive that.
    if (!b.isEmpty())
        sodium_memzero(b.data(), size_t(b.size()));
    b.clear();
}

void apagar(QString& s)
{
    s.fill(QLatin1Char(' '));
    s.clear();
}

// O pedido à espera da chave do servidor. O texto claro é apagado quando ela
// acaba, por qualquer caminho (também se a resposta nunca chegar).
struct Selagem
{
    // Not owned. It is used again for the second request, so it has to outlive the wait for the
    // key.
    QNetworkAccessManager* rede = nullptr;
    QByteArray verbo;
    QString caminho;
    // The fields that travel outside the seal; the sealed text is added to a copy of this object
    // just before sending.
    QJsonObject corpo;
    Retorno retorno;
    QByteArray texto;

    ~Selagem() { apagar(texto); }

    void responder(const Resultado& r) const
    {
        if (retorno)
            retorno(r);
    }
};

// Second half of selarEEnviar, run when the key answer arrives. The credentials leave only after
// the key has been received, matched against the configured fingerprints and used to seal them; a
// failure at any of these points ends with one answer to the caller and no second request.
void conferirSelarEnviar(
    const std::shared_ptr<Selagem>& s, int status, const QJsonObject& json, const QString& erro)
{
    if (status != 200) {
        apagar(s->texto);
        s->responder(montarResultado(status, json, erro));
        return;
    }
    const QString chave = json.value(QStringLiteral("chave_publica")).toString();
    if (!chaveConfiavel(impressaoDigital(chave))) {
        apagar(s->texto);
        Resultado r;
        // Status 200 belongs to the key request, while ok stays false. Callers have to test ok,
        // not status, to know whether the account was sent.
        r.status = 200;
        r.erro = QStringLiteral("chave_nao_conferida");
        r.mensagem = QStringLiteral("Não foi possível conferir a chave do servidor. Nada foi "
                                    "enviado.\n\nSe o problema continuar, atualize o ")
            + programa() + QStringLiteral(" ou fale com o suporte.");
        s->responder(r);
        return;
    }
    QString falha;
    const QString selado = selar(QByteArray::fromBase64(chave.toLatin1()), s->texto, &falha);
    if (selado.isEmpty()) {
        Resultado r;
        // No status is set here, so this local failure reports 0, and mensagem carries the reason
        // given by selar.
        r.erro = QStringLiteral("falha_selo");
        r.mensagem = falha;
        s->responder(r);
        return;
    }
    QJsonObject corpo = s->corpo;
    corpo.insert(QStringLiteral("credenciais_seladas"), selado);
    chamar(s->rede, s->verbo, s->caminho, &corpo, s->retorno);
}

} // namespace

// The hash covers the decoded key bytes, not the base64 text, so configured fingerprints have to
// be computed from the raw key too.
QString impressaoDigital(const QString& chaveBase64)
{
    const QByteArray bytes = QByteArray::fromBase64(chaveBase64.toLatin1());
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool chaveConfiavel(const QString& impressao)
{
    // Blank entries in the list are skipped and never match.
    for (const QString& c : configuracao().chavesConfiaveis)
        if (!c.isEmpty() && c.compare(impressao, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString selar(const QByteArray& chave, QByteArray& texto, QString* erro)
{
    auto falhar = [&](const QString& motivo) {
        apagar(texto);
        if (erro)
            *erro = motivo;
        return QString();
    };
    if (sodium_init() < 0)
        return falhar(QStringLiteral("Falha ao iniciar a criptografia (libsodium)."));
    // crypto_box_seal receives no key length and reads a fixed 32 bytes, so a shorter key would be
    // read past its end.
    if (chave.size() != crypto_box_PUBLICKEYBYTES)
        return falhar(QStringLiteral("Chave do servidor com tamanho inválido."));
    // A sealed box is 48 bytes longer than its text: 100 bytes give 148, or 200 base64 characters.
    // Even an empty text gives output, so an empty result can only mean failure.
    QByteArray saida(texto.size() + qsizetype(crypto_box_SEALBYTES), '\0');
    const int r = crypto_box_seal(reinterpret_cast<unsigned char*>(saida.data()),
        reinterpret_cast<const unsigned char*>(texto.constData()),
        static_cast<unsigned long long>(texto.size()),
        reinterpret_cast<const unsigned char*>(chave.constData()));
    // Done before r is checked, so the text is wiped on success and failure alike.
    apagar(texto);
    if (r != 0) {
        if (erro)
            *erro = QStringLiteral("Falha ao selar o certificado.");
        return QString();
    }
    return QString::fromLatin1(saida.toBase64());
}

void selarEEnviar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QJsonObject& corpo, QByteArray certificado, QString senha, QString tokenSandbox,
    Retorno retorno)
{
    // std::function copies its callable, so the callback holds a shared pointer: the copies share
    // one pending request, destroyed with the last of them.
    auto s = std::make_shared<Selagem>();
    {
        QJsonObject claro;
        // The password goes only with a certificate; without one it is left out even if filled in.
        if (!certificado.isEmpty()) {
            claro.insert(QStringLiteral("pfx_base64"), QString::fromLatin1(certificado.toBase64()));
            claro.insert(QStringLiteral("senha"), senha);
        }
        if (!tokenSandbox.isEmpty())
            claro.insert(QStringLiteral("token_sandbox"), tokenSandbox);
        s->texto = QJsonDocument(claro).toJson(QJsonDocument::Compact);
        claro = QJsonObject();
    }
    apagar(certificado);
    apagar(senha);
    apagar(tokenSandbox);
    s->rede = rede;
    s->verbo = verbo;
    s->caminho = caminho;
    s->corpo = corpo;
    s->retorno = std::move(retorno);
    // Every field of s has to be set before this call, since a transport may answer before
    // returning.
    transportar(rede, "GET", QStringLiteral("/v1/recebimentos/chave-publica"), nullptr,
        [s](int status, const QJsonObject& json, const QString& erro) {
            conferirSelarEnviar(s, status, json, erro);
        });
}

void enviarConta(QNetworkAccessManager* rede, const QString& contaId, const QString& ambiente,
    bool daEmpresa, const QString& apelido, const QString& banco, const QString& clientId,
    const QString& chavePix, const QByteArray& certificado, const QString& senha,
    const QString& tokenSandbox, Retorno retorno)
{
    QJsonObject corpo{{QStringLiteral("banco"), banco}, {QStringLiteral("client_id"), clientId},
        {QStringLiteral("chave_pix"), chavePix}};
    const QString nome = apelido.trimmed().left(40);
    // A blank name is omitted here, unlike in renomearConta, which sends it empty.
    if (!nome.isEmpty())
        corpo.insert(QStringLiteral("apelido"), nome);
    const bool nova = contaId.isEmpty();
    // ambiente and da_empresa are sent only on creation; with an existing contaId both arguments
    // are ignored. An id of "7" gives a PUT to "/v1/recebimentos/contas/7".
    if (nova) {
        corpo.insert(QStringLiteral("ambiente"), ambiente);
        corpo.insert(QStringLiteral("da_empresa"), daEmpresa);
    }
    selarEEnviar(rede, nova ? QByteArray("POST") : QByteArray("PUT"),
        nova ? QStringLiteral("/v1/recebimentos/contas")
             : QStringLiteral("/v1/recebimentos/contas/") + trecho(contaId),
        corpo, certificado, senha, tokenSandbox, std::move(retorno));
}

} // namespace OrvalisRecebimentos
