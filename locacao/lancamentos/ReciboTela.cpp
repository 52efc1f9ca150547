/*
 * Takes a lançamento from its id to a receipt PDF open on the screen, telling the user about each
 * refusal or failure on the way. The PDF is made once in memory; the same bytes go to the issued
 * documents and then to the copy the user chooses, or to a file opened directly if no place is
 * chosen.
 */
#include "ReciboTela.h"

#include "AbrirArquivo.h"
#include "Caixas.h"
#include "Fatura.h"
#include "ModelosDocumento.h"
#include "Recibo.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace ReciboTela {

void gerar(QWidget* pai, qint64 idLancamento)
{
    Recibo::Pronto pronto;
    QString erroLido;
    // Pronto is the only result that goes on, and the only one for which pronto has been filled.
    // erroLido has text only for NaoLido, so the other refusals bring their own message.
    switch (Recibo::montar(idLancamento, &pronto, &erroLido)) {
    case Recibo::Montagem::NaoExiste:
        return;
    case Recibo::Montagem::NaoLido:
        Caixas::alertar(pai, QStringLiteral("Recibo"), erroLido);
        return;
    case Recibo::Montagem::NaoPago:
        Caixas::informar(pai, QStringLiteral("Recibo"),
            QStringLiteral("O recibo só sai de um lançamento já recebido."));
        return;
    case Recibo::Montagem::SemEmitente:
        Caixas::informar(pai, QStringLiteral("Recibo"),
            QStringLiteral("Falta quem dá o recibo: cadastre o proprietário do imóvel (em "
                           "Imóveis) ou o seu nome em Configurações → Imobiliária."));
        return;
    case Recibo::Montagem::Pronto:
        break;
    }
    const QString titulo = QStringLiteral("Recibo");
    const QByteArray arquivoPdf = Recibo::pdf(pronto.html);
    if (arquivoPdf.isEmpty()) {
        Caixas::alertar(pai, titulo, QStringLiteral("Não foi possível gerar o PDF do recibo."));
        return;
    }
    // Fica entre os documentos emitidos, como a fatura; a cópia numa pasta é à parte.
    QString erroGuardar;
    // A failure here warns but doesn't stop: the user can still save a copy. guardado is kept
    // because the later messages say whether the receipt exists in Documentos.
    const bool guardado = Fatura::guardarEmitido(
        QStringLiteral("lancamento"), idLancamento, pronto.nomeArquivo, arquivoPdf, &erroGuardar);
    if (!guardado)
        Caixas::alertar(pai, titulo,
            QStringLiteral("O recibo não foi guardado em Documentos:\n") + erroGuardar);
    const QString inicio = AbrirArquivo::propostoEmDocumentos(pronto.nomeArquivo);
    const QString caminho = QFileDialog::getSaveFileName(
        pai, QStringLiteral("Salvar uma cópia do recibo"), inicio, QStringLiteral("PDF (*.pdf)"));
    // Cancelling the dialog gives an empty path. It declines the chosen copy, not the receipt,
    // which is still opened.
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
    if (!Recibo::gravar(arquivoPdf, caminho, &erro)) {
        Caixas::avisar(pai, QMessageBox::Critical, titulo,
            QStringLiteral("Não foi possível gravar o recibo:\n") + erro
                + (guardado ? QStringLiteral("\n\nEle está guardado em Documentos.") : QString()));
        return;
    }
    // A configured opening function takes precedence; the desktop's default program is used only
    // when none is set.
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

} // namespace ReciboTela
