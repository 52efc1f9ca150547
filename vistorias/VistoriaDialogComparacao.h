#pragma once

#include "Vistorias.h"

#include <QDialog>

class CampoValor;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// A janela "Entrada × Saída" de uma vistoria de saída: cada foto da entrada é
// um ponto, ao lado da foto da saída do mesmo lugar; o veredito, a observação
// e o reparo de cada ponto se gravam na hora, ponto a ponto. Fechar não grava.
class ComparacaoDialog : public QDialog
{
    Q_OBJECT

public:
    // `concluida` trava os vereditos (a vistoria continua para ver e para os laudos).
    ComparacaoDialog(QWidget* parent, qint64 idSaida, bool concluida = false);
    ~ComparacaoDialog() override;

    // A lista da esquerda a partir dos pontos, sem mostrar nenhum.
    void preencherPontos();
    // O ponto `indice` na tela; fora da lista, nada.
    void mostrarPonto(int indice);
    // Os campos do veredito no ponto atual, gravado na hora.
    void gravarPonto();
    // Outra foto do mesmo cômodo na saída para o ponto atual.
    void trocarFotoDaSaida();
    void atualizarResumoComparacao();
    void gerarLaudoComparativo();
    void mandarParaAprovacao();
    // O anterior (-1) ou o próximo (+1) ponto.
    void andar(int passo);

signals:
    // Um laudo comparativo novo foi mandado para a assinatura.
    void aprovacaoMandada();

private:
    void montarFotos(QWidget* direita, QVBoxLayout* painel);
    // Os pontos de novo; na falha, a lista vazia, o motivo no título e nada editável.
    bool lerPares();
    void travarEdicao();
    void abrirFotosDoPonto();
    QString linhaDoPonto(const Vistorias::Par& p) const;

    qint64 m_idSaida = 0;
    qint64 m_idEntrada = 0;
    bool m_concluida = false;
    QList<Vistorias::Par> m_pares;
    int m_atual = -1;
    // Ligado só enquanto um ponto vai para a tela: os sinais dos campos não gravam.
    bool m_preenchendo = false;

    QListWidget* m_pontos = nullptr;
    QLabel* m_resumo = nullptr;
    QLabel* m_aprovacao = nullptr;
    QLabel* m_titulo = nullptr;
    QLabel* m_fotoEntrada = nullptr;
    QLabel* m_fotoSaida = nullptr;
    QLabel* m_marca = nullptr;
    QButtonGroup* m_veredito = nullptr;
    QRadioButton* m_igual = nullptr;
    QRadioButton* m_mudou = nullptr;
    QPushButton* m_trocar = nullptr;
    QLineEdit* m_observacao = nullptr;
    CampoValor* m_reparo = nullptr;
    QPushButton* m_anterior = nullptr;
    QPushButton* m_proximo = nullptr;
};
