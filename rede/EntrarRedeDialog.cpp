#include "EntrarRedeDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

EntrarRedeDialog::EntrarRedeDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Entrar na rede de uma imobiliária"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Esta tela está sendo construída."), this));
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(botoes);
}
