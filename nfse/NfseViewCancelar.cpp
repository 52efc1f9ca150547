// O cancelamento da nota emitida da linha selecionada: o motivo e o pedido à Sefin.
#include "Caixas.h"
#include "Nfse.h"
#include "NfseCore.h"
#include "NfseView.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Takes the selected issued note, asks for a reason, opens the certificate and sends the request.
// The result comes through a callback, so the table is refreshed there and not at the end of this
// method.
void NfseView::cancelar()
{
    QString situacao;
    const qint64 idNota = m_tabela->notaSelecionada(&situacao, nullptr);
    if (idNota <= 0 || situacao != QLatin1String("emitida"))
        return;
    const int linha = m_tabela->currentIndex().row();
    // Column 1 is the unit and column 2 the payer, tenant or owner, in the order atualizar() gives
    // to definirTitulos().
    const auto texto = [this, linha](int coluna) { return m_tabela->texto(linha, coluna); };
    const QString deQuemE = ehAluguelDoProprietario() ? QStringLiteral("do inquilino ") + texto(2)
        : naoEhCondominio() ? QStringLiteral("do proprietário ") + texto(2)
                            : QStringLiteral("da unidade ") + texto(1);

    QDialog dialogo(this);
    dialogo.setObjectName(QStringLiteral("dialogoCancelar"));
    dialogo.setWindowTitle(QStringLiteral("Cancelar a nota"));
    auto* layout = new QVBoxLayout(&dialogo);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto* aviso = new QLabel(&dialogo);
    aviso->setTextFormat(Qt::RichText);
    aviso->setWordWrap(true);
    aviso->setMinimumWidth(460);
    // The label is rich text, so the name and month are escaped; a name containing "&" or "<"
    // would otherwise be read as markup.
    aviso->setText(QStringLiteral("Cancelar a nota <b>") + deQuemE.toHtmlEscaped()
        + QStringLiteral("</b> (") + m_meses->currentText().toHtmlEscaped()
        + QStringLiteral("). O cancelamento vai para a Sefin e não tem volta."));
    layout->addWidget(aviso);
    auto* motivos = new QComboBox(&dialogo);
    motivos->setObjectName(QStringLiteral("comboMotivo"));
    // The item data is the reason code sent with the request; the text is just what the person
    // reads.
    motivos->addItem(QStringLiteral("Erro na emissão"), QStringLiteral("1"));
    motivos->addItem(QStringLiteral("Serviço não prestado"), QStringLiteral("2"));
    motivos->addItem(QStringLiteral("Outros"), QStringLiteral("9"));
    layout->addWidget(motivos);
    auto* explicacao = new QPlainTextEdit(&dialogo);
    explicacao->setObjectName(QStringLiteral("textoMotivo"));
    explicacao->setPlaceholderText(QStringLiteral("Explique o motivo (de 15 a 255 letras)"));
    explicacao->setMaximumHeight(80);
    layout->addWidget(explicacao);
    auto* botoes = new QDialogButtonBox(&dialogo);
    QPushButton* confirmar
        = botoes->addButton(QStringLiteral("Cancelar a nota"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Voltar"), QDialogButtonBox::RejectRole);
    // Starts off because textChanged has not fired yet and the field is empty.
    confirmar->setEnabled(false);
    layout->addWidget(botoes);
    connect(explicacao, &QPlainTextEdit::textChanged, confirmar, [explicacao, confirmar] {
        // Spaces at the ends do not count: 14 letters followed by three spaces give 14 and the
        // button stays off. Both limits, 15 and 255, are accepted.
        const qsizetype n = explicacao->toPlainText().trimmed().size();
        confirmar->setEnabled(n >= 15 && n <= 255);
    });
    connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    const QString codigo = motivos->currentData().toString();
    // Trimmed as in the length check, so the text sent is the one that was measured.
    const QString motivo = explicacao->toPlainText().trimmed();

    // Comes after the dialog, so going back does not lead to a password request.
    const std::shared_ptr<NfseCore::Certificado> certificado = abrirCertificado();
    if (!certificado)
        return;
    m_cancelar->setEnabled(false);
    // The answer may arrive after the screen has been closed; the QPointer is null by then and the
    // callback returns without touching it.
    QPointer<NfseView> tela(this);
    Nfse::cancelarNota(
        idNota, certificado, codigo, motivo, [tela](bool ok, const QString& mensagem) {
            if (!tela)
                return;
            // Runs on failure as well, which also sets the cancel button again from the row's
            // state.
            tela->atualizar();
            if (ok)
                Caixas::informar(tela, QStringLiteral("Cancelamento"),
                    QStringLiteral("✅ ") + mensagem, Caixas::Formato::Simples);
            else
                Caixas::alertar(
                    tela, QStringLiteral("Cancelamento"), mensagem, Caixas::Formato::Simples);
        });
}
