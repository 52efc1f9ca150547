#pragma once

#include "Nfse.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QSpinBox;

// A configuração da nota de um emissor (ambiente, certificado, município,
// série e números, regime, ISS, descrição e códigos). Só edita: fecha aceito
// quando os códigos têm os dígitos certos; quem abriu pergunta a produção e grava.
class NfseViewConfigDialog : public QDialog
{
    Q_OBJECT

public:
    // `emissor` é o texto do emissor na lista; `deQuem` "do condomínio" etc.
    NfseViewConfigDialog(
        const Nfse::Config& config, const QString& emissor, const QString& deQuem, QWidget* parent);

    QString ambiente() const;
    QString certificado() const;
    // O registro a gravar: o carregado com o que está nos campos. Um próximo
    // número que não foi mexido fica com o de `agora` (lido na hora de gravar),
    // para não voltar um contador que outro lugar avançou.
    Nfse::Config registro(const Nfse::Config& agora) const;
    // Vazio quando os códigos estão certos; senão o texto do aviso.
    QString conferir() const;

    void accept() override;

private:
    // Quem emite: as linhas e os textos que mudam com ele.
    struct Quem
    {
        bool dono = false;
        bool condominio = false;
        bool escritorio = false;
        bool intermediacao = false;
    };
    static QString explicacaoDoEmissor(const Quem& q);
    // Ambiente, certificado, município, série, números e inscrição.
    void montarEmissor(const Quem& q);
    // Regime, Simples e ISS.
    void montarRegime();
    // Descrição, código de tributação, NBS e o IBS/CBS da imobiliária e do proprietário.
    void montarCodigos(const Quem& q);
    void montarIbsCbsDoCondominio();
    // O aviso e as linhas que não são deste emissor, criadas e escondidas.
    void mostrarLinhasDoEmissor(const Quem& q);
    void escolherCertificado();
    void buscarMunicipio();
    void mostrarLinhasDoRegime();

    Nfse::Config m_config;
    QString m_deQuem;
    QFormLayout* m_form = nullptr;
    QNetworkAccessManager* m_rede = nullptr;
    QComboBox* m_ambiente = nullptr;
    QLineEdit* m_certificado = nullptr;
    QLineEdit* m_municipio = nullptr;
    QLabel* m_resultadoBusca = nullptr;
    QLineEdit* m_serie = nullptr;
    QSpinBox* m_proximoTeste = nullptr;
    QSpinBox* m_proximoProducao = nullptr;
    QLineEdit* m_inscricao = nullptr;
    QComboBox* m_regime = nullptr;
    QComboBox* m_apuracao = nullptr;
    QLineEdit* m_tributosSimples = nullptr;
    QComboBox* m_regimeEspecial = nullptr;
    QComboBox* m_iss = nullptr;
    QCheckBox* m_pisCofins = nullptr;
    QLineEdit* m_aliquota = nullptr;
    bool m_comAliquota = false; // a linha da alíquota está à vista (e é gravada)
    QPlainTextEdit* m_descricao = nullptr;
    QLineEdit* m_cTribNac = nullptr;
    QLineEdit* m_nbsRes = nullptr;
    QLineEdit* m_nbsNres = nullptr;
    QCheckBox* m_ibsCbs = nullptr;
    QLineEdit* m_cstIbsCbs = nullptr;
    QLineEdit* m_classIbsCbs = nullptr;
    QLineEdit* m_cIndOp = nullptr;
    QLineEdit* m_cst = nullptr;
    QLineEdit* m_cClassTrib = nullptr;
    QWidget* m_linhaNbs = nullptr;
    QWidget* m_linhaIbs = nullptr;
    QWidget* m_linhaCst = nullptr;
};
