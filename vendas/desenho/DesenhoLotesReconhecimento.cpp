#include "DesenhoLotes.h"

#include <QLineF>
#include <QRectF>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace DesenhoLotes {

namespace {

struct Candidato
{
    Contorno contorno;
    QRectF caixa;
};

// Dois contornos se tocam quando um vértice de um fica a menos de 0,15 de um lado do outro.
bool verticeJuntoDe(const QPolygonF& a, const QPolygonF& b)
{
    const qsizetype n = b.size();
    for (const QPointF& p : a)
        for (qsizetype i = 0; i < n; ++i)
            if (distanciaAoSegmento(p, b[i], b[(i + 1) % n]) < 0.15)
                return true;
    return false;
}

bool tocam(const QPolygonF& a, const QRectF& caixaA, const QPolygonF& b, const QRectF& caixaB)
{
    if (!caixaA.adjusted(-0.2, -0.2, 0.2, 0.2).intersects(caixaB))
        return false;
    return verticeJuntoDe(a, b) || verticeJuntoDe(b, a);
}

} // namespace

Reconhecimento reconhecerLotes(const Dxf::Desenho& desenho, const QString& camadaLotes,
    const QString& camadaNumeros, const QList<LoteCadastrado>& lotes)
{
    Reconhecimento r;

    // Os contornos: as polilinhas fechadas da camada, sem as miúdas e as repetidas.
    QList<Candidato> guardados;
    for (const Dxf::Polilinha& p : desenho.polilinhas) {
        if (p.camada != camadaLotes || !p.fechada)
            continue;
        ++r.fechadosNaCamada;
        const double a = area(p.pontos);
        if (!(a >= 20))
            continue;
        const QRectF caixa = p.pontos.boundingRect();
        const bool repetido
            = std::any_of(guardados.cbegin(), guardados.cend(), [&](const Candidato& c) {
                  return std::abs(c.contorno.area - a) < 0.05
                      && QLineF(c.caixa.center(), caixa.center()).length() < 0.05;
              });
        if (!repetido)
            guardados.append({Contorno{p.pontos, a, QString(), 0}, caixa});
    }

    // Os números: cada um vai para o menor contorno que o contém; o primeiro dá o nome.
    for (const Dxf::Texto& t : desenho.textos) {
        if (t.camada != camadaNumeros || !ehNumeroDeLote(t.texto))
            continue;
        ++r.numerosNaCamada;
        qsizetype menor = -1;
        for (qsizetype i = 0; i < guardados.size(); ++i) {
            const Candidato& c = guardados[i];
            if (c.caixa.contains(t.posicao)
                && c.contorno.pontos.containsPoint(t.posicao, Qt::OddEvenFill)
                && (menor < 0 || c.contorno.area < guardados[menor].contorno.area))
                menor = i;
        }
        if (menor < 0)
            continue;
        Contorno& c = guardados[menor].contorno;
        const QString numero = normalizarNumero(t.texto);
        if (c.numeros == 0)
            c.numeros = 1;
        else if (numero != c.numero)
            ++c.numeros;
        if (c.numero.isEmpty())
            c.numero = numero;
    }

    // O limite de tamanho tira os contornos de quadra e de gleba.
    double maior = 0;
    for (const LoteCadastrado& l : lotes)
        maior = std::max(maior, l.area);
    const double limite = maior > 0 ? 1.5 * maior : 5000;
    QList<QRectF> caixas;
    for (const Candidato& c : guardados) {
        if (!(c.contorno.area <= limite))
            continue;
        if (c.contorno.numeros >= 2) {
            ++r.contornosComDoisNumeros;
            continue;
        }
        r.contornos.append(c.contorno);
        caixas.append(c.caixa);
    }

    const qsizetype nc = r.contornos.size();
    const qsizetype nl = lotes.size();
    QList<QString> numeroDoLote(nl);
    for (qsizetype i = 0; i < nl; ++i)
        numeroDoLote[i] = normalizarNumero(lotes[i].lote);
    QList<int> loteDoContorno(nc, -1);
    QList<int> contornoDoLote(nl, -1);
    QList<int> comoDoLote(nl, 0);
    auto casar = [&](qsizetype contorno, qsizetype lote, int como) {
        loteDoContorno[contorno] = int(lote);
        contornoDoLote[lote] = int(contorno);
        comoDoLote[lote] = como;
    };

    // 1: o número e a área.
    QList<QList<int>> candidatos(nc);
    QHash<int, QList<int>> pedidos; // lote -> contornos que só têm ele
    for (qsizetype c = 0; c < nc; ++c) {
        const Contorno& k = r.contornos[c];
        if (k.numero.isEmpty())
            continue;
        for (qsizetype l = 0; l < nl; ++l) {
            const double a = lotes[l].area;
            if (numeroDoLote[l] == k.numero
                && (a <= 0 || std::abs(k.area - a) <= std::max(1.0, 0.01 * a)))
                candidatos[c].append(int(l));
        }
        if (candidatos[c].size() == 1)
            pedidos[candidatos[c].first()].append(int(c));
    }
    for (auto it = pedidos.cbegin(); it != pedidos.cend(); ++it)
        if (it.value().size() == 1)
            casar(it.value().first(), it.key(), 1);

    // 2: entre lotes de mesmo número, a quadra dos vizinhos já casados decide. Quem
    // encosta em quem não muda de uma passada para outra: sai uma vez só.
    QHash<int, QList<int>> encostados;
    for (qsizetype c = 0; c < nc; ++c) {
        if (loteDoContorno[c] >= 0 || candidatos[c].size() <= 1)
            continue;
        QList<int>& lista = encostados[int(c)];
        for (qsizetype o = 0; o < nc; ++o)
            if (o != c && tocam(r.contornos[c].pontos, caixas[c], r.contornos[o].pontos, caixas[o]))
                lista.append(int(o));
    }
    for (bool casou = true; casou;) {
        casou = false;
        for (qsizetype c = 0; c < nc; ++c) {
            if (loteDoContorno[c] >= 0 || candidatos[c].size() <= 1)
                continue;
            QSet<QString> quadras;
            for (const int o : std::as_const(encostados[int(c)]))
                if (loteDoContorno[o] >= 0)
                    quadras.insert(lotes[loteDoContorno[o]].quadra);
            int achado = -1, quantos = 0;
            for (const int l : candidatos[c])
                if (contornoDoLote[l] < 0 && quadras.contains(lotes[l].quadra)) {
                    achado = l;
                    ++quantos;
                }
            if (quantos == 1) {
                casar(c, achado, 2);
                casou = true;
            }
        }
    }

    // 3: contorno sem número, pela área só.
    for (qsizetype c = 0; c < nc; ++c) {
        if (loteDoContorno[c] >= 0 || !r.contornos[c].numero.isEmpty())
            continue;
        int achado = -1, quantos = 0;
        for (qsizetype l = 0; l < nl; ++l)
            if (contornoDoLote[l] < 0 && lotes[l].area > 0
                && std::abs(r.contornos[c].area - lotes[l].area) <= 0.1) {
                achado = int(l);
                ++quantos;
            }
        if (quantos == 1)
            casar(c, achado, 3);
    }

    // 4: o número, com a área até 5% diferente.
    auto diferenca = [&](qsizetype c, qsizetype l) {
        return std::abs(r.contornos[c].area - lotes[l].area) / lotes[l].area;
    };
    for (qsizetype l = 0; l < nl; ++l) {
        if (contornoDoLote[l] >= 0 || !(lotes[l].area > 0))
            continue;
        qsizetype melhor = -1;
        for (qsizetype c = 0; c < nc; ++c)
            if (loteDoContorno[c] < 0 && r.contornos[c].numero == numeroDoLote[l]
                && diferenca(c, l) <= 0.05
                && (melhor < 0 || diferenca(c, l) < diferenca(melhor, l)))
                melhor = c;
        if (melhor < 0)
            continue;
        bool outro = false;
        for (qsizetype o = 0; o < nl && !outro; ++o)
            outro = o != l && contornoDoLote[o] < 0 && lotes[o].area > 0
                && numeroDoLote[o] == numeroDoLote[l] && diferenca(melhor, o) <= 0.05;
        if (!outro)
            casar(melhor, l, 4);
    }

    r.lotes.reserve(nl);
    for (qsizetype l = 0; l < nl; ++l) {
        const LoteCadastrado& e = lotes[l];
        r.lotes.append({e.idImovel, e.quadra, e.lote, e.area, contornoDoLote[l], comoDoLote[l]});
    }
    return r;
}

} // namespace DesenhoLotes
