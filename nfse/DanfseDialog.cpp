/*
 * Lets the user view one NFS-e and print, save, e-mail or look it up online. The constructor loads
 * the note once into m_dados; the page, the PDF, the file name and the public link are all built
 * from that copy. The PDF is made on the first request and kept in m_pdf. Sending goes through
 * FilaEmail, whose mudou signal makes the dialog read the e-mail state from the database again.
 */
#include "DanfseDialog.h"

#include "AbrirArquivo.h"
#include "Caixas.h"
#include "FilaEmail.h"
#include "ModelosDocumento.h"
#include "Nfse.h"
#include "NfseDanfse.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>

DanfseDialog::DanfseDialog(qint64 idNota, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Nota fiscal"));
    resize(760, 820);
    auto* layout = new QVBoxLayout(this);
    m_pagina = new QTextBrowser(this);
    m_pagina->setOpenExternalLinks(true);
    layout->addWidget(m_pagina, 1);
    m_situacao = new QLabel(this);
    m_situacao->setObjectName(QStringLiteral("situacaoEmail"));
    m_situacao->setWordWrap(true);
    m_situacao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_situacao);
    auto* botoes = new QHBoxLayout;
    auto botao = [this, botoes](const QString& texto, const QString& dica) {
        auto* b = new QPushButton(texto, this);
        b->setToolTip(dica);
        botoes->addWidget(b);
        return b;
    };
    m_abrir = botao(QStringLiteral("Abrir / imprimir"),
        QStringLiteral("Abre o PDF no leitor de PDF do computador (de lá, imprime)"));
    m_salvar = botao(QStringLiteral("Salvar PDF..."),
        QStringLiteral("Grava o PDF da nota numa pasta (para mandar ao condômino, por exemplo)"));
    m_email = botao(QStringLiteral("Enviar por e-mail"),
        QStringLiteral("Envia o PDF da nota para o e-mail de quem paga a cota (cadastro de "
                       "Pessoas)"));
    m_consulta = botao(QStringLiteral("Consulta pública"),
        QStringLiteral("Abre a nota no site da NFS-e (precisa de internet)"));
    botoes->addStretch();
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    botoes->addWidget(fechar);
    layout->addLayout(botoes);
    connect(m_abrir, &QPushButton::clicked, this, &DanfseDialog::abrirPdf);
    connect(m_salvar, &QPushButton::clicked, this, &DanfseDialog::salvarPdf);
    connect(m_email, &QPushButton::clicked, this, &DanfseDialog::enviarPorEmail);
    // The key is read at the click, not here, because m_dados is still empty when the signal is
    // connected.
    connect(m_consulta, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl(Nfse::linkConsultaPublica(m_dados.chaveAcesso)));
    });
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    // mudou carries no note id, so a change in another note also causes a re-read. With this
    // dialog as the receiver, Qt drops the connection when it is destroyed; the queue object
    // outlives it.
    connect(
        Nfse::FilaEmail::instancia(), &Nfse::FilaEmail::mudou, this, &DanfseDialog::atualizarEmail);

    QString erro;
    bool lido = false;
    if (NfseDanfse::carregar(idNota, &m_dados, &erro, &lido)) {
        m_pagina->document()->setHtml(Danfse::html(m_dados));
        Danfse::incluirQrCode(m_pagina->document(), m_dados);
        QString titulo = QStringLiteral("Nota fiscal - NFS-e nº ") + m_dados.numeroNfse;
        if (m_dados.teste)
            titulo += QStringLiteral("  (TESTE)");
        if (m_dados.cancelada)
            titulo += QStringLiteral("  (CANCELADA)");
        setWindowTitle(titulo);
    } else {
        // The access key is fetched by itself here: with it, the public consultation still works
        // though there is no page or PDF.
        m_dados.chaveAcesso = NfseDanfse::chaveAcesso(idNota);
        // A nota que não se leu pode estar lá: diz isso, e não que não existe.
        if (!lido)
            m_pagina->setPlainText(erro
                + QStringLiteral("\n\nIsso não quer dizer que a nota não existe: feche esta janela "
                                 "e abra a nota de novo daqui a pouco."));
        else
            m_pagina->setPlainText(erro
                + QStringLiteral("\n\nUse \"Consulta pública\" para ver a nota no site da NFS-e."));
        // A disabled m_abrir is also how atualizarEmail knows that the note wasn't loaded;
        // enabling it elsewhere would bring the e-mail button back.
        m_abrir->setEnabled(false);
        m_salvar->setEnabled(false);
        m_email->setEnabled(false);
    }
    m_consulta->setEnabled(!m_dados.chaveAcesso.isEmpty());
    // Set on both paths and before atualizarEmail, which looks the note up by this id.
    m_dados.idNota = idNota;
    atualizarEmail();
}

