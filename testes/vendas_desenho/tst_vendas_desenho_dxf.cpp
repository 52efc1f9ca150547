/*
 * Feeds the DXF reader small drawings, built by EscritorDxf or written line by line, and compares
 * the outcome with exact text. An accepted drawing is flattened by resumo into one string, so a
 * single comparison covers points, closing, texts and layers; a refused one is compared by its
 * message. Slots ending in _data fill the table that Qt Test passes, row by row, to the slot of
 * the same name. The later slots build their own input to test damaged codes, size limits, cuts,
 * units and blocks.
 */
#include "DesenhoLotes.h"
#include "Dxf.h"
#include "EscritorDxf.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using Apoio::EscritorDxf;

namespace {

// The messages are compared whole, so a change of wording in the reader has to be made here too.
const QString semLinhas = QStringLiteral("O DXF não tem nenhuma linha no desenho (o \"modelo\").");
// Expected when the input ends or finishes without reaching an ENTITIES section. Once that section
// has been reached, a missing end gives the message of the cut file instead.
const QString naoDxf = QStringLiteral(
    "Este arquivo não parece um DXF (o desenho do programa do topógrafo salvo como DXF).");
const QString cortado = QStringLiteral(
    "O DXF está incompleto: termina antes do fim do desenho (falta o \"EOF\"). O arquivo pode "
    "ter sido cortado na cópia ou no envio; peça de novo ao topógrafo ou salve de novo como DXF.");

QString num(double v)
{
    // Three decimals hide the rounding of sines and cosines. A tiny negative such as -0.0001 would
    // print as "-0.000", so it is brought to the same text as zero; otherwise a mirrored or
    // rotated point could differ by its sign alone.
    const QString s = QString::number(v, 'f', 3);
    return s == QLatin1String("-0.000") ? QStringLiteral("0.000") : s;
}

QString ponto(QPointF p)
{
    return num(p.x()) + "," + num(p.y());
}

// O desenho em uma linha: "camada:pontos[f]:(...)" por polilinha, "camada'texto'@x,y"
// por texto e as camadas no fim. Polilinhas longas mostram o primeiro e o último ponto.
QString resumo(const Dxf::Desenho& d)
{
    QStringList partes;
    for (const Dxf::Polilinha& p : d.polilinhas) {
        QStringList pts;
        // Up to five points are written out. Beyond that the middle is hidden, so rows with long
        // arcs check the count and the two ends but not the points between them.
        if (p.pontos.size() <= 5) {
            for (const QPointF& q : p.pontos)
                pts << ponto(q);
        } else {
            pts << ponto(p.pontos.first()) << "..." << ponto(p.pontos.last());
        }
        partes << QStringLiteral("%1:%2%3:%4")
                      .arg(p.camada)
                      .arg(p.pontos.size())
                      .arg(p.fechada ? "f" : "")
                      .arg(pts.join(' '));
    }
    // Texts come after the polylines whatever their order in the file, so the summary does not
    // show how the two kinds were interleaved.
    for (const Dxf::Texto& t : d.textos)
        partes << QStringLiteral("%1'%2'@%3").arg(t.camada, t.texto, ponto(t.posicao));
    partes << "[" + d.camadas.join(',') + "]";
    return partes.join(" | ");
}

QPolygonF abc()
{
    // The first corner is not repeated at the end. Rows that need the repeated corner append it
    // themselves, which keeps apart "closed by the flag" and "closed by its points".
    return QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)});
}

// Um DXF cru, linha a linha, sem o escritor.
QByteArray cru(const QStringList& linhas)
{
    // No line end follows the last item, so the inputs made here also test a file whose last line
    // is not terminated.
    return linhas.join('\n').toUtf8();
}

} // namespace

