#pragma once

#include <QGroupBox>
#include <QMap>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// O grupo "Dados" da tela de configurações: tipo, nome, CPF/CNPJ, CRECI,
// telefones, e-mail e o logotipo sendo editado (só o Salvar da tela o grava).
class MeuCadastroDadosBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit MeuCadastroDadosBox(QWidget* parent);

    // Os campos pelas colunas de meu_cadastro (mapa vazio: tudo vazio, "PF").
    // `logotipoLido` false: a prévia diz que não leu (em vez de "sem logotipo").
    void preencher(const QMap<QString, QString>& linha, const QString& logotipo, bool logotipoLido);
    // tipo_pessoa, nome (espaços simplificados), cpf_cnpj, creci, telefone,
    // celular, email (aparados) e "#logo".
    QMap<QString, QString> valores() const;
    // O campo errado (e a mensagem em `erro`), ou nulo quando está tudo certo.
    QLineEdit* conferir(QString* erro) const;

    void atualizarTipo();
    void setSomenteLeitura(bool somenteLeitura);
    void mostrarDicaCadastroNovo(bool mostrar, bool guardarEspaco = false);
    void mostrarLogotipo();
    QString logotipo() const { return m_logotipo; }
    // O usuário escolheu outro logotipo (ou tirou o que havia) desde preencher().
    bool logotipoMudou() const { return m_logotipo != m_logotipoPreenchido; }
    QLineEdit* campoNome() const { return m_nome; }

signals:
    // O usuário mudou um campo, o tipo ou o logotipo.
    void mudou();

private:
    void escolherLogotipo();
    void usarImagem(const QString& caminho);
    void definirLogotipo(const QString& logotipo);
    bool ehEmpresa() const;

    QWidget* m_caixaDica = nullptr;
    QLabel* m_dica = nullptr;
    QComboBox* m_tipo = nullptr;
    QLabel* m_rotuloNome = nullptr;
    QLineEdit* m_nome = nullptr;
    QLabel* m_rotuloDocumento = nullptr;
    QLineEdit* m_documento = nullptr;
    QLineEdit* m_creci = nullptr;
    QLineEdit* m_telefone = nullptr;
    QLineEdit* m_celular = nullptr;
    QLineEdit* m_email = nullptr;
    QLabel* m_previa = nullptr;
    QPushButton* m_escolher = nullptr;
    QPushButton* m_icone = nullptr;
    QPushButton* m_tirar = nullptr;
    QString m_logotipo;
    QString m_logotipoPreenchido;
    bool m_logotipoLido = true;
    bool m_somenteLeitura = true;
};
