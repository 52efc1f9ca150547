#include "MapaLotesWidget.h"

#include "Relogio.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

const QColor corDoFundo(140, 140, 140);
const QColor corDoContorno(60, 60, 60);
const QColor azulDaSelecao(28, 126, 214);

QPen caneta(const QColor& cor, double largura)
{
    QPen c(cor, largura, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Sem transformação no pintor, 1 px cosmético é o mesmo 1 px, e o
    // rasterizador o traça direto em vez de preencher o contorno do traço
    // (o fundo tem dezenas de milhares de linhas).
    c.setCosmetic(largura <= 1);
    return c;
}

// A caixa de [esq, dir] × [cima, baixo] toca o widget (bordas contam: uma linha
// reta tem caixa sem altura).
bool tocaNoWidget(
    double esq, double cima, double dir, double baixo, double w, double h, double folga)
{
    return dir >= -folga && esq <= w + folga && baixo >= -folga && cima <= h + folga;
}

// Tira da linha já na tela os vértices que ficam a menos de um décimo de pixel
// da corda entre os vizinhos que ficam: o traço sai o mesmo e o rasterizador
// não desenha milhares de pedaços de 2 px (arcos expandidos, linhas retas com
// muitos vértices).
void simplificar(QPolygonF& linha)
{
    constexpr double tolerancia2 = 0.1 * 0.1;
    constexpr qsizetype trechoMaximo = 64;
    const qsizetype n = linha.size();
    if (n < 3)
        return;
    QPointF* pt = linha.data();
    qsizetype feitos = 1; // pt[0 .. feitos) ficam
    qsizetype inicio = 0; // o último que fica, em pt
    for (qsizetype j = 2; j < n; ++j) {
        // Cabem inicio → j todos os pontos entre eles?
        const QPointF o = pt[inicio];
        const QPointF d = pt[j] - o;
        const double d2 = d.x() * d.x() + d.y() * d.y();
        bool cabe = j - inicio <= trechoMaximo;
        for (qsizetype k = inicio + 1; cabe && k < j; ++k) {
            const QPointF v = pt[k] - o;
            if (d2 <= tolerancia2) {
                // As pontas quase no mesmo lugar (uma linha que volta ao começo).
                cabe = v.x() * v.x() + v.y() * v.y() <= tolerancia2;
                continue;
            }
            const double cruz = d.x() * v.y() - d.y() * v.x();
            const double ao = v.x() * d.x() + v.y() * d.y();
            // Perto da reta e entre as pontas (um vértice que volta conta).
            cabe = cruz * cruz <= tolerancia2 * d2 && ao >= 0 && ao <= d2;
        }
        if (!cabe) {
            inicio = j - 1;
            pt[feitos++] = pt[inicio];
        }
    }
    pt[feitos++] = pt[n - 1];
    linha.resize(feitos);
}

// As linhas de fundo de um trecho já na tela e simplificadas, na ordem: as de dois
// pontos viram segmentos, as outras ficam inteiras.
struct TrechoDoFundo
{
    QList<QLineF> segmentos;
    QList<QPolygonF> linhas;
};

// Acima disto, o fundo vai para a tela em trechos paralelos; cada trecho é uma
// conta pura sobre as suas linhas e o desenho sai na mesma ordem.
constexpr qsizetype linhasPorTrecho = 4000;

} // namespace

void MapaLotesWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF caixa = caixaDoConteudo();
    p.fillRect(rect(), palette().color(QPalette::Base));
    if (!(caixa.width() > 0) || !(caixa.height() > 0)) {
        p.setPen(palette().color(QPalette::Text));
        p.setFont(font());
        p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
            QStringLiteral("Sem a planta ainda.\nClique em \"Planta...\" (a imagem ou o PDF) ou "
                           "em \"Desenho...\" (os contornos dos lotes, do DWG/DXF do "
                           "topógrafo)."));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (usaDesenho())
        pintarDesenho(p);
    else
        pintarPlanta(p);
}

