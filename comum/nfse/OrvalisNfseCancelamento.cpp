/*
 * Cancels a note, downloads its XML and tests whether the certificate is accepted, through
 * asynchronous requests that run on a network object made for the operation. A cancellation goes
 * out first with versao100 false; its finished handler passes the status, body and network error
 * to lerRespostaCancelamento, which does no networking and may ask for one more round in layout
 * 1.00. When a check fails before any request is made, the callback runs before the function
 * returns; otherwise it runs from the finished handler. The certificate must already be open,
 * since it both builds the event XML and authenticates the requests.
 */
#include "Danfse.h"
#include "LeituraHttp.h"
#include "OrvalisNfse.h"
#include "OrvalisNfseInterno.h"

#include <QJsonDocument>

namespace OrvalisNfse {

namespace {

// Id de uma DPS bem formada que nenhuma DPS tem: a Sefin responde 404 a quem ela aceita.
const QString dpsInexistente = QStringLiteral("DPS") + QString(42, QLatin1Char('0'));

const QString chaveIncompleta
    = QStringLiteral("A chave de acesso da nota está incompleta (precisa de 50 dígitos).");

} // namespace

// Decides from the status and body alone. The caller must look at `repetir` first: when it is true
// the returned answer is blank and is not meant to be shown.
RespostaCancelamento lerRespostaCancelamento(int status, const QByteArray& corpo,
    const QString& erroRede, bool versao100, bool* repetir, const QString& chave)
{
    *repetir = false;
    const QJsonObject json = QJsonDocument::fromJson(corpo).object();
    QString erros = errosDaResposta(json, QStringLiteral("erros"));
    // From status 300 up, the start of the raw body stands in for a missing error list. A 2xx is
    // left out so that an odd body does not count as an error and the answer still goes through
    // the event check below.
    if (erros.isEmpty() && !corpo.isEmpty() && status >= 300)
        erros = QString::fromUtf8(corpo.left(600)).simplified();
    const QString http = mensagemErroHttp(status, erroRede);

    RespostaCancelamento r;
    // A 2xx whose "erros" field yields text does not enter here: a 200 with such a list falls
    // through to the 1 to 499 branch and is reported as a refusal.
    if (status >= 200 && status <= 299 && erros.isEmpty()) {
        // Sem o evento registrado, um 2xx não prova o cancelamento.
        const QString evento = campo(json, QStringLiteral("eventoXmlGZipB64")).toString();
        QString motivo;
        if (!xmlInteiro(evento, chave, &motivo)) {
            r.mensagem = QStringLiteral("A Sefin respondeu ao cancelamento sem o evento que o "
                                        "registra (%1). A nota não foi marcada como cancelada: "
                                        "confira-a na consulta pública e tente de novo.")
                             .arg(motivo);
            return r;
        }
        r.ok = true;
        r.mensagem = QStringLiteral("A Sefin aceitou o cancelamento. A nota está cancelada.");
        r.eventoXmlGZipB64 = evento;
        return r;
    }
    // The layout complaint is recognised by its wording: "esquema" and "schema" in upper or lower
    // case, "RNG" and "E1235" exactly as written.
    const bool erroDeLeiaute = erros.contains(QLatin1String("esquema"), Qt::CaseInsensitive)
        || erros.contains(QLatin1String("schema"), Qt::CaseInsensitive)
        || erros.contains(QLatin1String("RNG")) || erros.contains(QLatin1String("E1235"));
    // The second round arrives with versao100 true, so the same complaint then falls to the
    // refusal below and the exchange cannot loop.
    if (status == 400 && erroDeLeiaute && !versao100) {
        *repetir = true;
        return r;
    }
    if (status >= 1 && status <= 499) {
        r.mensagem = QStringLiteral("A Sefin recusou o cancelamento:\n")
            + (erros.isEmpty() ? http : erros);
        return r;
    }
    // What gets here is status 0, a 5xx or one of the negative connection codes. The negative ones
    // leave with the plain message, without the advice to try again.
    r.mensagem = http;
    if (recusadoNaConexao(status))
        return r;
    if (!erros.isEmpty())
        r.mensagem += QStringLiteral("\nResposta: ") + erros;
    r.mensagem += QStringLiteral("\nTente de novo daqui a pouco.");
    return r;
}

// Any code other than "1" and "2" gets the "Outros" prefix.
QString descreverMotivo(const QString& codigo, const QString& texto)
{
    if (codigo == QLatin1String("1"))
        return QStringLiteral("Erro na emissão: ") + texto;
    if (codigo == QLatin1String("2"))
        return QStringLiteral("Serviço não prestado: ") + texto;
    return QStringLiteral("Outros: ") + texto;
}

void cancelar(std::shared_ptr<NfseCore::Certificado> certificado, const QString& ambiente,
    const QString& chave, const QString& codigoMotivo, const QString& motivo,
    AoCancelar aoResponder, QObject* dono)
{
    enviarCancelamento(std::move(certificado), ambiente, chave, codigoMotivo, motivo, false,
        std::move(aoResponder), dono);
}

// Makes one attempt in the layout given by `versao100`. A repeat calls this function again from
// the start, so the event is built again, with a new time, and goes out on a new network object.
void enviarCancelamento(std::shared_ptr<NfseCore::Certificado> certificado, const QString& ambiente,
    const QString& chave, const QString& codigoMotivo, const QString& motivo, bool versao100,
    AoCancelar aoResponder, QObject* dono)
{
    if (!certificado) {
        RespostaCancelamento r;
        r.mensagem = QStringLiteral("O certificado não está aberto.");
        if (aoResponder)
            aoResponder(r);
        return;
    }
    NfseCore::PedidoCancelamento p;
    p.tpAmb = ambiente.toStdString();
    p.dhEvento = dataHoraComFuso().toStdString();
    p.verAplic = textos().versaoAplicativo.toStdString();
    // Eleven characters make a CPF and any other length counts as a CNPJ; abrirCertificado has
    // already refused an empty document.
    p.tipoAutor = certificado->documento.size() == 11 ? "CPF" : "CNPJ";
    p.docAutor = certificado->documento;
    p.chNFSe = chave.toStdString();
    p.cMotivo = codigoMotivo.toStdString();
    p.xMotivo = limparTexto(motivo, false, 255).toStdString();
    p.versao100 = versao100;
    std::string erro;
    const std::string xml = NfseCore::gerarPedidoCancelamento(p, *certificado, erro);
    // An empty XML is the sign of failure, and `erro` then carries the reason to the callback;
    // nothing has been sent at this point.
    if (xml.empty()) {
        RespostaCancelamento r;
        r.mensagem = QString::fromStdString(erro);
        if (aoResponder)
            aoResponder(r);
        return;
    }
    QJsonObject corpo;
    // The XML is compressed first and then turned into base64, which is plain ASCII, so Latin-1
    // loses nothing on the way into the JSON.
    corpo.insert(QStringLiteral("pedidoRegistroEventoXmlGZipB64"),
        QString::fromLatin1(gzip(QByteArray::fromStdString(xml)).toBase64()));

    auto* rede = new Interno::Rede;
    // O núcleo aceitou a chave com separadores; no caminho vão só os 50 dígitos.
    QNetworkRequest req = montarRequisicao(urlBase(ambiente) + QStringLiteral("/nfse/")
            + chaveNormalizada(chave) + QStringLiteral("/eventos"),
        *certificado);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* resposta = rede->post(req, QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    Interno::limitar(resposta);
    // A null QPointer can mean that no owner was given or that the owner has been destroyed. This
    // flag, taken now, lets the handler tell the two apart.
    const bool temDono = dono != nullptr;
    QPointer<QObject> fraco(dono);
    // The lambda keeps its own copies of the strings and of the shared certificate, so they
    // outlive this call and are still there for a second round.
    QObject::connect(
        resposta, &QNetworkReply::finished, rede, [=, aoResponder = std::move(aoResponder)] {
            bool repetir = false;
            const RespostaCancelamento r
                = lerRespostaCancelamento(Interno::status(resposta), Interno::corpo(resposta),
                    LeituraHttp::erro(resposta), versao100, &repetir, chaveNormalizada(chave));
            resposta->deleteLater();
            rede->deleteLater();
            // With the owner gone, neither the callback nor a second round runs. The reply and the
            // network object were already scheduled for deletion above, so this exit leaves
            // neither behind.
            if (temDono && !fraco)
                return;
            if (repetir) {
                // Here `fraco` holds either the living owner or null because none was given, and
                // the next round treats both as this one did.
                enviarCancelamento(certificado, ambiente, chave, codigoMotivo, motivo, true,
                    aoResponder, fraco.data());
                return;
            }
            if (aoResponder)
                aoResponder(r);
        });
}

void buscarNota(std::shared_ptr<NfseCore::Certificado> certificado, const QString& ambiente,
    const QString& chave,
    std::function<void(bool ok, const QString& nfseXmlGZipB64, const QString& erro)> aoResponder,
    QObject* dono)
{
    const QString digitos = chaveNormalizada(chave);
    // If both the key and the certificate are unusable, the message is about the certificate. The
    // digits are counted after normalising, so a key typed with separators passes.
    if (digitos.size() != 50 || !certificado) {
        if (aoResponder)
            aoResponder(false, QString(),
                certificado ? chaveIncompleta : QStringLiteral("O certificado não está aberto."));
        return;
    }
    auto* rede = new Interno::Rede;
    auto retorno = Interno::guardado(dono, rede, std::move(aoResponder));
    QNetworkReply* r = rede->get(
        montarRequisicao(urlBase(ambiente) + QStringLiteral("/nfse/") + digitos, *certificado));
    Interno::limitar(r);
    QObject::connect(r, &QNetworkReply::finished, rede, [r, retorno, digitos] {
        const int status = Interno::status(r);
        const QString xml = campo(
            QJsonDocument::fromJson(Interno::corpo(r)).object(), QStringLiteral("nfseXmlGZipB64"))
                                .toString();
        // Also used for a 200 that came without the XML field: that answer ends in the last branch
        // below, as a failure with this text.
        const QString http = mensagemErroHttp(r, status);
        r->deleteLater();
        QString motivo;
        // A 200 is not enough: the file is checked against the digits that were asked for, and a
        // file that fails is reported with the reason instead of being handed over.
        if (status == 200 && !xml.isEmpty() && !Danfse::conferirXml(xml, digitos, &motivo))
            retorno(false, QString(),
                QStringLiteral("A Sefin mandou um arquivo da nota que não vale: ") + motivo);
        else if (status == 200 && !xml.isEmpty())
            retorno(true, xml, QString());
        else
            retorno(false, QString(), http);
    });
}

void testarCertificado(const QString& ambiente, std::shared_ptr<NfseCore::Certificado> certificado,
    std::function<void(bool aceito, const QString& mensagem)> aoResponder, QObject* dono)
{
    if (!certificado) {
        if (aoResponder)
            aoResponder(false, QStringLiteral("O certificado não está aberto."));
        return;
    }
    auto* rede = new Interno::Rede;
    auto retorno = Interno::guardado(dono, rede, std::move(aoResponder));
    // HEAD is enough because the status alone decides, and no body is read.
    QNetworkReply* r = rede->head(montarRequisicao(
        urlBase(ambiente) + QStringLiteral("/dps/") + dpsInexistente, *certificado));
    Interno::limitar(r);
    QObject::connect(r, &QNetworkReply::finished, rede, [r, retorno] {
        const int status = Interno::status(r);
        // Both answers show that the request got past the certificate check. Any other status, a
        // 500 for instance, is reported as not accepted, with its HTTP message.
        const bool aceito = status == 404 || status == 200;
        const QString mensagem = aceito ? QStringLiteral("A Sefin Nacional aceitou o certificado.")
                                        : mensagemErroHttp(r, status);
        r->deleteLater();
        retorno(aceito, mensagem);
    });
}

} // namespace OrvalisNfse
