#include "DocumentosEmissao.h"

#include <QMessageBox>

namespace DocumentosVindara {

void emitir(QWidget* parent, const QString&, qint64, const QString& rotulo)
{
    QMessageBox::information(parent, QStringLiteral("Documento"),
        QStringLiteral("A emissão de documentos para %1 chega com os documentos emitidos.")
            .arg(rotulo.toHtmlEscaped()));
}

} // namespace DocumentosVindara