void MapaLotesWidget::pintarDesenho(QPainter& p) const
{
    const double w = width();
    const double h = height();
    // paraTela do desenho, aberta: x' = a + x·escala, y' = b − y·escala.
    const QRectF& caixa = m_caixaDoDesenho;
    const double e = m_escala;
    const double a = m_deslocamento.x() - caixa.left() * e;
    const double b = m_deslocamento.y() + (caixa.top() + caixa.height()) * e;
    QPolygonF tela;
    const auto transformar = [&](const QPolygonF& pontos) {
        tela.resize(pontos.size());
        QPointF* t = tela.data();
        for (const QPointF& q : pontos)
            *t++ = QPointF(a + q.x() * e, b - q.y() * e);
    };

    pintarFundo(p, a, b);

    QHash<qint64, const Loteamentos::Lote*> porId;
    porId.reserve(m_lotes.size());
    for (const Loteamentos::Lote& l : m_lotes)
        porId.insert(l.idImovel, &l);
    const QDate hoje = Relogio::hoje();
    QFont letra = font();
    letra.setWeight(QFont::Bold);
    int tamanhoDaLetra = -1;
    const QPen canetaDoSelecionado = caneta(Qt::black, 3.5);
    const QPen canetaDosOutros = caneta(corDoContorno, 1);

    const Contorno* selecionado = nullptr;
    for (const Contorno& k : m_contornos) {
        if (k.idImovel == m_selecionado)
            selecionado = &k;
        const auto l = porId.constFind(k.idImovel);
        if (l == porId.cend())
            continue;
        const QRectF& r = k.caixa;
        if (!tocaNoWidget(
                a + r.left() * e, b - r.bottom() * e, a + r.right() * e, b - r.top() * e, w, h, 0))
            continue;
        transformar(k.pontos);
        const QRectF caixaNaTela = tela.boundingRect();
        QColor cor = Loteamentos::situacao(Loteamentos::situacaoDoLote(**l, hoje)).cor;
        cor.setAlpha(170);
        p.setBrush(cor);
        p.setPen(k.idImovel == m_selecionado ? canetaDoSelecionado : canetaDosOutros);
        p.drawPolygon(tela, Qt::OddEvenFill);
        if (caixaNaTela.width() > 14 && caixaNaTela.height() > 10) {
            const int tamanho = static_cast<int>(
                std::clamp(std::min(caixaNaTela.width(), caixaNaTela.height()) / 3, 7.0, 18.0));
            if (tamanho != tamanhoDaLetra) {
                letra.setPixelSize(tamanho);
                p.setFont(letra);
                tamanhoDaLetra = tamanho;
            }
            p.setPen(Qt::white);
            p.drawText(caixaNaTela, Qt::AlignCenter, (*l)->quadra + (*l)->lote);
        }
    }

    // O selecionado por cima de tudo, mesmo fora do widget ou sem lote na lista.
    if (selecionado) {
        transformar(selecionado->pontos);
        QColor azul = azulDaSelecao;
        azul.setAlpha(220);
        p.setBrush(Qt::NoBrush);
        p.setPen(caneta(azul, 5));
        p.drawPolygon(tela, Qt::OddEvenFill);
    }
}

