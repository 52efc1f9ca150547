#pragma once

#include "ConsultaCredito.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// As telas da consulta de crédito: a configuração, o diálogo da consulta e o
// visor de uma consulta guardada. Nada do programa: a configuração chega e vai
// pelo Armazem; a consulta respondida, pela callback de gravar.
namespace ConsultaCreditoTelas {

// A pessoa a consultar; `tipo` vazio quando não foi achada.
struct Alvo
{
    QString nome;
    QString documento; // só os dígitos
    QString tipo; // "F" ou "J"
};

struct Armazem
{
    // `ok` false (e `erro`) quando a configuração não pôde ser lida.
    std::function<ConsultaCredito::Config(bool* ok, QString* erro)> carregar;
    std::function<bool(const ConsultaCredito::Config&, QString* erro)> salvar;
    std::function<bool()> podeAlterar;
    // Põe em uso os endereços do serviço guardados; false (e `erro`) quando não
    // foram lidos. Sem ela, valem os que já estão em uso.
    std::function<bool(QString* erro)> servico;
};

// Operador, produtos e ambiente, com a lista dos produtos liberados pelo SPC.
class Configuracao : public QWidget
{
    Q_OBJECT

public:
    Configuracao(const Armazem& armazem, const QString& texto, QWidget* parent);

    void carregar();
    void setSomenteLeitura(bool somenteLeitura);
    void atualizarBotoes();
    // Em edição com algo diferente do gravado.
    bool temMudancas() const;
    // true quando gravou.
    bool salvar();
    void verProdutos();

private:
    QString atual() const;
    void mostrarProdutos(const QList<ConsultaCredito::Produto>& produtos);
    bool podeAlterar() const;

    Armazem m_armazem;
    QLineEdit* m_operador = nullptr;
    QLineEdit* m_produtoPf = nullptr;
    QLineEdit* m_produtoPj = nullptr;
    QComboBox* m_ambiente = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_salvar = nullptr;
    QPushButton* m_produtos = nullptr;
    QString m_salvo;
    // Sem a configuração lida, a tela não deixa alterar: salvar gravaria por
    // cima dela o que a tela mostra vazio.
    bool m_lido = true;
    QLabel* m_naoLido = nullptr;
};

// O campo de data do programa para "Autorizou em:" (sem ele, um QDateEdit "dd/MM/yyyy").
void definirCampoData(const std::function<QDateEdit*(QWidget* pai)>& fabrica);

// O diálogo da consulta: confere, pede a autorização e a senha (só para este
// pedido) e grava pela callback. Devolve o id gravado, 0 se nada foi gravado.
// Com o pedido no ar, fechar espera a resposta: uma consulta já cobrada não se perde.
qint64 consultar(QWidget* pai, const ConsultaCredito::Config& config, const Alvo& alvo,
    const ConsultaCredito::Consulta& base, const ConsultaCredito::Gravar& gravar);

// O relatório de uma consulta guardada, com "Salvar PDF...".
void mostrarResultado(QWidget* pai, const ConsultaCredito::Consulta& consulta,
    const QByteArray& resposta, const QString& nome);

// Pergunta onde e grava o relatório em PDF (inteiro ou nada); abre o arquivo
// gravado. Devolve o caminho gravado, vazio se cancelou ou falhou (a falha é dita).
QString salvarPdf(QWidget* pai, const QString& html, const QString& nome);

// A gravação do PDF em si, sem perguntar nada.
bool gravarPdf(const QString& caminho, const QString& html, QString* erro);

} // namespace ConsultaCreditoTelas
