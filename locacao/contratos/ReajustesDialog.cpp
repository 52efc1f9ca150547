#include "ReajustesDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

ReajustesDialog::ReajustesDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Reajustes do mês"));
    auto* layout = new QVBoxLayout(this);
    auto* texto = new QLabel(
        QStringLiteral("Os reajustes dos contratos ainda não estão disponíveis nesta versão."),
        this);
    texto->setWordWrap(true);
    layout->addWidget(texto);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(botoes);
}