// O leitor de DXF em texto: entidades, camadas, arcos e os erros com o texto exato.
class TstVendasDesenhoDxf : public QObject
{
    Q_OBJECT

private slots:
    void ler_data()
    {
        // An empty "erro" means the row must be accepted, and then "esperado" is compared. Rows
        // that expect an error leave "esperado" empty, since ler returns before looking at it.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("esperado");
        // This line serves as a witness in many rows: it must come out alone, which shows that the
        // entity under test left neither points, text nor a layer name behind.
        const QString linha = "L:2:0.000,0.000 3.000,4.000";

        QTest::newRow("linha") << EscritorDxf().linha("L", {0, 0}, {3, 4}).bytes() << ""
                               << linha + " | [L]";
        // A readable drawing follows the binary signature, and the refusal still has to name the
        // binary format rather than a bad line.
        QTest::newRow("binário")
            << QByteArray("AutoCAD Binary DXF\r\n\x1a")
                + EscritorDxf().linha("L", {0, 0}, {1, 1}).bytes()
            << "Este DXF está no formato binário. No programa do topógrafo, salve de novo como "
               "DXF em texto (\"ASCII\")."
            << "";
        QTest::newRow("vazio") << QByteArray() << naoDxf << "";
        QTest::newRow("três linhas") << cru({"0", "SECTION", "ENTITIES"}) << naoDxf << "";
        // The file is complete, with its EOF, so it is neither cut nor empty of lines: what it
        // lacks is the ENTITIES section.
        QTest::newRow("sem ENTITIES")
            << cru({"0", "SECTION", "2", "HEADER", "0", "ENDSEC", "0", "EOF"}) << naoDxf << "";
        // Blanks and a carriage return are put around codes, an entity name and a layer name. If
        // one of them were not trimmed, the code would fail, the LINE would go unrecognised or the
        // layer would print differently.
        QTest::newRow("código com brancos e valor com CR")
            << cru({"  0 ", "SECTION", "2", "ENTITIES", "0", "LINE\r", " 8", " L \r", "10", "0",
                   "20", "0", "11", "3", "21", "4", "0", "ENDSEC", "0", "EOF"})
            << "" << linha + " | [L]";
        // The LINE here is whole and could be drawn. It is refused all the same, because without
        // the EOF nobody can tell how many entities followed it.
        QTest::newRow("sem EOF é um arquivo cortado") << cru({"0", "SECTION", "2", "ENTITIES", "0",
            "LINE", "8", "L", "10", "0", "20", "0", "11", "3", "21", "4"})
                                                      << cortado << "";
        // The input ends on a code with no value. That has to be reported as a cut, not as an
        // error in that line.
        QTest::newRow("cortado numa linha ímpar") << cru({"0", "SECTION", "2", "ENTITIES", "0",
            "LINE", "8", "L", "10", "0", "20", "0", "11", "3", "21", "4", "0"})
                                                  << cortado << "";
        QTest::newRow("linha ímpar depois do EOF é ignorada") << cru(
            {"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "L", "10", "0", "20", "0", "11",
                "3", "21", "4", "0", "EOF", "0"}) << "" << linha + " | [L]";
        // "lixo" stands where a code is expected and would be an error before the EOF. The LINE on
        // layer X must not appear either, so reading really stops there.
        QTest::newRow("depois do EOF nada conta")
            << cru({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "L", "10", "0", "20", "0",
                   "11", "3", "21", "4", "0", "EOF", "0", "LINE", "8", "X", "lixo"})
            << "" << linha + " | [L]";
        // The text keeps the ENTITIES section from being empty, while the line exists only inside
        // the block. The block has no closed contour, so the plain message about lines is expected
        // and not the one about blocks.
        QTest::newRow("só no BLOCKS") << EscritorDxf()
                                             .bloco("B")
                                             .linha("L", {0, 0}, {3, 4})
                                             .fimDoBloco()
                                             .texto("T", "1", {})
                                             .bytes()
                                      << semLinhas << "";
        // The INSERT does not bring the block's line into the drawing, and layer X, used by both,
        // stays out of the list.
        QTest::newRow("BLOCKS e ENTITIES") << EscritorDxf()
                                                  .bloco("B")
                                                  .linha("X", {9, 9}, {8, 8})
                                                  .fimDoBloco()
                                                  .linha("L", {0, 0}, {3, 4})
                                                  .entidade("INSERT", "X")
                                                  .grupo(2, "B")
                                                  .bytes()
                                           << "" << linha + " | [L]";
        // The value is compared after trimming, as " 1 " shows. Layer P belongs only to entities
        // that were left out, so it must be missing from the list.
        QTest::newRow("grupo 67 = 1 fica de fora, 0 entra") << EscritorDxf()
                                                                   .linha("P", {0, 0}, {1, 1})
                                                                   .grupo(67, " 1 ")
                                                                   .linha("L", {0, 0}, {3, 4})
                                                                   .grupo(67, "0")
                                                                   .texto("P", "x", {})
                                                                   .grupo(67, "1")
                                                                   .bytes()
                                                            << "" << linha + " | [L]";
        QTest::newRow("só textos")
            << EscritorDxf().texto("T", "12", {1, 1}).mtext("T", "13", {}).bytes() << semLinhas
            << "";
        // The first LINE has no layer and gets the empty name, which sorts first and shows as the
        // nothing before the comma in "[,B]". The second lacks its start and its end Y, and these
        // coordinates count as 0.
        QTest::newRow("camada sem grupo 8 e a última 8 vale")
            << cru({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "0", "20", "0", "11", "3",
                   "21", "4", "0", "LINE", "8", "A", "8", " B ", "11", "1", "0", "ENDSEC", "0",
                   "EOF"})
            << ""
            << ":2:0.000,0.000 3.000,4.000 | B:2:0.000,0.000 1.000,0.000 | [,B]";
        // Polylines keep the order of the file while the layer list is sorted without repeats.
        // LOTES gets into the list through a text alone.
        QTest::newRow("camadas em ordem, cada uma uma vez")
            << EscritorDxf()
                   .linha("NUMEROS", {0, 0}, {1, 0})
                   .linha("EIXOS", {0, 0}, {1, 0})
                   .texto("LOTES", "1", {})
                   .linha("EIXOS", {0, 0}, {2, 0})
                   .bytes()
            << ""
            << "NUMEROS:2:0.000,0.000 1.000,0.000 | EIXOS:2:0.000,0.000 1.000,0.000 | "
               "EIXOS:2:0.000,0.000 2.000,0.000 | LOTES'1'@0.000,0.000 | [EIXOS,LOTES,NUMEROS]";

        // Arcos: a volta pelo 0, um quarto, o mínimo de 2 passos e o arco nulo.
        QTest::newRow("arco de 350 a 10")
            << EscritorDxf().arco("A", {0, 0}, 1, 350, 10).bytes() << ""
            << "A:5:0.985,-0.174 0.996,-0.087 1.000,0.000 0.996,0.087 0.985,0.174 | [A]";
        // A sweep of 90 degrees in steps of 5 gives 18 steps, hence 19 points.
        QTest::newRow("arco de 0 a 90") << EscritorDxf().arco("A", {0, 0}, 2, 0, 90).bytes() << ""
                                        << "A:19:2.000,0.000 ... 0.000,2.000 | [A]";
        // Seven degrees do not divide into steps of 5, so the number of steps is rounded up to 2
        // and each becomes 3.5 degrees. The middle point, 0.998,0.061, is the one at 3.5.
        QTest::newRow("arco de 0 a 7") << EscritorDxf().arco("A", {0, 0}, 1, 0, 7).bytes() << ""
                                       << "A:3:1.000,0.000 0.998,0.061 0.993,0.122 | [A]";
        // Equal angles mean a sweep of zero, not a full turn. The minimum of 2 steps still applies
        // and gives three equal points.
        QTest::newRow("arco de início igual ao fim")
            << EscritorDxf().arco("A", {0, 0}, 1, 45, 45).bytes() << ""
            << "A:3:0.707,0.707 0.707,0.707 0.707,0.707 | [A]";
        // Mirroring negates X after the centre is applied: the start 11,5 becomes -11,5 and the
        // end 10,6 becomes -10,6. The expected points run from the old end to the old start, which
        // keeps the arc counterclockwise.
        QTest::newRow("arco espelhado")
            << EscritorDxf().arco("A", {10, 5}, 1, 0, 90).grupo(230, -1.0).bytes() << ""
            << "A:19:-10.000,6.000 ... -11.000,5.000 | [A]";
        // A LINE stores its points in world coordinates, so the extrusion direction in group 230
        // must not change them.
        QTest::newRow("linha com 230 = -1 não espelha")
            << EscritorDxf().linha("L", {0, 0}, {3, 4}).grupo(230, -1.0).bytes() << ""
            << linha + " | [L]";
        // A bulge of 1 is a half circle: 180 degrees in steps of 5 make 36 steps and 37 points.
        // Unlike the mirrored arc, the vertices keep their order, from -1,0 to -3,0.
        QTest::newRow("LWPOLYLINE espelhada")
            << EscritorDxf()
                   .lwpolilinha("P", QPolygonF({QPointF(1, 0), QPointF(3, 0)}), false, {1.0})
                   .grupo(230, -1.0)
                   .bytes()
            << ""
            << "P:37:-1.000,0.000 ... -3.000,0.000 | [P]";

        // Fechadas e abertas.
        QTest::newRow("LWPOLYLINE fechada ABC")
            << EscritorDxf().lwpolilinha("P", abc(), true).bytes() << ""
            << "P:3f:0.000,0.000 10.000,0.000 10.000,10.000 | [P]";
        // The repeated corner is kept, so code that uses these points must cope with a closed
        // polyline whose last point equals its first.
        QTest::newRow("LWPOLYLINE fechada ABCA")
            << EscritorDxf().lwpolilinha("P", abc() << QPointF(0, 0), true).bytes() << ""
            << "P:4f:0.000,0.000 10.000,0.000 10.000,10.000 0.000,0.000 | [P]";
        // Two points enclose nothing, so the closed flag is dropped but the segment stays. A
        // closed polyline that comes out of the reader therefore has at least three points.
        QTest::newRow("LWPOLYLINE fechada de 2 pontos fica aberta")
            << EscritorDxf()
                   .lwpolilinha("P", QPolygonF({QPointF(0, 0), QPointF(5, 0)}), true)
                   .bytes()
            << ""
            << "P:2:0.000,0.000 5.000,0.000 | [P]";
        // Closing comes from the flag in the file. Ends that touch are not enough to set it.
        QTest::newRow("aberta de pontas juntas fica aberta")
            << EscritorDxf().lwpolilinha("P", abc() << QPointF(0, 0), false).bytes() << ""
            << "P:4:0.000,0.000 10.000,0.000 10.000,10.000 0.000,0.000 | [P]";
        QTest::newRow("LWPOLYLINE de um ponto some")
            << EscritorDxf()
                   .lwpolilinha("Q", QPolygonF({QPointF(1, 1)}), false)
                   .linha("L", {0, 0}, {3, 4})
                   .bytes()
            << "" << linha + " | [L]";
        // A vertex begins at group 10, so the early 20 and 42 have nothing to belong to. If that
        // bulge were carried over to the first vertex, the segment would come out with 37 points
        // instead of 2.
        QTest::newRow("20 sem 10 antes é ignorado; 42 antes do primeiro ponto também")
            << cru({"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "8", "P", "42", "1", "20",
                   "9", "10", "0", "20", "0", "10", "2", "20", "0", "0", "EOF"})
            << ""
            << "P:2:0.000,0.000 2.000,0.000 | [P]";
        // The bulge of the third vertex belongs to the segment that closes the figure, from 10,10
        // back to 0,0. It adds 35 points between those ends, 38 in all, and the last one shown
        // sits one step before 0,0 because the start is not repeated.
        QTest::newRow("POLYLINE fechada com bojo")
            << EscritorDxf().polilinha("V", abc(), true, {0, 0, 1.0}).bytes() << ""
            << "V:38f:0.000,0.000 ... -0.417,0.455 | [V]";
        // The next entity has to finish the open POLYLINE and still be read itself; losing either
        // one changes the summary.
        QTest::newRow("POLYLINE sem SEQEND termina na LINE")
            << EscritorDxf()
                   .polilinha("V", abc(), false, {}, false)
                   .linha("L", {0, 0}, {3, 4})
                   .bytes()
            << ""
            << "V:3:0.000,0.000 10.000,0.000 10.000,10.000 | " + linha + " | [L,V]";
        // Flag 16 marks a control point of a spline frame, which is not on the drawn line. Flag 32
        // marks a vertex of a 3D polyline, which is.
        QTest::newRow("VERTEX 16 pula, 32 fica")
            << cru({"0", "SECTION", "2", "ENTITIES", "0", "POLYLINE", "8", "V", "70", "0", "0",
                   "VERTEX", "10", "1", "20", "1", "0", "VERTEX", "10", "5", "20", "5", "70", "16",
                   "0", "VERTEX", "10", "2", "20", "2", "70", "32", "0", "SEQEND", "0", "EOF"})
            << ""
            << "V:2:1.000,1.000 2.000,2.000 | [V]";
        QTest::newRow("VERTEX sem POLYLINE é ignorado")
            << cru({"0", "SECTION", "2", "ENTITIES", "0", "VERTEX", "10", "1", "20", "1", "0",
                   "LINE", "8", "L", "11", "3", "21", "4", "0", "EOF"})
            << "" << linha + " | [L]";
        // The layer is recorded for what is kept, not for what is met: SO has a single vertex,
        // yields no polyline and must not be listed.
        QTest::newRow("POLYLINE de um vértice não deixa camada")
            << EscritorDxf()
                   .polilinha("SO", QPolygonF({QPointF(1, 1)}), false)
                   .linha("L", {0, 0}, {3, 4})
                   .bytes()
            << "" << linha + " | [L]";
        // The handle group of the POLYLINE header is swapped for 67 = 1, as the polyline is
        // already written by then. The vertices that follow must be dropped with their header. The
        // swap depends on the exact bytes of the writer; if it found nothing, V would appear and
        // the row would fail.
        QTest::newRow("POLYLINE no papel não abre")
            << EscritorDxf()
                   .polilinha("V", abc(), false)
                   .linha("L", {0, 0}, {3, 4})
                   .bytes()
                   .replace("POLYLINE\n  5\n1F\n", "POLYLINE\n 67\n1\n")
            << "" << linha + " | [L]";

        // Textos.
        QTest::newRow("TEXT 72 = 1 usa o segundo ponto")
            << EscritorDxf()
                   .linha("L", {0, 0}, {3, 4})
                   .texto("T", "7", {1, 2})
                   .grupo(72, "1")
                   .grupo(11, 5.0)
                   .grupo(21, 6.0)
                   .bytes()
            << "" << linha + " | T'7'@5.000,6.000 | [L,T]";
        // Zero in both alignment groups means the default alignment, so 11 and 21 are ignored even
        // though they are present.
        QTest::newRow("TEXT 72 e 73 = 0 usa o primeiro")
            << EscritorDxf()
                   .linha("L", {0, 0}, {3, 4})
                   .texto("T", "7", {1, 2})
                   .grupo(72, "0")
                   .grupo(73, "0")
                   .grupo(11, 5.0)
                   .grupo(21, 6.0)
                   .bytes()
            << "" << linha + " | T'7'@1.000,2.000 | [L,T]";
        // The vertical alignment alone is enough to move the text to the second point; 72 is not
        // written here.
        QTest::newRow("TEXT 73 = 2 usa o segundo") << EscritorDxf()
                                                          .linha("L", {0, 0}, {3, 4})
                                                          .texto("T", "7", {1, 2})
                                                          .grupo(73, "2")
                                                          .grupo(11, 5.0)
                                                          .grupo(21, 6.0)
                                                          .bytes()
                                                   << "" << linha + " | T'7'@5.000,6.000 | [L,T]";
        // In an MTEXT groups 11 and 21 give a direction and not a point, so the rule for TEXT must
        // not be applied to it.
        QTest::newRow("MTEXT usa sempre o primeiro") << EscritorDxf()
                                                            .linha("L", {0, 0}, {3, 4})
                                                            .mtext("T", "7", {1, 2})
                                                            .grupo(72, "1")
                                                            .grupo(11, 5.0)
                                                            .grupo(21, 6.0)
                                                            .bytes()
                                                     << "" << linha + " | T'7'@1.000,2.000 | [L,T]";
        // The braces and the font code up to its semicolon vanish, while the paragraph mark
        // becomes a blank. Without that blank the text would read "12A".
        QTest::newRow("MTEXT com fonte e parágrafo")
            << EscritorDxf()
                   .linha("L", {0, 0}, {3, 4})
                   .mtext("T", "{\\fArial|b0|i0;12}\\PA", {})
                   .bytes()
            << "" << linha + " | T'12 A'@0.000,0.000 | [L,T]";
        QTest::newRow("MTEXT sublinhado")
            << EscritorDxf().linha("L", {0, 0}, {3, 4}).mtext("T", "\\LLote\\l 5", {}).bytes() << ""
            << linha + " | T'Lote 5'@0.000,0.000 | [L,T]";
        // The pieces are joined before blanks are simplified. Trimming them one by one would lose
        // the blank after "Quadra" and give "QuadraB".
        QTest::newRow("MTEXT em pedaços do grupo 3")
            << EscritorDxf()
                   .linha("L", {0, 0}, {3, 4})
                   .entidade("MTEXT", "T")
                   .grupo(3, "Quadra ")
                   .grupo(3, "\\H2.5;B")
                   .grupo(1, "  -  12")
                   .bytes()
            << "" << linha + " | T'Quadra B - 12'@0.000,0.000 | [L,T]";
        QTest::newRow("texto espelhado") << EscritorDxf()
                                                .linha("L", {0, 0}, {3, 4})
                                                .texto("T", "7", {1, 2})
                                                .grupo(230, -1.0)
                                                .bytes()
                                         << "" << linha + " | T'7'@-1.000,2.000 | [L,T]";
        // One text is blank from the start and the other becomes empty once its formatting is
        // removed. Both go, and so do their layers T and M.
        QTest::newRow("textos de brancos caem") << EscritorDxf()
                                                       .linha("L", {0, 0}, {3, 4})
                                                       .texto("T", "   ", {})
                                                       .mtext("M", "{\\P}", {})
                                                       .bytes()
                                                << "" << linha + " | [L]";

        // Números hostis: contam como 0, e o arco nunca passa de uma volta.
        QTest::newRow("inf e nan valem 0") << cru({"0", "SECTION", "2", "ENTITIES", "0", "LINE",
            "8", "L", "10", "inf", "20", "nan", "11", "3", "21", "4", "0", "EOF"})
                                           << "" << linha + " | [L]";
        // "A:POUCOS" is a mark that ler recognises, not a summary. At such a size the angle has no
        // useful precision left, so the row checks the number of points and not their places.
        QTest::newRow("arco de início 1e20")
            << EscritorDxf().arco("A", {0, 0}, 1, 1e20, 0).bytes() << ""
            << "A:POUCOS";
        // The end counts as 0, so the arc goes from 90 round to 360: 270 degrees, 54 steps and 55
        // points, ending at 1,0. The value is put into the finished bytes in place of the plain 0.
        QTest::newRow("arco de fim -inf") << EscritorDxf()
                                                 .arco("A", {0, 0}, 1, 90, 0)
                                                 .bytes()
                                                 .replace("\n 51\n0\n", "\n 51\n-inf\n")
                                          << ""
                                          << "A:55:0.000,1.000 ... 1.000,0.000 | [A]";
        // The sweep is limited to one turn, not reduced to the remainder of the division by 360.
        // The remainder would be 280 degrees and 57 points; the expected 73 are those of the full
        // turn.
        QTest::newRow("arco de fim 1e9") << EscritorDxf().arco("A", {0, 0}, 1, 0, 1e9).bytes() << ""
                                         << "A:73:1.000,0.000 ... 1.000,0.000 | [A]";
        QTest::newRow("bojo nan fica reto")
            << cru({"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "8", "P", "10", "0", "20",
                   "0", "42", "nan", "10", "2", "20", "0", "0", "EOF"})
            << ""
            << "P:2:0.000,0.000 2.000,0.000 | [P]";
    }

