#include "ModelosDocumento.h"
#include "ModelosDocumentoInterno.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

// O PDF dos documentos que o programa monta com as suas próprias figuras (os
// laudos com dezenas de fotos): as figuras vão como recursos, nunca como texto.
namespace ModelosDocumento {

QByteArray documentoParaPdf(
    const QString& html, const Figuras& figuras, QString* erro, const Progresso& progresso)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        if (erro)
            *erro = buffer.errorString();
        return {};
    }
    {
        QPdfWriter pdf(&buffer);
        Interno::prepararPagina(pdf);

        DocumentoSeguro doc;
        doc.setDefaultFont(fontePadrao());
        for (auto it = figuras.cbegin(); it != figuras.cend(); ++it) {
            QImage img = imagemDeBytes(it.value());
            if (img.isNull()) {
                qWarning().noquote()
                    << "[ModelosDocumento] figura que não decodifica:" << it.key().left(120);
                img = QImage(1, 1, QImage::Format_ARGB32);
                img.fill(Qt::transparent);
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(it.key()), img);
        }
        doc.documentLayout()->setPaintDevice(&pdf);
        const QSizeF pagina(pdf.width(), pdf.height());
        doc.setPageSize(pagina);
        doc.setHtml(html);
        carregarImagensEmbutidas(&doc);

        // Página a página (o que QTextDocument::print faz), para contar o progresso.
        const int total = doc.pageCount();
        QPainter p;
        if (!p.begin(&pdf)) {
            if (erro)
                *erro = QStringLiteral("Não foi possível começar o PDF.");
            return {};
        }
        for (int i = 0; i < total; ++i) {
            if (i > 0 && !pdf.newPage()) {
                if (erro)
                    *erro = QStringLiteral("Não foi possível abrir a página %1 do PDF.").arg(i + 1);
                return {};
            }
            const QRectF vista(0, i * pagina.height(), pagina.width(), pagina.height());
            p.save();
            p.translate(0, -vista.top());
            p.setClipRect(vista);
            QAbstractTextDocumentLayout::PaintContext contexto;
            contexto.clip = vista;
            contexto.palette.setColor(QPalette::Text, Qt::black);
            doc.documentLayout()->draw(&p, contexto);
            p.restore();
            if (progresso)
                progresso(i + 1, total);
        }
        p.end();
    }
    buffer.close();
    return bytes;
}

} // namespace ModelosDocumento
