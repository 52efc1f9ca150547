/*
 * Registers three operations of the NFS-e client: issuing notes over mutual TLS, rendering the
 * DANFSE PDF and reading a stored note. For issuing, the preparation starts a simulator, creates a
 * certificate and signs a stock of DPS documents, which the measured function and its baseline
 * then consume through one shared counter. The PDF and reading pairs instead reuse a single
 * prepared input in each iteration. Network calls are asynchronous, so a local event loop drives
 * each one to its end before the next begins.
 */
#include "Bench.h"
#include "CertificadoA1.h"
#include "Danfse.h"
#include "DpsTeste.h"
#include "OrvalisNfse.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFont>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamReader>

#include <memory>
#include <zlib.h>

// Cliente da NFS-e: uma emissão contra o simulador com TLS mútuo (gerenciador
// novo a cada vez) contra um POST cru do mesmo tamanho numa conexão nova; o PDF
// da DANFSE contra o QTextDocument::print do mesmo HTML; a leitura de uma nota
// de 20 cobranças contra o inflate do zlib e uma passada do QXmlStreamReader.
namespace {

constexpr int emissoesPorMedida = 5;
constexpr int pdfsPorMedida = 5;
constexpr int leiturasPorMedida = 200;

struct Emissoes
{
    // Members are destroyed in reverse order, so the simulator, which was started with this path,
    // is gone before the temporary folder is removed from disk.
    std::unique_ptr<QTemporaryDir> pasta;
    std::unique_ptr<Simulador> sim;
    std::shared_ptr<NfseCore::Certificado> cert;
    QList<std::pair<QString, std::string>> dps; // Id e XML assinado, cada um usado uma vez
    // Index of the next unused document. Both medirEmissao and baseEmissao advance it and neither
    // rewinds it; only a new preparation starts again from zero.
    int proxima = 0;
};

Emissoes* emissoes = nullptr;
volatile qsizetype sumidouro = 0;

bool prepararEmissao(const Bench::Parametros& p, QString* erro)
{
    emissoes = new Emissoes;
    emissoes->pasta = std::make_unique<QTemporaryDir>();
    const QString pasta = emissoes->pasta->path();
    emissoes->sim = Apoio::CertificadoA1::simuladorTls(pasta, erro);
    if (!emissoes->sim)
        return false;
    // Holds the simulator's TLS address for as long as the operation lasts; the cleanup unsets it
    // so that later operations do not inherit it.
    qputenv(
        "VINDARA_NFSE_URL", (emissoes->sim->urlTls() + QStringLiteral("/nfse-nacional")).toUtf8());
    Apoio::CertificadoA1::Pedido pedido;
    pedido.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
    const QString pfx = Apoio::CertificadoA1::criarPfx(pasta, QStringLiteral("a1"), pedido, erro);
    if (pfx.isEmpty())
        return false;
    emissoes->cert = OrvalisNfse::abrirCertificado(pfx, pedido.senha, *erro);
    if (!emissoes->cert)
        return false;
    // Operação e base, com folga para a medida de aquecimento.
    const int total = 2 * (p.vezes + 2) * emissoesPorMedida;
    // Each call to the measured function or the baseline takes five documents. With vezes = 5 the
    // total is 2 * (5 + 2) * 5 = 70, enough for 14 calls, seven on each side. Signing them all
    // here keeps that cost out of both timings.
    for (int i = 1; i <= total; ++i) {
        const NfseCore::Dps d = Apoio::DpsTeste::honorarios(i);
        std::string falha;
        std::string xml = NfseCore::gerarDps(d, *emissoes->cert, falha);
        if (xml.empty()) {
            *erro = QString::fromStdString(falha);
            return false;
        }
        emissoes->dps.append({QString::fromStdString(NfseCore::idDps(d)), std::move(xml)});
    }
    return true;
}

void medirEmissao()
{
    for (int i = 0; i < emissoesPorMedida; ++i) {
        // id and xml refer to the element inside the list, and the lambda below captures xml by
        // reference. That holds because nothing is appended to the list after the preparation, and
        // the loop is left only once the answer has come.
        const auto& [id, xml] = emissoes->dps.at(emissoes->proxima++);
        QEventLoop laco;
        bool emitida = false;
        OrvalisNfse::emitir(
            emissoes->cert, QStringLiteral("2"), id, false, [&xml](QString*) { return xml; },
            [&](const OrvalisNfse::Resposta& r) {
                // The result is stored before quit(), since the code after exec() reads it. A
                // quit() issued before exec() starts has no effect, so this relies on the answer
                // arriving while the loop is running.
                emitida = r.situacao == QLatin1String("emitida");
                laco.quit();
            },
            nullptr);
        laco.exec();
        sumidouro = sumidouro + emitida;
    }
}

void baseEmissao()
{
    for (int i = 0; i < emissoesPorMedida; ++i) {
        const auto& par = emissoes->dps.at(emissoes->proxima++);
        // The body is a JSON object with a single field: the signed XML, gzipped and then turned
        // into Base64. Compressing it is part of the baseline's time.
        QJsonObject corpo;
        corpo.insert(QStringLiteral("dpsXmlGZipB64"),
            QString::fromLatin1(
                OrvalisNfse::gzip(QByteArray::fromStdString(par.second)).toBase64()));
        const QByteArray json = QJsonDocument(corpo).toJson(QJsonDocument::Compact);
        QNetworkAccessManager rede; // conexão nova a cada POST
        QNetworkRequest req(
            QUrl(OrvalisNfse::urlBase(QStringLiteral("2")) + QStringLiteral("/nfse")));
        req.setSslConfiguration(OrvalisNfse::configuracaoTls(*emissoes->cert));
        req.setRawHeader("Accept", "application/json");
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // Turning HTTP/2 off keeps this request on HTTP/1.1.
        req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QNetworkReply* r = rede.post(req, json);
        QEventLoop laco;
        // Connecting after the post is early enough, because the reply only makes progress once
        // the event loop runs.
        QObject::connect(r, &QNetworkReply::finished, &laco, &QEventLoop::quit);
        laco.exec();
        const QJsonObject o = QJsonDocument::fromJson(r->readAll()).object();
        sumidouro = sumidouro + o.value(QStringLiteral("chaveAcesso")).toString().size();
        // The reply is a child of the manager; deleting it here detaches it first, so the
        // manager's destructor does not touch it again.
        delete r;
    }
}

// ---- PDF ----

Danfse::Dados nota;
QString paginaPronta;
QImage qrPronto;

// Builds the HTML and the QR image once, so that basePdf pays only for laying out and printing.
// medirPdf starts from the same nota but goes through the whole of Danfse::pdf.
bool prepararPdf(const Bench::Parametros&, QString*)
{
    nota = {};
    nota.competencia = QStringLiteral("2026-03");
    nota.referencia = QStringLiteral("Bloco A/12");
    nota.chaveAcesso = QString(50, QLatin1Char('3'));
    nota.numeroNfse = QStringLiteral("12");
    nota.prestadorNome = QStringLiteral("Condomínio Ipê");
    nota.prestadorDocumento = QStringLiteral("11.222.333/0001-81");
    nota.tomadorNome = QStringLiteral("Diego Alves");
    nota.descricaoServico = QStringLiteral("Cota condominial de março\nCasa 1");
    for (int i = 1; i <= 20; ++i)
        nota.cobrancas.append({QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
            QStringLiteral("Cobrança %1").arg(i), 10.5 * i});
    // Matches the items above: 10.5 * (1 + 2 + ... + 20) = 10.5 * 210 = 2205.
    nota.valorServico = nota.valorLiquido = 2205;
    paginaPronta = Danfse::html(nota);
    // This document is only a carrier: incluirQrCode stores the image in it as a resource, and the
    // lookup under the same URL takes it out again. A null image fails the preparation.
    QTextDocument d;
    Danfse::incluirQrCode(&d, nota);
    qrPronto = d.resource(
                    QTextDocument::ImageResource, QUrl(QStringLiteral("orvalis-nfse://qrcode.png")))
                   .value<QImage>();
    return !qrPronto.isNull();
}

void medirPdf()
{
    for (int i = 0; i < pdfsPorMedida; ++i)
        sumidouro = sumidouro + Danfse::pdf(nota).size();
}

void basePdf()
{
    for (int i = 0; i < pdfsPorMedida; ++i) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // The writer and the document live in their own block, so both are destroyed before
            // the size of bytes is read.
            QPdfWriter escritor(&buffer);
            escritor.setPageSize(QPageSize(QPageSize::A4));
            escritor.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
            QTextDocument documento;
            QFont fonte;
            fonte.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                QStringLiteral("DejaVu Sans")});
            fonte.setPointSize(9);
            documento.setDefaultFont(fonte);
            documento.setHtml(paginaPronta);
            // The image has to be registered under the URL used by the page before print(), which
            // is when it is drawn.
            documento.addResource(QTextDocument::ImageResource,
                QUrl(QStringLiteral("orvalis-nfse://qrcode.png")), qrPronto);
            documento.print(&escritor);
        }
        sumidouro = sumidouro + bytes.size();
    }
}

