// O documento "vindara-loteamento" que a importação monta para gravar: os
// contornos escolhidos, a frente e os fundos, a posição e as linhas de fundo.
#include "DesenhoLotes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace DesenhoLotes {

namespace {

// Each point becomes an [x, y] pair with three decimals. Lots are written without the closing
// point, while closed background lines repeat it so that they can be drawn as plain open paths.
QJsonArray pontosArredondados(const QPolygonF& pontos, bool repetirPrimeiro)
{
    QJsonArray a;
    for (const QPointF& p : pontos)
        a.append(QJsonArray{arredondar(p.x(), 3), arredondar(p.y(), 3)});
    if (repetirPrimeiro && !pontos.isEmpty())
        a.append(QJsonArray{arredondar(pontos.first().x(), 3), arredondar(pontos.first().y(), 3)});
    return a;
}

} // namespace

double arredondar(double v, int casas)
{
    const double escala = std::pow(10.0, casas);
    // std::round leva as metades para longe do zero.
    return std::round(v * escala) / escala;
}

// The recognition must be set, as it is dereferenced at once; the drawing may be null, which
// leaves the background empty. Rows of lotes and escolha are matched by index.
Documento montarDocumento(const PedidoDocumento& pedido)
{
    Documento d;
    QJsonArray lotes;
    const Reconhecimento& r = *pedido.reconhecimento;
    for (int i = 0; i < r.lotes.size(); ++i) {
        // A list shorter than the rows yields -1. Lots without a valid contour are left out and do
        // not count in semPosicao.
        const int c = pedido.escolha.value(i, -1);
        if (c < 0 || c >= r.contornos.size())
            continue;
        const Contorno& contorno = r.contornos[c];
        // The area written is that of the chosen contour, not the one in the lot's row.
        QJsonObject o{{QStringLiteral("quadra"), r.lotes[i].quadra},
            {QStringLiteral("lote"), r.lotes[i].lote},
            {QStringLiteral("area"), arredondar(contorno.area, 2)},
            {QStringLiteral("pontos"), pontosArredondados(contorno.pontos, false)}};
        if (pedido.comFrenteFundos && pedido.frenteFundosDe) {
            const FrenteFundos ff = pedido.frenteFundosDe(c);
            // On failure both keys are omitted, rather than written as zeros.
            if (ff.ok) {
                o.insert(QStringLiteral("frente"), arredondar(ff.frente, 2));
                o.insert(QStringLiteral("fundos"), arredondar(ff.fundos, 2));
            }
        }
        const QPointF dentro = pontoInterno(contorno.pontos);
        double lat = 0;
        double lon = 0;
        // The hemisphere is fixed as south. A point outside the accepted UTM range still leaves
        // the lot in the document, just without lat and lon.
        if (utmParaLatLon(pedido.zona, true, &lat, &lon, dentro.x(), dentro.y())) {
            // Seven decimals of a degree are about one centimetre on the ground.
            o.insert(QStringLiteral("lat"), arredondar(lat, 7));
            o.insert(QStringLiteral("lon"), arredondar(lon, 7));
        } else {
            ++d.semPosicao;
        }
        lotes.append(o);
    }

    QJsonArray fundo;
    if (!pedido.camadaFundo.isEmpty() && pedido.desenho)
        for (const Dxf::Polilinha& p : pedido.desenho->polilinhas)
            if (p.camada == pedido.camadaFundo)
                fundo.append(pontosArredondados(p.pontos, p.fechada));

    // "fundo" is present even when empty. The zone in "sistema" is the same one used for lat and
    // lon. File and layer names go through a single arg call, so a "%2" inside a file name is not
    // replaced.
    const QJsonObject raiz{{QStringLiteral("formato"), QStringLiteral("vindara-loteamento")},
        {QStringLiteral("versao"), 1},
        {QStringLiteral("sistema"),
            QStringLiteral("UTM fuso %1 Sul (SIRGAS 2000), metros").arg(pedido.zona)},
        {QStringLiteral("origem"),
            QStringLiteral("%1 (camada %2)").arg(pedido.nomeArquivo, pedido.camadaLotes)},
        {QStringLiteral("lotes"), lotes}, {QStringLiteral("fundo"), fundo}};
    d.json = QJsonDocument(raiz).toJson(QJsonDocument::Compact);
    return d;
}

} // namespace DesenhoLotes
