/*
 * Sends a DPS and works out whether the note was issued, refused or left in doubt. emitir packs
 * its arguments into an Emissao that the asynchronous handlers copy, then either posts at once or
 * first asks about the DPS by its id and posts on a 404. A 409 to the post leads to one more
 * question, whose answer decides the result. Three readers without networking turn status and body
 * into a Resposta; "pendente" means the outcome is unknown, so the next attempt should ask before
 * sending.
 */
#include "Danfse.h"
#include "LeituraHttp.h"
#include "OrvalisNfse.h"
#include "OrvalisNfseInterno.h"

#include <QJsonDocument>

namespace OrvalisNfse {

namespace {

using Interno::guardado;

// O que cada passo assíncrono de uma emissão leva consigo.
struct Emissao
{
    // Tells "no owner was given" from "the owner was destroyed", since `dono` is null in both
    // cases.
    bool temDono = false;
    QPointer<QObject> dono;
    // Shared by the copies of this struct. It is also the context object of the connections, so
    // once it is deleted the pending handlers no longer run.
    Interno::Rede* rede = nullptr;
    MontarXml montarXml;
    AoEmitir aoResponder; // já guardado
    QString ambiente;
    // Shared ownership keeps the certificate alive between one request and the next.
    std::shared_ptr<NfseCore::Certificado> certificado;
    QString idDps;
};

// A body that is not JSON, or whose root is not an object, gives an empty object, so its fields
// simply read as absent.
QJsonObject objetoDe(const QByteArray& corpo)
{
    return QJsonDocument::fromJson(corpo).object();
}

QString textoDoCorpo(const QByteArray& corpo)
{
    return QString::fromUtf8(corpo.left(600)).simplified();
}

QString tenteDeNovoConferindo()
{
    return QStringLiteral("\nTente de novo: o ") + textos().programa
        + QStringLiteral(" confere antes se a nota já foi gerada.");
}

void enviarDps(const Emissao& e);

QString semChaveValida()
{
    return QStringLiteral("A Sefin respondeu sem uma chave de acesso válida (50 algarismos): não "
                          "dá para saber se a nota foi gerada.");
}

// A nota que veio com a resposta só é guardada se é a desta chave e está inteira.
void guardarXml(Resposta& r, const QString& xml)
{
    if (xml.isEmpty())
        return;
    QString motivo;
    if (Danfse::conferirXml(xml, r.chaveAcesso, &motivo)) {
        r.nfseXmlGZipB64 = xml;
        return;
    }
    r.mensagem += QStringLiteral("\nO arquivo da nota que veio com a resposta não foi guardado (")
        + motivo + QStringLiteral("); ele pode ser baixado de novo da Sefin.");
}

// `leitor` may still use the reply after deleteLater, because the deletion waits for the event
// loop.
void perguntarDps(const Emissao& e, std::function<void(QNetworkReply*)> leitor)
{
    QNetworkReply* r = e.rede->get(
        montarRequisicao(urlBase(e.ambiente) + QStringLiteral("/dps/") + e.idDps, *e.certificado));
    Interno::limitar(r);
    QObject::connect(r, &QNetworkReply::finished, e.rede, [r, leitor = std::move(leitor)] {
        r->deleteLater();
        leitor(r);
    });
}

// A conflict is not reported yet: the first answer travels into the second handler, so that its
// refusal text is still available if no issued note is found.
void lerPost(const Emissao& e, QNetworkReply* r)
{
    const Resposta doPost
        = lerRespostaEmissao(Interno::status(r), Interno::corpo(r), LeituraHttp::erro(r));
    if (!doPost.conflito) {
        e.aoResponder(doPost);
        return;
    }
    perguntarDps(e, [e, doPost](QNetworkReply* g) {
        e.aoResponder(lerRespostaDuplicada(doPost, Interno::status(g), Interno::corpo(g)));
    });
}

void enviarDps(const Emissao& e)
{
    // The owner may have gone while the earlier question was in flight. Nothing is built or sent
    // then, and since the callback is skipped, the network object is released here.
    if (e.temDono && !e.dono) {
        e.rede->deleteLater();
        return;
    }
    QString erro;
    // A missing builder and a builder that returns nothing end the same way, as "rejeitada" before
    // any request, with a general text when no reason was given.
    const std::string xml = e.montarXml ? e.montarXml(&erro) : std::string();
    if (xml.empty()) {
        Resposta r;
        r.situacao = QStringLiteral("rejeitada");
        r.mensagem = erro.isEmpty() ? QStringLiteral("Não foi possível montar a nota.") : erro;
        e.aoResponder(r);
        return;
    }
    const QByteArray gz = gzip(QByteArray::fromStdString(xml));
    QJsonObject corpo;
    corpo.insert(QStringLiteral("dpsXmlGZipB64"), QString::fromLatin1(gz.toBase64()));
    QNetworkRequest req
        = montarRequisicao(urlBase(e.ambiente) + QStringLiteral("/nfse"), *e.certificado);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* r = e.rede->post(req, QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    Interno::limitar(r);
    QObject::connect(r, &QNetworkReply::finished, e.rede, [e, r] {
        r->deleteLater();
        lerPost(e, r);
    });
}

} // namespace

// The order of the checks matters: a 2xx with a key is settled first, then refusals in the secure
// connection, then doubtful outcomes, and what remains is a refusal.
Resposta lerRespostaEmissao(int status, const QByteArray& corpo, const QString& erroRede)
{
    const QJsonObject json = objetoDe(corpo);
    const QString chave = campo(json, QStringLiteral("chaveAcesso")).toString();
    const QString lista = errosDaResposta(json, QStringLiteral("erros"));
    // `lista` stays apart from `erros` because the 5xx test below needs the service's own error
    // list, while `erros` may hold raw text such as a proxy's HTML page.
    QString erros = lista;
    if (erros.isEmpty() && !corpo.isEmpty())
        erros = textoDoCorpo(corpo);

    Resposta r;
    // A key of 49 digits, for example, comes with a success status, so the note may exist: the
    // result stays in doubt instead of becoming a refusal.
    if (status >= 200 && status <= 299 && !chave.isEmpty() && !chaveValida(chave)) {
        r.situacao = QStringLiteral("pendente");
        r.mensagem = semChaveValida() + tenteDeNovoConferindo();
        return r;
    }
    if (status >= 200 && status <= 299 && !chave.isEmpty()) {
        r.situacao = QStringLiteral("emitida");
        r.mensagem = QStringLiteral("Emitida.");
        const QString alertas = errosDaResposta(json, QStringLiteral("alertas"));
        if (!alertas.isEmpty())
            r.mensagem += QStringLiteral("\nAlertas da Sefin:\n") + alertas;
        r.chaveAcesso = chave;
        // Must follow the lines above: the file is checked against chaveAcesso, and a failed check
        // adds its notice to mensagem. The note remains "emitida" either way.
        guardarXml(r, campo(json, QStringLiteral("nfseXmlGZipB64")).toString());
        return r;
    }
    if (recusadoNaConexao(status)) {
        // Nada chegou à Sefin: a nota não existe lá, e repetir não adianta.
        r.situacao = QStringLiteral("rejeitada");
        r.mensagem = mensagemErroHttp(status, erroRede);
        r.repetir = false;
        return r;
    }
    // A 503 without an error list is in doubt, and so is a 500 whose list has E999; a 500 with a
    // list lacking E999 is a refusal. No answer (0) and 429 are in doubt as well.
    bool pendente = false;
    if (status >= 500)
        pendente = lista.isEmpty() || lista.contains(QLatin1String("E999"));
    else if (status == 0 || status == 429)
        pendente = true;

    if (pendente) {
        r.situacao = QStringLiteral("pendente");
        r.mensagem = mensagemErroHttp(status, erroRede);
        if (!erros.isEmpty())
            r.mensagem += QStringLiteral("\nResposta: ") + erros;
        r.mensagem += tenteDeNovoConferindo();
        return r;
    }
    r.situacao = QStringLiteral("rejeitada");
    r.mensagem = erros.isEmpty() ? mensagemErroHttp(status, erroRede) : erros;
    // Read by lerPost, which then asks about the DPS before the caller hears anything.
    r.conflito = status == 409;
    return r;
}

Resposta lerRespostaDuplicada(const Resposta& doPost, int status, const QByteArray& corpo)
{
    const QString chave = campo(objetoDe(corpo), QStringLiteral("chaveAcesso")).toString();
    Resposta r;
    // Only the key is taken from this answer, so nfseXmlGZipB64 stays empty; buscarNota can fetch
    // the file with that key.
    if (status == 200 && chaveValida(chave)) {
        r.situacao = QStringLiteral("emitida");
        r.mensagem = QStringLiteral("Emitida (já estava na Sefin).");
        r.chaveAcesso = chave;
        return r;
    }
    r.situacao = QStringLiteral("rejeitada");
    r.mensagem = doPost.mensagem
        + QStringLiteral("\nO número da DPS já tinha sido usado; na próxima tentativa o ")
        + textos().programa + QStringLiteral(" usa outro.");
    r.numeroJaUsado = true;
    return r;
}

// When `enviar` comes back true the returned answer is blank, and emitir ignores it and goes on to
// send.
Resposta lerRespostaConsulta(
    int status, const QByteArray& corpo, const QString& erroRede, bool* enviar)
{
    *enviar = false;
    Resposta r;
    const QString chave = campo(objetoDe(corpo), QStringLiteral("chaveAcesso")).toString();
    if (status == 200 && !chave.isEmpty() && !chaveValida(chave)) {
        r.situacao = QStringLiteral("pendente");
        r.mensagem = semChaveValida() + QStringLiteral("\nTente de novo daqui a pouco.");
        return r;
    }
    if (status == 200 && !chave.isEmpty()) {
        r.situacao = QStringLiteral("emitida");
        r.mensagem = QStringLiteral("Emitida (confirmada depois).");
        r.chaveAcesso = chave;
        return r;
    }
    // Only a 404 opens the way to sending. With a timeout or a 500 the fate of an earlier attempt
    // is still unknown, and sending then could repeat it.
    if (status == 404) {
        *enviar = true;
        return r;
    }
    // The post's reader calls a refusal in the connection "rejeitada", because that request never
    // arrived. Here it stays "pendente", since it says nothing about a DPS sent earlier.
    r.situacao = QStringLiteral("pendente");
    if (recusadoNaConexao(status)) {
        // A tentativa de antes fica sem resposta; com este certificado, repetir não adianta.
        r.mensagem = mensagemErroHttp(status, erroRede);
        r.repetir = false;
        return r;
    }
    r.mensagem
        = mensagemErroHttp(status, erroRede) + QStringLiteral("\nTente de novo daqui a pouco.");
    return r;
}

void emitir(std::shared_ptr<NfseCore::Certificado> certificado, const QString& ambiente,
    const QString& idDps, bool consultarAntes, MontarXml montarXml, AoEmitir aoResponder,
    QObject* dono)
{
    Emissao e;
    // Created before the certificate is checked because the guarded callback, which also reports
    // that failure, is built with it.
    e.rede = new Interno::Rede;
    e.temDono = dono != nullptr;
    e.dono = dono;
    e.aoResponder = guardado(dono, e.rede, std::move(aoResponder));
    e.montarXml = std::move(montarXml);
    e.ambiente = ambiente;
    e.certificado = std::move(certificado);
    e.idDps = idDps;
    // Later steps dereference the certificate without looking again, so this check has to come
    // before either path.
    if (!e.certificado) {
        Resposta r;
        r.situacao = QStringLiteral("rejeitada");
        r.mensagem = QStringLiteral("O certificado não está aberto.");
        e.aoResponder(r);
        return;
    }
    if (!consultarAntes) {
        enviarDps(e);
        return;
    }
    // The lambda holds its own copy of `e`, which keeps the builder, the callback and the
    // certificate available after emitir has returned.
    perguntarDps(e, [e](QNetworkReply* g) {
        bool enviar = false;
        const Resposta r = lerRespostaConsulta(
            Interno::status(g), Interno::corpo(g), LeituraHttp::erro(g), &enviar);
        if (enviar)
            enviarDps(e);
        else
            e.aoResponder(r);
    });
}

} // namespace OrvalisNfse
