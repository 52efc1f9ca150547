#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace DesenhoLotes {

// Uma grade sobre as caixas dos contornos: cada caixa fica nas células que
// cobre, e uma pergunta por ponto ou por caixa olha só as células dela. As
// células têm o lado da caixa mediana, com no máximo umas quatro por caixa no
// total; uma caixa que não é finita vale para toda pergunta.
class Grade
{
public:
    explicit Grade(const QList<QRectF>& caixas)
        : m_n(int(caixas.size()))
    {
        QList<double> lados;
        lados.reserve(caixas.size());
        double esq = 0, topo = 0, dir = 0, base = 0;
        for (const QRectF& c0 : caixas) {
            if (!finita(c0))
                continue;
            const QRectF c = c0.normalized();
            if (lados.isEmpty()) {
                esq = c.left();
                topo = c.top();
                dir = c.right();
                base = c.bottom();
            } else {
                esq = std::min(esq, c.left());
                topo = std::min(topo, c.top());
                dir = std::max(dir, c.right());
                base = std::max(base, c.bottom());
            }
            lados.append(std::max(c.width(), c.height()));
        }
        m_total = QRectF(QPointF(esq, topo), QPointF(dir, base));
        if (lados.isEmpty()) {
            for (int i = 0; i < m_n; ++i)
                m_soltas.push_back(i);
            return;
        }
        std::nth_element(lados.begin(), lados.begin() + lados.size() / 2, lados.end());
        m_lado = lados[lados.size() / 2];
        const double w = std::max(m_total.width(), 1e-9), h = std::max(m_total.height(), 1e-9);
        const double maximo = 4.0 * double(lados.size()) + 16;
        if (!(m_lado > 0) || (w / m_lado) * (h / m_lado) > maximo)
            m_lado = std::sqrt(w * h / maximo);
        if (!(m_lado > 0))
            m_lado = 1;
        m_colunas = std::max(1, int(std::min(w / m_lado + 1, maximo)));
        m_linhas = std::max(1, int(std::min(h / m_lado + 1, maximo / m_colunas + 1)));
        // Em duas passadas: quantas por célula, depois as caixas na ordem delas.
        m_inicio.assign(size_t(m_colunas) * m_linhas + 1, 0);
        for (int i = 0; i < m_n; ++i) {
            if (!finita(caixas[i])) {
                m_soltas.push_back(i);
                continue;
            }
            cobrir(caixas[i], [this](size_t k) { ++m_inicio[k + 1]; });
        }
        for (size_t k = 1; k < m_inicio.size(); ++k)
            m_inicio[k] += m_inicio[k - 1];
        m_itens.resize(m_inicio.back());
        std::vector<int> livre(m_inicio.begin(), m_inicio.end() - 1);
        for (int i = 0; i < m_n; ++i)
            if (finita(caixas[i]))
                cobrir(caixas[i], [&](size_t k) { m_itens[livre[k]++] = i; });
    }

    // As caixas da célula do ponto, em ordem crescente (cada uma uma vez).
    std::vector<int> noPonto(const QPointF& p) const
    {
        std::vector<int> r;
        if (m_colunas > 0 && finito(p.x()) && finito(p.y())
            && m_total.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(p)) {
            const size_t k = size_t(linha(p.y())) * m_colunas + coluna(p.x());
            r.assign(m_itens.begin() + m_inicio[k], m_itens.begin() + m_inicio[k + 1]);
        }
        if (!m_soltas.empty()) {
            r.insert(r.end(), m_soltas.begin(), m_soltas.end());
            std::sort(r.begin(), r.end());
        }
        return r;
    }

    // As caixas das células que `caixa` cobre, em ordem crescente, sem repetir.
    std::vector<int> naCaixa(const QRectF& caixa) const
    {
        std::vector<int> r(m_soltas);
        if (m_colunas > 0 && finita(caixa) && sobrepoe(caixa.normalized()))
            cobrir(caixa, [&](size_t k) {
                r.insert(r.end(), m_itens.begin() + m_inicio[k], m_itens.begin() + m_inicio[k + 1]);
            });
        std::sort(r.begin(), r.end());
        r.erase(std::unique(r.begin(), r.end()), r.end());
        return r;
    }

private:
    bool sobrepoe(const QRectF& c) const
    {
        return c.left() <= m_total.right() + 1e-9 && c.right() >= m_total.left() - 1e-9
            && c.top() <= m_total.bottom() + 1e-9 && c.bottom() >= m_total.top() - 1e-9;
    }
    static bool finito(double v) { return std::isfinite(v); }
    // Finita e longe dos limites do double: as contas das células não estouram.
    static bool finita(const QRectF& c)
    {
        auto ok = [](double v) { return std::isfinite(v) && std::abs(v) < 1e15; };
        return ok(c.left()) && ok(c.top()) && ok(c.right()) && ok(c.bottom());
    }
    int coluna(double x) const
    {
        return int(std::clamp((x - m_total.left()) / m_lado, 0.0, double(m_colunas - 1)));
    }
    int linha(double y) const
    {
        return int(std::clamp((y - m_total.top()) / m_lado, 0.0, double(m_linhas - 1)));
    }
    template <class F> void cobrir(const QRectF& c, F&& f) const
    {
        const QRectF n = c.normalized();
        const int c0 = coluna(n.left()), c1 = coluna(n.right());
        const int l0 = linha(n.top()), l1 = linha(n.bottom());
        for (int l = l0; l <= l1; ++l)
            for (int k = c0; k <= c1; ++k)
                f(size_t(l) * m_colunas + k);
    }

    int m_n = 0;
    QRectF m_total;
    double m_lado = 1;
    int m_colunas = 0, m_linhas = 0;
    std::vector<int> m_inicio;
    std::vector<int> m_itens;
    std::vector<int> m_soltas;
};

} // namespace DesenhoLotes
