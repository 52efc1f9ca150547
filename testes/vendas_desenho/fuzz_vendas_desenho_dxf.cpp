// Entradas estragadas contra o leitor de DXF, compilado com os sanitizadores de
// endereço e de comportamento indefinido: cada corte de cada amostra, bytes
// trocados e pares válidos com números hostis ("inf", "nan", "1e308"...). Cada
// entrada tem de terminar logo, sem erro de memória, e falhar sempre com um texto.
#include "DesenhoLotes.h"
#include "Dxf.h"
#include "EscritorDxf.h"
#include "Estragos.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// The time is checked after the reader returns, so this bound catches an input that ends late; it
// does not interrupt one that never ends. It covers the reading and, for an accepted drawing, the
// search for lots.
constexpr qint64 limiteMs = 5000;

QPolygonF retangulo(double x, double y, double l, double a)
{
    return QPolygonF({QPointF(x, y), QPointF(x + l, y), QPointF(x + l, y + a), QPointF(x, y + a)});
}

QByteArray quadra()
{
    Apoio::EscritorDxf e;
    for (int i = 0; i < 6; ++i) {
        e.lwpolilinha("LOTES", retangulo(712000 + 12 * i, 7410000, 12, 30), true);
        e.texto("NUM", QString::number(i + 1), QPointF(712006 + 12 * i, 7410015));
    }
    e.linha("EIXOS", QPointF(711990, 7409994), QPointF(712090, 7409994));
    e.mtext("NUM", "{\\fArial|b0;12}\\PA \\Lsub\\l", QPointF(712001, 7410001));
    return e.bytes();
}

QByteArray arcos()
{
    // Only arcs go into this sample, because conferir holds its inputs to 73 points per polyline.
    // That rule is tied to index 1 of the array in main, so the order there matters.
    Apoio::EscritorDxf e;
    e.arco("A", QPointF(0, 0), 5, 350, 10).arco("A", QPointF(10, 5), 3, 0, 90);
    e.arco("A", QPointF(1, 1), 2, 0, 7).arco("A", QPointF(2, 2), 1, 30, 30);
    e.arco("A", QPointF(3, 3), 4, 0, 90).grupo(230, -1.0);
    return e.bytes();
}

QByteArray polilinhas()
{
    Apoio::EscritorDxf e;
    e.lwpolilinha(
        "P", QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}), true, {1.0, -0.5, 0.25});
    e.polilinha("V", QPolygonF({QPointF(0, 0), QPointF(5, 0), QPointF(5, 5)}), true, {0.5});
    e.polilinha("V", QPolygonF({QPointF(1, 0), QPointF(6, 0)}), false, {}, false);
    e.linha("L", QPointF(0, 0), QPointF(1, 1)).grupo(67, "1");
    e.bloco("B").linha("B", QPointF(0, 0), QPointF(9, 9)).fimDoBloco();
    e.texto("T", "Praça 7", QPointF(1, 2)).grupo(72, "1").grupo(11, 3.0).grupo(21, 4.0);
    return e.bytes();
}

QByteArray latin1()
{
    Apoio::EscritorDxf e;
    e.linha("Ruas", QPointF(0, 0), QPointF(100, 0)).texto("Ruas", "Rua da Conceição", {50, 2});
    return e.texto().replace('\n', "\r\n").toLatin1();
}

// These are put in the place of a value, never of a code. Besides huge numbers there are an empty
// value, a blank, a letter O posing as a zero and small integers that act as flags.
const char* hostis[] = {"inf", "-inf", "nan", "1e308", "-1e308", "1e20", "-1e20", "999999999",
    "2147483647", "-2147483648", "99999999999999999999", "1e-320", "", " ", "1O", "\\P\\P{{}}", "0",
    "-1", "16", "32", "1"};

