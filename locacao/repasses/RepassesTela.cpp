/*
 * Generates an owner's statement PDF for a month, then saves and opens it, showing a message box
 * for each step that fails.
 */
#include "RepassesTela.h"

#include "Caixas.h"
#include "ModelosDocumento.h"
#include "Repasses.h"

namespace RepassesTela {

void avisarDoExtrato(QWidget* pai, const QString& texto)
{
    Caixas::alertar(pai, QStringLiteral("Extrato de repasse"), texto);
}

void abrirExtrato(QWidget* pai, qint64 idPessoa, const QString& competencia)
{
    const Repasses::Extrato e = Repasses::gerarExtratoPdf(idPessoa, competencia);
    // Without PDF bytes there is nothing to open, so only the error is shown.
    if (e.pdf.isEmpty()) {
        avisarDoExtrato(pai, e.erro);
        return;
    }
    // Failing to store the document only warns; the PDF is still opened.
    if (!e.guardado)
        avisarDoExtrato(pai, e.aviso);
    QString erro, caminho;
    if (!ModelosDocumento::salvarEAbrir(e.arquivo, e.pdf, &erro, &caminho))
        Caixas::alertarArquivo(pai, QStringLiteral("Extrato de repasse"),
            (e.guardado ? QStringLiteral("O PDF foi guardado em Documentos, mas não abriu:\n")
                        : QStringLiteral("O PDF não abriu:\n"))
                + erro,
            caminho);
}

} // namespace RepassesTela
