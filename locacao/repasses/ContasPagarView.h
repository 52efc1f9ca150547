#pragma once

#include "ContasPagar.h"
#include "TelaBase.h"

#include <QDate>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "Contas a pagar": as contas do mês, com filtros de situação e categoria, e
// os diálogos de conta, pagamento, recorrentes e contas dos repasses.
class ContasPagarView : public TelaBase
{
    Q_OBJECT

public:
    explicit ContasPagarView(QWidget* pai);

    void carregar();
    qint64 idSelecionado() const;
    void atualizarBotoes();
    void mudarMes(int meses);
    void desfazerPagamento();
    void anexarComprovante();
    void excluir();

    // Os diálogos (ContasPagarViewDialogos.cpp e ContasPagarViewRecorrentes.cpp).
    void editarConta(qint64 id);
    void pagar();
    void gerenciarRecorrentes();
    void editarRecorrente(int linha);
    void criarContasDosRepasses();

    QDate mes;
    QList<ContasPagar::Conta> contas;

    // Criar, pagar ou desfazer a conta de um repasse (ou o desconto de uma
    // conta no repasse) muda a tela Repasses: pede também o direito dela.
    static bool podeMexerNosRepasses();

private:
    bool podeAlterar() const;
    bool recusarSemDireitoNosRepasses(const ContasPagar::Conta& c, const QString& titulo);
    // Lê a conta; false (com o aviso já dado) quando a leitura falhou.
    bool lerConta(qint64 id, ContasPagar::Conta* c, const QString& titulo);
    // Gera as recorrentes do mês mostrado, guardando o que não pôde ser feito.
    void gerarRecorrentes();

    QComboBox* m_situacao = nullptr;
    QComboBox* m_categoria = nullptr;
    QLabel* m_rotuloMes = nullptr;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_totais = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_pagar = nullptr;
    QPushButton* m_desfazer = nullptr;
    QPushButton* m_comprovante = nullptr;
    QPushButton* m_excluir = nullptr;
    QList<ContasPagar::Recorrente> m_recorrentes; // a lista do diálogo aberto
    // O mês cujas recorrentes não foram geradas, e o motivo.
    QDate m_mesSemRecorrentes;
    QString m_falhaRecorrentes;
};
