#pragma once

#include "Contratos.h"
#include "TelaBase.h"

#include <functional>

class ContratosListaModelo;
class ContratosView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// A tela "Contratos": a lista dos contratos com a busca, os encerrados e os
// botões que abrem a ficha (num FichaDialog), encerram, reabrem, excluem,
// emitem documento, abrem as vistorias e os reajustes.
class ContratosListaView : public TelaBase
{
    Q_OBJECT

public:
    explicit ContratosListaView(QWidget* parent);

    // Lê os contratos de novo e refaz a lista, mantendo o escolhido.
    void carregar();
    // Refaz a lista com as linhas já lidas (uma tecla da busca).
    void filtrar();
    void atualizarBotoes();
    void abrirContrato(qint64 idContrato, bool liberado);

    qint64 idSelecionado() const;
    bool ativoSelecionado() const;
    void selecionarId(qint64 id);

    // Testes: chamado com a ficha recém-aberta no diálogo, antes do exec.
    std::function<void(ContratosView*)> aoAbrirFicha;

private:
    void encerrarOuReabrir();
    void excluirSelecionado();
    // Troca o que o modelo mostra e refaz colunas, contagem e escolhido.
    void mostrar(const std::function<void()>& trocar);

    QLineEdit* m_busca = nullptr;
    QCheckBox* m_encerrados = nullptr;
    QTableView* m_tabela = nullptr;
    ContratosListaModelo* m_modelo = nullptr;
    QLabel* m_contagem = nullptr;
    QPushButton* m_novo = nullptr;
    QPushButton* m_exibir = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_encerrar = nullptr;
    QPushButton* m_excluir = nullptr;
    QPushButton* m_reajustes = nullptr;
    QList<QPushButton*> m_acoes; // as de ContratosExtensoes, na ordem
};
