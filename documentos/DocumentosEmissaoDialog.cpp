/*
 * Opens the modal dialog that issues a document for one record and hands it the function that
 * stores each PDF. The person's action arrives at `emitir` with a label in hand, while contracts
 * and entries first have theirs read from the database, and the dialog opens only if that read
 * worked.
 */
#include "DocumentosEmissaoDialog.h"

#include "Caixas.h"
#include "DocumentosEmissao.h"
#include "EmitirDocumentoDialog.h"
#include "Lancamentos.h"

#include <QDebug>

namespace DocumentosVindara {

void emitir(QWidget* parent, const QString& contexto, qint64 idRegistro, const QString& rotulo)
{
    // The context and id are copied into the callback, which the dialog can call to save. The
    // message goes back through `erro`, and the new row's id is not requested.
    EmitirDocumentoDialog dialogo(
        contexto, idRegistro, rotulo,
        [contexto, idRegistro](const QString& nome, const QByteArray& pdf, QString* erro) {
            return guardarPdf(contexto, idRegistro, nome, pdf, erro);
        },
        QStringLiteral("em Documentos"), parent);
    dialogo.exec();
}

namespace {

// Returns whether the caller may go on. On failure the technical text goes only to the log, with
// the record's id, and the user sees a plain message.
bool rotuloLido(QWidget* parent, bool ok, const QString& qual, qint64 id, const QString& erro)
{
    if (ok)
        return true;
    qWarning().noquote() << "[Documentos] rótulo do" << qual << id << "não lido:" << erro;
    Caixas::alertar(parent, QStringLiteral("Documento"),
        QStringLiteral("Não foi possível ler o %1 para o documento. Nada foi emitido; tente de "
                       "novo.")
            .arg(qual));
    return false;
}

} // namespace

void emitirContrato(QWidget* parent, qint64 idContrato)
{
    bool ok = false;
    QString erro;
    const QString rotulo = rotuloContrato(idContrato, &ok, &erro);
    if (rotuloLido(parent, ok, QStringLiteral("contrato"), idContrato, erro))
        emitir(parent, QStringLiteral("contrato"), idContrato, rotulo);
}

void emitirLancamento(QWidget* parent, qint64 idLancamento)
{
    bool ok = false;
    QString erro;
    const QString rotulo = Lancamentos::rotulo(idLancamento, &ok, &erro);
    if (rotuloLido(parent, ok, QStringLiteral("lançamento"), idLancamento, erro))
        emitir(parent, QStringLiteral("lancamento"), idLancamento, rotulo);
}

} // namespace DocumentosVindara
