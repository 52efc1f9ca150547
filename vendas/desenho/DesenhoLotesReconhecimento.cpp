#include "DesenhoLotes.h"
#include "DesenhoLotesGrade.h"

#include <QHash>
#include <QLineF>
#include <QRectF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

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

// Quantos lotes ainda livres há em cada trecho da lista ordenada pela área:
// contar e achar o único de um trecho sem percorrê-lo (árvore de Fenwick).
class Livres
{
public:
    explicit Livres(int n)
        : m_arvore(size_t(n) + 1, 0)
    {
    }
    void somar(int i, int v)
    {
        for (++i; i < int(m_arvore.size()); i += i & -i)
            m_arvore[i] += v;
    }
    // Quantos livres nas posições [0, i).
    int antes(int i) const
    {
        int s = 0;
        for (; i > 0; i -= i & -i)
            s += m_arvore[i];
        return s;
    }
    // A posição do k-ésimo livre (k de 1).
    int kesimo(int k) const
    {
        int pos = 0;
        int passo = 1;
        while (passo * 2 < int(m_arvore.size()))
            passo *= 2;
        for (; passo > 0; passo /= 2)
            if (pos + passo < int(m_arvore.size()) && m_arvore[pos + passo] < k) {
                pos += passo;
                k -= m_arvore[pos];
            }
        return pos;
    }

private:
    std::vector<int> m_arvore;
};

// Os ainda livres de uma lista: o próximo e o anterior que não saíram, com os
// saltos guardados (cada um sai uma vez, e a procura não anda pelos que saíram).
class Vivos
{
public:
    Vivos() = default;
    explicit Vivos(int n)
        : m_prox(size_t(n) + 1)
        , m_ant(size_t(n) + 1)
    {
        for (int i = 0; i <= n; ++i) {
            m_prox[i] = i;
            m_ant[i] = i;
        }
    }
    // O primeiro livre em i ou depois (o tamanho quando não há).
    int proximo(int i) { return achar(m_prox, std::max(i, 0)); }
    // O último livre em i ou antes (-1 quando não há).
    int anterior(int i)
    {
        if (i < 0)
            return -1;
        return achar(m_ant, std::min(i, int(m_ant.size()) - 2) + 1) - 1;
    }
    void matar(int i)
    {
        m_prox[i] = i + 1;
        m_ant[i + 1] = i;
    }

private:
    static int achar(std::vector<int>& pai, int i)
    {
        int raiz = i;
        while (pai[raiz] != raiz)
            raiz = pai[raiz];
        while (pai[i] != raiz) {
            const int seguinte = pai[i];
            pai[i] = raiz;
            i = seguinte;
        }
        return raiz;
    }

    std::vector<int> m_prox, m_ant; // m_ant[i + 1] é o elemento i; m_ant[0], o começo
};

} // namespace

namespace {

// O reconhecimento em passadas sobre o mesmo estado: os contornos da camada,
// os números dentro deles e o casamento com os lotes cadastrados.
class Reconhecedor
{
public:
    Reconhecedor(const Dxf::Desenho& desenho_, const QString& camadaLotes_,
        const QString& camadaNumeros_, const QList<LoteCadastrado>& lotes_,
        const Andamento& andamento_)
        : desenho(desenho_)
        , camadaLotes(camadaLotes_)
        , camadaNumeros(camadaNumeros_)
        , lotes(lotes_)
        , andamento(andamento_)
        // O andamento em passos: os contornos, os números e os lotes contam um cada.
        , total(
              qint64(desenho.polilinhas.size()) + desenho.textos.size() + 3 * qint64(lotes.size()))
    {
    }

    Reconhecimento reconhecer()
    {
        if (!juntarContornos() || !darNumeros())
            return r;
        separarPeloTamanho();
        prepararCasamento();
        casarPeloNumeroEArea();
        if (!seguir(nl))
            return r;
        casarPelosVizinhos();
        if (!seguir(nl))
            return r;
        casarPelaArea();
        if (!seguir(nl))
            return r;
        casarPelaAreaProxima();
        montarLotes();
        if (andamento)
            andamento(total, total);
        return r;
    }

private:
    bool seguir(qint64 passos)
    {
        feito += passos;
        if (andamento && (feito & 0x3ff) < passos && !andamento(feito, total)) {
            r = Reconhecimento();
            r.cancelado = true;
            return false;
        }
        return true;
    }

    void casar(qsizetype contorno, qsizetype lote, int como)
    {
        loteDoContorno[contorno] = int(lote);
        contornoDoLote[lote] = int(contorno);
        comoDoLote[lote] = como;
    }

