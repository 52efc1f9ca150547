// As camadas que o desenho sugere para os lotes, os números e os eixos das ruas.
#include "DesenhoLotes.h"
#include "DesenhoLotesGrade.h"

#include <QHash>
#include <QMap>
#include <QRectF>

namespace DesenhoLotes {

QString camadaDosEixos(const Dxf::Desenho& desenho)
{
    for (const QString& c : desenho.camadas)
        if (c.contains(QLatin1String("EIXO"), Qt::CaseInsensitive))
            return c;
    return {};
}

QPair<QString, QString> sugerirCamadas(const Dxf::Desenho& desenho, const QString& filtroLotes)
{
    // Os números de lote de cada camada de texto, na ordem das camadas, cada
    // camada com a sua grade dos pontos: um contorno olha só os de perto.
    QMap<QString, QList<QPointF>> numeros;
    for (const Dxf::Texto& t : desenho.textos)
        if (ehNumeroDeLote(t.texto))
            numeros[t.camada].append(t.posicao);
    QList<QPair<QString, Grade>> grades;
    for (auto it = numeros.cbegin(); it != numeros.cend(); ++it) {
        QList<QRectF> pontos;
        pontos.reserve(it.value().size());
        for (const QPointF& q : it.value())
            pontos.append(QRectF(q, QSizeF(0, 0)));
        grades.append({it.key(), Grade(pontos)});
    }

    QMap<QPair<QString, QString>, int> pontos;
    for (const Dxf::Polilinha& p : desenho.polilinhas) {
        if (!p.fechada || (!filtroLotes.isEmpty() && p.camada != filtroLotes))
            continue;
        const double a = area(p.pontos);
        if (!(a >= 20 && a <= 20000))
            continue;
        const QRectF caixa = p.pontos.boundingRect();
        for (const auto& [camada, grade] : std::as_const(grades)) {
            const QList<QPointF>& daCamada = numeros[camada];
            int dentro = 0;
            for (const int i : grade.naCaixa(caixa)) {
                const QPointF& q = daCamada[i];
                if (caixa.contains(q) && p.pontos.containsPoint(q, Qt::OddEvenFill) && ++dentro > 1)
                    break;
            }
            if (dentro == 1)
                ++pontos[{p.camada, camada}];
        }
    }
    // No empate, o primeiro par pela ordem das camadas.
    QPair<QString, QString> melhor;
    int maior = 0;
    for (auto it = pontos.cbegin(); it != pontos.cend(); ++it)
        if (it.value() > maior) {
            maior = it.value();
            melhor = it.key();
        }
    return melhor;
}

QString sugerirCamadaLotes(const Dxf::Desenho& desenho)
{
    return sugerirCamadas(desenho, QString()).first;
}

QString sugerirCamadaNumeros(const Dxf::Desenho& desenho, const QString& camadaLotes)
{
    return sugerirCamadas(desenho, camadaLotes).second;
}

} // namespace DesenhoLotes
