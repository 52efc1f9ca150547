#pragma once

#include "CondominioDespesas.h"

#include <QDialog>

class CampoValor;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

// O diálogo de uma despesa do condomínio: nova ou a corrigir.
class DespesaDialog : public QDialog
{
    Q_OBJECT

public:
    DespesaDialog(QWidget* pai, bool nova, const QString& cabecalho);

    void preencher(const Condominio::Despesa& d);
    // Os campos sobre `base` (id, grupo, competência e criação ficam os dela).
    Condominio::Despesa despesa(const Condominio::Despesa& base) const;

    // Salvar: sem categoria ou sem valor avisa e fica aberto.
    void validarDespesa();
    void accept() override;

private:
    QComboBox* m_categoria = nullptr;
    QLineEdit* m_descricao = nullptr;
    QLineEdit* m_fornecedor = nullptr;
    CampoValor* m_valor = nullptr;
    QDateEdit* m_vencimento = nullptr;
    QCheckBox* m_rateavel = nullptr;
    QCheckBox* m_paga = nullptr;
    QDateEdit* m_pagoEm = nullptr;
    QComboBox* m_forma = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;
};