void MapaLotesWidget::pintarFundo(QPainter& p, double a, double b) const
{
    if (m_fundo.isEmpty())
        return;
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize tamanho = (QSizeF(size()) * dpr).toSize();
    const QRgb base = palette().color(QPalette::Base).rgba();
    FundoPronto& f = m_fundoPronto;
    if (f.imagem.size() != tamanho || f.imagem.devicePixelRatio() != dpr || f.a != a || f.b != b
        || f.escala != m_escala || f.base != base) {
        f.imagem = QImage(tamanho, QImage::Format_ARGB32_Premultiplied);
        f.imagem.setDevicePixelRatio(dpr);
        f.imagem.fill(base);
        f.a = a;
        f.b = b;
        f.escala = m_escala;
        f.base = base;
        QPainter q(&f.imagem);
        q.setRenderHints(p.renderHints());
        const double w = width();
        const double h = height();
        const double e = m_escala;
        // Uma linha fora do widget não pinta nada: a caixa dela decide sem
        // transformar os pontos.
        const auto transformar = [&](qsizetype de, qsizetype ate, TrechoDoFundo* trecho) {
            QPolygonF tela;
            for (qsizetype i = de; i < ate; ++i) {
                const QRectF& r = m_caixasDoFundo.at(i);
                if (!tocaNoWidget(a + r.left() * e, b - r.bottom() * e, a + r.right() * e,
                        b - r.top() * e, w, h, 2))
                    continue;
                const QPolygonF& pontos = m_fundo.at(i);
                tela.resize(pontos.size());
                QPointF* t = tela.data();
                for (const QPointF& ponto : pontos)
                    *t++ = QPointF(a + ponto.x() * e, b - ponto.y() * e);
                simplificar(tela);
                if (tela.size() == 2)
                    trecho->segmentos.append(QLineF(tela.at(0), tela.at(1)));
                else
                    trecho->linhas.append(tela);
            }
        };
        const qsizetype total = m_fundo.size();
        const qsizetype nucleos = std::max(1u, std::thread::hardware_concurrency());
        const qsizetype partes = std::clamp<qsizetype>(
            (total + linhasPorTrecho - 1) / linhasPorTrecho, 1, std::min<qsizetype>(nucleos, 8));
        std::vector<TrechoDoFundo> trechos(static_cast<size_t>(partes));
        {
            std::vector<std::jthread> ajudantes;
            for (qsizetype k = 1; k < partes; ++k)
                ajudantes.emplace_back(transformar, total * k / partes, total * (k + 1) / partes,
                    &trechos[static_cast<size_t>(k)]);
            transformar(0, total / partes, &trechos[0]);
        }
        q.setPen(caneta(corDoFundo, 1));
        q.setBrush(Qt::NoBrush);
        for (const TrechoDoFundo& t : trechos)
            for (const QPolygonF& linha : t.linhas)
                q.drawPolyline(linha);
        // As linhas de dois pontos são segmentos: vão todos juntos num drawLines
        // só (a mesma cor, a ordem não muda o resultado).
        QList<QLineF> segmentos;
        if (partes == 1) {
            segmentos = std::move(trechos[0].segmentos);
        } else {
            qsizetype n = 0;
            for (const TrechoDoFundo& t : trechos)
                n += t.segmentos.size();
            segmentos.reserve(n);
            for (const TrechoDoFundo& t : trechos)
                segmentos.append(t.segmentos);
        }
        q.drawLines(segmentos.constData(), static_cast<int>(segmentos.size()));
    }
    // O fundo pronto já traz a cor de base: cobre o widget inteiro.
    p.drawImage(QPointF(0, 0), f.imagem);
}

void MapaLotesWidget::pintarPlanta(QPainter& p) const
{
    p.drawImage(
        QRectF(m_deslocamento, QSizeF(m_planta.width() * m_escala, m_planta.height() * m_escala)),
        m_planta);

    const double r = raioMarcador();
    QFont letra = font();
    letra.setWeight(QFont::Bold);
    letra.setPixelSize(std::max(8, static_cast<int>(1.05 * r)));
    p.setFont(letra);
    const QRect alcance = rect().adjusted(-20, -20, 20, 20);
    const QDate hoje = Relogio::hoje();
    QColor halo = azulDaSelecao;
    halo.setAlpha(50);
    QColor bordaDoHalo = azulDaSelecao;
    bordaDoHalo.setAlpha(200);

    for (const Loteamentos::Lote& l : m_lotes) {
        if (!l.marcado())
            continue;
        const QPointF c = marcaNaTela(l.mapaX, l.mapaY);
        if (!alcance.contains(c.toPoint()))
            continue;
        const QColor cor = Loteamentos::situacao(Loteamentos::situacaoDoLote(l, hoje)).cor;
        if (l.idImovel == m_selecionado) {
            p.setPen(caneta(bordaDoHalo, 4));
            p.setBrush(halo);
            p.drawEllipse(c, 3.2 * r, 3.2 * r);
            p.setPen(caneta(Qt::black, 3));
            p.setBrush(cor);
            p.drawEllipse(c, 1.3 * r, 1.3 * r);
        } else {
            p.setPen(caneta(Qt::white, 1.5));
            p.setBrush(cor);
            p.drawEllipse(c, r, r);
        }
        p.setPen(Qt::white);
        p.drawText(QRectF(c.x() - 1.5 * r, c.y() - r, 3 * r, 2 * r), Qt::AlignCenter, l.lote);
    }

    if (m_modoMarcar) {
        QColor tinta = azulDaSelecao;
        tinta.setAlpha(40);
        p.setPen(Qt::NoPen);
        p.setBrush(tinta);
        p.drawRect(QRect(0, 0, width() - 1, height() - 1));
    }
}
