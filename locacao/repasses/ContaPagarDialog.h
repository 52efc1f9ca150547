#pragma once

#include "ContasPagar.h"

#include <QDialog>

class CampoData;
class CampoValor;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// A ficha de uma conta a pagar (nova ou em aberto): favorecido, descrição,
// categoria, valor, vencimento, imóvel, o desconto no repasse e as
// observações. A conta de um repasse só muda a descrição, o vencimento e as
// observações.
class ContaPagarDialog : public QDialog
{
    Q_OBJECT

public:
    ContaPagarDialog(QWidget* pai, const ContasPagar::Conta& conta);

    // A conta com o que está na ficha.
    ContasPagar::Conta conta() const;

private:
    void montarFavorecido(QFormLayout* form);
    void montarCampos(QFormLayout* form);
    void montarImovel(QFormLayout* form);
    void montarDesconto(QFormLayout* form);
    // A conta do repasse: a nota e os campos que vêm da tela Repasses travados.
    void travarDoRepasse(QVBoxLayout* v);
    void ligar(QDialogButtonBox* caixa);
    void mostrarFavorecido();
    void mostrarTipo();
    void mostrarImovel();
    // O contrato que o desconto usaria: o da conta enquanto o imóvel é o mesmo;
    // trocado o imóvel, o contrato ativo do imóvel novo.
    // `ok` false (e 0) quando o contrato ativo do imóvel não pôde ser lido.
    qint64 contratoDoDesconto(bool* ok) const;
    void aceitarSePreenchido();

    const ContasPagar::Conta m_conta;
    const bool m_doRepasse;
    qint64 m_idPessoa;
    qint64 m_idImovel;
    // O contrato do desconto, lido ao aceitar (conta() o usa).
    qint64 m_contratoConferido = 0;

    QLabel* m_favorecido = nullptr;
    QPushButton* m_escolherFavorecido = nullptr;
    QLabel* m_dados = nullptr;
    QLineEdit* m_descricao = nullptr;
    QComboBox* m_categoria = nullptr;
    CampoValor* m_valor = nullptr;
    CampoData* m_vencimento = nullptr;
    QLabel* m_imovel = nullptr;
    QPushButton* m_escolherImovel = nullptr;
    QPushButton* m_nenhum = nullptr;
    QCheckBox* m_descontar = nullptr;
    QComboBox* m_tipo = nullptr;
    QPlainTextEdit* m_obs = nullptr;
};
