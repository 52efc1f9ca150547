#pragma once

#include "TelaBase.h"

#include <QDate>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "Despesas do condomínio": o que o condomínio gasta em cada mês, os totais,
// lançar, corrigir, pagar e desfazer, apagar e o balancete do mês.
class DespesasView : public TelaBase
{
    Q_OBJECT

public:
    explicit DespesasView(QWidget* parent = nullptr);

    void carregar();
    // Escolhe o condomínio na lista, quando está nela e não é o atual.
    void selecionarCondominio(qint64 idGrupo);
    void esconderCondominio();
    qint64 idGrupo() const;
    QString competencia() const; // "yyyy-MM"
    // A despesa da linha atual; 0 sem linha ou sem seleção.
    qint64 idSelecionado() const;
    void mudarMes(int n);
    void atualizarBotoes();
    // O diálogo da despesa; id 0 lança uma nova.
    void editarDespesa(qint64 id);
    void pagar();
    void excluir();
    // As cotas do mês seguinte já foram lançadas (e não canceladas)?
    bool cotasJaLancadas(bool* ok) const;

private:
    void gerarBalancete();
    // O resultado de uma gravação: recarrega, ou diz por que não gravou.
    void depoisDeGravar(bool gravou, const QString& erro);

    QComboBox* m_condominio = nullptr;
    QLabel* m_rotuloCondominio = nullptr;
    QLabel* m_mes = nullptr;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_resumo = nullptr;
    QPushButton* m_nova = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_pagar = nullptr;
    QPushButton* m_excluir = nullptr;
    QPushButton* m_balancete = nullptr;
    QDate m_mesMostrado;
};
