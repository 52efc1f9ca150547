// O catálogo dos modelos da vitrine e a prévia de cada um.
#include "ModelosVitrine.h"

#include "Anuncios.h"
#include "CfgApp.h"

#include <QColor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ModelosVitrine {

namespace {

// A missing key, or one that is not a string, becomes an empty text and a missing escuro becomes
// false, so a partial entry still loads. Only an empty codigo makes lerJson drop it.
Modelo lerModelo(const QJsonObject& o)
{
    const auto t = [&o](const char* chave) { return o.value(QLatin1String(chave)).toString(); };
    Modelo m;
    m.codigo = t("codigo");
    m.nome = t("nome");
    m.descricao = t("descricao");
    m.layout = t("layout");
    m.topo = t("topo");
    m.cartao = t("cartao");
    m.fonte = t("fonte");
    m.principal = t("principal");
    m.destaque = t("destaque");
    m.fundo = t("fundo");
    m.texto = t("texto");
    m.escuro = o.value(QLatin1String("escuro")).toBool(false);
    m.exemplo_url = t("exemplo_url");
    return m;
}

// Weighted sum of each channel. The weights must add up to 1 at most, or a channel can leave the 0
// to 1 range that fromRgbF accepts; the calls here use pairs that add up to 1, such as 0.75 and
// 0.25.
QColor misturar(const QColor& a, double pa, const QColor& b, double pb)
{
    return QColor::fromRgbF(float(a.redF() * pa + b.redF() * pb),
        float(a.greenF() * pa + b.greenF() * pb), float(a.blueF() * pa + b.blueF() * pb));
}

// Cor que não se lê (modelo do serviço sem a chave) fica a do modelo de fábrica.
QColor corOu(const QString& texto, const QString& padrao)
{
    const QColor c(texto);
    return c.isValid() ? c : QColor(padrao);
}

// The colour comes by value, so the caller's own one keeps its opacity.
QColor comAlfa(QColor c, double alfa)
{
    c.setAlphaF(float(alfa));
    return c;
}

// As cores e medidas de uma prévia.
struct Pintor
{
    // Both are references: the painter and the model must outlive the Pintor, as they do in
    // desenharPrevia.
    QPainter& p;
    const Modelo& m;
    QColor P, D, F, T, foto, titulo, linha, cartao;
    double r = 0;

    Pintor(QPainter& pintor, const Modelo& modelo)
        : p(pintor)
        , m(modelo)
        , P(corOu(modelo.principal, modeloPadrao().principal))
        , D(corOu(modelo.destaque, modeloPadrao().destaque))
        , F(corOu(modelo.fundo, modeloPadrao().fundo))
        , T(corOu(modelo.texto, modeloPadrao().texto))
    {
        // Share of the background in the photo colour: a light model mixes 55% of D with 45% of F,
        // a dark one 45% with 55%.
        const double k = m.escuro ? 0.55 : 0.45;
        foto = misturar(D, 1 - k, F, k);
        titulo = comAlfa(T, 0.55);
        linha = comAlfa(T, 0.25);
        // Cards are the background pulled towards white, strongly in light models and barely in
        // dark ones. On a black background, 8% of white gives about 20 of 255 per channel.
        cartao = m.escuro ? misturar(Qt::white, 0.08, F, 0.92) : misturar(Qt::white, 0.6, F, 0.4);
        r = m.cartao == QLatin1String("arredondado") ? 5 : 0;
    }

    void barra(const QRectF& ret, const QColor& cor) { p.fillRect(ret, cor); }

    // Stands for text with two bars, a title at 80% of the width and a second line in P at 45%.
    // For a width of 60 they measure 48 and 27.
    void textos(double x, double y, double largura)
    {
        barra(QRectF(x, y, 0.8 * largura, 2.5), titulo);
        barra(QRectF(x, y + 5, 0.45 * largura, 2.5), P);
    }

