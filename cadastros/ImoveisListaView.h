#pragma once

#include "Imoveis.h"
#include "TelaBase.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <functional>

class ImoveisView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// A lista de imóveis do menu: cada prédio, condomínio e loteamento numa linha
// em negrito com a setinha, seus imóveis embaixo quando aberto, e no fim os
// imóveis avulsos. Busca, ordenação por coluna, ficha, inativar e excluir.
//
// ImoveisListaView.cpp: montagem, ações e preferências.
// ImoveisListaViewDados.cpp: a leitura, a ordenação e o preenchimento.
class ImoveisListaView : public TelaBase
{
    Q_OBJECT

public:
    struct Linha
    {
        bool ehGrupo = false;
        qint64 id = 0;
        qint64 idGrupo = 0;
        bool ativo = true;
        bool lote = false;
        bool aberto = false;
        int ordem = -1;
        QString identificacao;
        QString tipo;
        QString grupo;
        QString endereco;
        QString proprietarios;
        QString situacao;
        QColor cor;
    };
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
    bool montarLinhaImovel(
        qint64 id, qint64 idGrupo, const QString& nomeGrupo, bool grupoCasou, Linha& linha);
    void inserirLinhaImovel(const Linha& linha);
    bool compararLinhas(const Linha& a, const Linha& b) const;
    Selecao selecionado() const;
    void selecionar(bool ehGrupo, qint64 id);
    void atualizarBotoes();
    bool grupoAberto(qint64 id, bool loteamento) const;
    void definirGrupoAberto(qint64 id, bool abrir);
    void abrirOuFecharTodos(bool abrir);
    void ordenarPorColuna(int coluna);
    static bool cliqueNaSetinha(QTableWidget* tabela, int linha);
    void abrirFicha(bool ehGrupo, qint64 id, bool editar, qint64 idGrupo);
    void inativarSelecionado();
    void excluirSelecionado();

    QTableWidget* tabela() const { return m_tabela; }
    int colunaOrdem() const { return m_colunaOrdem; }
    bool decrescente() const { return m_decrescente; }

    // Chamado com cada ficha que a lista cria (no diálogo ou escondida), antes
    // de usá-la: quem hospeda (e os testes) ajusta as costuras dela.
    std::function<void(ImoveisView*)> aoCriarFicha;

signals:
    void listaMudou();

private:
    void montar();
    void cliqueNaCelula(int linha, int coluna);
    void duploClique(int linha, int coluna);
    void salvarGruposAbertos() const;
    void inserirLinhaGrupo(const Linha& linha);
    void comFichaEscondida(const std::function<void(ImoveisView*, const Selecao&)>& acao);
    // false (e o motivo em `erro`) quando uma consulta falhou: a lista fica vazia.
    bool lerDados(QString* erro);
    void montarTabela();
    void ordenar(QList<Linha>& linhas) const;

    QLineEdit* m_busca = nullptr;
    QCheckBox* m_inativos = nullptr;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_contagem = nullptr;
    QPushButton* m_novoImovel = nullptr;
    QPushButton* m_novoGrupo = nullptr;
    QPushButton* m_exibir = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_inativar = nullptr;
    QPushButton* m_excluir = nullptr;

    QSet<qint64> m_abertos;
    QSet<qint64> m_fechados;
    QList<QPair<qint64, bool>> m_gruposLidos;
    int m_colunaOrdem = 0;
    bool m_decrescente = false;

    // O que a última atualização leu, por conjunto (uma consulta por tabela).
    struct GrupoLido
    {
        qint64 id = 0;
        QString tipo;
        QString nome;
        QString endereco;
        bool ativo = true;
        QList<qint64> lotes; // loteamento: os lotes ativos, na ordem dos lotes
        int disponiveis = 0;
    };
    bool m_dadosLidos = false;
    QList<Imoveis::Resumo> m_lista;
    QHash<qint64, qsizetype> m_indice;
    QHash<qint64, QString> m_donos;
    QHash<qint64, QString> m_alugados;
    QHash<qint64, int> m_posicaoDoLote;
    QHash<qint64, QString> m_situacaoDoLote;
    QList<GrupoLido> m_grupos; // pela chave do nome
    QList<QPair<qint64, bool>> m_avulsos; // (id, ativo) pela chave da identificação
    QString m_buscaAtual;
    int m_contaImoveis = 0;
};
