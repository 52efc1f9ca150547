/*
 * Sends the two requests to the bureau, a JSON credit query and a SOAP product list, and turns
 * each reply into a result or a message for the person. Both follow the same path: pedidoPara sets
 * TLS and the idle limit, autenticar adds the header and wipes the password, the post is capped by
 * LeituraHttp, and the finished handler reads the reply. A status of 0 means no usable HTTP reply,
 * and textoSemResposta then words the error. Other failures get their text from lerResultado, so
 * both requests speak alike.
 */
#include "ConsultaCredito.h"
#include "LeituraHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

namespace ConsultaCredito {

namespace {

// Zera os bytes no lugar (volatile: o compilador não pode pular a escrita).
void apagar(QByteArray& b)
{
    if (b.isEmpty())
        return;
    // data() detaches a shared array, so wiping valor in autenticar leaves the header already
    // stored in the request intact.
    volatile char* p = b.data();
    for (qsizetype i = 0; i < b.size(); ++i)
        p[i] = 0;
}

// Basic com o operador e a senha; a senha do chamador sai zerada e vazia.
void autenticar(QNetworkRequest& pedido, const Config& config, QByteArray& senha)
{
    // The operator is trimmed but the password goes byte for byte. The header must be set before
    // the wiping below, and senha can't be reused for a second request: the caller needs to supply
    // it again.
    QByteArray credencial = config.operador.trimmed().toUtf8();
    credencial += ':';
    credencial += senha;
    QByteArray valor = "Basic " + credencial.toBase64();
    pedido.setRawHeader("Authorization", valor);
    apagar(credencial);
    apagar(valor);
    apagar(senha);
    senha.clear();
}

QNetworkRequest pedidoPara(const QString& endereco, int limiteMs)
{
    const QUrl url(endereco);
    QNetworkRequest pedido(url);
    pedido.setSslConfiguration(configuracaoTls(url));
    // This limit counts time without progress, not total time: a reply that keeps trickling in is
    // stopped only by the total deadline in Limites.
    pedido.setTransferTimeout(limiteMs);
    return pedido;
}

// A resposta do SPC é um JSON (ou um envelope SOAP) de alguns KB; com 4 MB
// sobra. O prazo total vale além do limite sem bytes novos do pedido.
constexpr LeituraHttp::Limites kLimitesConsulta{qint64(4) << 20, 120000};
// 1 << 20 is 1048576 bytes. The 90 s total exceeds the 60 s idle limit set in listarProdutos, just
// as 120 s exceeds the 90 s of consultar.
constexpr LeituraHttp::Limites kLimitesProdutos{qint64(1) << 20, 90000};

// Starts with a space because it is appended to a finished sentence.
const QString kConfiraExtrato = QStringLiteral(
    " A consulta pode ter sido feita e cobrada: antes de repetir, confira no extrato de consultas "
    "do SPC se ela aparece.");

// O que houve quando não veio resposta HTTP inteira. Recusada ou sem conexão,
// nada chegou ao SPC; tempo esgotado ou queda no meio, pode ter chegado.
QString textoSemResposta(QNetworkReply* r, bool consulta)
{
    const QString depois
        = consulta ? kConfiraExtrato : QStringLiteral(" Tente de novo daqui a pouco.");
    // The size cut is tested before the network error, so that a reply cancelled for its size
    // isn't reported as a timeout.
    const LeituraHttp::Corte corte = LeituraHttp::corte(r);
    if (corte == LeituraHttp::Corte::Tamanho)
        return QStringLiteral("A resposta do SPC veio grande demais e foi interrompida.") + depois;
    switch (r->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("O SPC recusou a conexão: o endereço do serviço não está atendendo "
                              "agora. Nada chegou ao SPC; tente de novo daqui a pouco.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A conexão segura com o SPC foi recusada: o certificado do servidor "
                              "não foi aceito. Nada chegou ao SPC. Confira a data e a hora "
                              "deste computador; se estiverem certas, fale com a CDL. (")
            + r->errorString() + QLatin1Char(')');
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("Sem conexão com o SPC. Confira a internet e tente de novo.");
    // From here on the request may have arrived, so the text ends with depois, which for a query
    // warns about a possible charge.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("O SPC não respondeu a tempo.") + depois;
    default:
        break;
    }
    // Catches a total deadline whose reply ended with some error code not handled in the switch.
    if (corte == LeituraHttp::Corte::Prazo)
        return QStringLiteral("O SPC não respondeu a tempo.") + depois;
    return QStringLiteral("A conexão com o SPC caiu antes da resposta (") + r->errorString()
        + QStringLiteral(").") + depois;
}

struct LidoProdutos
{
    QList<Produto> produtos;
    QString falha;
};

// Reads the SOAP reply as a stream, matching local names, so a prefix such as "ns2:produto" is
// accepted. Broken XML ends the loops without an error of its own, and the products read so far
// are kept; an empty body gives an empty result.
LidoProdutos lerProdutos(const QByteArray& corpo)
{
    LidoProdutos lido;
    QXmlStreamReader xml(corpo);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("faultstring")) {
            lido.falha = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (xml.name() == QLatin1String("produto")) {
            Produto p;
            // Depth of open elements, counting produto itself. codigo and nome don't change it
            // because readElementText also consumes their end tag. For a produto holding codigo
            // and then x with y inside, it goes 1, 1, 2, 3, 2, 1, 0, and the loop stops at the end
            // of produto.
            int fundo = 1;
            while (fundo > 0 && !xml.atEnd() && !xml.hasError()) {
                const auto t = xml.readNext();
                if (t == QXmlStreamReader::EndElement) {
                    --fundo;
                } else if (t == QXmlStreamReader::StartElement) {
                    if (xml.name() == QLatin1String("codigo"))
                        p.codigo
                            = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    else if (xml.name() == QLatin1String("nome"))
                        p.nome
                            = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    else
                        ++fundo;
                }
            }
            // A product without a code is dropped; one without a name is kept with the name empty.
            if (!p.codigo.isEmpty())
                lido.produtos << p;
        }
    }
    return lido;
}

} // namespace