    // parte is the fraction of the card's height covered by the photo, counted from the top; it
    // has no effect when comFoto is false.
    void desenharCartao(const QRectF& ret, bool comFoto, double parte)
    {
        // The shadow is painted first so that the card, drawn 1.5 and 2 units away from it, covers
        // all but its edge.
        if (m.cartao == QLatin1String("sombra")) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, m.escuro ? 90 : 40));
            p.drawRoundedRect(ret.translated(1.5, 2), 3, 3);
        }
        if (m.cartao == QLatin1String("reto"))
            p.setPen(QPen(linha, 0.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        else
            p.setPen(Qt::NoPen);
        p.setBrush(cartao);
        p.drawRoundedRect(ret, r, r);
        if (comFoto) {
            QPainterPath caminho;
            caminho.addRoundedRect(ret, r, r);
            // The clip keeps the photo inside the rounded corners. save and restore undo it, or
            // whatever is drawn next would be cut to this card.
            p.save();
            p.setClipPath(caminho);
            p.fillRect(QRectF(ret.x(), ret.y(), ret.width(), parte * ret.height()), foto);
            p.restore();
        }
    }

    // Paints the top of the page and returns the y where the content starts, 6 below what was
    // painted: 26 + 6 = 32 for the band, 46 + 6 = 52 for "capa". A topo not listed gets the plain
    // top with a line.
    double topoDaPagina(double w)
    {
        p.setPen(Qt::NoPen);
        if (m.topo == QLatin1String("faixa")) {
            p.fillRect(QRectF(0, 0, w, 26), m.escuro ? misturar(Qt::white, 0.12, F, 0.88) : P);
            // The mark has to stand out from the band: white over P in a light model, P over the
            // slightly lightened background in a dark one.
            const QColor marca = m.escuro ? P : QColor(Qt::white);
            p.setBrush(marca);
            p.drawEllipse(QRectF(8, 6, 14, 14));
            p.fillRect(QRectF(28, 11, 60, 4), marca);
            return 32;
        }
        if (m.topo == QLatin1String("capa")) {
            QLinearGradient g(0, 0, w, 46);
            g.setColorAt(0, misturar(P, 0.75, F, 0.25));
            g.setColorAt(1, misturar(D, 0.65, F, 0.35));
            p.fillRect(QRectF(0, 0, w, 46), g);
            p.fillRect(QRectF(10, 30, 80, 5), QColor(255, 255, 255, 230));
            return 52;
        }
        p.setBrush(P);
        p.drawEllipse(QRectF(8, 6, 14, 14));
        p.fillRect(QRectF(28, 11, 60, 4), titulo);
        p.setPen(QPen(linha, 1));
        p.drawLine(QPointF(0, 26), QPointF(w, 26));
        return 32;
    }

    // Splits the area below t among the blocks of the layout, with margins of 8 at the sides and
    // the bottom. The fixed numbers subtracted from the height are the gaps plus that bottom
    // margin.
    void conteudo(double w, double h, double t)
    {
        const double W = w - 16;
        if (m.layout == QLatin1String("grade")) {
            // With 240 x 170 and t = 32, each card is about 70.7 wide and (170 - 32 - 14) / 2 = 62
            // high. The second row starts at 100 and ends at 162, which leaves the margin of 8.
            const double cw = (W - 12) / 3, ch = (h - t - 14) / 2;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i) {
                    const QRectF c(8 + i * (cw + 6), t + j * (ch + 6), cw, ch);
                    desenharCartao(c, true, 0.6);
                    textos(c.x() + 4, c.y() + 0.66 * ch, cw - 8);
                }
        } else if (m.layout == QLatin1String("lista")) {
            // With h = 170 and t = 32, each row is 40 high and the photo 60 wide. The rows start
            // at 32, 77 and 122.
            const double rh = (h - t - 18) / 3;
            for (int k = 0; k < 3; ++k) {
                const QRectF c(8, t + k * (rh + 5), W, rh);
                desenharCartao(c, false, 0);
                barra(QRectF(c.x() + 3, c.y() + 3, 1.5 * rh, rh - 6), foto);
                textos(c.x() + 1.5 * rh + 10, c.y() + 0.35 * rh, W - 1.5 * rh - 20);
            }
        } else if (m.layout == QLatin1String("destaque")) {
            // The large card takes 48% of the free height, and the three small ones share what is
            // left after a gap of 6 and the margin of 8.
            const double H1 = 0.48 * (h - t);
            desenharCartao(QRectF(8, t, W, H1), true, 0.72);
            textos(14, t + 0.78 * H1, 0.6 * W);
            const double sw = (W - 12) / 3, sh = (h - t) - H1 - 14;
            for (int i = 0; i < 3; ++i) {
                const QRectF c(8 + i * (sw + 6), t + H1 + 6, sw, sh);
                desenharCartao(c, true, 0.55);
                textos(c.x() + 4, c.y() + 0.64 * sh, sw - 8);
            }
        } else if (m.layout == QLatin1String("mosaico")) {
            const double tw = (W - 6) / 2, th = (h - t - 14) / 2;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const QRectF c(8 + i * (tw + 6), t + j * (th + 6), tw, th);
                    desenharCartao(c, true, 1);
                    // The photo fills the whole card here, so the text is a light bar over a dark
                    // strip at its foot.
                    barra(QRectF(c.x(), c.y() + th - 12, tw, 12), QColor(0, 0, 0, 110));
                    barra(QRectF(c.x() + 5, c.y() + th - 7.5, 0.5 * tw, 2.5),
                        QColor(255, 255, 255, 220));
                }
        } else {
            // Also the path for a layout that is not recognised: six thin rows, each with photo,
            // title, price-like bar in P and a dividing line.
            const double rh = (h - t - 8) / 6;
            for (int k = 0; k < 6; ++k) {
                const double yk = t + k * rh;
                barra(QRectF(8, yk + 2, 1.3 * rh, rh - 4), foto);
                barra(QRectF(14 + 1.3 * rh, yk + 0.4 * rh, 0.45 * W, 2.5), titulo);
                barra(QRectF(w - 44, yk + 0.4 * rh, 30, 2.5), P);
                p.setPen(QPen(linha, 0.8));
                p.drawLine(QPointF(8, yk + rh), QPointF(w - 8, yk + rh));
            }
        }
    }
};

} // namespace

