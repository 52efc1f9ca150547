/*
 * Lays a Danfse::Dados out as an HTML page and prints it to an A4 PDF in memory. html() builds the
 * page from small helpers that escape the fields and drop empty rows, and it refers to the QR
 * image by a private address. incluirQrCode() registers the image under that same address in the
 * document, so a caller that shows html() by itself must call it too, as pdf() does before
 * printing. Whether the note is taxable decides which sections appear. nomeArquivo() builds the
 * matching file name from the same record.
 */
#include "Danfse.h"
#include "Dinheiro.h"
#include "OrvalisNfse.h"
#include "Texto.h"
#include "TextoDocumento.h"

#include <QBuffer>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <qrcodegen/qrcodegen.hpp>

#include <cmath>

namespace Danfse {

namespace {

// The image tag in html() and the resource added by incluirQrCode() must use this same address, or
// the page shows no QR.
const QString recursoQr = QStringLiteral("orvalis-nfse://qrcode.png");

// Nenhum campo de uma nota passa disto; mais que isso (de um arquivo estranho)
// faria a página levar minutos.
constexpr qsizetype maiorCampo = 4000;
// Needed apart from the reader's limit, because the record may hold charges that did not come from
// the XML.
constexpr int maisCobrancasNaPagina = 200;

// Cuts before escaping, so an entity such as &amp; is not split in half. A field of 4001
// characters shows its first 4000 and an ellipsis.
QString esc(const QString& s)
{
    if (s.size() > maiorCampo)
        return (s.left(maiorCampo) + QStringLiteral("…")).toHtmlEscaped();
    return s.toHtmlEscaped();
}

// The title is escaped here, but the rows go in as they are: they must be finished HTML whose
// values were already escaped.
QString secao(const QString& titulo, const QString& linhas)
{
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"1\" "
                          "style=\"border-collapse:collapse; border-color:#999; margin-top:8px;\">"
                          "<tr><td colspan=\"2\" bgcolor=\"#E8ECEF\"><b>%1</b></td></tr>%2</table>")
        .arg(esc(titulo), linhas);
}

// A six-character code is split in pairs, "123456" into "12.34.56"; other lengths stay as they
// are. The result is plain text, which linhaTabela() escapes.
QString codigoDoServico(const Dados& d)
{
    const QString& c = d.codigoServico;
    QString t = c.size() == 6
        ? c.left(2) + QLatin1Char('.') + c.mid(2, 2) + QLatin1Char('.') + c.mid(4, 2)
        : c;
    if (!d.descricaoCodigo.isEmpty())
        t += QStringLiteral(" - ") + d.descricaoCodigo;
    return t;
}

QString textoIss(const Dados& d)
{
    if (!d.tributavel)
        return QStringLiteral("Não incide (operações condominiais)");
    // With a rate of "2.00" and a tax of 10, the text reads "Alíquota 2,00%" followed by the
    // amount. Without a rate it starts with "Tributável".
    QString t = d.aliquota.isEmpty() ? QStringLiteral("Tributável")
                                     : QStringLiteral("Alíquota ")
            + QString(d.aliquota).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
    // Compares with less than half a cent instead of zero, so a floating-point residue is not
    // printed as a zero amount while one cent still shows.
    if (d.valorIss > 0.004)
        t += QStringLiteral(" - ") + dinheiro(d.valorIss);
    return t;
}

} // namespace

QString dinheiro(double valor)
{
    // Os valores da nota vêm do XML com duas casas: o centavo mais perto.
    return Texto::dinheiroNoDocumento(Dinheiro::deReais(valor));
}

// A blank value yields no row at all, which lets callers chain optional fields without testing
// them. Both arguments must be plain text, since markup in them would be escaped and shown
// literally.
QString linhaTabela(const QString& rotulo, const QString& valor)
{
    if (valor.trimmed().isEmpty())
        return QString();
    return QStringLiteral("<tr><td width=\"30%\"><span style=\"color:#555;\">%1</span></td>"
                          "<td>%2</td></tr>")
        .arg(esc(rotulo), esc(valor));
}

