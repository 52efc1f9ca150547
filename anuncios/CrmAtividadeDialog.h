#pragma once

#include "Crm.h"

#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;

// O diálogo que registra um contato feito ou marca uma visita.
class CrmAtividadeDialog : public QDialog
{
    Q_OBJECT

public:
    // `visita` marca uma visita; senão registra um contato.
    CrmAtividadeDialog(QWidget* parent, bool visita, qint64 idImovel);

    // A atividade do que foi preenchido, para o interessado dado.
    Crm::Atividade atividade(qint64 idInteressado) const;

private:
    bool visita = false;
    qint64 idImovel = 0;
    QComboBox* tipo = nullptr;
    QDateTimeEdit* quando = nullptr;
    QLabel* imovel = nullptr;
    QPlainTextEdit* texto = nullptr;
};
