#pragma once

#include "CobrancasLista.h"
#include "TelaBase.h"

#include <QDate>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class CobrancasListaModelo;

// "Cobranças": o que falta receber (de um mês ou todos) com a multa e os juros
// de hoje, ou o que entrou no mês; receber, desfazer, recibo, fatura e documento.
class CobrancasView : public TelaBase
{
    Q_OBJECT

public:
    explicit CobrancasView(QWidget* parent);

    void carregar();
    // Todos os em aberto de qualquer mês, só os atrasados (o atalho do início).
    void mostrarEmAtraso();
    qint64 idSelecionado() const;
    // Um mês só: nos recebidos, ou nos em aberto sem "Todos em aberto".
    bool porMes() const;
    void mudarMes(int meses);
    void atualizarBotoes();
    void gerarRecibo();
    void gerarFatura();
    void emitirDocumento();
    void receber();
    void desfazerRecebimento();

private:
    bool modoAberto() const;
    // Deixa de fora as linhas fora da busca e do "Só os em atraso" e refaz o
    // resumo (cada tecla da busca vem só aqui, sem voltar ao banco).
    void filtrar();
    // A linha da baixa automática dos PIX em andamento (total 0: escondida).
    void mostrarAndamentoPix(int feitos, int total);

    QComboBox* m_modo;
    QDate m_mes;
    QLabel* m_rotuloMes;
    QPushButton* m_todos;
    QCheckBox* m_soAtraso;
    QLineEdit* m_busca;
    QTableView* m_tabela;
    CobrancasListaModelo* m_modelo;
    QLabel* m_resumo;
    QString m_naoLido; // o que a última leitura não conseguiu ler
    QLabel* m_andamentoPix;
    QPushButton* m_receber;
    QPushButton* m_recibo;
    QPushButton* m_fatura;
    QPushButton* m_documento;
    QPushButton* m_desfazer;

    QDate m_mesSeguinte; // o primeiro mês com em aberto depois do mostrado
    QDate m_hoje;
    QString m_anteriores; // a linha dos meses anteriores, já pronta
};
