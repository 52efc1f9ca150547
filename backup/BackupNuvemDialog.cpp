#include "BackupNuvemDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

BackupNuvemDialog::BackupNuvemDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Backup na nuvem"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("<i>Esta tela está sendo construída.</i>"), this));
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(botoes);
}
