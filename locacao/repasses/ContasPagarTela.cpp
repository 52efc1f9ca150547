/*
 * Picks a receipt file and hands it to ContasPagar, and builds the accept and cancel buttons for
 * the dialogs of the bills-to-pay screens.
 */
#include "ContasPagarTela.h"

#include "Caixas.h"
#include "ContasPagar.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QStandardPaths>

namespace ContasPagarTela {

bool anexarComprovante(QWidget* pai, qint64 idConta)
{
    const QString caminho
        = QFileDialog::getOpenFileName(pai, QStringLiteral("O comprovante do pagamento"),
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
            QStringLiteral("Comprovante (*.pdf *.jpg *.jpeg *.png)"));
    // A closed picker gives false without a warning, while a failed save below warns and also
    // gives false, so callers need not show an error of their own.
    if (caminho.isEmpty())
        return false;
    QString erro;
    if (!ContasPagar::guardarComprovante(idConta, caminho, &erro)) {
        Caixas::alertar(pai, QStringLiteral("Comprovante"), erro);
        return false;
    }
    return true;
}

QDialogButtonBox* botoesDoDialogo(QDialog* d, const QString& aceitar, bool aceitarSozinho)
{
    auto* caixa = new QDialogButtonBox(d);
    QPushButton* ok = caixa->addButton(aceitar, QDialogButtonBox::AcceptRole);
    caixa->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    // Without this connection the accept button does not close the dialog; the caller must connect
    // accepted, check the fields and call accept.
    if (aceitarSozinho)
        QObject::connect(caixa, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(caixa, &QDialogButtonBox::rejected, d, &QDialog::reject);
    ok->setDefault(true);
    return caixa;
}

} // namespace ContasPagarTela