// Builds the page from top to bottom: warnings, issuer, note header with the QR, the sections and
// the footer. Text taken from the record passes through esc(), directly or through linhaTabela(),
// before it joins the markup.
QString html(const Dados& d)
{
    const QString consulta = OrvalisNfse::linkConsultaPublica(d.chaveAcesso);
    QString h = QStringLiteral("<html><body style=\"font-size:9pt;\">");
    if (d.cancelada) {
        h += QStringLiteral(
            "<p align=\"center\" style=\"color:#C0392B; font-size:16pt;\"><b>NOTA CANCELADA");
        if (!d.canceladaEm.isEmpty())
            h += QStringLiteral(" EM ") + esc(d.canceladaEm);
        h += QStringLiteral("</b></p>");
    }
    if (d.teste)
        h += QStringLiteral(
            "<p align=\"center\" style=\"color:#C0392B; font-size:12pt;\"><b>NOTA DE "
            "TESTE (produção restrita) - SEM VALOR FISCAL</b></p>");

    QStringList emitente;
    emitente << QStringLiteral("<span style=\"font-size:12pt;\"><b>") + esc(d.prestadorNome)
            + QStringLiteral("</b></span>");
    // Relies on the number being already formatted: a CPF such as "123.456.789-01" has 14
    // characters, while a formatted CNPJ has 18. A bare 14-digit CNPJ would be labelled CPF.
    emitente << (d.prestadorDocumento.size() == 14 ? QStringLiteral("CPF ")
                                                   : QStringLiteral("CNPJ "))
            + esc(d.prestadorDocumento);
    if (!d.prestadorEndereco.isEmpty())
        emitente << esc(d.prestadorEndereco);
    // Phone and e-mail share one line, and the separator appears only when both exist.
    QStringList contato;
    if (!d.prestadorFone.isEmpty())
        contato << esc(d.prestadorFone);
    if (!d.prestadorEmail.isEmpty())
        contato << esc(d.prestadorEmail);
    if (!contato.isEmpty())
        emitente << contato.join(QStringLiteral(" &nbsp;·&nbsp; "));
    h += QStringLiteral("<p>") + emitente.join(QStringLiteral("<br>")) + QStringLiteral("</p>");

    h += QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\" border=\"1\" "
        "style=\"border-collapse:collapse; border-color:#999; margin-top:6px;\"><tr><td>");
    h += QStringLiteral(
        "<p style=\"font-size:13pt;\"><b>DANFSe</b> - Documento Auxiliar da NFS-e</p>");
    h += QStringLiteral("<p style=\"font-size:11pt;\">NFS-e nº <b>")
        + esc(d.numeroNfse.isEmpty() ? QStringLiteral("-") : d.numeroNfse)
        + QStringLiteral("</b></p>");
    h += QStringLiteral("<p>Emitida em: ") + esc(d.emitidaEm) + QStringLiteral("<br>Competência: ")
        + esc(d.dataCompetencia);
    if (!d.numeroDps.isEmpty())
        h += QStringLiteral("<br>DPS: série ") + esc(d.serie) + QStringLiteral(", nº ")
            + esc(d.numeroDps);
    if (!d.municipio.isEmpty())
        h += QStringLiteral("<br>Município: ") + esc(d.municipio);
    h += QStringLiteral("</p><p>Chave de acesso:<br><b>") + esc(d.chaveAcesso)
        + QStringLiteral("</b></p>");
    h += QStringLiteral("</td><td width=\"130\" align=\"center\">");
    // The same condition under which incluirQrCode() adds the image, so the page does not point to
    // a resource that was not registered.
    if (!d.chaveAcesso.isEmpty())
        h += QStringLiteral("<img src=\"") + recursoQr
            + QStringLiteral("\" width=\"110\" height=\"110\">");
    h += QStringLiteral("<br><span style=\"font-size:7pt;\">Consulte a autenticidade em<br>")
        + esc(OrvalisNfse::servidores().hostPortal) + QStringLiteral("</span></td></tr></table>");

    // Used only in the taxable title; the condominium note has a fixed one.
    const QString papel
        = d.papelTomador.isEmpty() ? QStringLiteral("PROPRIETÁRIO") : d.papelTomador.toUpper();
    h += secao(d.tributavel ? QStringLiteral("TOMADOR (%1)").arg(papel)
                            : QStringLiteral("TOMADOR (CONDÔMINO)"),
        linhaTabela(QStringLiteral("Nome"), d.tomadorNome)
            + linhaTabela(QStringLiteral("CPF/CNPJ"), d.tomadorDocumento)
            + linhaTabela(QStringLiteral("E-mail"), d.tomadorEmail));
    // The property and the charges belong to the condominium note; a taxable note skips both
    // sections.
    if (!d.tributavel)
        h += secao(QStringLiteral("IMÓVEL"),
            linhaTabela(QStringLiteral("Unidade"), d.referencia)
                + linhaTabela(QStringLiteral("Endereço"), d.imovelEndereco)
                + linhaTabela(QStringLiteral("Inscrição imobiliária"), d.inscricaoImobiliaria));
    // The description takes a row across both columns, so it is written by hand instead of with
    // linhaTabela(). It is escaped first and its line breaks replaced afterwards; the other way
    // round, the break tags would be escaped and printed as text.
    h += secao(QStringLiteral("SERVIÇO"),
        linhaTabela(QStringLiteral("Código do serviço"), codigoDoServico(d))
            + linhaTabela(QStringLiteral("Local da prestação"), d.localPrestacao)
            + QStringLiteral("<tr><td colspan=\"2\">%1</td></tr>")
                  .arg(esc(d.descricaoServico).replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    if (!d.tributavel) {
        QString linhas;
        for (const Cobranca& c : d.cobrancas.mid(0, maisCobrancasNaPagina))
            linhas
                += QStringLiteral("<tr><td width=\"70%\">%1</td><td align=\"right\">%2</td></tr>")
                       .arg(esc(c.descricao), dinheiro(c.valor));
        // States how many were left out, so that a shortened list is not taken for the whole: 230
        // charges show 200 rows and "… e mais 30 cobranças".
        if (d.cobrancas.size() > maisCobrancasNaPagina)
            linhas += QStringLiteral("<tr><td colspan=\"2\">… e mais %1 cobranças</td></tr>")
                          .arg(d.cobrancas.size() - maisCobrancasNaPagina);
        // Built by hand to align with the amounts above, so unlike the linhaTabela() rows it
        // appears even when the due date is empty.
        linhas += QStringLiteral("<tr><td><span style=\"color:#555;\">Vencimento</span></td>"
                                 "<td align=\"right\">%1</td></tr>")
                      .arg(esc(d.vencimento));
        h += secao(QStringLiteral("COBRANÇAS DO CONDOMÍNIO"), linhas);
    }
    QString valores = linhaTabela(QStringLiteral("Valor do serviço"), dinheiro(d.valorServico))
        + linhaTabela(QStringLiteral("ISS"), textoIss(d));
    // The classification is shown only along with a CST; without one the whole row is left out.
    if (!d.cst.isEmpty())
        valores += linhaTabela(QStringLiteral("IBS/CBS"),
            QStringLiteral("CST ") + d.cst
                + (d.classificacaoTributaria.isEmpty()
                        ? QString()
                        : QStringLiteral(", classificação ") + d.classificacaoTributaria));
    valores += QStringLiteral("<tr><td><b>VALOR LÍQUIDO</b></td><td><b>%1</b></td></tr>")
                   .arg(dinheiro(d.valorLiquido));
    h += secao(QStringLiteral("VALORES"), valores);

    h += QStringLiteral("<p style=\"font-size:7pt; color:#555;\">Documento gerado pelo ")
        + esc(OrvalisNfse::textos().programa)
        + QStringLiteral(
            " a partir da NFS-e autorizada pela Sefin Nacional. A nota vale pela chave "
            "de acesso: consulte em ")
        + esc(consulta) + QStringLiteral("</p>");
    h += QStringLiteral("</body></html>");
    return h;
}

// Does nothing without a document or a key. The code holds the public consultation link for the
// key, the same link that html() prints in the footer.
void incluirQrCode(QTextDocument* documento, const Dados& dados)
{
    if (!documento || dados.chaveAcesso.isEmpty())
        return;
    const QByteArray texto = OrvalisNfse::linkConsultaPublica(dados.chaveAcesso).toUtf8();
    QImage imagem;
    // A biblioteca do QR avisa por exceção que o texto não cabe; aqui isso só quer dizer "sem
    // imagem".
    try {
        const qrcodegen::QrCode qr
            = qrcodegen::QrCode::encodeText(texto.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        const int n = qr.getSize();
        // Each module is 4 pixels wide, with a white margin of 16 pixels, or 4 modules, on every
        // side. A code of 29 modules gives an image of 4 * 29 + 32 = 148 pixels, and module (0, 0)
        // starts at (16, 16).
        imagem = QImage(4 * n + 32, 4 * n + 32, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        // Declared inside the block so that the painter has finished with the image before it is
        // handed to the document.
        QPainter p(&imagem);
        p.setPen(Qt::NoPen);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (qr.getModule(x, y))
                    p.fillRect(16 + 4 * x, 16 + 4 * y, 4, 4, Qt::black);
    } catch (...) {
        // The document simply goes on without the resource; no error reaches the caller.
        return;
    }
    documento->addResource(QTextDocument::ImageResource, QUrl(recursoQr), imagem);
}

// Returns an empty array when the buffer cannot be opened. Qt needs a running QGuiApplication for
// the fonts used here.
QByteArray pdf(const Dados& dados)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return QByteArray();
    {
        // The inner block destroys the document and then the writer while the buffer is still
        // open, so anything left to write still reaches bytes before close().
        QPdfWriter escritor(&buffer);
        escritor.setPageSize(QPageSize(QPageSize::A4));
        escritor.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        escritor.setTitle(QStringLiteral("NFS-e ") + dados.numeroNfse);
        escritor.setCreator(OrvalisNfse::textos().programa);
        QTextDocument documento;
        QFont fonte;
        // Tried in order, so a machine without Arial uses the next family it has.
        fonte.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
            QStringLiteral("DejaVu Sans")});
        fonte.setPointSize(9);
        documento.setDefaultFont(fonte);
        documento.setHtml(html(dados));
        // Has to come before print(), which needs the image to draw the page.
        incluirQrCode(&documento, dados);
        documento.print(&escritor);
    }
    buffer.close();
    return bytes;
}

