#include "DocumentosEmissaoDialog.h"

#include "DocumentosEmissao.h"
#include "EmitirDocumentoDialog.h"

namespace DocumentosVindara {

void emitir(QWidget* parent, const QString& contexto, qint64 idRegistro, const QString& rotulo)
{
    EmitirDocumentoDialog dialogo(
        contexto, idRegistro, rotulo,
        [contexto, idRegistro](const QString& nome, const QByteArray& pdf, QString* erro) {
            return guardarPdf(contexto, idRegistro, nome, pdf, erro);
        },
        QStringLiteral("em Documentos"), parent);
    dialogo.exec();
}

} // namespace DocumentosVindara
