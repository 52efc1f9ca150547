#pragma once

#include "Loteamentos.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace Loteamentos {

// "360,00 m²": a área no locale padrão, com duas casas.
QString textoArea(double m2);

} // namespace Loteamentos

// O mapa dos lotes de um loteamento: o desenho (contornos pintados na cor da
// situação, linhas de fundo) ou a planta com um marcador por lote. A roda
// aproxima em volta do cursor, arrastar move, um clique num lote dá
// loteClicado e, no modo de marcar sobre a planta, um clique na imagem dá
// pontoClicado com as frações da planta.
class MapaLotesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MapaLotesWidget(QWidget* pai = nullptr);

    // Não mexem na vista.
    void setLotes(const QList<Loteamentos::Lote>& lotes);
    void setSelecionado(qint64 idImovel);
    // Trocam o conteúdo e ajustam a vista a ele.
    void setPlanta(const QImage& imagem);
    void setModoDesenho(bool desenho);
    void setDesenho(const Loteamentos::Desenho& desenho);
    void setModoMarcar(bool marcar);

    // Seleciona o lote e centra a vista nele (de 3 a 60 vezes a escala de ajuste).
    void selecionarLote(qint64 idImovel);
    // O conteúdo inteiro no widget, centrado.
    void ajustarVista();

    // O retângulo do conteúdo (unidades do desenho ou pixels da planta);
    // vazio quando não há nada para mostrar.
    QRectF caixaDoConteudo() const;
    // A escala em que a caixa cabe no widget; 1 sem conteúdo ou num widget
    // menor que 10 × 10.
    double escalaDeAjuste() const;
    // Conteúdo -> widget e volta (no desenho o norte fica para cima).
    QPointF paraTela(QPointF p) const;
    QPointF daTela(QPointF q) const;
    // Uma marca da planta (frações da largura e da altura) no widget, e volta.
    QPointF marcaNaTela(double fx, double fy) const;
    QPointF fracaoNaPlanta(QPointF q) const;
    // 9 px na escala de ajuste, de 7 a 16 com o zoom.
    double raioMarcador() const;
    // O lote naquele ponto do widget; 0 quando não há.
    qint64 loteEm(QPointF q) const;

    // O desenho está em uso (modo desenho e algum contorno); senão a planta.
    bool usaDesenho() const;
    double escala() const { return m_escala; }
    QPointF deslocamento() const { return m_deslocamento; }
    bool ajustado() const { return m_ajustado; }
    qint64 selecionado() const { return m_selecionado; }
    bool modoMarcar() const { return m_modoMarcar; }
    bool modoDesenho() const { return m_modoDesenho; }
    const QList<Loteamentos::Lote>& lotes() const { return m_lotes; }
    // O texto da dica (HTML) de um lote.
    static QString textoDaDica(const Loteamentos::Lote& lote);

signals:
    void loteClicado(qint64 idImovel);
    void pontoClicado(double x, double y);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void pintarDesenho(QPainter& p) const;
    void pintarFundo(QPainter& p, double a, double b) const;
    void pintarPlanta(QPainter& p) const;

    struct Contorno
    {
        qint64 idImovel = 0;
        QPolygonF pontos;
        QRectF caixa; // o retângulo que o envolve, para o teste do clique
    };

    QImage m_planta;
    QList<Contorno> m_contornos; // na ordem dos ids
    QList<QPolygonF> m_fundo;
    QList<QRectF> m_caixasDoFundo; // uma por linha do fundo
    QRectF m_caixaDoDesenho; // contornos e fundo, já com a margem
    // As linhas de fundo já pintadas na vista em que foram pintadas: um quadro
    // na mesma vista (a seleção, a dica, a lista de lotes mudando) só as copia.
    struct FundoPronto
    {
        QImage imagem;
        double a = 0, b = 0, escala = 0;
        QRgb base = 0;
    };
    mutable FundoPronto m_fundoPronto;
    bool m_modoDesenho = true;
    QList<Loteamentos::Lote> m_lotes;
    qint64 m_selecionado = 0;
    bool m_modoMarcar = false;
    double m_escala = 1.0;
    QPointF m_deslocamento;
    QPointF m_pontoInicial;
    QPointF m_deslocamentoInicial;
    bool m_arrastando = false;
    bool m_moveu = false;
    bool m_ajustado = false;
    bool m_ajusteProvisorio = false; // ajustado ainda escondido
};
