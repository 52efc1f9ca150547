#include "Recibo.h"

#include "Caixas.h"
#include "ModelosDocumento.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace Recibo {

QByteArray pdf(const QString& html)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    {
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
    if (arquivo.open(QIODevice::WriteOnly) && arquivo.write(pdf) == pdf.size() && arquivo.commit())
        return true;
    if (erro)
        *erro = arquivo.errorString();
    return false;
}

void gerar(QWidget* pai, qint64 idLancamento)
{
    Pronto pronto;
    QString erroLido;
    switch (montar(idLancamento, &pronto, &erroLido)) {
    case Montagem::NaoExiste:
        return;
    case Montagem::NaoLido:
        Caixas::alertar(pai, QStringLiteral("Recibo"), erroLido);
        return;
    case Montagem::NaoPago:
        Caixas::informar(pai, QStringLiteral("Recibo"),
            QStringLiteral("O recibo só sai de um lançamento já recebido."));
        return;
    case Montagem::SemEmitente:
        Caixas::informar(pai, QStringLiteral("Recibo"),
            QStringLiteral("Falta quem dá o recibo: cadastre o proprietário do imóvel (em "
                           "Imóveis) ou o seu nome no Meu Cadastro."));
        return;
    case Montagem::Pronto:
        break;
    }
    const QString inicio = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath(pronto.nomeArquivo);
    const QString caminho = QFileDialog::getSaveFileName(
        pai, QStringLiteral("Salvar o recibo"), inicio, QStringLiteral("PDF (*.pdf)"));
    if (caminho.isEmpty())
        return;
    QString erro;
    if (!gravar(pdf(pronto.html), caminho, &erro)) {
        Caixas::avisar(pai, QMessageBox::Critical, QStringLiteral("Recibo"),
            QStringLiteral("Não foi possível gravar o recibo:\n") + erro);
        return;
    }
    const auto& abrir = ModelosDocumento::config().abrirArquivo;
    if (abrir)
        abrir(caminho);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

} // namespace Recibo