// Accepts a bare array or an object with the array under "modelos". Invalid JSON gives an empty
// list, which lista takes as the sign to try the next source.
QList<Modelo> lerJson(const QByteArray& bytes)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonArray elementos
        = doc.isArray() ? doc.array() : doc.object().value(QLatin1String("modelos")).toArray();
    QList<Modelo> r;
    r.reserve(elementos.size());
    for (const QJsonValue& v : elementos) {
        Modelo m = lerModelo(v.toObject());
        if (!m.codigo.isEmpty())
            r.append(std::move(m));
    }
    return r;
}

// The last resort of lista, and the source of replacement colours for Pintor. Its four colours
// must stay readable, because corOu does not check the replacement.
Modelo modeloPadrao()
{
    Modelo m;
    m.codigo = QStringLiteral("classico");
    m.nome = QStringLiteral("Clássico");
    m.descricao = QStringLiteral("Azul-marinho e dourado, cartões em grade");
    m.layout = QStringLiteral("grade");
    m.topo = QStringLiteral("faixa");
    m.cartao = QStringLiteral("arredondado");
    m.fonte = QStringLiteral("serifa");
    m.principal = QStringLiteral("#1f3a5f");
    m.destaque = QStringLiteral("#c9a227");
    m.fundo = QStringLiteral("#ffffff");
    m.texto = QStringLiteral("#1d1d1f");
    return m;
}

// Tries the downloaded catalogue, then the embedded one, then modeloPadrao, so the result has at
// least one model. The cache holds while the stored version stays the same.
QList<Modelo> lista()
{
    static QString versaoDoCache = QStringLiteral("(nenhuma)");
    static QList<Modelo> cache;
    // Os modelos só mudam a cara da vitrine: sem o catálogo baixado lido, vale
    // o embutido, com o motivo no registro, e a próxima vez lê de novo.
    CfgApp::Leitura cfg;
    const QString versao = cfg.ler(QStringLiteral("anuncio_modelos_versao"));
    if (cfg.ok() && versao == versaoDoCache && !cache.isEmpty())
        return cache;
    QList<Modelo> r = lerJson(cfg.ler(QStringLiteral("anuncio_modelos_json")).toUtf8());
    // The version is recorded even if the downloaded text yields no model: the embedded catalogue
    // is then cached under it and not opened again until the version changes.
    if (cfg.ok())
        versaoDoCache = versao;
    else {
        qWarning().noquote() << "[Anuncios] o catálogo de modelos baixado não foi lido:"
                             << cfg.erro();
        versaoDoCache = QStringLiteral("(nenhuma)");
        r.clear();
    }
    if (r.isEmpty()) {
        QFile recurso(QStringLiteral(":/resources/modelos_vitrine.json"));
        if (recurso.open(QIODevice::ReadOnly))
            r = lerJson(recurso.readAll());
        else
            qWarning() << "[Anuncios] sem o catálogo embutido de modelos";
    }
    if (r.isEmpty())
        r.append(modeloPadrao());
    cache = r;
    return cache;
}

QPixmap desenharPrevia(const Modelo& modelo, QSize tamanho)
{
    QPixmap pixmap(tamanho);
    const double w = tamanho.width(), h = tamanho.height();
    QPainter p(&pixmap);
    Pintor pintor(p, modelo);
    // A new QPixmap has undefined content, so the background has to cover it before anything else
    // is drawn.
    p.fillRect(QRectF(0, 0, w, h), pintor.F);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = pintor.topoDaPagina(w);
    pintor.conteudo(w, h, t);
    // Without this the frame would be filled with the last brush and hide the drawing. The offset
    // of 0.5 centres the 1-pixel line on the edge pixels.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    return pixmap;
}

// An address from the catalogue wins. Without one it is built from the code, so "classico" ends in
// /imoveis/_modelo/classico.
QString enderecoDoExemplo(const QString& codigo, const QString& exemploUrl)
{
    if (!exemploUrl.isEmpty())
        return exemploUrl;
    return Anuncios::urlDoSite() + QStringLiteral("/imoveis/_modelo/") + codigo;
}

} // namespace ModelosVitrine