    // false quando foi cancelado.
    bool juntarContornos()
    {
        // Os contornos: as polilinhas fechadas da camada, sem as miúdas e as repetidas
        // (a mesma área e o mesmo centro, achadas pelo centro numa grade de 0,05).
        QHash<QPair<qint64, qint64>, QList<int>> porCentro;
        auto celula = [](const QPointF& c) {
            return QPair<qint64, qint64>(
                qint64(std::floor(c.x() / 0.05)), qint64(std::floor(c.y() / 0.05)));
        };
        for (const Dxf::Polilinha& p : desenho.polilinhas) {
            if (!seguir(1))
                return false;
            if (p.camada != camadaLotes || !p.fechada)
                continue;
            ++r.fechadosNaCamada;
            const double a = area(p.pontos);
            if (!(a >= 20))
                continue;
            const QRectF caixa = p.pontos.boundingRect();
            const QPointF centro = caixa.center();
            bool repetido = false;
            const bool finito = std::isfinite(centro.x()) && std::isfinite(centro.y())
                && std::abs(centro.x()) < 1e15 && std::abs(centro.y()) < 1e15;
            const QPair<qint64, qint64> k = finito ? celula(centro) : QPair<qint64, qint64>(0, 0);
            if (finito) {
                for (qint64 dx = -1; dx <= 1 && !repetido; ++dx)
                    for (qint64 dy = -1; dy <= 1 && !repetido; ++dy)
                        for (const int i : porCentro.value({k.first + dx, k.second + dy})) {
                            const Candidato& c = guardados[i];
                            if (std::abs(c.contorno.area - a) < 0.05
                                && QLineF(c.caixa.center(), centro).length() < 0.05) {
                                repetido = true;
                                break;
                            }
                        }
            }
            if (repetido)
                continue;
            if (finito)
                porCentro[k].append(int(guardados.size()));
            guardados.append({Contorno{p.pontos, a, QString(), 0}, caixa});
        }
        return true;
    }