    void ler()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, erro);
        QFETCH(QString, esperado);
        Dxf::Desenho d;
        // The drawing starts with an old text in it. If the reader added to what it was given
        // instead of replacing it, "velho" would show up in the summary.
        d.textos.append({"velho", "velho", {}});
        QString e;
        const bool ok = Dxf::lerBytes(bytes, &d, &e);
        // The message comes first so that a failing row shows the reader's own words. It must be
        // empty on success, and the next comparison ties the returned value to it.
        QCOMPARE(e, erro);
        QCOMPARE(ok, erro.isEmpty());
        if (!ok)
            return;
        if (esperado == QLatin1String("A:POUCOS")) {
            QCOMPARE(d.polilinhas.size(), 1);
            QVERIFY(d.polilinhas.first().pontos.size() <= 73);
            return;
        }
        QCOMPARE(resumo(d), esperado);
    }

    void crlfLeIgualAoLf()
    {
        EscritorDxf e;
        e.lwpolilinha("LOTES", abc(), true, {0.5})
            .texto("NUM", "12", {7, 3})
            .arco("A", {}, 1, 0, 90);
        Dxf::Desenho lf, crlf;
        QString erro;
        QVERIFY(Dxf::lerBytes(e.bytes(), &lf, &erro));
        QVERIFY(Dxf::lerBytes(e.texto().replace('\n', "\r\n").toUtf8(), &crlf, &erro));
        QCOMPARE(resumo(crlf), resumo(lf));
        // The summary hides the middle of a long polyline. This compares the points of the curved
        // one in full.
        QCOMPARE(crlf.polilinhas.first().pontos, lf.polilinhas.first().pontos);
    }

    void latin1EUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The accented letters take one byte in Latin-1 and two in UTF-8, so the three rows carry
        // the same drawing in different bytes and must give back the same text.
        const QString t
            = EscritorDxf().linha("Ruas", {}, {1, 0}).texto("Ruas", "Praça Conceição", {}).texto();
        QTest::newRow("UTF-8") << t.toUtf8();
        QTest::newRow("Latin-1") << t.toLatin1();
        QTest::newRow("Latin-1 com CRLF") << QString(t).replace('\n', "\r\n").toLatin1();
    }

    void latin1EUtf8()
    {
        QFETCH(QByteArray, bytes);
        Dxf::Desenho d;
        QString erro;
        QVERIFY2(Dxf::lerBytes(bytes, &d, &erro), qPrintable(erro));
        QCOMPARE(d.textos.size(), 1);
        QCOMPARE(d.textos.first().texto, QStringLiteral("Praça Conceição"));
    }

    // Brancos de fora do ASCII nas pontas dos códigos, números e nomes saem como os
    // do ASCII; o BOM só conta no começo do arquivo.
    void brancosDeForaDoAscii_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("esperado");
        // The blank under test goes around codes, an entity name, a layer, numbers and a text.
        // "inicio" is kept apart so that a mark at the very start of the file can be tested on its
        // own.
        const auto dxf = [](const QByteArray& b, const QByteArray& inicio) {
            return inicio + "0\nSECTION\n2\nENTITIES\n" + b + "0" + b + "\nLWPOLYLINE" + b + "\n8\n"
                + b + "LOTES" + b + "\n70\n1" + b + "\n10\n" + b + "1.5" + b + "\n20\n+2e1\n10\n"
                + b + "3\n20\n-4" + b + "\n10\n5\n20\n6\n0\nTEXT\n8\nN\n1\n" + b + "12" + b
                + "\n10\n" + b + "7\n20\n8" + b + "\n0\nENDSEC\n0\nEOF\n";
        };
        const QString lido = "LOTES:3f:1.500,20.000 3.000,-4.000 5.000,6.000 | N'12'@7.000,8.000 "
                             "| [LOTES,N]";
        QTest::newRow("ASCII") << dxf(" \t", "") << lido;
        QTest::newRow("NBSP em UTF-8") << dxf("\xC2\xA0", "") << lido;
        // A lone A0 byte is not valid UTF-8, so this row also depends on the file being read as
        // Latin-1, where that byte is the no-break space.
        QTest::newRow("NBSP em Latin-1") << dxf("\xA0", "") << lido;
        QTest::newRow("espaço largo") << dxf("\xE2\x80\x83", "") << lido;
        QTest::newRow("BOM no começo") << dxf("", "\xEF\xBB\xBF") << lido;
        QTest::newRow("BOM no meio")
            << dxf("\xEF\xBB\xBF", "") << QStringLiteral("O DXF está com um erro na linha 5.");
        // Inside a name the mark is a character like any other: it stays in the layer and counts
        // in the order of the list.
        QTest::newRow("BOM no nome")
            << dxf("", "").replace("LOTES", "\xEF\xBB\xBFL")
            << QStringLiteral("\uFEFFL:3f:1.500,20.000 3.000,-4.000 5.000,6.000 | "
                              "N'12'@7.000,8.000 | [N,\uFEFFL]");
    }

    void brancosDeForaDoAscii()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, esperado);
        Dxf::Desenho d;
        QString erro;
        const bool ok = Dxf::lerBytes(bytes, &d, &erro);
        // Either outcome is reduced to one string, so a row can expect a summary or a message
        // without a third column.
        QCOMPARE(ok ? resumo(d) : erro, esperado);
    }

    void codigoRuimDizALinha()
    {
        QStringList linhas{"0", "SECTION", "2", "ENTITIES"};
        // Four header lines plus groups of eight give 76 lines, the first such count not below 70.
        // Codes stay at even indexes.
        while (linhas.size() < 70)
            linhas << "0"
                   << "LINE"
                   << "8"
                   << "L"
                   << "10"
                   << "1"
                   << "11"
                   << "2";
        // Makes sure index 56 still falls on a code. It is 52 lines past the header, the fifth
        // line of a group, so it holds "10"; on a value line the change below would test something
        // else.
        QVERIFY(linhas[56] == "0" || linhas[56] == "8" || linhas[56] == "10" || linhas[56] == "11");
        linhas[56] = "1O"; // a 57ª linha, um código
        Dxf::Desenho d;
        QString erro;
        QVERIFY(!Dxf::lerBytes(cru(linhas), &d, &erro));
        QCOMPARE(erro, QStringLiteral("O DXF está com um erro na linha 57."));
        // A number too large is treated like text that is not a number. Neither input has an EOF,
        // so the bad line must also be reported ahead of the cut.
        linhas[56] = "99999999999"; // não cabe num int
        QVERIFY(!Dxf::lerBytes(cru(linhas), &d, &erro));
        QCOMPARE(erro, QStringLiteral("O DXF está com um erro na linha 57."));
    }

    void lerAbreOArquivo()
    {
        QTemporaryDir pasta;
        QVERIFY(pasta.isValid());
        Dxf::Desenho d;
        QString erro;
        QVERIFY(!Dxf::ler(pasta.filePath("nao-existe.dxf"), &d, &erro));
        QCOMPARE(erro, QStringLiteral("Não consegui abrir o arquivo."));

        QFile f(pasta.filePath("quadra.dxf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(EscritorDxf().lwpolilinha("LOTES", abc(), true).bytes());
        // The file has to be closed before Dxf::ler opens it by name, or the bytes might still be
        // in the buffer of this QFile.
        f.close();
        QVERIFY2(Dxf::ler(f.fileName(), &d, &erro), qPrintable(erro));
        QCOMPARE(
            resumo(d), QStringLiteral("LOTES:3f:0.000,0.000 10.000,0.000 10.000,10.000 | [LOTES]"));
    }

    void limites()
    {
        Dxf::Desenho d;
        QString erro;
        // One byte over the limit. The content is not a DXF at all, so the message shows that the
        // size is judged first.
        QVERIFY(!Dxf::lerBytes(QByteArray(Dxf::maxBytes + 1, '\n'), &d, &erro));
        QCOMPARE(erro,
            QStringLiteral("O arquivo tem mais de 100 MB: grande demais para o desenho "
                           "de um loteamento."));

        // Cada ARC vira 73 pontos: uns poucos bytes de arquivo para milhões de pontos.
        QByteArray arcos("0\nSECTION\n2\nENTITIES\n");
        // There is no start angle, so it counts as 0, and the end at 360 gives the full turn.
        const QByteArray arco("0\nARC\n40\n1\n51\n360\n");
        // The division drops the remainder, so one more arc is needed to pass the limit; the
        // second extra one is slack.
        const qint64 quantos = Dxf::maxPontos / 73 + 2;
        arcos.reserve(arco.size() * quantos + 32);
        for (qint64 i = 0; i < quantos; ++i)
            arcos += arco;
        QVERIFY(!Dxf::lerBytes(arcos, &d, &erro));
        QVERIFY2(erro.startsWith(QStringLiteral("O desenho tem pontos demais")), qPrintable(erro));
        // A refusal must not leave behind the polylines gathered before the limit was hit.
        QVERIFY(d.polilinhas.isEmpty());

        // Uma só POLYLINE com muitos vértices de meia volta também.
        QByteArray vertices("0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n");
        // Each segment of bulge 1 adds 36 points, but the last vertex of an open polyline starts
        // no segment. That is why 2 are added: one makes up for the remainder of the division and
        // the other for that last vertex.
        for (qint64 i = 0; i < Dxf::maxPontos / 36 + 2; ++i)
            vertices += "0\nVERTEX\n10\n" + QByteArray::number(i) + "\n42\n1\n";
        vertices += "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
        QVERIFY(!Dxf::lerBytes(vertices, &d, &erro));
        QVERIFY2(erro.startsWith(QStringLiteral("O desenho tem pontos demais")), qPrintable(erro));

        QByteArray grupos("0\nSECTION\n2\nENTITIES\n0\nLINE\n");
        // About 8 MB in a single LINE, well below the limit on bytes, so it is the number of
        // groups that gets refused.
        for (int i = 0; i < 2'000'001; ++i)
            grupos += "8\nL\n";
        QVERIFY(!Dxf::lerBytes(grupos, &d, &erro));
        QVERIFY2(erro.contains(QStringLiteral("grupos demais")), qPrintable(erro));
    }

    // Textos como as linhas: um a mais que o limite, e o arquivo de 100 MB só de
    // textos curtos (o máximo que cabe, uns 9 milhões), recusados pelo número.
    void textosDemais_data()
    {
        QTest::addColumn<qint64>("quantos");
        QTest::newRow("um além do limite") << Dxf::maxTextos + 1;
        QTest::newRow("9 milhões curtos") << qint64(9'000'000);
    }

    void textosDemais()
    {
        QFETCH(qint64, quantos);
        // The LINE has just its end X, which makes a segment from 0,0 to 1,0. It is needed for the
        // last part of the test, where a drawing with texts alone would be refused for having no
        // lines.
        const QByteArray comeco("0\nSECTION\n2\nENTITIES\n0\nLINE\n11\n1\n");
        // Eleven bytes per text, so 9 million of them take 99 million bytes.
        const QByteArray texto("0\nTEXT\n1\n7\n");
        const QByteArray fim("0\nENDSEC\n0\nEOF\n");
        QByteArray bytes;
        bytes.reserve(comeco.size() + texto.size() * quantos + fim.size());
        bytes += comeco;
        for (qint64 i = 0; i < quantos; ++i)
            bytes += texto;
        bytes += fim;
        // Were the file above the byte limit, the refusal would come from its size and the test
        // would say nothing about the number of texts.
        QVERIFY(bytes.size() <= Dxf::maxBytes);
        Dxf::Desenho d;
        QString erro;
        QVERIFY(!Dxf::lerBytes(bytes, &d, &erro));
        QCOMPARE(erro,
            QStringLiteral("O desenho tem textos demais (mais de %L1). Confira se é mesmo o "
                           "desenho do loteamento.")
                .arg(Dxf::maxTextos));
        QVERIFY(d.textos.isEmpty());
        // No limite, lê.
        QByteArray noLimite = comeco;
        // Exactly maxTextos texts must be accepted, so the limit itself is allowed and the first
        // row of the table is the smallest refusal.
        for (qint64 i = 0; i < Dxf::maxTextos; ++i)
            noLimite += texto;
        noLimite += fim;
        QVERIFY2(Dxf::lerBytes(noLimite, &d, &erro), qPrintable(erro));
        QCOMPARE(d.textos.size(), Dxf::maxTextos);
    }

    // Os cortes de um desenho pequeno: sem o fim, nenhum vira um desenho menor.
    void cortes_data()
    {
        QTest::addColumn<QString>("onde");
        QTest::addColumn<QString>("erro");
        // The last match is used, so the cut falls between code 8 of the last lot and its layer
        // name.
        QTest::newRow("no meio de um lote") << "LOTES\n 90\n" << cortado;
        QTest::newRow("entre dois lotes") << "  0\nLWPOLYLINE\n" << cortado;
        QTest::newRow("antes do ENDSEC") << "  0\nENDSEC\n  0\nEOF" << cortado;
        QTest::newRow("sem o EOF") << "  0\nEOF" << cortado;
        QTest::newRow("no meio do EOF") << "EOF" << cortado;
        // This one is searched from the start and cuts before ENTITIES exists, hence the other
        // message.
        QTest::newRow("no HEADER") << "  0\nENDSEC\n  0\nSECTION\n  2\nTABLES" << naoDxf;
    }

    void cortes()
    {
        QFETCH(QString, onde);
        QFETCH(QString, erro);
        EscritorDxf e;
        for (int i = 0; i < 3; ++i)
            e.lwpolilinha("LOTES",
                 QPolygonF({QPointF(12 * i, 0), QPointF(12 * i + 12, 0), QPointF(12 * i + 12, 30),
                     QPointF(12 * i, 30)}),
                 true)
                .texto("NUM", QString::number(i + 1), QPointF(12 * i + 6, 15));
        const QByteArray inteiro = e.bytes();
        Dxf::Desenho d;
        QString motivo;
        QVERIFY2(Dxf::lerBytes(inteiro, &d, &motivo), qPrintable(motivo));
        // O corte logo antes do pedaço escolhido (a última vez que ele aparece
        // antes do fim, para os do ENTITIES; a primeira, para o HEADER).
        const QByteArray pedaco = onde.toUtf8();
        // The choice depends on the name of the row, so renaming "no HEADER" in the table without
        // changing it here would move the cut.
        const qsizetype n = QTest::currentDataTag() == QByteArray("no HEADER")
            ? inteiro.indexOf(pedaco)
            : inteiro.lastIndexOf(pedaco);
        // Also catches a piece that was not found, where the index is -1. left(-1) would give the
        // whole file and the refusal below would fail for an unclear reason.
        QVERIFY(n > 0);
        QVERIFY(!Dxf::lerBytes(inteiro.left(n), &d, &motivo));
        QCOMPARE(motivo, erro);
        // E todo corte antes do EOF é recusado, com um texto.
        const qsizetype eof = inteiro.lastIndexOf("EOF") + 3;
        // From the empty input up to "EO", every prefix must be refused. The failing length is
        // printed, which is enough to find the place of the cut.
        for (qsizetype k = 0; k < eof; ++k) {
            QVERIFY2(!Dxf::lerBytes(inteiro.left(k), &d, &motivo), qPrintable(QString::number(k)));
            QVERIFY(!motivo.isEmpty());
        }
        // The three letters suffice; the line end after them is not required.
        QVERIFY(Dxf::lerBytes(inteiro.left(eof), &d, &motivo));
        QCOMPARE(d.polilinhas.size(), 3);
    }

    // $INSUNITS: o que não é metro vira metro antes de qualquer conta.
    void unidades_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<double>("lado"); // o lado de 12 m, escrito na unidade do desenho
        QTest::addColumn<QString>("convertida");
        // Each side is 12 m divided by the metres in one unit: 12 / 0.001 = 12000 here, and 12 /
        // 0.3048 = 39.37 for feet. After conversion the rows must all give the same drawing.
        QTest::newRow("milímetros") << 4 << 12000.0 << "milímetros";
        QTest::newRow("centímetros") << 5 << 1200.0 << "centímetros";
        QTest::newRow("pés") << 2 << 12 / 0.3048 << "pés";
        // An empty name means nothing was converted. Code 0, with no unit stated, is taken as
        // metres in the same way.
        QTest::newRow("metros") << 6 << 12.0 << "";
        QTest::newRow("sem unidade") << 0 << 12.0 << "";
        QTest::newRow("polegadas") << 1 << 12 / 0.0254 << "polegadas";
        QTest::newRow("milhas") << 3 << 12 / 1609.344 << "milhas";
        QTest::newRow("quilômetros") << 7 << 0.012 << "quilômetros";
        QTest::newRow("micropolegadas") << 8 << 12 / 0.0254e-6 << "micropolegadas";
        QTest::newRow("milésimos de polegada") << 9 << 12 / 0.0254e-3 << "milésimos de polegada";
        QTest::newRow("jardas") << 10 << 12 / 0.9144 << "jardas";
        QTest::newRow("angstroms") << 11 << 12e10 << "angstroms";
        QTest::newRow("nanômetros") << 12 << 12e9 << "nanômetros";
        QTest::newRow("mícrons") << 13 << 12e6 << "mícrons";
        QTest::newRow("decímetros") << 14 << 120.0 << "decímetros";
        QTest::newRow("decâmetros") << 15 << 1.2 << "decâmetros";
        QTest::newRow("hectômetros") << 16 << 0.12 << "hectômetros";
        QTest::newRow("gigâmetros") << 17 << 12e-9 << "gigâmetros";
        QTest::newRow("unidades astronômicas")
            << 18 << 12 / 149597870700.0 << "unidades astronômicas";
        QTest::newRow("anos-luz") << 19 << 12 / 9460730472580800.0 << "anos-luz";
        QTest::newRow("parsecs") << 20 << 12 / 3.0856775814913673e16 << "parsecs";
        // The US survey foot is 1200/3937 of a metre, so the side is multiplied by 3937 and
        // divided by 1200. The rows below scale that divisor: 100 for the inch, 3600 for the yard
        // and 6336000 for the mile of 5280 feet.
        QTest::newRow("pés de agrimensura")
            << 21 << 12 * 3937 / 1200.0 << "pés de agrimensura dos EUA";
        QTest::newRow("polegadas de agrimensura")
            << 22 << 12 * 3937 / 100.0 << "polegadas de agrimensura dos EUA";
        QTest::newRow("jardas de agrimensura")
            << 23 << 12 * 3937 / 3600.0 << "jardas de agrimensura dos EUA";
        QTest::newRow("milhas de agrimensura")
            << 24 << 12 * 3937 / 6336000.0 << "milhas de agrimensura dos EUA";
    }

    // Um lote de 360 m² desenhado em jardas tem 360 m², não 430,56.
    void areaEmJardas()
    {
        // The side is 18.974 m, or 20.750 yards. Read as metres, that square would give the 430.56
        // mentioned above.
        const double lado = std::sqrt(360.0) / 0.9144;
        const QByteArray bytes = EscritorDxf()
                                     .unidade(10)
                                     .lwpolilinha("LOTES",
                                         QPolygonF({QPointF(0, 0), QPointF(lado, 0),
                                             QPointF(lado, lado), QPointF(0, lado)}),
                                         true)
                                     .bytes();
        Dxf::Desenho d;
        QString erro;
        QVERIFY2(Dxf::lerBytes(bytes, &d, &erro), qPrintable(erro));
        QCOMPARE(d.polilinhas.size(), 1);
        const QPolygonF& p = d.polilinhas.first().pontos;
        // The cross products of neighbouring corners add up to twice the area, with the remainder
        // joining the last corner to the first. The sign depends on the direction of the outline,
        // so the absolute value is compared.
        double dobro = 0;
        for (qsizetype i = 0; i < p.size(); ++i)
            dobro += p[i].x() * p[(i + 1) % p.size()].y() - p[(i + 1) % p.size()].x() * p[i].y();
        QVERIFY2(
            std::fabs(std::fabs(dobro) / 2 - 360.0) < 1e-6, qPrintable(QString::number(dobro / 2)));
    }

    // Um código fora da tabela não é tomado por metros: o desenho não é lido, e a mensagem diz por
    // quê.
    void unidadeQueNaoSeLe_data()
    {
        QTest::addColumn<int>("codigo");
        // The first code after 24, the last one in the table of accepted units; the other rows lie
        // far above it and below zero.
        QTest::newRow("25") << 25;
        QTest::newRow("99") << 99;
        QTest::newRow("-1") << -1;
    }
    void unidadeQueNaoSeLe()
    {
        QFETCH(int, codigo);
        const QByteArray bytes
            = EscritorDxf()
                  .unidade(codigo)
                  .lwpolilinha(
                      "LOTES", QPolygonF({QPointF(0, 0), QPointF(12, 0), QPointF(12, 12)}), true)
                  .bytes();
        Dxf::Desenho d;
        QString erro;
        QVERIFY(!Dxf::lerBytes(bytes, &d, &erro));
        QCOMPARE(erro,
            QStringLiteral("O desenho diz que está numa unidade que o Vindara não lê ($INSUNITS "
                           "%1). No programa do topógrafo, ponha a unidade do desenho em metros e "
                           "salve de novo como DXF.")
                .arg(codigo));
        QVERIFY(d.polilinhas.isEmpty());
    }

    void unidades()
    {
        QFETCH(int, codigo);
        QFETCH(double, lado);
        QFETCH(QString, convertida);
        const QByteArray bytes
            = EscritorDxf()
                  .unidade(codigo)
                  .lwpolilinha("LOTES",
                      QPolygonF({QPointF(0, 0), QPointF(lado, 0), QPointF(lado, lado)}), true)
                  .texto("NUM", "1", QPointF(lado / 2, lado / 4))
                  .bytes();
        Dxf::Desenho d;
        QString erro;
        QVERIFY2(Dxf::lerBytes(bytes, &d, &erro), qPrintable(erro));
        // The name is what tells the caller that a conversion took place, and from which unit.
        QCOMPARE(d.unidadeConvertida, convertida);
        QCOMPARE(resumo(d),
            QStringLiteral("LOTES:3f:0.000,0.000 12.000,0.000 12.000,12.000 | NUM'1'@6.000,3.000 | "
                           "[LOTES,NUM]"));
    }

    // Os INSERT do modelo que põem blocos com contornos fechados são contados
    // (um bloco dentro de outro também); os de blocos só de linhas, não.
    void blocosComContornos()
    {
        EscritorDxf e;
        e.bloco("QUADRA");
        // Twelve closed contours in one block still count once per insertion: the reader counts
        // the INSERTs, not the contours inside them.
        for (int i = 0; i < 12; ++i)
            e.lwpolilinha("LOTES",
                QPolygonF({QPointF(12 * i, 0), QPointF(12 * i + 12, 0), QPointF(12 * i + 12, 30)}),
                true);
        e.fimDoBloco();
        e.bloco("VELHA").polilinha("LOTES", abc(), true).fimDoBloco();
        // This block has no contour of its own, just an INSERT of QUADRA. It counts because the
        // search follows the inner block.
        e.bloco("DUAS").entidade("INSERT", "0").grupo(2, "QUADRA").fimDoBloco();
        // A line and an open polyline enclose nothing, so inserting this block must not raise the
        // count.
        e.bloco("RUA").linha("RUA", {0, 0}, {100, 0}).lwpolilinha("RUA", abc(), false).fimDoBloco();
        // The four that count are the two of QUADRA, the one of VELHA and the one of DUAS. RUA has
        // no closed contour and the last INSERT is on the paper, so both stay out.
        e.entidade("INSERT", "0").grupo(2, "QUADRA").grupo(10, 0.0).grupo(20, 0.0);
        e.entidade("INSERT", "0").grupo(2, "QUADRA").grupo(10, 0.0).grupo(20, 100.0);
        e.entidade("INSERT", "0").grupo(2, "VELHA");
        e.entidade("INSERT", "0").grupo(2, "DUAS");
        e.entidade("INSERT", "0").grupo(2, "RUA");
        e.entidade("INSERT", "0").grupo(2, "QUADRA").grupo(67, "1"); // no papel
        Dxf::Desenho d;
        QString erro;
        // Só blocos no modelo: a recusa diz por quê.
        QVERIFY(!Dxf::lerBytes(e.bytes(), &d, &erro));
        QCOMPARE(erro,
            QStringLiteral("Os contornos deste DXF estão dentro de blocos (4 bloco(s) inserido(s) "
                           "no desenho), e o Vindara não lê o que está dentro de um bloco. No "
                           "programa do topógrafo, exploda os blocos (comando \"explodir\") e "
                           "salve de novo como DXF."));
        // Com uma linha solta no modelo, lê e conta.
        e.linha("EIXO", {0, -6}, {200, -6});
        QVERIFY2(Dxf::lerBytes(e.bytes(), &d, &erro), qPrintable(erro));
        QCOMPARE(d.blocosComContornos, 4);
        // The blocks are counted but none of their lines or layers come in: neither LOTES nor RUA
        // is listed.
        QCOMPARE(resumo(d), QStringLiteral("EIXO:2:0.000,-6.000 200.000,-6.000 | [EIXO]"));
    }
};

// Creates the main function with an application that needs no display. The moc file is included
// below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TstVendasDesenhoDxf)
#include "tst_vendas_desenho_dxf.moc"
