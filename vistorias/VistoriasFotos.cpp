// As fotos da vistoria: a entrada de uma imagem em par e a semelhança de duas.
#include "Anuncios.h"
#include "LeitorImagem.h"
#include "Relogio.h"
#include "Sql.h"
#include "Vistorias.h"

#include <QDir>
#include <QImage>

#include <cmath>

namespace Vistorias {

namespace {

// Size of the grey thumbnail that digital() produces, 72 x 54 samples, a 4:3 shape.
constexpr int largura = 72;
constexpr int altura = 54;
// A janela comparada: sem 4 colunas de cada lado nem 3 linhas em cima e embaixo.
constexpr int x0 = 4;
// The margins equal the largest shifts tried in semelhanca(). Rows 3 to 50 moved by up to 3 reach
// 0 to 53, and columns 4 to 67 moved by up to 4 reach 0 to 71, so no index leaves the thumbnail.
// Change margins, window and shifts together.
constexpr int y0 = 3;
constexpr int larguraJanela = 64;
constexpr int alturaJanela = 48;
// The window must divide evenly by this: 64 x 48 gives 8 columns and 6 rows of blocks.
constexpr int bloco = 8;
constexpr double valores = double(larguraJanela * alturaJanela);

} // namespace

// Returns the new photo's id, or an empty string with the reason in erro, which may be null.
QString adicionarFoto(qint64 idVistoria, qint64 idComodo, const QString& caminho, QString* erro)
{
    const auto falhar = [erro](const QString& motivo) {
        if (erro)
            *erro = motivo;
        return QString();
    };
    const Anuncios::FotoEmPar par = Anuncios::prepararFoto(caminho);
    if (!par.erro.isEmpty())
        return falhar(par.erro);

    const QString& id = par.id;
    QDir().mkpath(pastaFotos(idVistoria));
    QString erroArquivo;
    // Files come before the row, so a failed write never leaves a row pointing at images that were
    // not saved.
    if (!Anuncios::gravarPar(par, caminhoFoto(idVistoria, id, true),
            caminhoFoto(idVistoria, id, false), &erroArquivo))
        return falhar(erroArquivo);

    bool ok = false;
    QString erroBanco;
    qint64 ordem
        = Sql::valor(QStringLiteral("SELECT COALESCE(MAX(ordem), 0) + 1 FROM vistoria_fotos "
                                    "WHERE id_vistoria = ? AND id_comodo = ?"),
            {idVistoria, idComodo}, &ok)
              .toLongLong();
    // If the next position cannot be read the photo is still accepted, at position 1. Positions
    // may therefore repeat; they only serve for sorting.
    if (!ok || ordem < 1)
        ordem = 1;
    int inseridas = 0;
    if (!Sql::executar(QStringLiteral("INSERT OR IGNORE INTO vistoria_fotos (id_vistoria, id, "
                                      "id_comodo, ordem, criado_em) VALUES (?, ?, ?, ?, ?)"),
            {idVistoria, id, idComodo, ordem, Relogio::agoraTexto()}, &erroBanco, &inseridas))
        return falhar(erroBanco);
    // OR IGNORE turns a key conflict into zero inserted rows instead of an error, and that is how
    // a repeated photo is noticed.
    if (inseridas == 0)
        return falhar(QStringLiteral("Esta foto já está na vistoria."));
    return id;
}

// Reduces an image to 3888 grey values, row by row, or to an empty list when it cannot be read.
QList<float> digital(const QString& caminho)
{
    const QImage lida = LeitorImagem::ler(caminho, LeitorImagem::kFotoGuardada, false).imagem;
    if (lida.isNull())
        return {};
    // Proportions are ignored so that two photos of any shape give grids of equal size; smooth
    // scaling averages away fine noise.
    const QImage cinza
        = lida.convertToFormat(QImage::Format_Grayscale8)
              .scaled(largura, altura, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QList<float> r;
    r.reserve(largura * altura);
    for (int y = 0; y < altura; ++y) {
        const uchar* linha = cinza.constScanLine(y);
        for (int x = 0; x < largura; ++x)
            r << float(linha[x]);
    }
    return r;
}

// Gives 0 to 1 for two readable images and -1 when either cannot be read, in which case regiao is
// left untouched. The score is the best normalized correlation over 63 small shifts, which
// forgives a camera held slightly differently.
double semelhanca(const QString& referencia, const QString& outra, QRectF* regiao)
{
    const QList<float> a = digital(referencia);
    const QList<float> b = digital(outra);
    if (a.size() != largura * altura || b.size() != largura * altura)
        return -1;
    const auto A = [&a](int x, int y) { return double(a[x + largura * y]); };
    const auto B = [&b](int x, int y) { return double(b[x + largura * y]); };

    // Correlation never goes below -1, so starting at -2 makes the first shift count.
    double melhor = -2;
    int melhorDx = 0, melhorDy = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = y0; y < y0 + alturaJanela; ++y)
                for (int x = x0; x < x0 + larguraJanela; ++x) {
                    const double va = A(x, y), vb = B(x + dx, y + dy);
                    sa += va;
                    sb += vb;
                    saa += va * va;
                    sbb += vb * vb;
                    sab += va * vb;
                }
            // Sum of squared deviations without a second pass: for the values 1 and 3 it is 10 -
            // 16 / 2 = 2. Subtracting the means this way makes an even change of brightness or
            // contrast cancel out.
            const double variA = saa - sa * sa / valores;
            const double variB = sbb - sb * sb / valores;
            const double produto = variA * variB;
            // A window of one flat tone has no variation, and rounding can even leave a tiny
            // negative number. Both guards avoid a bad root or a division by zero and score it 0.
            const double d = produto > 0 ? std::sqrt(produto) : 0;
            const double r = d > 0.000001 ? (sab - sa * sb / valores) / d : 0;
            if (r > melhor) {
                melhor = r;
                melhorDx = dx;
                melhorDy = dy;
            }
        }

    // Finds the block that differs most at the best shift, after removing each image's mean
    // brightness. Block column 3, row 2 gives x = 24 / 64 = 0.375 and y = 16 / 48 = 0.333, as
    // fractions of the compared window.
    if (regiao) {
        double somaA = 0, somaB = 0;
        for (int y = y0; y < y0 + alturaJanela; ++y)
            for (int x = x0; x < x0 + larguraJanela; ++x) {
                somaA += A(x, y);
                somaB += B(x + melhorDx, y + melhorDy);
            }
        const double mediaA = somaA / valores, mediaB = somaB / valores;
        double maior = -1;
        int linhaBloco = 0, colunaBloco = 0;
        for (int by = 0; by < alturaJanela / bloco; ++by)
            for (int bx = 0; bx < larguraJanela / bloco; ++bx) {
                double s = 0;
                for (int y = 0; y < bloco; ++y)
                    for (int x = 0; x < bloco; ++x) {
                        const int px = x0 + bx * bloco + x, py = y0 + by * bloco + y;
                        s += std::abs(
                            (A(px, py) - mediaA) - (B(px + melhorDx, py + melhorDy) - mediaB));
                    }
                if (s > maior) {
                    maior = s;
                    linhaBloco = by;
                    colunaBloco = bx;
                }
            }
        *regiao = QRectF(double(bloco * colunaBloco) / larguraJanela,
            double(bloco * linhaBloco) / alturaJanela, 1.0 / 8, 1.0 / 6);
    }
    // Opposite patterns correlate negatively and become 0, which keeps -1 for unreadable images
    // alone.
    return qBound(0.0, melhor, 1.0);
}

} // namespace Vistorias