QByteArray corpoConsulta(const Config& config, const QString& tipo, const QString& documento)
{
    // Any tipo other than "J" is sent as "F", with the product configured for it.
    const bool pj = tipo == QLatin1String("J");
    QString digitos;
    // Keeps ASCII digits only: "012.345-6" becomes "0123456". It travels as a string, so leading
    // zeros survive.
    for (const QChar c : documento)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos += c;
    QJsonObject corpo;
    corpo.insert(QStringLiteral("codigoProduto"), pj ? config.produto_pj : config.produto_pf);
    corpo.insert(QStringLiteral("tipoConsumidor"), pj ? QStringLiteral("J") : QStringLiteral("F"));
    corpo.insert(QStringLiteral("documentoConsumidor"), digitos);
    corpo.insert(QStringLiteral("codigoInsumoOpcional"), QJsonArray());
    return QJsonDocument(corpo).toJson(QJsonDocument::Compact);
}

QByteArray envelopeProdutos()
{
    // The namespace comes from the configuration, so it is escaped before going into the XML; a
    // bare "&" would make the envelope malformed.
    return "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:wsa=\"http://www.w3.org/2005/08/addressing\"><soapenv:Header><wsa:Action>"
        + (namespaceServicoSpc() + QStringLiteral("/consultaWebService/listarProdutosRequest"))
              .toHtmlEscaped()
              .toUtf8()
        + "</wsa:Action></soapenv:Header><soapenv:Body/></soapenv:Envelope>";
}

void consultar(QNetworkAccessManager* rede, const Config& config, const QString& tipo,
    const QString& documento, QByteArray& senha, RespostaConsulta callback)
{
    QNetworkRequest pedido = pedidoPara(
        urlBase(config.ambiente) + QStringLiteral("/spcconsulta/recurso/consulta/padrao"), 90000);
    pedido.setRawHeader("Content-Type", "application/json");
    pedido.setRawHeader("Accept", "application/json");
    autenticar(pedido, config, senha);
    QNetworkReply* r = rede->post(pedido, corpoConsulta(config, tipo, documento));
    // Applied right after the post, before control returns to the event loop, so the limits cover
    // the whole reply.
    LeituraHttp::limitar(r, kLimitesConsulta);
    QObject::connect(r, &QNetworkReply::finished, r, [r, cb = std::move(callback)] {
        // Deletion waits for the event loop, so r can still be read in the rest of this handler.
        r->deleteLater();
        const int status = LeituraHttp::status(r);
        const QByteArray corpo = status ? LeituraHttp::corpo(r) : QByteArray();
        Resultado resultado = lerResultado(status, corpo);
        if (status == 0) {
            qWarning().noquote() << "[ConsultaCredito] rede:" << LeituraHttp::erro(r);
            // Replaces only the error text; the other fields stay as lerResultado left them.
            resultado.erro = textoSemResposta(r, true);
        }
        // The raw body is handed over only with an accepted result; on failure the callback gets
        // an empty array.
        if (cb)
            cb(resultado, resultado.ok ? corpo : QByteArray());
    });
}

void listarProdutos(
    QNetworkAccessManager* rede, const Config& config, QByteArray& senha, RespostaProdutos callback)
{
    QNetworkRequest pedido = pedidoPara(
        urlBase(config.ambiente) + QStringLiteral("/spc/remoting/ws/consulta/consultaWebService"),
        60000);
    pedido.setRawHeader("Content-Type", "text/xml;charset=UTF-8");
    pedido.setRawHeader("SOAPAction", "\"\"");
    autenticar(pedido, config, senha);
    QNetworkReply* r = rede->post(pedido, envelopeProdutos());
    LeituraHttp::limitar(r, kLimitesProdutos);
    QObject::connect(r, &QNetworkReply::finished, r, [r, cb = std::move(callback)] {
        r->deleteLater();
        const int status = LeituraHttp::status(r);
        const LidoProdutos lido = lerProdutos(status ? LeituraHttp::corpo(r) : QByteArray());
        if (status == 0)
            qWarning().noquote() << "[ConsultaCredito] rede:" << LeituraHttp::erro(r);
        if (!cb)
            return;
        // The order matters: no reply first, then a bad status or a SOAP fault, which wins even if
        // products were read, and only then the list.
        if (status == 0) {
            cb({}, textoSemResposta(r, false));
        } else if (status != 200 || !lido.falha.isEmpty()) {
            // The fault is wrapped as JSON with a "message" key so that lerResultado can word it
            // like a failed query.
            const QJsonObject falha{{QStringLiteral("message"), lido.falha}};
            cb({}, lerResultado(status, QJsonDocument(falha).toJson(QJsonDocument::Compact)).erro);
        } else if (!lido.produtos.isEmpty()) {
            cb(lido.produtos, QString());
        } else {
            cb({},
                QStringLiteral("O SPC não mostrou nenhum produto liberado para este operador. "
                               "Fale com a CDL."));
        }
    });
}

} // namespace ConsultaCredito
