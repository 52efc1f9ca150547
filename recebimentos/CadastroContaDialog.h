#pragma once

#include <QDialog>

class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QScrollArea;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;

// Liga uma conta de recebimento ao serviço: o banco, a chave PIX, o client_id,
// o certificado A1 com a senha (selados neste computador) e, depois, o código
// que chegou por e-mail. Quem abre lê contaServidor() quando ela fecha.
class CadastroContaDialog : public QDialog
{
    Q_OBJECT

public:
    CadastroContaDialog(QNetworkAccessManager* rede, const QString& ambiente,
        const QString& contaServidor, bool daEmpresa, const QString& apelido,
        const QString& chavePix, const QString& tipoChave, bool soCodigo, QWidget* parent);

    QString contaServidor() const { return m_contaServidor; }
    bool exigeCertificado() const;
    bool exigeTokenSandbox() const;

    void reject() override;

public slots:
    void carregarBancos();
    void enviar();
    void confirmar();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void montarTela(bool soCodigo);
    // O grupo 1 (banco, chave PIX, client_id, certificado) e o 2 (o código do e-mail).
    void montarDadosDaConta(bool teste);
    void montarCodigo();
    void aoTrocarBanco();
    void conferirCampos();
    void mostrarEtapaCodigo(const QString& texto);
    void escolherCertificado();
    void mostrarLinha(QWidget* campo, bool visivel);
    // A altura do conteúdo, até a da tela: o que passa rola, nada se espreme.
    void ajustarTamanho();

    QNetworkAccessManager* m_rede = nullptr;
    QString m_ambiente;
    QString m_contaServidor;
    bool m_daEmpresa = false;
    QString m_apelido;
    bool m_temBanco = false;
    bool m_enviando = false;
    // Os dados do passo 1 já foram aceitos: a senha e o token, limpos, não "faltam".
    bool m_dadosAceitos = false;
    bool m_fecharAoResponder = false;

    QWidget* m_corpo = nullptr;
    QScrollArea* m_rolagem = nullptr;
    QHBoxLayout* m_linhaFechar = nullptr;
    QGroupBox* m_grupo1 = nullptr;
    QFormLayout* m_form1 = nullptr;
    QComboBox* m_banco = nullptr;
    QLabel* m_portal = nullptr;
    QComboBox* m_tipoChave = nullptr;
    QLineEdit* m_chave = nullptr;
    QLineEdit* m_clientId = nullptr;
    QLineEdit* m_arquivo = nullptr;
    QPushButton* m_escolher = nullptr;
    QLineEdit* m_senha = nullptr;
    QLineEdit* m_token = nullptr;
    QLabel* m_falta = nullptr;
    QPushButton* m_enviar = nullptr;
    QGroupBox* m_grupo2 = nullptr;
    QLabel* m_textoCodigo = nullptr;
    QLineEdit* m_codigo = nullptr;
    QPushButton* m_confirmar = nullptr;
    QLabel* m_situacao = nullptr;
    QPushButton* m_fechar = nullptr;
};
