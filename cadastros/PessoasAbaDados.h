#pragma once

#include "Pessoas.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;

// A aba "Dados" da ficha da pessoa: tipo, documentos, endereço (com a busca
// do CEP), contato, avisos e observações.
class PessoasAbaDados : public QWidget
{
    Q_OBJECT

public:
    explicit PessoasAbaDados(QWidget* parent = nullptr);

    // As colunas de `pessoas` que a aba mostra (as chaves de Pessoas::Valores).
    void preencher(const Pessoas::Valores& valores);
    void juntarValores(Pessoas::Valores* valores) const;
    void limpar();
    void travar(bool travada);

    bool pj() const;
    QString nome() const;
    QString documento() const;
    QLineEdit* campoNome() const { return m_nome; }
    // O campo da chave de Pessoas::conferir, ou nulo.
    QWidget* campoDaChave(const QString& chave) const;

    // "00.000.000/0000-00" enquanto digita (no máximo 14 letras ou números).
    static QString mascaraCnpj(const QString& texto);

signals:
    void mudou();

private:
    void montar();
    void conectar();
    void aplicarTipoPessoa();
    void mascararDocumento();
    void buscarCep();
    QList<QLineEdit*> campos() const;

    bool m_travada = true;
    QNetworkAccessManager* m_rede = nullptr;
    QFormLayout* m_form = nullptr;
    QComboBox* m_tipo = nullptr;
    QLabel* m_rotuloNome = nullptr;
    QLineEdit* m_nome = nullptr;
    QLabel* m_rotuloDocumento = nullptr;
    QLineEdit* m_documento = nullptr;
    QLabel* m_rotuloRg = nullptr;
    QLineEdit* m_rg = nullptr;
    QLineEdit* m_nascimento = nullptr;
    QComboBox* m_estadoCivil = nullptr;
    QLineEdit* m_profissao = nullptr;
    QLineEdit* m_nacionalidade = nullptr;
    QList<QWidget*> m_soPessoaFisica;
    QLineEdit* m_cep = nullptr;
    QPushButton* m_botaoCep = nullptr;
    QLineEdit* m_endereco = nullptr;
    QLineEdit* m_nr = nullptr;
    QLineEdit* m_complemento = nullptr;
    QLineEdit* m_bairro = nullptr;
    QLineEdit* m_cidade = nullptr;
    QLineEdit* m_uf = nullptr;
    QLineEdit* m_telefone = nullptr;
    QLineEdit* m_celular = nullptr;
    QLineEdit* m_email = nullptr;
    QCheckBox* m_avisarWhats = nullptr;
    QCheckBox* m_avisarEmail = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;
};
