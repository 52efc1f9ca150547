#pragma once

#include "ItensCobranca.h"

#include <QList>
#include <QWidget>

class QPushButton;
class QTableWidget;

// A página "Itens de cobrança" das configurações: listar, incluir, mudar,
// desativar e reativar os itens.
class ItensCobrancaPainel : public QWidget
{
    Q_OBJECT

public:
    explicit ItensCobrancaPainel(QWidget* parent);

    void carregar();
    void atualizarBotoes();
    void editarItem(bool novo);
    void alternarAtivo();

private:
    QList<ItemCobranca> m_itens;
    QTableWidget* m_tabela;
    QPushButton* m_novo;
    QPushButton* m_alterar;
    QPushButton* m_ativo;
};
