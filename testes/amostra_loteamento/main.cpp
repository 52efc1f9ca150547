// Escreve na pasta dada a amostra de um loteamento para experimentar as três
// importações: "loteamento-amostra.csv" (a planilha dos lotes),
// "loteamento-amostra.dxf" (o desenho) e "loteamento-amostra.dwg" (o mesmo
// desenho para o conversor de mentira do simulador).
#include "EscritorDxf.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

namespace {

// Duas quadras (A e B) de 10 lotes em UTM (fuso 22, perto de Florianópolis):
// 12 × 30 na A e 12 × 32 na B (os números se repetem; a área diz a quadra), a rua
// entre elas com o eixo e o contorno das quadras.
QString desenho()
{
    Apoio::EscritorDxf e;
    const double x0 = 742000;
    const double y0 = 6943000;
    for (int q = 0; q < 2; ++q) {
        const double y = y0 + q * 46; // 30 de lote, 16 de rua
        const double fundo = q == 0 ? 30 : 32;
        for (int i = 0; i < 10; ++i) {
            const double x = x0 + 12 * i;
            e.lwpolilinha(QStringLiteral("LOTES"),
                QPolygonF({QPointF(x, y), QPointF(x + 12, y), QPointF(x + 12, y + fundo),
                    QPointF(x, y + fundo)}),
                true);
            e.texto(QStringLiteral("NUMEROS"), QString::number(i + 1), QPointF(x + 5, y + 15));
        }
        e.lwpolilinha(QStringLiteral("QUADRAS"),
            QPolygonF({QPointF(x0, y), QPointF(x0 + 120, y), QPointF(x0 + 120, y + fundo),
                QPointF(x0, y + fundo)}),
            true);
        e.texto(QStringLiteral("TEXTOS"), QStringLiteral("QUADRA %1").arg(QChar(u'A' + q)),
            QPointF(x0 - 40, y + 15));
    }
    e.lwpolilinha(QStringLiteral("EIXO"),
        QPolygonF({QPointF(x0 - 30, y0 + 38), QPointF(x0 + 150, y0 + 38)}), false);
    e.lwpolilinha(QStringLiteral("EIXO"),
        QPolygonF({QPointF(x0 - 30, y0 - 8), QPointF(x0 + 150, y0 - 8)}), false);
    return e.texto();
}

QString planilha()
{
    QString t = QStringLiteral("Quadra;Lote;Área;Declividade;Frente;Fundos;Valor\n");
    for (int q = 0; q < 2; ++q)
        for (int i = 1; i <= 10; ++i)
            t += QStringLiteral("%1;%2;%3;%4;12;%5;%6\n")
                     .arg(QChar(u'A' + q))
                     .arg(i)
                     .arg(q == 0 ? QStringLiteral("360,00") : QStringLiteral("384,00"))
                     .arg(i % 4)
                     .arg(q == 0 ? 30 : 32)
                     .arg(QStringLiteral("%1.000,00").arg(150 + 5 * i));
    return t;
}

bool gravar(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "não consegui gravar %s\n", qPrintable(caminho));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: vindara-amostra-loteamento <pasta>\n");
        return 2;
    }
    const QDir pasta(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(pasta.path())) {
        std::fprintf(stderr, "não consegui criar %s\n", argv[1]);
        return 1;
    }
    const QByteArray dxf = desenho().toUtf8();
    const bool ok
        = gravar(pasta.filePath(QStringLiteral("loteamento-amostra.csv")), planilha().toUtf8())
        && gravar(pasta.filePath(QStringLiteral("loteamento-amostra.dxf")), dxf)
        && gravar(pasta.filePath(QStringLiteral("loteamento-amostra.dwg")),
            QByteArray("VINDARA DWG DE TESTE\nstderr Warning: amostra do simulador\nDXF\n") + dxf);
    return ok ? 0 : 1;
}
