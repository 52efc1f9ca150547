/*
 * Shows a stored credit answer as a report and exports the same report as a PDF. mostrarResultado
 * rebuilds the report from the raw response, and its button hands the unadapted HTML to salvarPdf,
 * which asks for a path, has gravarPdf write the file and then opens it. Screen and paper each
 * adapt the colours of that HTML on their own.
 */
#include "ConsultaCreditoTelas.h"

#include "AbrirArquivo.h"
#include "Caixas.h"
#include "ModelosDocumento.h"
#include "Relogio.h"
#include "Tons.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace ConsultaCreditoTelas {

void mostrarResultado(QWidget* pai, const ConsultaCredito::Consulta& consulta,
    const QByteArray& resposta, const QString& nome)
{
    // Only the response body is at hand here, so it is parsed with a fixed status of 200. If it
    // cannot be read, the dialog says so and the PDF button stays off.
    const ConsultaCredito::Resultado r = ConsultaCredito::lerResultado(200, resposta);
    const QString html = ConsultaCredito::relatorioHtml(r, consulta, nome);
    QDialog d(pai);
    d.setObjectName(QStringLiteral("resultadoCredito"));
    d.setWindowTitle(QStringLiteral("Consulta de crédito — ") + nome);
    d.resize(760, 680);
    auto* layout = new QVBoxLayout(&d);
    auto* visor = new QTextBrowser(&d);
    visor->setObjectName(QStringLiteral("relatorio"));
    visor->setOpenLinks(false);
    visor->setHtml(r.ok ? Tons::legivelNoHtml(html, visor->palette())
                        : QStringLiteral("<p>Não foi possível ler a resposta guardada.</p>"));
    layout->addWidget(visor, 1);
    auto* caixa = new QDialogButtonBox(&d);
    auto* pdf = caixa->addButton(QStringLiteral("Salvar PDF..."), QDialogButtonBox::ActionRole);
    caixa->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    pdf->setEnabled(r.ok);
    layout->addWidget(caixa);
    QObject::connect(pdf, &QPushButton::clicked, &d, [&] { salvarPdf(visor, html, nome); });
    QObject::connect(caixa, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    d.exec();
}

// erro must point to a string, as the failure paths write to it without checking for null.
bool gravarPdf(const QString& caminho, const QString& html, QString* erro)
{
    // Grava ao lado e troca só no fim: nem um PDF pela metade, nem um antigo
    // com o mesmo nome passando por este.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly)) {
        *erro = arquivo.errorString();
        return false;
    }
    {
        // The inner block ends the life of the writer before the checks below, so that the PDF is
        // complete in the file when its size is read and commit runs.
        QPdfWriter escritor(&arquivo);
        escritor.setPageSize(QPageSize(QPageSize::A4));
        escritor.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        escritor.setTitle(QStringLiteral("Consulta de crédito"));
        escritor.setCreator(ConsultaCredito::textos().produto);
        ModelosDocumento::DocumentoSeguro documento;
        // No papel branco, com as cores que leem nele.
        documento.setHtml(Tons::legivelNoPapel(html));
        documento.print(&escritor);
    }
    if (arquivo.error() != QFileDevice::NoError || arquivo.size() == 0) {
        *erro = arquivo.error() != QFileDevice::NoError ? arquivo.errorString()
                                                        : QStringLiteral("o PDF saiu vazio");
        arquivo.cancelWriting();
        return false;
    }
    if (!arquivo.commit()) {
        *erro = arquivo.errorString();
        return false;
    }
    return true;
}

// Returns the path of the written file, or an empty string if the user cancelled or writing
// failed. Failing to open the PDF only brings a notice, since the file exists by then.
QString salvarPdf(QWidget* pai, const QString& html, const QString& nome)
{
    QString sugerido = QStringLiteral("Consulta SPC - %1 - %2.pdf")
                           .arg(nome, Relogio::hoje().toString(QStringLiteral("dd-MM-yyyy")));
    // Takes out characters that Windows refuses in file names: a name such as "A/B: Loja" becomes
    // "AB Loja".
    sugerido.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
    const QString inicio = AbrirArquivo::propostoEmDocumentos(sugerido);
    const QString caminho = QFileDialog::getSaveFileName(
        pai, QStringLiteral("Salvar a consulta"), inicio, QStringLiteral("PDF (*.pdf)"));
    if (caminho.isEmpty())
        return QString();
    QString erro;
    if (!gravarPdf(caminho, html, &erro)) {
        Caixas::avisar(pai, QMessageBox::Critical, QStringLiteral("Salvar a consulta"),
            QStringLiteral("Não foi possível gravar o PDF em %1:\n%2")
                .arg(QDir::toNativeSeparators(caminho), erro),
            Caixas::Formato::Simples);
        return QString();
    }
    const auto& abrir = ModelosDocumento::config().abrirArquivo;
    // The opener configured by the application comes first, the system's is used when there is
    // none; false from either brings the notice.
    if (!(abrir ? abrir(caminho) : QDesktopServices::openUrl(QUrl::fromLocalFile(caminho))))
        Caixas::alertarArquivo(pai, QStringLiteral("Salvar a consulta"),
            QStringLiteral("O PDF foi gravado, mas nenhum programa deste computador o abriu."),
            caminho, Caixas::Formato::Simples);
    return caminho;
}

} // namespace ConsultaCreditoTelas