    // false quando foi cancelado.
    bool darNumeros()
    {
        // Os números: cada um vai para o menor contorno que o contém (os da célula
        // do número na grade); o primeiro dá o nome.
        {
            QList<QRectF> caixasGuardadas;
            caixasGuardadas.reserve(guardados.size());
            for (const Candidato& c : std::as_const(guardados))
                caixasGuardadas.append(c.caixa);
            const Grade grade(caixasGuardadas);
            for (const Dxf::Texto& t : desenho.textos) {
                if (!seguir(1))
                    return false;
                if (t.camada != camadaNumeros || !ehNumeroDeLote(t.texto))
                    continue;
                ++r.numerosNaCamada;
                qsizetype menor = -1;
                for (const int i : grade.noPonto(t.posicao)) {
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
        }
        return true;
    }

    void separarPeloTamanho()
    {
        // O limite de tamanho tira os contornos de quadra e de gleba.
        double maior = 0;
        for (const LoteCadastrado& l : lotes)
            maior = std::max(maior, l.area);
        const double limite = maior > 0 ? 1.5 * maior : 5000;
        for (const Candidato& c : std::as_const(guardados)) {
            if (!(c.contorno.area <= limite))
                continue;
            if (c.contorno.numeros >= 2) {
                ++r.contornosComDoisNumeros;
                continue;
            }
            r.contornos.append(c.contorno);
            caixas.append(c.caixa);
        }
        guardados.clear();
    }

    void prepararCasamento()
    {
        nc = r.contornos.size();
        nl = lotes.size();
        numeroDoLote.resize(nl);
        for (qsizetype i = 0; i < nl; ++i) {
            numeroDoLote[i] = normalizarNumero(lotes[i].lote);
            lotesDoNumero[numeroDoLote[i]].append(int(i));
        }
        loteDoContorno = QList<int>(nc, -1);
        contornoDoLote = QList<int>(nl, -1);
        comoDoLote = QList<int>(nl, 0);
    }

    void casarPeloNumeroEArea()
    {
        // 1: o número e a área.
        candidatos = QList<QList<int>>(nc);
        QHash<int, QList<int>> pedidos; // lote -> contornos que só têm ele
        for (qsizetype c = 0; c < nc; ++c) {
            const Contorno& k = r.contornos[c];
            if (k.numero.isEmpty())
                continue;
            const auto doNumero = lotesDoNumero.constFind(k.numero);
            if (doNumero == lotesDoNumero.constEnd())
                continue;
            for (const int l : *doNumero) {
                const double a = lotes[l].area;
                if (a <= 0 || std::abs(k.area - a) <= std::max(1.0, 0.01 * a))
                    candidatos[c].append(l);
            }
            if (candidatos[c].size() == 1)
                pedidos[candidatos[c].first()].append(int(c));
        }
        for (auto it = pedidos.cbegin(); it != pedidos.cend(); ++it)
            if (it.value().size() == 1)
                casar(it.value().first(), it.key(), 1);
    }

    void casarPelosVizinhos()
    {
        // 2: entre lotes de mesmo número, a quadra dos vizinhos já casados decide. Quem
        // encosta em quem não muda de uma passada para outra: sai uma vez só, pela
        // grade das caixas.
        QHash<int, QList<int>> encostados;
        {
            const Grade grade(caixas);
            for (qsizetype c = 0; c < nc; ++c) {
                if (loteDoContorno[c] >= 0 || candidatos[c].size() <= 1)
                    continue;
                QList<int>& lista = encostados[int(c)];
                for (const int o : grade.naCaixa(caixas[c].adjusted(-0.2, -0.2, 0.2, 0.2)))
                    if (o != c
                        && tocam(
                            r.contornos[c].pontos, caixas[c], r.contornos[o].pontos, caixas[o]))
                        lista.append(o);
            }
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
    }

    void casarPelaArea()
    {
        // 3: contorno sem número, pela área só: os lotes com área, ordenados por
        // ela, com a conta dos ainda livres em cada trecho.
        {
            std::vector<int> porArea;
            for (qsizetype l = 0; l < nl; ++l)
                if (lotes[l].area > 0)
                    porArea.push_back(int(l));
            std::sort(porArea.begin(), porArea.end(),
                [&](int x, int y) { return lotes[x].area < lotes[y].area; });
            std::vector<double> areas(porArea.size());
            for (size_t i = 0; i < porArea.size(); ++i)
                areas[i] = lotes[porArea[i]].area;
            std::vector<int> posicao(size_t(nl), -1);
            Livres livres(int(porArea.size()));
            for (size_t i = 0; i < porArea.size(); ++i) {
                posicao[porArea[i]] = int(i);
                if (contornoDoLote[porArea[i]] < 0)
                    livres.somar(int(i), 1);
            }
            for (qsizetype c = 0; c < nc; ++c) {
                if (loteDoContorno[c] >= 0 || !r.contornos[c].numero.isEmpty())
                    continue;
                const double a = r.contornos[c].area;
                auto perto = [a](double x) { return std::abs(a - x) <= 0.1; };
                // O trecho de |a - área| <= 0,1, acertado nas bordas pela própria conta.
                int de = int(
                    std::lower_bound(areas.begin(), areas.end(), a - 0.1000001) - areas.begin());
                int ate = int(
                    std::upper_bound(areas.begin(), areas.end(), a + 0.1000001) - areas.begin());
                while (de < ate && !perto(areas[de]))
                    de = int(std::upper_bound(areas.begin() + de, areas.begin() + ate, areas[de])
                        - areas.begin());
                while (ate > de && !perto(areas[ate - 1]))
                    ate = int(
                        std::lower_bound(areas.begin() + de, areas.begin() + ate, areas[ate - 1])
                        - areas.begin());
                const int antes = livres.antes(de);
                if (livres.antes(ate) - antes != 1)
                    continue;
                const int l = porArea[livres.kesimo(antes + 1)];
                casar(c, l, 3);
                livres.somar(posicao[l], -1);
            }
        }
    }

    void casarPelaAreaProxima()
    {
        // 4: o número, com a área até 5% diferente. Os contornos e os lotes de cada
        // número ordenados pela área: o melhor contorno é o livre mais perto de cada
        // lado, e o outro lote que também serviria, o livre mais perto da área dele.
        auto diferenca = [&](qsizetype c, qsizetype l) {
            return std::abs(r.contornos[c].area - lotes[l].area) / lotes[l].area;
        };
        struct Grupo
        {
            std::vector<int> contornos, lotes; // pela área (e pelo índice no empate)
            Vivos contornosVivos, lotesVivos;
        };
        QHash<QString, Grupo> grupos;
        for (qsizetype c = 0; c < nc; ++c)
            if (loteDoContorno[c] < 0 && !r.contornos[c].numero.isEmpty())
                grupos[r.contornos[c].numero].contornos.push_back(int(c));
        for (qsizetype l = 0; l < nl; ++l)
            if (contornoDoLote[l] < 0 && lotes[l].area > 0) {
                const auto g = grupos.find(numeroDoLote[l]);
                if (g != grupos.end())
                    g->lotes.push_back(int(l));
            }
        auto areaContorno = [&](int c) { return r.contornos[c].area; };
        auto areaLote = [&](int l) { return lotes[l].area; };
        for (Grupo& g : grupos) {
            auto ordenar = [](std::vector<int>& v, const auto& areaDe) {
                std::sort(v.begin(), v.end(), [&](int x, int y) {
                    return areaDe(x) != areaDe(y) ? areaDe(x) < areaDe(y) : x < y;
                });
            };
            ordenar(g.contornos, areaContorno);
            ordenar(g.lotes, areaLote);
            g.contornosVivos = Vivos(int(g.contornos.size()));
            g.lotesVivos = Vivos(int(g.lotes.size()));
        }
        // A posição de cada lote na lista do seu número.
        std::vector<int> posicaoNoGrupo(size_t(nl), -1);
        for (Grupo& g : grupos)
            for (size_t i = 0; i < g.lotes.size(); ++i)
                posicaoNoGrupo[g.lotes[i]] = int(i);
        // O primeiro da lista a partir de `de` com área >= a (ou o tamanho).
        auto primeiroDesde = [](const std::vector<int>& v, double a, const auto& areaDe) {
            return int(std::lower_bound(v.begin(), v.end(), a, [&](int i, double x) {
                return areaDe(i) < x;
            }) - v.begin());
        };
        for (qsizetype l = 0; l < nl; ++l) {
            if (contornoDoLote[l] >= 0 || !(lotes[l].area > 0))
                continue;
            const auto g = grupos.find(numeroDoLote[l]);
            if (g == grupos.end() || g->contornos.empty())
                continue;
            const std::vector<int>& cs = g->contornos;
            const int n = int(cs.size());
            const int meio = primeiroDesde(cs, lotes[l].area, areaContorno);
            // À direita o primeiro livre já é o de menor índice na sua área; à
            // esquerda, o de menor índice da área do último livre.
            int melhor = -1;
            const int direita = g->contornosVivos.proximo(meio);
            if (direita < n)
                melhor = cs[direita];
            const int ultimo = g->contornosVivos.anterior(meio - 1);
            if (ultimo >= 0) {
                const int esquerda = cs[g->contornosVivos.proximo(
                    primeiroDesde(cs, areaContorno(cs[ultimo]), areaContorno))];
                const double de = diferenca(esquerda, l);
                if (melhor < 0 || de < diferenca(melhor, l)
                    || (de == diferenca(melhor, l) && esquerda < melhor))
                    melhor = esquerda;
            }
            if (melhor < 0 || !(diferenca(melhor, l) <= 0.05))
                continue;
            // Outro lote livre do número em que o contorno também caberia: os que
            // cabem formam um trecho em volta da área do contorno.
            const std::vector<int>& ls = g->lotes;
            const int nlg = int(ls.size());
            const int proprio = posicaoNoGrupo[l];
            const int corte = primeiroDesde(ls, r.contornos[melhor].area, areaLote);
            bool outro = false;
            int k = g->lotesVivos.proximo(corte);
            if (k == proprio)
                k = g->lotesVivos.proximo(k + 1);
            if (k < nlg && diferenca(melhor, ls[k]) <= 0.05)
                outro = true;
            k = g->lotesVivos.anterior(corte - 1);
            if (k == proprio)
                k = g->lotesVivos.anterior(k - 1);
            if (!outro && k >= 0 && diferenca(melhor, ls[k]) <= 0.05)
                outro = true;
            if (!outro) {
                casar(melhor, l, 4);
                g->lotesVivos.matar(proprio);
                const auto pos
                    = std::lower_bound(cs.begin(), cs.end(), int(melhor), [&](int i, int c) {
                          return areaContorno(i) != areaContorno(c)
                              ? areaContorno(i) < areaContorno(c)
                              : i < c;
                      });
                g->contornosVivos.matar(int(pos - cs.begin()));
            }
        }
    }

    void montarLotes()
    {
        r.lotes.reserve(nl);
        for (qsizetype l = 0; l < nl; ++l) {
            const LoteCadastrado& e = lotes[l];
            r.lotes.append(
                {e.idImovel, e.quadra, e.lote, e.area, contornoDoLote[l], comoDoLote[l]});
        }
    }

    const Dxf::Desenho& desenho;
    const QString& camadaLotes;
    const QString& camadaNumeros;
    const QList<LoteCadastrado>& lotes;
    const Andamento& andamento;
    const qint64 total;
    qint64 feito = 0;
    Reconhecimento r;

    QList<Candidato> guardados;
    QList<QRectF> caixas;
    qsizetype nc = 0;
    qsizetype nl = 0;
    QList<QString> numeroDoLote;
    QHash<QString, QList<int>> lotesDoNumero; // na ordem dos lotes
    QList<int> loteDoContorno;
    QList<int> contornoDoLote;
    QList<int> comoDoLote;
    QList<QList<int>> candidatos;
};

} // namespace

Reconhecimento reconhecerLotes(const Dxf::Desenho& desenho, const QString& camadaLotes,
    const QString& camadaNumeros, const QList<LoteCadastrado>& lotes, const Andamento& andamento)
{
    return Reconhecedor(desenho, camadaLotes, camadaNumeros, lotes, andamento).reconhecer();
}

} // namespace DesenhoLotes
