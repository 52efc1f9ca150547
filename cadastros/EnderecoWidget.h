#pragma once

#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;

// O bloco de endereço das fichas (CEP com busca, endereço, número,
// complemento, bairro, cidade e UF), trocado com a ficha como um mapa com as
// chaves cep, endereco, nr, complemento, bairro, cidade e uf.
class EnderecoWidget : public QWidget
{
    Q_OBJECT

public:
    EnderecoWidget(bool mostrarComplemento, QWidget* parent);

    // Os campos que a busca pelo CEP lê e preenche (o bloco e a ficha da pessoa).
    struct CamposCep
    {
        QLineEdit* cep = nullptr;
        QPushButton* botao = nullptr;
        QLineEdit* endereco = nullptr;
        QLineEdit* nr = nullptr;
        QLineEdit* bairro = nullptr;
        QLineEdit* cidade = nullptr;
        QLineEdit* uf = nullptr;
    };
    // "Buscar endereço" sobre os campos de `dono`: confere os 8 dígitos, busca e
    // preenche, com as mensagens de "CEP". Na volta (se `dono` ainda existe),
    // `aoVoltar` diz se o botão volta ligado.
    static void buscarNosCampos(QWidget* dono, QNetworkAccessManager* rede, const CamposCep& campos,
        std::function<bool()> aoVoltar);
    // Enter no campo do CEP aperta `botao` (se ligado).
    static void buscarComEnter(QLineEdit* cep, QPushButton* botao);

    // Ação de "Buscar endereço".
    void buscarCep();
    // O campo que precisa do foco (e a mensagem em `erro`), ou nulo se está bom.
    QLineEdit* validar(QString* erro) const;
    // Chave que falta esvazia o campo.
    void definirValores(const QMap<QString, QString>& valores);
    QMap<QString, QString> valores() const;
    void limpar();
    void setSomenteLeitura(bool somenteLeitura);
    bool somenteLeitura() const { return m_somenteLeitura; }
    void setDicaComplemento(const QString& dica);

    QLineEdit* campoCep() const { return m_cep; }
    QLineEdit* campoEndereco() const { return m_endereco; }
    QLineEdit* campoNumero() const { return m_nr; }
    QLineEdit* campoComplemento() const { return m_complemento; }
    QLineEdit* campoBairro() const { return m_bairro; }
    QLineEdit* campoCidade() const { return m_cidade; }
    QLineEdit* campoUf() const { return m_uf; }
    QPushButton* botaoBuscar() const { return m_buscar; }

signals:
    void mudou();

private:
    QNetworkAccessManager* m_rede = nullptr;
    QLineEdit* m_cep = nullptr;
    QPushButton* m_buscar = nullptr;
    QLineEdit* m_endereco = nullptr;
    QLineEdit* m_nr = nullptr;
    QLineEdit* m_complemento = nullptr;
    QLabel* m_rotuloComplemento = nullptr;
    QLineEdit* m_bairro = nullptr;
    QLineEdit* m_cidade = nullptr;
    QLineEdit* m_uf = nullptr;
    bool m_somenteLeitura = false;
    bool m_buscando = false;
    bool m_mostrarComplemento = true;
};
