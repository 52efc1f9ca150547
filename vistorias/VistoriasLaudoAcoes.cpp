/*
 * Turns a stored inspection into a PDF report, files it among the contract's documents and opens
 * it. Both public functions read the inspection, build its HTML along with its photos and hand
 * them to one shared path, which draws the PDF behind a progress bar, then stores it, then opens
 * it. A step that fails warns the user and ends with 0, save the opening, which comes after the
 * storing and so still gives the new id. The comparative report also passes a callback that ties
 * the new document to the exit inspection.
 */
#include "VistoriasLaudoAcoes.h"

#include "Caixas.h"
#include "ModelosDocumento.h"
#include "Vistorias.h"

#include <QDebug>
#include <QProgressDialog>

namespace VistoriasLaudoAcoes {

namespace {

// Guarda o PDF nos documentos do contrato e o abre. 0 quando nada ficou guardado.
qint64 guardarEAbrir(QWidget* pai, qint64 idContrato, const QString& nome, const QByteArray& pdf,
    const Vistorias::AposGuardar& depois)
{
    QString erro;
    qint64 idDoc = 0;
    if (!Vistorias::guardarLaudo(idContrato, nome, pdf, depois, &idDoc, &erro)) {
        Caixas::alertar(pai, QStringLiteral("Vistoria"),
            QStringLiteral("Não foi possível guardar o laudo em Documentos:\n") + erro);
        return 0;
    }
    QString erroAbrir, caminho;
    // caminho is handed on to the alert, so the user can be told which file failed to open.
    if (!ModelosDocumento::salvarEAbrir(nome, pdf, &erroAbrir, &caminho))
        Caixas::alertarArquivo(pai, QStringLiteral("Vistoria"),
            QStringLiteral("O laudo foi guardado em Documentos, mas não abriu:\n") + erroAbrir,
            caminho);
    return idDoc;
}

// O PDF do HTML e das suas fotos, guardado e aberto. As páginas desenhadas
// aparecem numa barra quando passam de um instante.
qint64 emitir(QWidget* pai, const Vistorias::Vistoria& v, bool comparativo, const QString& html,
    const ModelosDocumento::Figuras& fotos, const QString& falhaPdf,
    const Vistorias::AposGuardar& depois)
{
    // The null button text leaves the dialog without a cancel button, and the 0 to 0 range shows a
    // busy bar until the page total is known.
    QProgressDialog progresso(QStringLiteral("Gerando o PDF do laudo..."), QString(), 0, 0, pai);
    progresso.setWindowTitle(QStringLiteral("Vistoria"));
    progresso.setWindowModality(Qt::WindowModal);
    progresso.setMinimumDuration(300);
    progresso.setValue(0);
    QString erro;
    const QByteArray pdf = ModelosDocumento::documentoParaPdf(
        html, fotos, &erro, [&progresso](int feitas, int total) {
            // The total arrives only with the calls, so the range is set before the value that has
            // to fit in it.
            progresso.setMaximum(total);
            progresso.setValue(feitas);
        });
    // Closed before the alerts below, so the window-modal bar does not stay up along with them.
    progresso.close();
    // An empty array is the sign of failure: the technical cause goes to the log, the caller's
    // sentence to the user.
    if (pdf.isEmpty()) {
        qWarning().noquote() << "[Vistorias] PDF do laudo:" << erro;
        Caixas::alertar(pai, QStringLiteral("Vistoria"), falhaPdf);
        return 0;
    }
    return guardarEAbrir(pai, v.id_contrato, Vistorias::nomeDoLaudo(v, comparativo), pdf, depois);
}

} // namespace

qint64 emitirLaudo(QWidget* pai, qint64 idVistoria)
{
    QString erro;
    bool lida = false;
    const Vistorias::Vistoria v = Vistorias::carregar(idVistoria, &lida, &erro);
    if (!lida) {
        Caixas::alertar(pai, QStringLiteral("Vistoria"), erro);
        return 0;
    }
    ModelosDocumento::Figuras fotos;
    const QString html = Vistorias::laudoHtml(idVistoria, &erro, &fotos);
    // Empty HTML means failure, with the reason in erro.
    if (html.isEmpty()) {
        Caixas::alertar(pai, QStringLiteral("Vistoria"), erro);
        return 0;
    }
    return emitir(
        pai, v, false, html, fotos, QStringLiteral("Não foi possível gerar o PDF do laudo."), {});
}

qint64 emitirLaudoComparativo(QWidget* pai, qint64 idSaida)
{
    QString erro;
    bool lida = false;
    const Vistorias::Vistoria s = Vistorias::carregar(idSaida, &lida, &erro);
    if (!lida) {
        Caixas::alertar(pai, QStringLiteral("Vistoria"), erro);
        return 0;
    }
    ModelosDocumento::Figuras fotos;
    const QString html = Vistorias::laudoComparativoHtml(idSaida, &erro, &fotos);
    if (html.isEmpty()) {
        Caixas::alertar(pai, QStringLiteral("Vistoria"), erro);
        return 0;
    }
    // A linha nova e o apontamento da vistoria entram juntos ou nenhum.
    return emitir(pai, s, true, html, fotos,
        QStringLiteral("Não foi possível gerar o PDF do laudo comparativo."),
        [idSaida](qint64 idDoc, QString* erroAnotacao) {
            return Vistorias::anotarComparativo(idSaida, idDoc, erroAnotacao);
        });
}

} // namespace VistoriasLaudoAcoes