bool conferir(const QByteArray& d, bool soArcos, long rodada, qint64* maiorMs, long* aceitos)
{
    QElapsedTimer relogio;
    relogio.start();
    Dxf::Desenho desenho;
    QString erro;
    const bool certo = Dxf::lerBytes(d, &desenho, &erro);
    if (certo) {
        ++*aceitos;
        // The lots found are thrown away. The call is here so that drawings which survived the
        // damage also go through the recognition under the sanitizers and the clock.
        DesenhoLotes::reconhecerLotes(desenho, QStringLiteral("LOTES"), QStringLiteral("NUM"),
            {{1, "A", "1", 360}, {2, "A", "2", 0}, {3, "B", "1", 360}});
    }
    const qint64 ms = relogio.elapsed();
    *maiorMs = std::max(*maiorMs, ms);
    auto falha = [&](const char* porque) {
        std::fprintf(stderr, "rodada %ld: %s\n", rodada, porque);
        return false;
    };
    if (ms > limiteMs)
        return falha("demorou demais");
    // A refusal ends here and needs nothing but a message. The checks below are the promises of an
    // accepted drawing.
    if (!certo)
        return erro.isEmpty() ? falha("falhou sem dizer por quê") : true;
    if (desenho.polilinhas.isEmpty())
        return falha("aceitou sem linhas");
    qint64 pontos = 0;
    for (const Dxf::Polilinha& p : desenho.polilinhas) {
        if (p.pontos.size() < 2 || (p.fechada && p.pontos.size() <= 2))
            return falha("polilinha com pontos de menos");
        // A full turn in steps of 5 degrees has 72 steps, hence 73 points counting the start.
        if (soArcos && p.pontos.size() > 73)
            return falha("arco com mais de 73 pontos");
        pontos += p.pontos.size();
    }
    if (pontos > Dxf::maxPontos)
        return falha("pontos além do limite");
    for (const Dxf::Texto& t : desenho.textos)
        if (t.texto.isEmpty() || t.texto != t.texto.simplified())
            return falha("texto vazio ou sem simplificar");
    // Using >= makes one comparison catch both faults: a positive result is a wrong order and zero
    // is a repeated layer.
    for (qsizetype i = 1; i < desenho.camadas.size(); ++i)
        if (desenho.camadas[i - 1].localeAwareCompare(desenho.camadas[i]) >= 0)
            return falha("camadas fora de ordem ou repetidas");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const long rodadas = argc > 1 ? std::atol(argv[1]) : 20000;
    // The fixed seed makes the sequence repeat, so the round printed by a failure can be reached
    // again with the same samples.
    std::mt19937 gerador(57);
    const QByteArray sementes[] = {quadra(), arcos(), polilinhas(), latin1()};
    constexpr int nSementes = 4;
    long r = 0, aceitos = 0;
    qint64 maiorMs = 0;

    // Cada corte de cada amostra.
    for (int s = 0; s < nSementes; ++s)
        for (qsizetype n = 0; n <= sementes[s].size(); ++n, ++r)
            if (!conferir(sementes[s].left(n), s == 1, r, &maiorMs, &aceitos))
                return 1;
    const long cortes = r;

    for (long k = 0; k < rodadas; ++k, ++r) {
        const int s = int(gerador() % nSementes);
        QByteArray d = sementes[s];
        if (k % 2 == 0) {
            Apoio::estragar(d, gerador);
        } else {
            // Pares válidos com valores hostis, ou um grupo repetido muitas vezes.
            QList<QByteArray> linhas = d.split('\n');
            const int mudancas = 1 + int(gerador() % 6);
            for (int m = 0; m < mudancas && linhas.size() > 2; ++m) {
                // Picks the value line of a pair, at an odd index. With 7 lines the draw gives 0,
                // 1 or 2, so i is 1, 3 or 5 and the leftover line is not touched.
                const qsizetype i = 2 * qsizetype(gerador() % (linhas.size() / 2)) + 1;
                if (gerador() % 10 == 0) {
                    QByteArray par = linhas[i - 1] + '\n' + linhas[i];
                    const int vezes = 1 + int(gerador() % 4000);
                    QByteArray muitos;
                    for (int v = 0; v < vezes; ++v)
                        muitos += (v ? "\n" : "") + par;
                    // The repeated block is stored as one element and its old value line is
                    // removed. From here on codes no longer sit at even indexes of the list, which
                    // is why the loop stops instead of making another change.
                    linhas[i - 1] = muitos;
                    linhas.removeAt(i);
                    break;
                }
                // The code above stays as it was, so the reader gets past the pair and has to deal
                // with the value itself.
                linhas[i] = hostis[gerador() % std::size(hostis)];
            }
            d = linhas.join('\n');
        }
        if (!conferir(d, s == 1, r, &maiorMs, &aceitos))
            return 1;
    }
    std::printf("%ld entradas (%ld cortes e %ld mudadas), %ld aceitas, a mais lenta em %lld ms\n",
        r, cortes, rodadas, aceitos, static_cast<long long>(maiorMs));
    return 0;
}
