#pragma once

#include "Imoveis.h"
#include "TelaBase.h"

#include <QMap>
#include <functional>

class GrupoFicha;
class ImovelFicha;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class RotuloCortado;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QVBoxLayout;

// A tela de imóveis: a árvore de prédios/condomínios/loteamentos e imóveis à
// esquerda e a ficha do escolhido (ImovelFicha ou GrupoFicha) à direita, com a
// trava, os botões, a exclusão e a inativação. Embutida num FichaDialog, só a
// ficha e seus botões aparecem.
//
// ImoveisView.cpp: moldura, modos, botões, exclusão e inativação.
// ImoveisViewArvore.cpp: a árvore.
class ImoveisView : public TelaBase
{
    Q_OBJECT

public:
    enum Tipo { Nada = 0, Imovel = 1, Grupo = 2 };

    // Embutida (a ficha num diálogo, ou escondida para uma ação), a árvore
    // não aparece e não é montada.
    enum class Modo { Tela, Embutida };
    explicit ImoveisView(QWidget* parent = nullptr, Modo modo = Modo::Tela);

    void modoEmbutido();
    void abrirImovel(qint64 id, bool editar);
    void abrirGrupo(qint64 id, bool editar);
    void novoImovel(qint64 idGrupo);
    void novoGrupo();
    void excluirRegistro(bool grupo, qint64 id);
    void mudarAtivoRegistro(bool grupo, qint64 id);
    void mostrarAba(int indice);
    QString titulo() const;
    bool salvar();
    void comecarEdicao();
    void cancelarEdicao();
    void escolhidoNaLista();
    void selecionarNaLista(int tipo, qint64 id);

    bool podeSair() override;
    QBoxLayout* barraDeBotoes() override;

    void excluir();
    void mudarAtivo();
    void atualizarBotoes();
    void mostrarVazio();
    // Lêem pela camada de lógica; a leitura que falha é dita à pessoa.
    void carregarImovel(qint64 id);
    void carregarGrupo(qint64 id);
    bool temMudancas() const;
    // O que a ficha mostrada gravaria (para saber se mudou).
    QMap<QString, QString> valoresDaFicha() const;
    // A árvore à esquerda (nada na embutida); a consulta que falha é dita,
    // não vira lista curta.
    void atualizarLista();

    int tipoMostrado() const { return m_tipoRegistro; }
    qint64 idMostrado() const { return m_id; }
    bool editando() const { return m_editando; }

    // A escolha de uma pessoa (síndico, captador, donos); os testes trocam.
    std::function<qint64(QWidget* parent, const QString& titulo)> escolherPessoa;

signals:
    void mudou();

private:
    void montarTela();
    QWidget* montarPainelLista();
    void novoImovelPeloBotao();
    // Fim de "novo": árvore sem escolha, edição ligada, retrato tirado, foco no campo.
    void comecarNovo(QWidget* foco);
    void definirSomenteLeitura(bool somenteLeitura);
    void definirTitulo(const QString& titulo, const QString& subtitulo);
    void aposAcaoNoGrupo();
    // Leitura feita: passa a mostrar o registro, ou diz por que não leu.
    bool passarPara(bool leu, int tipo, qint64 id, const QString& oQue, const QString& erro);
    // As páginas da pilha seguem o tipo (1 imóvel, 2 grupo).
    void mostrarLido(bool ativo, const QString& titulo, const QString& subtitulo);

    QVBoxLayout* m_layout = nullptr;
    QWidget* m_painelLista = nullptr;
    QLabel* m_tituloTela = nullptr;
    QLabel* m_subtituloTela = nullptr;
    QLineEdit* m_busca = nullptr;
    QCheckBox* m_mostrarInativos = nullptr;
    QTreeWidget* m_arvore = nullptr;
    QPushButton* m_novoImovel = nullptr;
    QPushButton* m_novoGrupo = nullptr;
    RotuloCortado* m_tituloFicha = nullptr;
    QLabel* m_subtituloFicha = nullptr;
    QStackedWidget* m_paginas = nullptr;
    ImovelFicha* m_fichaImovel = nullptr;
    GrupoFicha* m_fichaGrupo = nullptr;
    QHBoxLayout* m_barra = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_salvar = nullptr;
    QPushButton* m_inativar = nullptr;
    QPushButton* m_excluir = nullptr;

    bool m_embutido = false;
    // O registro que a ficha mostrava antes do "novo" (para onde "Cancelar" volta).
    int m_tipoAnterior = Nada;
    qint64 m_idAnterior = 0;
    int m_tipoRegistro = Nada;
    qint64 m_id = 0;
    bool m_editando = false;
    bool m_ativo = true;
    QMap<QString, QString> m_instantaneo;
};
