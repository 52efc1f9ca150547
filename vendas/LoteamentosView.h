#pragma once

#include "Loteamentos.h"
#include "TelaBase.h"

#include <QSet>

class MapaLotesWidget;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// A tela de um loteamento (dentro da janela "Planta e lotes"): a lista dos
// lotes com os filtros e o resumo, e o mapa com a planta ou o desenho; pôr e
// girar a planta, marcar cada lote nela, importar e abrir a ficha do lote.
class LoteamentosView : public TelaBase
{
    Q_OBJECT

public:
    explicit LoteamentosView(QWidget* pai = nullptr);

    // Relê os loteamentos em uso e, do atual, a planta, o desenho e os lotes.
    void carregarLoteamentos(qint64 idGrupo);
    // O loteamento atual mudou: sai do modo de marcar e carrega o novo.
    void trocarLoteamento();
    // Relê os lotes e refaz a lista, o resumo e os lotes do mapa; seleciona o
    // lote desse id quando ele está na lista (0: nenhum).
    void atualizarLotes(qint64 idImovel);
    void definirModoMarcar(bool ligar);
    void marcarPonto(double x, double y);
    // A ficha do lote; 0 = um lote novo.
    void abrirLote(qint64 idImovel);
    void escolherPlanta();
    void girarPlanta();

    qint64 loteamentoAtual() const { return m_atual; }
    qint64 loteSelecionado() const;
    void atualizarBotoes();
    // A janela da planta mostra só esse loteamento.
    void fixarLoteamento(qint64 idGrupo);
    // "Girar a planta", "Ver a planta inteira" e `extra` numa fileira embaixo do mapa.
    void montarBarraDaPlanta(QWidget* extra);
    void aoSelecionarLote();

    const QList<Loteamentos::Lote>& lotes() const { return m_lotes; }
    bool modoMarcar() const { return m_modoMarcar; }
    MapaLotesWidget* mapa() const { return m_mapa; }

protected:
    // Esc sai do modo de marcar (como a dica do botão diz); fora dele, segue
    // para a janela.
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void montar();
    void ligar();
    QWidget* montarLista();
    QWidget* montarMapa();
    void carregarDesenhoEPlanta();
    void definirAtual(qint64 idGrupo);
    // O mapa mostra o desenho: a chave ligada e algum contorno.
    bool mostraDesenho() const;
    // O lote tem lugar no mapa que está à vista (contorno ou marca).
    bool temLugar(const Loteamentos::Lote& lote) const;
    void refazerFiltroDeQuadras();
    QString resumo(const QList<int>& porSituacao, double area, qint64 vendido, int semLugar) const;
    void aoImportarDesenho(bool (*acao)(QWidget*, qint64));

    QList<Loteamentos::Loteamento> m_loteamentos;
    qint64 m_atual = 0;
    QList<Loteamentos::Lote> m_lotes;
    QSet<qint64> m_contornos; // os lotes com contorno no desenho
    bool m_listaLida = true; // a lista dos loteamentos
    bool m_plantaLida = true; // a planta do loteamento atual
    bool m_desenhoLido = true; // o desenho do loteamento atual
    bool m_temPlanta = false;
    bool m_modoMarcar = false;
    bool m_recarregando = false;

    QLabel* m_titulo = nullptr;
    QPushButton* m_planta = nullptr;
    QPushButton* m_desenho = nullptr;
    QPushButton* m_limparDesenho = nullptr;
    QPushButton* m_importar = nullptr;
    QComboBox* m_filtroQuadra = nullptr;
    QComboBox* m_filtroSituacao = nullptr;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_resumo = nullptr;
    QPushButton* m_novoLote = nullptr;
    QPushButton* m_abrirLote = nullptr;
    QPushButton* m_marcar = nullptr;
    QLabel* m_aviso = nullptr;
    MapaLotesWidget* m_mapa = nullptr;
    QVBoxLayout* m_colunaDoMapa = nullptr;
    QHBoxLayout* m_legenda = nullptr;
    QCheckBox* m_verDesenho = nullptr;
    QPushButton* m_girar = nullptr;
    QPushButton* m_verInteira = nullptr;
};
