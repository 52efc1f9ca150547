#pragma once

#include "Lancamentos.h"

#include <QDialog>

class CampoValor;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

// O diálogo de uma cobrança mensal do contrato: muda só a cópia dada; quem
// chama pega encargo() depois de aceito.
class ContratosEncargoDialog : public QDialog
{
    Q_OBJECT

public:
    ContratosEncargoDialog(QWidget* parent, const Lancamentos::Encargo& encargo, bool nova);

    Lancamentos::Encargo encargo() const;
    void accept() override;

private:
    Lancamentos::Encargo m_encargo;
    QComboBox* m_tipo = nullptr;
    QLineEdit* m_descricao = nullptr;
    CampoValor* m_valor = nullptr;
    QDateEdit* m_inicio = nullptr;
    QSpinBox* m_parcelas = nullptr;
    QComboBox* m_ficaCom = nullptr;
};
