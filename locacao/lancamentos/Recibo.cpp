#include "Recibo.h"

#include "AbrirArquivo.h"
#include "Caixas.h"
#include "Fatura.h"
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
    const QString titulo = QStringLiteral("Recibo");
    const QByteArray arquivoPdf = pdf(pronto.html);
    if (arquivoPdf.isEmpty()) {
        Caixas::alertar(pai, titulo, QStringLiteral("Não foi possível gerar o PDF do recibo."));
        return;
    }
    // Fica entre os documentos emitidos, como a fatura; a cópia numa pasta é à parte.
    QString erroGuardar;
    const bool guardado = Fatura::guardarEmitido(
        QStringLiteral("lancamento"), idLancamento, pronto.nomeArquivo, arquivoPdf, &erroGuardar);
    if (!guardado)
        Caixas::alertar(pai, titulo,
            QStringLiteral("O recibo não foi guardado em Documentos:\n") + erroGuardar);
    const QString inicio = AbrirArquivo::propostoEmDocumentos(pronto.nomeArquivo);
    const QString caminho = QFileDialog::getSaveFileName(
        pai, QStringLiteral("Salvar uma cópia do recibo"), inicio, QStringLiteral("PDF (*.pdf)"));
    if (caminho.isEmpty()) {
        QString erro, aberto;
        if (!ModelosDocumento::salvarEAbrir(pronto.nomeArquivo, arquivoPdf, &erro, &aberto))
            Caixas::alertarArquivo(pai, titulo,
                (guardado ? QStringLiteral("O recibo foi guardado em Documentos, mas não abriu:\n")
                          : QStringLiteral("O recibo não abriu:\n"))
                    + erro,
                aberto);
        return;
    }
    QString erro;
    if (!gravar(arquivoPdf, caminho, &erro)) {
        Caixas::avisar(pai, QMessageBox::Critical, titulo,
            QStringLiteral("Não foi possível gravar o recibo:\n") + erro
                + (guardado ? QStringLiteral("\n\nEle está guardado em Documentos.") : QString()));
        return;
    }
    const auto& abrir = ModelosDocumento::config().abrirArquivo;
    const bool abriu
        = abrir ? abrir(caminho) : QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
    if (!abriu)
        Caixas::alertarArquivo(pai, titulo,
            QStringLiteral("O recibo foi gravado, mas nenhum programa deste computador o "
                           "abriu.\nO arquivo está em: %1")
                .arg(QDir::toNativeSeparators(caminho)),
            caminho);
}

} // namespace Recibo
