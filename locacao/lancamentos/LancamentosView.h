#pragma once

#include "Lancamentos.h"
#include "LancamentosLista.h"
#include "TelaBase.h"

#include <QList>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class LancamentosCandidatosModelo;
class LancamentosListaModelo;

// "Lançamentos do mês": o que cada pessoa paga na competência, com as somas; a
// geração do mês, o lançamento avulso, cancelar e excluir.
class LancamentosView : public TelaBase
{
    Q_OBJECT

public:
    explicit LancamentosView(QWidget* parent);

    // "yyyy-MM" dos campos de mês e ano.
    QString competenciaAtual() const;
    void carregar();
    // O id da linha escolhida; 0 sem escolha.
    qint64 idSelecionado() const;
    void atualizarBotoes();
    void mudarMes(int meses);

    void gerarMes();
    void novoLancamento();
    void alterarLancamento();
    void cancelarLancamento();
    void excluirLancamento();
    // O diálogo do lançamento avulso (id 0: novo); true quando gravou.
    bool editarLancamento(qint64 id);

private:
    // O diálogo aberto de gerarMes().
    struct Geracao
    {
        QString competencia;
        QDialog* dialogo = nullptr;
        QTableView* tabela = nullptr;
        LancamentosCandidatosModelo* modelo = nullptr;
        QLabel* totais = nullptr;
        QRadioButton* seguinte = nullptr;
        QRadioButton* proprio = nullptr;
        QPushButton* lancar = nullptr;
        QString erro; // a leitura dos candidatos falhou
        bool montando = false; // os candidatos estão sendo lidos: sem outra leitura por cima
        bool interrompida = false; // o "Cancelar" parou a leitura
        bool fechado = false; // o diálogo foi fechado
    };
    // Põe o mês lido na tabela e no resumo e acerta as colunas, com a janela
    // rodando entre as partes; false quando a tela foi fechada nesse meio.
    bool mostrar(const QString& competencia, LancamentosLista::Mes lido);
    void atualizarCandidatos();
    void atualizarTotalMarcados();

    QComboBox* m_mes;
    QSpinBox* m_ano;
    QLabel* m_resumo;
    QTableView* m_tabela;
    LancamentosListaModelo* m_modelo;
    QPushButton* m_gerar;
    QPushButton* m_novo;
    QPushButton* m_alterar;
    QPushButton* m_cancelar;
    QPushButton* m_excluir;
    Geracao* m_geracao = nullptr;
    bool m_lendo = false; // o mês está sendo lido (a janela roda nesse meio)
    bool m_lerDeNovo = false; // e outro carregar() chegou nesse meio
};
