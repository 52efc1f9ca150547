#include "RecuperacaoDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

RecuperacaoDialog::RecuperacaoDialog(int, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Já possuo um ID"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Esta tela está sendo construída."), this));
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(botoes);
}
