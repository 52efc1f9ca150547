/*
 * Turns HTML and a set of figures into PDF bytes. The drawing runs in a callback given to
 * Interno::escreverPdf, which supplies the writer and the document; images go in first, then the
 * HTML, then the pages are drawn in turn.
 */
#include "ModelosDocumento.h"
#include "ModelosDocumentoInterno.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

// O PDF dos documentos que o programa monta com as suas próprias figuras (os
// laudos com dezenas de fotos): as figuras vão como recursos, nunca como texto.
namespace ModelosDocumento {

QByteArray documentoParaPdf(
    const QString& html, const Figuras& figuras, QString* erro, const Progresso& progresso)
{
    return Interno::escreverPdf(
        [&](QPdfWriter& pdf, DocumentoSeguro& doc, QString* e) {
            // Each key must match the image address used in the HTML.
            for (auto it = figuras.cbegin(); it != figuras.cend(); ++it) {
                QImage img = imagemDeBytes(it.value());
                if (img.isNull()) {
                    qWarning().noquote()
                        << "[ModelosDocumento] figura que não decodifica:" << it.key().left(120);
                    // A transparent pixel stands in for a figure that can't be decoded, so one bad
                    // photo doesn't stop the document.
                    img = QImage(1, 1, QImage::Format_ARGB32);
                    img.fill(Qt::transparent);
                }
                doc.addResource(QTextDocument::ImageResource, QUrl(it.key()), img);
            }
            doc.setHtml(html);
            carregarImagensEmbutidas(&doc);

            // Página a página (o que QTextDocument::print faz), para contar o progresso.
            const QSizeF pagina = doc.pageSize();
            // Counted after the images are loaded, since their sizes affect the page breaks.
            const int total = doc.pageCount();
            QPainter p;
            if (!p.begin(&pdf)) {
                if (e)
                    *e = QStringLiteral("Não foi possível começar o PDF.");
                return false;
            }
            for (int i = 0; i < total; ++i) {
                // The writer already starts on a first page.
                if (i > 0 && !pdf.newPage()) {
                    if (e)
                        *e = QStringLiteral("Não foi possível abrir a página %1 do PDF.")
                                 .arg(i + 1);
                    return false;
                }
                // With pages 1000 high, the third covers 2000 to 3000, and the painter shifts up
                // by 2000.
                const QRectF vista(0, i * pagina.height(), pagina.width(), pagina.height());
                p.save();
                p.translate(0, -vista.top());
                p.setClipRect(vista);
                QAbstractTextDocumentLayout::PaintContext contexto;
                contexto.clip = vista;
                // Keeps default text black whatever the application's palette.
                contexto.palette.setColor(QPalette::Text, Qt::black);
                doc.documentLayout()->draw(&p, contexto);
                p.restore();
                if (progresso)
                    progresso(i + 1, total);
            }
            p.end();
            return true;
        },
        erro);
}

} // namespace ModelosDocumento
