#pragma once

#include "Imoveis.h"
#include "TelaBase.h"

#include <QSet>
#include <functional>

class ImoveisListaModelo;
class ImoveisView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QModelIndex;
class QTableView;

// A lista de imóveis do menu: cada prédio, condomínio e loteamento numa linha
// em negrito com a setinha, seus imóveis embaixo quando aberto, e no fim os
// imóveis avulsos. Busca, ordenação por coluna, ficha, inativar e excluir.
//
// ImoveisListaView.cpp: montagem, ações e preferências.
// ImoveisListaModelo: a leitura, as linhas, a ordenação e as células.
class ImoveisListaView : public TelaBase
{
    Q_OBJECT

public:
    struct Selecao
    {
        bool ehGrupo = false;
        qint64 id = 0;
        qint64 idGrupo = 0;
        bool ativo = true;
    };

    explicit ImoveisListaView(QWidget* parent = nullptr);

    // Lê tudo de novo do banco e refaz a tabela.
    void atualizar();
    // Refaz a tabela com a busca atual sobre o que a última atualização leu
    // (cada tecla da busca); sem leitura ainda, é o mesmo que atualizar.
    void filtrar();
    Selecao selecionado() const;
    void selecionar(bool ehGrupo, qint64 id);
    void atualizarBotoes();
    bool grupoAberto(qint64 id, bool loteamento) const;
    void definirGrupoAberto(qint64 id, bool abrir);
    void abrirOuFecharTodos(bool abrir);
    void ordenarPorColuna(int coluna);
    static bool cliqueNaSetinha(QTableView* tabela, int linha);
    void abrirFicha(bool ehGrupo, qint64 id, bool editar, qint64 idGrupo);
    void inativarSelecionado();
    void excluirSelecionado();

    QTableView* tabela() const { return m_tabela; }
    ImoveisListaModelo* modelo() const { return m_modelo; }
    int colunaOrdem() const { return m_colunaOrdem; }
    bool decrescente() const { return m_decrescente; }

    // Chamado com cada ficha que a lista cria (no diálogo ou escondida), antes
    // de usá-la: quem hospeda (e os testes) ajusta as costuras dela.
    std::function<void(ImoveisView*)> aoCriarFicha;

signals:
    void listaMudou();

private:
    void montar();
    void cliqueNaCelula(const QModelIndex& indice);
    void duploClique(const QModelIndex& indice);
    void salvarGruposAbertos() const;
    void comFichaEscondida(const std::function<void(ImoveisView*, const Selecao&)>& acao);
    // Refaz as linhas com a busca e os grupos abertos, mantendo o escolhido.
    void montarTabela();

    QLineEdit* m_busca = nullptr;
    QCheckBox* m_inativos = nullptr;
    QTableView* m_tabela = nullptr;
    ImoveisListaModelo* m_modelo = nullptr;
    QLabel* m_contagem = nullptr;
    QPushButton* m_novoImovel = nullptr;
    QPushButton* m_novoGrupo = nullptr;
    QPushButton* m_exibir = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_inativar = nullptr;
    QPushButton* m_excluir = nullptr;

    QSet<qint64> m_abertos;
    QSet<qint64> m_fechados;
    int m_colunaOrdem = 0;
    bool m_decrescente = false;
};
