#pragma once

#include <QDialog>

// PROVISÓRIO: as vistorias de um contrato chegam com o seu subsistema; por ora
// o diálogo só diz isso.
class VistoriasDialog : public QDialog
{
    Q_OBJECT

public:
    VistoriasDialog(QWidget* parent, qint64 idContrato);

private:
    qint64 m_idContrato = 0;
};
