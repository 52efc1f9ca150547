/*
 * Renders receipt HTML to PDF bytes in memory and writes such bytes to disk. pdf() reports failure
 * only as an empty array, which gravar() refuses before touching the destination.
 */
#include "Recibo.h"

#include "ModelosDocumento.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace Recibo {

QByteArray pdf(const QString& html)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    {
        // The inner block destroys the document and the writer before the buffer they draw into is
        // closed and its bytes are returned.
        QPdfWriter escritor(&buffer);
        escritor.setPageSize(QPageSize(QPageSize::A4));
        escritor.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        escritor.setTitle(QStringLiteral("Recibo"));
        escritor.setCreator(QStringLiteral("Vindara"));
        ModelosDocumento::DocumentoSeguro doc;
        doc.setDefaultFont(ModelosDocumento::fontePadrao());
        doc.setHtml(html);
        doc.print(&escritor);
    }
    buffer.close();
    return bytes;
}

bool gravar(const QByteArray& pdf, const QString& caminho, QString* erro)
{
    if (pdf.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("o PDF saiu vazio.");
        return false;
    }
    // Grava ao lado e troca no fim: um arquivo antigo nunca fica pela metade.
    QSaveFile arquivo(caminho);
    // A short write skips commit(), and QSaveFile then discards its temporary file, leaving the
    // existing one as it was.
    if (arquivo.open(QIODevice::WriteOnly) && arquivo.write(pdf) == pdf.size() && arquivo.commit())
        return true;
    if (erro)
        *erro = arquivo.errorString();
    return false;
}

} // namespace Recibo
