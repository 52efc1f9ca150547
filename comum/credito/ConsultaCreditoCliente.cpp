#include "ConsultaCredito.h"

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
    volatile char* p = b.data();
    for (qsizetype i = 0; i < b.size(); ++i)
        p[i] = 0;
}

// Basic com o operador e a senha; a senha do chamador sai zerada e vazia.
void autenticar(QNetworkRequest& pedido, const Config& config, QByteArray& senha)
{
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
    pedido.setTransferTimeout(limiteMs);
    return pedido;
}

int statusDe(QNetworkReply* r)
{
    return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

struct LidoProdutos
{
    QList<Produto> produtos;
    QString falha;
};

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
            if (!p.codigo.isEmpty())
                lido.produtos << p;
        }
    }
    return lido;
}

} // namespace

QByteArray corpoConsulta(const Config& config, const QString& tipo, const QString& documento)
{
    const bool pj = tipo == QLatin1String("J");
    QString digitos;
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
    QObject::connect(r, &QNetworkReply::finished, r, [r, cb = std::move(callback)] {
        r->deleteLater();
        const int status = statusDe(r);
        const QByteArray corpo = r->readAll();
        if (status == 0 && r->error() != QNetworkReply::NoError)
            qWarning().noquote() << "[ConsultaCredito] rede:" << r->errorString();
        const Resultado resultado = lerResultado(status, corpo);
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
    QObject::connect(r, &QNetworkReply::finished, r, [r, cb = std::move(callback)] {
        r->deleteLater();
        const int status = statusDe(r);
        const LidoProdutos lido = lerProdutos(r->readAll());
        if (!cb)
            return;
        if (status != 200 || !lido.falha.isEmpty()) {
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
