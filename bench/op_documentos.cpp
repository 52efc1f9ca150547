/*
 * Times the conversion of a three-receipt HTML text with an embedded logo into PDF, next to Qt's
 * own printing of the same text. preparar sets up the models, draws the logo, fills the shared
 * html string and refuses to go on unless a trial PDF has exactly three pages. The measured call
 * and base then only read that string, so it must be filled before either runs. The cleanup
 * empties it and sets a default configuration again.
 */
#include "Bench.h"
#include "ModelosDocumento.h"
#include "Texto.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QTextDocument>

// HTML para PDF de um recibo de três páginas com logotipo, contra o
// QTextDocument::print cru num QPdfWriter com o mesmo HTML.
namespace {

QString html;

QString recibo(const QString& logo, int n)
{
    QString linhas;
    // The row number is also the day of March, padded to two digits, so the count must stay within
    // 31. The amount grows by 789 a row, starting at 124245.
    for (int i = 1; i <= 22; ++i)
        linhas += QStringLiteral("<tr><td>%1</td><td>Lançamento %2 — aluguel, condomínio e "
                                 "IPTU</td><td align=\"right\">%3</td></tr>")
                      .arg(QStringLiteral("%1/03/2026").arg(i, 2, 10, QLatin1Char('0')))
                      .arg(i)
                      .arg(Texto::reais(123456 + i * 789));
    // Each arg call fills the lowest marker left. The last one fills %3, %4 and %5 together, so a
    // percent sign followed by a digit inside the rows would not be taken for a marker.
    return QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"0\"><tr>"
        "<td width=\"128\" valign=\"middle\"><img src=\"%1\" width=\"116\" height=\"58\">"
        "</td><td valign=\"middle\"><span style=\"font-size:10pt;\"><b>Imobiliária "
        "Exemplo Ltda.</b><br>CRECI 12.345-J<br>Rua das Acácias, 45 — Centro</span></td>"
        "</tr><tr><td colspan=\"2\"><hr></td></tr></table>"
        "<h2 align=\"center\">Recibo de aluguel nº %2/2026</h2>"
        "<p>Recebemos de <b>José Antônio Araújo</b>, CPF 123.456.789-09, a importância de "
        "<b>R$ 2.345,67</b> (%3), referente aos lançamentos abaixo.</p>"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>"
        "<th>Data</th><th>Descrição</th><th>Valor (R$)</th></tr>%4</table>"
        "<p>Florianópolis, %5.</p><p align=\"center\">______________________________<br>"
        "Imobiliária Exemplo</p>")
        .arg(logo)
        .arg(n)
        .arg(ModelosDocumento::valorPorExtenso(234567), linhas,
            ModelosDocumento::dataPorExtenso(QDate(2026, 3, 10)));
}

bool preparar(const Bench::Parametros&, QString* erro)
{
    // Letras e desenho de página pedem QGuiApplication; num QCoreApplication o Qt aborta.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        *erro = QStringLiteral("precisa de QGuiApplication (QT_QPA_PLATFORM=offscreen) no "
                               "vindara-bench");
        return false;
    }
    ModelosDocumento::Config c;
    c.nomeAplicacao = QStringLiteral("Vindara");
    ModelosDocumento::configurar(c);

    QImage img(400, 200, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is encoded; an image should not be
        // read while a painter is still active on it.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(20, 90, 160));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(10, 10, 380, 180, 30, 30);
    }
    // The logo travels inside the HTML, so neither side has to open an image file.
    const QString logo = ModelosDocumento::imagemParaDataUri(img);
    html.clear();
    for (int i = 1; i <= 3; ++i) {
        // The break comes before receipts 2 and 3 only; one before the first could add a page and
        // fail the count below.
        if (i > 1)
            html += QStringLiteral("<p style=\"page-break-before: always\"></p>");
        html += recibo(logo, i);
    }
    QTemporaryFile arquivo;
    if (!arquivo.open() || arquivo.write(ModelosDocumento::htmlParaPdf(html)) <= 0) {
        *erro = QStringLiteral("não deu para gravar o PDF de teste");
        return false;
    }
    // Flushes the PDF to disk for QPdfDocument. The temporary file keeps its name after closing
    // and is removed when the object is destroyed.
    arquivo.close();
    QPdfDocument lido;
    lido.load(arquivo.fileName());
    const int paginas = lido.pageCount();
    if (paginas != 3) {
        *erro = QStringLiteral("o recibo de teste saiu com %1 páginas, não 3").arg(paginas);
        return false;
    }
    return true;
}

void base()
{
    // Bytes, buffer and writer are declared in this order so that they are destroyed in reverse,
    // with the writer going before the buffer it writes to.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&pdf);
}

const bool registrado = Bench::registrar({
    QStringLiteral("documento: HTML para PDF (recibo de 3 páginas com logotipo)"),
    preparar,
    [] { ModelosDocumento::htmlParaPdf(html); },
    base,
    {},
    [] {
        html.clear();
        ModelosDocumento::configurar({});
    },
    QStringLiteral("até 1,3× a base"),
});

} // namespace
