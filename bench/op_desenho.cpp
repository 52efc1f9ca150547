// O desenho do loteamento: a leitura de um DXF de 20 MB ao lado de uma passada crua
// que só separa as linhas e lê os códigos, e o reconhecimento de 1.000 lotes.
#include "Bench.h"
#include "DesenhoLotes.h"
#include "Dxf.h"
#include "EscritorDxf.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

constexpr int kLotes = 1000;
constexpr int kFundo = 30000;

struct Dados
{
    QString arquivo;
    Dxf::Desenho desenho;
    QList<DesenhoLotes::LoteCadastrado> lotes;
};

Dados& dados()
{
    static Dados d;
    return d;
}

// 40 quadras de 25 lotes de 12 x 30 em UTM, os números no meio, 200 contornos a
// mais sem número e o fundo de linhas de 16 vértices.
QByteArray escrever()
{
    Apoio::EscritorDxf e;
    const double x0 = 712000, y0 = 7410000;
    for (int i = 0; i < kLotes + 200; ++i) {
        const int q = i / 25, k = i % 25;
        const double x = x0 + (q % 8) * 400 + k * 12, y = y0 + (q / 8) * 80;
        const double fundo = 30 + q * 0.75; // uma área por quadra
        e.lwpolilinha(QStringLiteral("LOTES"),
            QPolygonF({QPointF(x, y), QPointF(x + 12, y), QPointF(x + 12, y + fundo),
                QPointF(x, y + fundo)}),
            true);
        if (i < kLotes)
            e.texto(
                QStringLiteral("NUMEROS"), QString::number(k + 1), QPointF(x + 6, y + fundo / 2));
    }
    for (int i = 0; i < kFundo; ++i) {
        QPolygonF linha;
        for (int v = 0; v < 16; ++v)
            linha.append(QPointF(x0 - 500 + i * 0.1234567 + v * 3.3333333, y0 - 300 + v * 7.77777));
        e.lwpolilinha(QStringLiteral("FUNDO"), linha, false);
    }
    return e.bytes();
}

bool preparar(const Bench::Parametros&, QString* erro)
{
    Dados& d = dados();
    d.arquivo = QDir::current().filePath(QStringLiteral("loteamento.dxf"));
    QFile f(d.arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(escrever()) < 0) {
        *erro = QStringLiteral("não consegui escrever o DXF");
        return false;
    }
    f.close();
    std::printf("  DXF de %.1f MB\n", f.size() / 1048576.0);
    if (!Dxf::ler(d.arquivo, &d.desenho, erro))
        return false;
    d.lotes.clear();
    for (int i = 0; i < kLotes; ++i)
        d.lotes.append({i + 1, QStringLiteral("Q%1").arg(i / 25), QString::number(i % 25 + 1),
            12 * (30 + (i / 25) * 0.75)});
    return true;
}

void lerCru()
{
    QFile f(dados().arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> linhas = f.readAll().split('\n');
    long soma = 0;
    for (qsizetype i = 0; i + 1 < linhas.size(); i += 2)
        soma += linhas[i].trimmed().toInt();
    if (soma == 42)
        std::printf(" ");
}

const bool leitura = Bench::registrar({
    QStringLiteral("desenho: Dxf::ler de um DXF de 20 MB (1.000 lotes, 30.000 linhas de fundo)"),
    preparar,
    [] {
        Dxf::Desenho d;
        QString erro;
        if (!Dxf::ler(dados().arquivo, &d, &erro))
            std::fprintf(stderr, "Dxf::ler falhou: %s\n", qPrintable(erro));
    },
    lerCru,
    {},
    {},
    QStringLiteral("razão até 3 contra separar as linhas e ler os códigos; menos de 2 s"),
});

const bool reconhecer = Bench::registrar({
    QStringLiteral("desenho: reconhecerLotes de 1.000 lotes em 1.200 contornos"),
    preparar,
    [] {
        const DesenhoLotes::Reconhecimento r = DesenhoLotes::reconhecerLotes(
            dados().desenho, QStringLiteral("LOTES"), QStringLiteral("NUMEROS"), dados().lotes);
        int achados = 0;
        for (const DesenhoLotes::LoteNoDesenho& l : r.lotes)
            achados += l.contorno >= 0;
        if (achados != kLotes)
            std::fprintf(stderr, "reconhecerLotes achou %d de %d\n", achados, kLotes);
    },
    {},
    {},
    {},
    QStringLiteral("menos de 300 ms"),
});

} // namespace
