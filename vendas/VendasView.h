#pragma once

#include "TelaBase.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// A tela "Vendas": as vendas pelo filtro, os totais em negociação e das
// comissões a receber, a ficha de cada uma e a venda nova de um imóvel.
class VendasView : public TelaBase
{
    Q_OBJECT

public:
    explicit VendasView(QWidget* pai = nullptr);

    void atualizar();
    qint64 idSelecionado() const;
    // Venda 0 com imóvel: uma nova desse imóvel (com o preço do lote, se é lote).
    void abrirFicha(qint64 idVenda, qint64 idImovel);

private:
    void novaVenda();

    QComboBox* m_filtro = nullptr;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_totais = nullptr;
    QPushButton* m_nova = nullptr;
    QPushButton* m_abrir = nullptr;
};