// An empty text leaves the label untouched, so for a note with no e-mail state the path shown by
// salvarPdf survives a mudou.
void DanfseDialog::atualizarEmail()
{
    bool leu = false;
    const QString texto = Nfse::FilaEmail::situacaoTexto(m_dados.idNota, &leu);
    if (!leu)
        m_situacao->setText(
            QStringLiteral("Não foi possível ler a situação do e-mail desta nota."));
    else if (!texto.isEmpty())
        m_situacao->setText(texto);
    // naFila also answers true when the row can't be read, which keeps the button off. A note in
    // "decidir" doesn't count as queued, so the user may send it without waiting for the queue to
    // decide.
    m_email->setEnabled(
        m_abrir->isEnabled() && !m_dados.cancelada && !Nfse::FilaEmail::naFila(m_dados.idNota));
}

// Nothing is sent here: after the checks and the confirmation the note is marked in the database
// and the queue sends it later. The address serves the question alone; rodar reads it again when
// sending.
void DanfseDialog::enviarPorEmail()
{
    const QString titulo = QStringLiteral("Nota fiscal");
    if (!Nfse::FilaEmail::disponivel()) {
        Caixas::informar(this, titulo,
            QStringLiteral("O e-mail da nota sai pelo serviço do Vindara, que este computador "
                           "não pode usar (falta o token da API). Salve o PDF com \"Salvar "
                           "PDF...\" e mande o arquivo você mesmo."),
            Caixas::Formato::Simples);
        return;
    }
    QString email, erro;
    bool lido = false;
    // Sem ler, o motivo já diz que a leitura falhou.
    if (!Nfse::FilaEmail::destinatario(m_dados.idNota, &email, &erro, &lido)) {
        Caixas::informar(this, titulo, erro, Caixas::Formato::Simples);
        return;
    }
    QString pergunta = QStringLiteral("Enviar esta nota (PDF) para %1?").arg(email);
    if (m_dados.teste)
        pergunta += QStringLiteral("\n\nAtenção: é uma nota de TESTE (sem valor fiscal).");
    if (!Caixas::confirmar(this, QStringLiteral("Enviar a nota por e-mail"), pergunta, true,
            Caixas::Formato::Simples))
        return;
    Nfse::FilaEmail::instancia()->enfileirar(m_dados.idNota);
    atualizarEmail();
}

// m_dados doesn't change after the constructor, so the kept PDF stays valid. An empty result
// doesn't count as kept: the next click tries again.
bool DanfseDialog::garantirPdf()
{
    if (m_pdf.isEmpty())
        m_pdf = Danfse::pdf(m_dados);
    return !m_pdf.isEmpty();
}

void DanfseDialog::abrirPdf()
{
    // A pasta particular do usuário e o arquivo novo de cada vez (nenhum link
    // seguido) ficam com o salvarEAbrir dos documentos.
    QString erro, caminho;
    // When garantirPdf fails, salvarEAbrir doesn't run and `erro` and `caminho` stay empty, so the
    // message has just its first line.
    if (!garantirPdf()
        || !ModelosDocumento::salvarEAbrir(Danfse::nomeArquivo(m_dados), m_pdf, &erro, &caminho))
        Caixas::alertarArquivo(this, QStringLiteral("Nota fiscal"),
            QStringLiteral("Não foi possível abrir o PDF.\n") + erro, caminho,
            Caixas::Formato::Simples);
}

void DanfseDialog::salvarPdf()
{
    if (!garantirPdf()) {
        Caixas::alertar(this, QStringLiteral("Nota fiscal"),
            QStringLiteral("Não foi possível gerar o PDF."), Caixas::Formato::Simples);
        return;
    }
    const QString arquivo
        = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar a nota em PDF"),
            AbrirArquivo::propostoEmDocumentos(Danfse::nomeArquivo(m_dados)),
            QStringLiteral("PDF (*.pdf)"));
    if (arquivo.isEmpty())
        return;
    QFile f(arquivo);
    // A write that returns -1 or fewer bytes than the PDF has falls through to the error message,
    // as a failed open does.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(m_pdf) == m_pdf.size()) {
        m_situacao->setText(QStringLiteral("✅ PDF salvo em: ") + arquivo);
        return;
    }
    Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Nota fiscal"),
        QStringLiteral("Não foi possível salvar:\n") + f.errorString(), Caixas::Formato::Simples);
}
