/*
 * Takes one person's report from data to an open PDF: HTML, conversion, storage, then saving and
 * opening. An empty HTML or PDF stops the run with a warning, but a failed storage does not, so
 * the user still gets the file.
 */
#include "InformeIrTela.h"

#include "Caixas.h"
#include "ModelosDocumento.h"
#include "Relogio.h"

namespace InformeIrTela {

void gerarPdf(QWidget* pai, const InformeIr::Pessoa& pessoa, int ano, bool proprietario)
{
    const QString titulo = QStringLiteral("Informe para o IR");
    QString erroLido;
    const QString html
        = InformeIr::informeHtml(pessoa, ano, proprietario, Relogio::hoje(), &erroLido);
    if (html.isEmpty()) {
        Caixas::alertar(pai, titulo, erroLido);
        return;
    }
    const QByteArray pdf = ModelosDocumento::htmlParaPdf(html);
    if (pdf.isEmpty()) {
        Caixas::alertar(pai, titulo, QStringLiteral("Não foi possível gerar o PDF."));
        return;
    }
    const QString nome = InformeIr::nomeDoArquivo(pessoa, ano, proprietario);
    QString erro;
    const bool guardado = InformeIr::guardar(pessoa.id, nome, pdf, &erro);
    if (!guardado)
        Caixas::alertar(
            pai, titulo, QStringLiteral("Não foi possível guardar o PDF em Documentos: ") + erro);
    // Drops the storage error, already shown, so the next message carries only the opening error;
    // `guardado` chooses its wording.
    erro.clear();
    QString caminho;
    if (!ModelosDocumento::salvarEAbrir(nome, pdf, &erro, &caminho))
        Caixas::alertarArquivo(pai, titulo,
            (guardado ? QStringLiteral("O PDF foi guardado em Documentos, mas não abriu:\n")
                      : QStringLiteral("O PDF não abriu:\n"))
                + erro,
            caminho);
}

} // namespace InformeIrTela
