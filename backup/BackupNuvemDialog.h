#pragma once

#include <QDialog>

// PROVISÓRIO: o diálogo do backup na nuvem chega com a sua tela.
class BackupNuvemDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BackupNuvemDialog(QWidget* parent);
};