// ---- Leitura da nota guardada ----

QString guardada;

bool prepararLeitura(const Bench::Parametros&, QString* erro)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFSe versao=\"1.01\" "
                     "xmlns=\"http://www.sped.fazenda.gov.br/nfse\"><infNFSe Id=\"NFS"
        + QByteArray(50, '3')
        + "\"><xLocEmi>Campinas</xLocEmi><xLocPrestacao>Campinas</xLocPrestacao><nNFSe>12</nNFSe>"
          "<xTribNac>Condomínio</xTribNac><dhProc>2026-03-10T14:22:05-03:00</dhProc><emit><CNPJ>"
          "11222333000181</CNPJ><xNome>Condomínio Ipê</xNome><enderNac><xLgr>Rua "
          "X</xLgr><nro>1</nro>"
          "<xBairro>Centro</xBairro><UF>SP</UF><CEP>13010000</CEP></enderNac></emit><valores><vLiq>"
          "2205.00</vLiq></valores><DPS versao=\"1.01\"><infDPS Id=\"DPS"
        + QByteArray(42, '1')
        + "\"><tpAmb>2</tpAmb><serie>1</serie><nDPS>5</nDPS><dCompet>2026-03-01</"
          "dCompet><toma><CPF>"
          "52998224725</CPF><xNome>Diego "
          "Alves</xNome></toma><serv><cServ><cTribNac>990501</cTribNac>"
          "<xDescServ>Cota de março</xDescServ></cServ></serv><valores><vServPrest><vServ>2205.00"
          "</vServ></vServPrest></valores><IBSCBS><imovel><gUnidImob><inscImobFisc>1</inscImobFisc>"
          "<end><CEP>13010000</CEP><xLgr>Alameda</xLgr><nro>1</nro></end></gUnidImob></imovel>"
          "<condominios><dVencOrig>2026-03-10</dVencOrig>";
    // The type cycles through 1 to 5 and then 99: item 5 gets 5, item 6 gets 99 and item 7 gets 1
    // again. The amounts go from 10.50 to 210.00 and add up to the 2205.00 written in vLiq and
    // vServ.
    for (int i = 1; i <= 20; ++i)
        xml += "<gCobranca><tpCobranca>" + QByteArray::number(i % 6 == 0 ? 99 : i % 6)
            + "</tpCobranca><xTpCobranca>Rateio " + QByteArray::number(i)
            + "</xTpCobranca><vCobranca>" + QByteArray::number(10.5 * i, 'f', 2)
            + "</vCobranca></gCobranca>";
    xml += "</condominios><valores><trib><CST>410</CST><cClassTrib>410012</cClassTrib></trib>"
           "</valores></IBSCBS></infDPS></DPS></infNFSe><Signature "
           "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature></NFSe>";
    // lerNota takes the note as Base64 of the gzipped XML, so the baseline has to undo the same
    // two layers before it can parse.
    guardada = QString::fromLatin1(OrvalisNfse::gzip(xml).toBase64());
    Danfse::Dados d;
    // Reading the note once here proves that the input is valid and yields all 20 items. The
    // generic message is used only when lerNota left no reason of its own.
    if (!Danfse::lerNota(guardada, d, erro) || d.cobrancas.size() != 20) {
        if (erro->isEmpty())
            *erro = QStringLiteral("a nota de teste não deu 20 cobranças");
        return false;
    }
    return true;
}