// With period "2025-03", number 123, the test flag and reference "Apto 12", the name is "NFS-e 123
// (teste) - Apto 12 - março-2025.pdf".
QString nomeArquivo(const Dados& d)
{
    QString mes = d.competencia;
    // The period is a year and month, so a first day is added to make a full date. If that does
    // not parse, the period goes into the name as it is.
    const QDate data
        = QDate::fromString(d.competencia + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (data.isValid())
        mes = QLocale(QLocale::Portuguese, QLocale::Brazil)
                  .standaloneMonthName(data.month(), QLocale::LongFormat)
                  .toLower()
            + QLatin1Char('-') + QString::number(data.year());
    // A note without its number yet is named by the DPS number.
    QString nome = QStringLiteral("NFS-e ") + (d.numeroNfse.isEmpty() ? d.numeroDps : d.numeroNfse);
    if (d.teste)
        nome += QStringLiteral(" (teste)");
    if (!d.referencia.isEmpty())
        nome += QStringLiteral(" - ") + d.referencia;
    nome += QStringLiteral(" - ") + mes + QStringLiteral(".pdf");
    // Removed from the finished name, so that characters coming from the reference or the period
    // are covered too: "Bloco A/12" becomes "Bloco A12" and does not turn into a folder. Being
    // static, the expression is built just once.
    static const QRegularExpression proibidos(QStringLiteral("[\\\\/:*?\"<>|]"));
    nome.remove(proibidos);
    return nome;
}

} // namespace Danfse
