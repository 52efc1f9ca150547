#include "VistoriasDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

VistoriasDialog::VistoriasDialog(QWidget* parent, qint64 idContrato)
    : QDialog(parent)
    , m_idContrato(idContrato)
{
    setWindowTitle(QStringLiteral("Vistorias do contrato"));
    auto* layout = new QVBoxLayout(this);
    auto* texto = new QLabel(
        QStringLiteral("As vistorias ainda não estão disponíveis nesta versão."), this);
    texto->setWordWrap(true);
    layout->addWidget(texto);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(botoes);
}
