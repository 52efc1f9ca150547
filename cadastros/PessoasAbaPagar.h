#pragma once

#include "Pessoas.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLineEdit;

// A aba "Dados para pagar" da ficha da pessoa: serviço, chave PIX e banco.
class PessoasAbaPagar : public QWidget
{
    Q_OBJECT

public:
    explicit PessoasAbaPagar(QWidget* parent = nullptr);

    // Os valores "#..." (menos "#fornecedor", que fica na aba dos papéis).
    void preencher(const Pessoas::Valores& valores);
    void juntarValores(Pessoas::Valores* valores) const;
    void limpar();
    void travar(bool travada);
    QWidget* campoDaChave(const QString& chave) const;

signals:
    void mudou();

private:
    QList<QLineEdit*> campos() const;

    QComboBox* m_servico = nullptr;
    QComboBox* m_tipoPix = nullptr;
    QLineEdit* m_chavePix = nullptr;
    QLineEdit* m_banco = nullptr;
    QLineEdit* m_agencia = nullptr;
    QLineEdit* m_conta = nullptr;
    QLineEdit* m_titular = nullptr;
    QLineEdit* m_docTitular = nullptr;
};