void medirLeitura()
{
    for (int i = 0; i < leiturasPorMedida; ++i) {
        // A new Dados for each pass, so that no items carry over from the previous one.
        Danfse::Dados d;
        Danfse::lerNota(guardada, d);
        sumidouro = sumidouro + d.cobrancas.size();
    }
}

void baseLeitura()
{
    for (int i = 0; i < leiturasPorMedida; ++i) {
        const QByteArray gz = QByteArray::fromBase64(guardada.toLatin1());
        // The single inflate call needs the whole XML to fit in these 64 KB. The prepared note
        // takes only a few KB; a much larger one would come out cut short.
        QByteArray xml(64 * 1024, '\0');
        z_stream z{};
        inflateInit2(&z, 15 + 16);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.constData()));
        z.avail_in = static_cast<uInt>(gz.size());
        z.next_out = reinterpret_cast<Bytef*>(xml.data());
        z.avail_out = static_cast<uInt>(xml.size());
        inflate(&z, Z_FINISH);
        // Cuts off the unused zeros after the XML, which the reader would otherwise meet as
        // invalid content. It uses total_out, the number of bytes inflate really wrote.
        xml.truncate(static_cast<qsizetype>(z.total_out));
        inflateEnd(&z);
        QXmlStreamReader r(xml);
        int cobrancas = 0;
        // atEnd() also becomes true after a parsing error, so malformed XML ends the loop instead
        // of holding it. Only start tags are counted, which gives one per item.
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement
                && r.name() == QLatin1String("gCobranca"))
                ++cobrancas;
        sumidouro = sumidouro + cobrancas;
    }
}

const bool registradoEmissao = Bench::registrar({
    QStringLiteral("nfse: emissão pelo TLS mútuo (x5)"),
    prepararEmissao,
    medirEmissao,
    baseEmissao,
    {},
    [] {
        delete emissoes;
        emissoes = nullptr;
        qunsetenv("VINDARA_NFSE_URL");
    },
    QStringLiteral("até 1,3× um POST cru com TLS mútuo numa conexão nova"),
});

const bool registradoPdf = Bench::registrar({
    QStringLiteral("nfse: PDF da DANFSE com 20 cobranças (x5)"),
    prepararPdf,
    medirPdf,
    basePdf,
    {},
    [] { paginaPronta.clear(); },
    QStringLiteral("até 1,3× o QTextDocument::print do mesmo HTML"),
});

const bool registradoLeitura = Bench::registrar({
    QStringLiteral("nfse: lerNota de 20 cobranças (x200)"),
    prepararLeitura,
    medirLeitura,
    baseLeitura,
    {},
    [] { guardada.clear(); },
    QStringLiteral("até 2× o inflate do zlib e uma passada do QXmlStreamReader"),
});

} // namespace
