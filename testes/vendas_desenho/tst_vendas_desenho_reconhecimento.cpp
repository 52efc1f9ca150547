/*
 * Runs DesenhoLotes::reconhecerLotes on drawings made in memory and checks which contour each
 * registered lot gets, and by which rule. Short strings describe numbers and lots; desenhar and
 * cadastrar turn them into the drawing and the register the function takes. A table of rows covers
 * the matching rules one by one, and separate tests cover layer names, a drawing written as DXF
 * and read back, grids of hundreds of lots, and progress with cancelling. Results name contours by
 * index, so the order in which the rectangles are listed is part of what is expected.
 */
#include "DesenhoLotes.h"
#include "Dxf.h"
#include "EscritorDxf.h"

#include <QTest>

using DesenhoLotes::LoteCadastrado;
using DesenhoLotes::Reconhecimento;

namespace {

const QString lotes = QStringLiteral("LOTES");
const QString numeros = QStringLiteral("NUM");

// The first corner is not repeated at the end, because the flag in Dxf::Polilinha says whether the
// outline is closed. With y pointing up, the corners run counterclockwise.
QPolygonF retangulo(const QRectF& r)
{
    return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
}

// Um desenho de retângulos fechados na camada dos lotes e números na dos números.
// Cada número é "texto@x,y"; um retângulo de largura negativa fica aberto.
Dxf::Desenho desenhar(const QList<QRectF>& contornos, const QStringList& textos)
{
    Dxf::Desenho d;
    // The sign of the width is read from r itself, since normalized() returns a copy with a
    // positive width. QRectF(12, 0, -12, 25) gives the same rectangle as lote(0), only with the
    // flag false.
    for (const QRectF& r : contornos)
        d.polilinhas.append({lotes, retangulo(r.normalized()), r.width() > 0});
    for (const QString& t : textos) {
        const QStringList partes = t.split('@');
        // value() returns an empty string when the part is missing, so a text without coordinates
        // lands at 0,0. The comma is free to separate x from y because arg(double) with %1 writes
        // a decimal point in every locale.
        const QStringList xy = partes.value(1).split(',');
        d.textos.append(
            {numeros, partes.first(), QPointF(xy.value(0).toDouble(), xy.value(1).toDouble())});
    }
    return d;
}

// "quadra/lote/área" por lote cadastrado.
QList<LoteCadastrado> cadastrar(const QStringList& linhas)
{
    QList<LoteCadastrado> r;
    qint64 id = 100;
    for (const QString& l : linhas) {
        const QStringList p = l.split('/');
        // Ids start at 101, so they cannot be mistaken for list indexes when reconhecer compares
        // them. A blank area becomes 0, which stands for a lot with no area in the register.
        r.append({++id, p.value(0), p.value(1), p.value(2).toDouble()});
    }
    return r;
}

// Uma fileira de lotes de 12 de frente, encostados, a partir de x.
QRectF lote(int i, double fundo = 25, double x = 0)
{
    // By default a lot has 12 x 25 = 300 m². lote(1) starts at x = 12, where lote(0) ends, so they
    // share a side; lote(2) starts at 24, a whole lot away from lote(0).
    return QRectF(x + 12 * i, 0, 12, fundo);
}

QString centro(int i, double fundo = 25, double x = 0)
{
    const QPointF c = lote(i, fundo, x).center();
    return QStringLiteral("@%1,%2").arg(c.x()).arg(c.y());
}

// 20 quadras de 2 x 15 lotes com os números 1 a 30 em todas; a área muda de uma
// quadra para outra. Com `repetido`, o lote 8 de cada quadra desenhado duas vezes.
void vinteQuadras(
    QList<QRectF>& contornos, QStringList& textos, QStringList& cadastrados, bool repetido = false)
{
    for (int q = 0; q < 20; ++q)
        for (int i = 0; i < 30; ++i) {
            // Each block is 0.5 m deeper than the last, so lots of equal number go 300, 306, 312
            // and on to 414 m². The 6 m² step is above 1% even at 414, so number plus area tells
            // the blocks apart.
            const double fundo = 25 + q * 0.5;
            const QRectF r(q * 200 + (i % 15) * 12, (i / 15) * 40, 12, fundo);
            contornos << r;
            // Only the outline is repeated, not the number or the register line. The lists
            // otherwise grow together, so with the repeats dropped contour i belongs to lot i.
            if (repetido && i == 7)
                contornos << r;
            textos << QStringLiteral("%1@%2,%3").arg(i + 1).arg(r.center().x()).arg(r.center().y());
            cadastrados << QStringLiteral("Q%1/%2/%3").arg(q).arg(i + 1).arg(12 * fundo);
        }
}

} // namespace

// O reconhecimento dos lotes cadastrados nos contornos do desenho, caso a caso.
class TstVendasDesenhoReconhecimento : public QObject
{
    Q_OBJECT

private slots:
    // In "contorno/como" the contour is an index into r.contornos, or -1 for none. The rows show
    // the codes: 0 is no match, 1 number and area agree, 2 decided by a neighbour, 3 area alone, 4
    // the number fits but the area is off or the number is drawn more than once. Pairs follow the
    // order of the register, not of the drawing.
    void reconhecer_data()
    {
        QTest::addColumn<QList<QRectF>>("contornos");
        QTest::addColumn<QStringList>("textos");
        QTest::addColumn<QStringList>("cadastrados");
        // Por lote, "contorno/como"; depois fechados, números, com dois números e contornos.
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QList<int>>("contadores");

        QTest::newRow("fileira numerada")
            << QList<QRectF>{lote(0), lote(1), lote(2)}
            << QStringList{"1" + centro(0), "2" + centro(1), "3" + centro(2)}
            << QStringList{"A/3/300", "A/1/300", "A/2/300"} << "2/1 0/1 1/1"
            << QList<int>{3, 3, 0, 3};
        QTest::newRow("área 19,99 cai, 20 fica")
            << QList<QRectF>{QRectF(0, 0, 1.999, 10), QRectF(10, 0, 2, 10)} << QStringList()
            << QStringList() << "" << QList<int>{2, 0, 0, 1};
        // The third rectangle is shifted by 0.01 and still counts as a repeat, so copies need not
        // match point for point. The closed counter stays at 3 because it is taken before repeats
        // are dropped.
        QTest::newRow("o mesmo lote desenhado duas vezes")
            << QList<QRectF>{lote(0), lote(0), QRectF(0.01, 0, 12, 25)}
            << QStringList{"1" + centro(0)} << QStringList{"A/1/300"} << "0/1"
            << QList<int>{3, 1, 0, 1};
        QTest::newRow("polilinha aberta não é contorno")
            << QList<QRectF>{QRectF(12, 0, -12, 25)} << QStringList{"1" + centro(0)}
            << QStringList{"A/1/300"} << "-1/0" << QList<int>{0, 1, 0, 0};
        // 100 x 60 = 6000 is far above the size limit for a register of 300 m² lots, so the outer
        // contour leaves the list and the lot is index 0 although it was drawn second.
        QTest::newRow("número vai para o lote, não para a quadra")
            << QList<QRectF>{QRectF(-5, -5, 100, 60), lote(0)} << QStringList{"1" + centro(0)}
            << QStringList{"A/1/300"} << "0/1" << QList<int>{2, 1, 0, 1};
        QTest::newRow("12 e 12 conta um número")
            << QList<QRectF>{lote(0)} << QStringList{"12@2,2", "12@8,20"} << QStringList{"A/12/300"}
            << "0/1" << QList<int>{1, 2, 0, 1};
        // The contour holding two different numbers is removed, so the one with 14 moves from
        // index 1 to 0. Lot 12 is not matched by area either, although the removed contour has its
        // 300 m².
        QTest::newRow("12 e 13 tira o contorno")
            << QList<QRectF>{lote(0), lote(1)} << QStringList{"12@2,2", "13@8,20", "14" + centro(1)}
            << QStringList{"A/12/300", "A/14/300"} << "-1/0 0/1" << QList<int>{2, 3, 1, 1};
        QTest::newRow("7a e 07") << QList<QRectF>{lote(0), lote(1)}
                                 << QStringList{"7a" + centro(0), "07" + centro(1)}
                                 << QStringList{"A/7A/300", "A/007/300"} << "0/1 1/1"
                                 << QList<int>{2, 2, 0, 2};
        QTest::newRow("textos que não são número não contam")
            << QList<QRectF>{lote(0)} << QStringList{"RUA A" + centro(0), "1234" + centro(0)}
            << QStringList{"A/1/300"} << "0/3" << QList<int>{1, 0, 0, 1};
        // The margin is 1% of the registered area, 4 m² for 400. 20 x 20.195 = 403.9 is inside and
        // gets code 1; the next row has 404.1 and falls to code 4.
        QTest::newRow("400 e 403,9: número e área")
            << QList<QRectF>{QRectF(0, 0, 20, 20.195)} << QStringList{"5@10,10"}
            << QStringList{"A/5/400"} << "0/1" << QList<int>{1, 1, 0, 1};
        QTest::newRow("400 e 404,1: área diferente")
            << QList<QRectF>{QRectF(0, 0, 20, 20.205)} << QStringList{"5@10,10"}
            << QStringList{"A/5/400"} << "0/4" << QList<int>{1, 1, 0, 1};
        // 1% of 50 would be only 0.5, yet 50.9 gets code 1, because the margin does not go below 1
        // m².
        QTest::newRow("50 e 50,9: tolerância de 1")
            << QList<QRectF>{QRectF(0, 0, 5, 10.18)} << QStringList{"5@2,2"}
            << QStringList{"A/5/50"} << "0/1" << QList<int>{1, 1, 0, 1};
        // 52.6 is 5.2% above 50. Beyond 5% an equal number is no match at all, so the lot ends
        // with no contour instead of code 4.
        QTest::newRow("50 e 52,6 fora dos 5%")
            << QList<QRectF>{QRectF(0, 0, 5, 10.52)} << QStringList{"5@2,2"}
            << QStringList{"A/5/50"} << "-1/0" << QList<int>{1, 1, 0, 1};
        // Area 0 switches the area check off, so 900 m² is accepted with code 1. Lot 9 has neither
        // a matching number nor an area to go by, and the unnumbered contour stays free.
        QTest::newRow("lote sem área pega o número de qualquer tamanho")
            << QList<QRectF>{QRectF(0, 0, 30, 30), QRectF(40, 0, 20, 18)} << QStringList{"3@15,15"}
            << QStringList{"A/3/0", "A/9/0"} << "0/1 -1/0" << QList<int>{2, 1, 0, 2};
        // Both lots 5 fit contour 1 by number and area. Contour 0 touches it and is already
        // settled as A4, so quadra A wins with code 2 and B5 gets nothing.
        QTest::newRow("A5 e B5 pelo vizinho")
            << QList<QRectF>{lote(0), lote(1)} << QStringList{"4" + centro(0), "5" + centro(1)}
            << QStringList{"A/4/300", "B/5/300", "A/5/300"} << "0/1 -1/0 1/2"
            << QList<int>{2, 2, 0, 2};
        // Contour 1 touches a settled lot of A and one of B. The neighbours disagree, so both lots
        // 5 stay empty instead of the first one listed winning.
        QTest::newRow("A5 e B5 com vizinhos das duas quadras")
            << QList<QRectF>{lote(0), lote(1), lote(2)}
            << QStringList{"4" + centro(0), "5" + centro(1), "6" + centro(2)}
            << QStringList{"A/4/300", "B/5/300", "A/5/300", "B/6/300"} << "0/1 -1/0 -1/0 2/1"
            << QList<int>{3, 3, 0, 3};
        QTest::newRow("vizinho longe não decide")
            << QList<QRectF>{lote(0), lote(2)} << QStringList{"4" + centro(0), "5" + centro(2)}
            << QStringList{"A/4/300", "B/5/300", "A/5/300"} << "0/1 -1/0 -1/0"
            << QList<int>{2, 2, 0, 2};
        QTest::newRow("vizinho casado pelo vizinho decide o próximo")
            << QList<QRectF>{lote(0), lote(1), lote(2)}
            << QStringList{"4" + centro(0), "5" + centro(1), "6" + centro(2)}
            << QStringList{"A/4/300", "B/5/300", "A/5/300", "B/6/300", "A/6/300"}
            << "0/1 -1/0 1/2 -1/0 2/2" << QList<int>{3, 3, 0, 3};
        // Contour 0 depends on 1, which depends on 2. A single walk in index order would reach
        // contour 0 before its neighbour had a quadra, so each new match has to be able to settle
        // contours already passed.
        QTest::newRow("a corrente de vizinhos anda de trás para a frente")
            << QList<QRectF>{lote(0), lote(1), lote(2)}
            << QStringList{"5" + centro(0), "6" + centro(1), "4" + centro(2)}
            << QStringList{"A/4/300", "A/5/300", "B/5/300", "A/6/300", "B/6/300"}
            << "2/1 0/2 -1/0 1/2 -1/0" << QList<int>{3, 3, 0, 3};
        // Contour 0 has 12 x 25.1 = 301.2 m² and is within the margin, but contour 1 has exactly
        // 300 and wins. The code is still 4, because the number appears on two contours.
        QTest::newRow("dois contornos 8: o de área mais perto")
            << QList<QRectF>{QRectF(0, 0, 12, 25.1), lote(1)}
            << QStringList{"8" + centro(0), "8" + centro(1)} << QStringList{"A/8/300"} << "1/4"
            << QList<int>{2, 2, 0, 2};
        QTest::newRow("360,08 sem número: pela área")
            << QList<QRectF>{QRectF(0, 0, 12, 30.00667)} << QStringList() << QStringList{"A/1/360"}
            << "0/3" << QList<int>{1, 0, 0, 1};
        // Both lots fit the one contour equally well, and area alone cannot choose between them,
        // so neither takes it.
        QTest::newRow("360,08 com dois lotes de 360: nada")
            << QList<QRectF>{QRectF(0, 0, 12, 30.00667)} << QStringList()
            << QStringList{"A/1/360", "A/2/360"} << "-1/0 -1/0" << QList<int>{1, 0, 0, 1};
        // 26 x 50 = 1300 is dropped and 24 x 50 = 1200 stays, which is one and a half times the
        // 800 registered. With the first one gone, the 20 x 40 contour is index 1.
        QTest::newRow("limite de 1200 para 800")
            << QList<QRectF>{QRectF(0, 0, 26, 50), QRectF(30, 0, 24, 50), QRectF(60, 0, 20, 40)}
            << QStringList{"1@70,20"} << QStringList{"A/1/800"} << "1/1" << QList<int>{3, 1, 0, 2};
        QTest::newRow("sem áreas o limite é 5000")
            << QList<QRectF>{QRectF(0, 0, 50, 99.98), QRectF(60, 0, 50, 100.02)} << QStringList()
            << QStringList{"A/1/0"} << "-1/0" << QList<int>{2, 0, 0, 1};
        QTest::newRow("nenhum fechado na camada")
            << QList<QRectF>() << QStringList{"1@1,1"} << QStringList{"A/1/300", "A/2/0"}
            << "-1/0 -1/0" << QList<int>{0, 1, 0, 0};
    }

    void reconhecer()
    {
        QFETCH(QList<QRectF>, contornos);
        QFETCH(QStringList, textos);
        QFETCH(QStringList, cadastrados);
        QFETCH(QString, esperado);
        QFETCH(QList<int>, contadores);
        const QList<LoteCadastrado> entrada = cadastrar(cadastrados);
        const Reconhecimento r
            = DesenhoLotes::reconhecerLotes(desenhar(contornos, textos), lotes, numeros, entrada);
        QStringList obtido;
        QCOMPARE(r.lotes.size(), entrada.size());
        for (qsizetype i = 0; i < r.lotes.size(); ++i) {
            const DesenhoLotes::LoteNoDesenho& l = r.lotes[i];
            QCOMPARE(l.idImovel, entrada[i].idImovel);
            QCOMPARE(l.lote, entrada[i].lote);
            QCOMPARE(l.quadra, entrada[i].quadra);
            QCOMPARE(l.area, entrada[i].area);
            obtido << QStringLiteral("%1/%2").arg(l.contorno).arg(l.como);
        }
        QCOMPARE(obtido.join(' '), esperado);
        // The inner parentheses keep the commas of the list from splitting the macro's arguments.
        // The cast is needed because a braced list does not accept narrowing qsizetype to int.
        QCOMPARE((QList<int>{r.fechadosNaCamada, r.numerosNaCamada, r.contornosComDoisNumeros,
                     int(r.contornos.size())}),
            contadores);
    }

    void contornoGuardaONumeroNormalizadoEAArea()
    {
        // "007a" and "7B" are still different once normalized, so lote(0) is removed and first()
        // is lote(1), which has no number. The contours are filled in even with an empty register.
        const Reconhecimento r = DesenhoLotes::reconhecerLotes(
            desenhar({lote(0), lote(1)}, {"007a" + centro(0), "7B" + centro(0)}), lotes, numeros,
            {});
        QCOMPARE(r.contornos.size(), 1); // o primeiro tem dois números
        QCOMPARE(r.contornosComDoisNumeros, 1);
        QCOMPARE(r.contornos.first().area, 300.0);
        QVERIFY(r.contornos.first().numero.isEmpty());
        QCOMPARE(r.contornos.first().numeros, 0);

        const Reconhecimento s = DesenhoLotes::reconhecerLotes(
            desenhar({lote(0)}, {" 007a " + centro(0)}), lotes, numeros, {});
        QCOMPARE(s.contornos.first().numero, QStringLiteral("7A"));
        QCOMPARE(s.contornos.first().numeros, 1);
    }

    void camadasSaoComparadasExatamente()
    {
        Dxf::Desenho d = desenhar({lote(0)}, {"1" + centro(0)});
        d.polilinhas.first().camada = "lotes";
        const Reconhecimento r
            = DesenhoLotes::reconhecerLotes(d, lotes, numeros, cadastrar({"A/1/300"}));
        QCOMPARE(r.fechadosNaCamada, 0);
        QCOMPARE(r.lotes.first().contorno, -1);
    }

    void desenhoEscritoLidoEReconhecido()
    {
        // Uma quadra em UTM como o topógrafo entrega: lotes em LWPOLYLINE e em POLYLINE
        // antiga (um com a frente em arco), números em TEXT e MTEXT, o contorno da quadra,
        // o eixo da rua e um bloco que não conta.
        const double x0 = 712000, y0 = 7410000;
        Apoio::EscritorDxf e;
        e.lwpolilinha(lotes, retangulo(QRectF(x0 - 1, y0 - 1, 50, 32)), true);
        e.lwpolilinha(lotes, retangulo(QRectF(x0, y0, 12, 30)), true);
        e.polilinha(lotes, retangulo(QRectF(x0 + 12, y0, 12, 30)), true);
        // The single bulge belongs to the first side, the front. A bulge of 0.1 on a 12 m chord
        // bows out 0.1 x 6 = 0.6 m and adds about 4.8 m². Reading that side as straight would
        // leave the lot more than 1% short of its registered area, and code 1 would be lost.
        e.lwpolilinha(lotes,
            QPolygonF({QPointF(x0 + 24, y0), QPointF(x0 + 36, y0), QPointF(x0 + 36, y0 + 30),
                QPointF(x0 + 24, y0 + 30)}),
            true, {0.1});
        e.texto(numeros, "01", QPointF(x0 + 6, y0 + 15));
        // The braces and the font code are MTEXT formatting; only the 2 may remain, or the text
        // would not count as a number.
        e.mtext(numeros, "{\\fArial|b1;2}", QPointF(x0 + 18, y0 + 15));
        e.texto(numeros, "3", QPointF(x0 + 30, y0 + 15))
            .grupo(72, "1")
            .grupo(11, x0 + 30)
            .grupo(21, y0 + 20);
        e.linha("EIXOS", QPointF(x0 - 50, y0 - 6), QPointF(x0 + 100, y0 - 6));
        // This outline has the right layer and 360 m², but it sits in a block definition. It must
        // stay out of the 4 closed contours counted below.
        e.bloco("CARIMBO").lwpolilinha(lotes, retangulo(QRectF(0, 0, 12, 30)), true).fimDoBloco();
        Dxf::Desenho d;
        QString erro;
        QVERIFY2(Dxf::lerBytes(e.bytes(), &d, &erro), qPrintable(erro));
        QCOMPARE(d.camadas, (QStringList{"EIXOS", lotes, numeros}));

        const double areaDoArco = 360
            + DesenhoLotes::area(DesenhoLotes::expandirArcos(
                QPolygonF({QPointF(0, 0), QPointF(12, 0)}), {0.1}, true));
        const Reconhecimento r = DesenhoLotes::reconhecerLotes(d, lotes, numeros,
            cadastrar({"A/1/360", "A/2/360", "A/3/" + QString::number(areaDoArco, 'f', 2)}));
        QCOMPARE(r.fechadosNaCamada, 4);
        QCOMPARE(r.numerosNaCamada, 3);
        QCOMPARE(r.contornos.size(), 3); // a quadra passa do limite
        QStringList obtido;
        for (const DesenhoLotes::LoteNoDesenho& l : r.lotes)
            obtido << QStringLiteral("%1/%2").arg(l.contorno).arg(l.como);
        QCOMPARE(obtido.join(' '), QStringLiteral("0/1 1/1 2/1"));

        QList<QPolygonF> todos, eixos;
        for (const DesenhoLotes::Contorno& c : r.contornos)
            todos << c.pontos;
        // The LINE entity comes back as a polyline too, so the street axis is found here by its
        // layer.
        for (const Dxf::Polilinha& p : d.polilinhas)
            if (p.camada == QLatin1String("EIXOS"))
                eixos << p.pontos;
        // O lote do meio tem vizinhos dos dois lados e a frente para o eixo a 6 m.
        const DesenhoLotes::FrenteFundos ff = DesenhoLotes::frenteFundos(todos[1], todos, eixos);
        QVERIFY2(ff.ok, qPrintable(ff.motivo));
        QCOMPARE(ff.frente, 12.0);
        QCOMPARE(ff.fundos, 12.0);
    }

    void gradeGrande()
    {
        // A área é o que separa os lotes de mesmo número.
        QList<QRectF> contornos;
        QStringList textos;
        QStringList cadastrados;
        vinteQuadras(contornos, textos, cadastrados);
        const Reconhecimento r = DesenhoLotes::reconhecerLotes(
            desenhar(contornos, textos), lotes, numeros, cadastrar(cadastrados));
        QCOMPARE(r.contornos.size(), 600);
        for (qsizetype i = 0; i < r.lotes.size(); ++i) {
            QCOMPARE(r.lotes[i].contorno, int(i));
            QCOMPARE(r.lotes[i].como, 1);
        }
    }

    // Os contornos de quadra e a gleba por cima dos lotes (caixas que cobrem
    // muitas outras): cada número ainda vai para o menor contorno que o contém,
    // e os repetidos (o mesmo contorno duas vezes) saem uma vez só.
    void quadrasEGlebaPorCima()
    {
        QList<QRectF> contornos{QRectF(-50, -50, 5000, 400)}; // a gleba
        QStringList textos, cadastrados;
        for (int q = 0; q < 20; ++q)
            contornos << QRectF(q * 200 - 1, -1, 15 * 12 + 2, 80); // a quadra
        vinteQuadras(contornos, textos, cadastrados, true);
        const Reconhecimento r = DesenhoLotes::reconhecerLotes(
            desenhar(contornos, textos), lotes, numeros, cadastrar(cadastrados));
        // The gleba, 20 quadras, 600 lots and the 20 repeats of lot 8. The large outlines were
        // listed first, so the index check below also shows that dropping them renumbers the lots
        // from 0.
        QCOMPARE(r.fechadosNaCamada, 1 + 20 + 600 + 20);
        // A gleba e as quadras passam do limite de tamanho.
        QCOMPARE(r.contornos.size(), 600);
        QCOMPARE(r.numerosNaCamada, 600);
        for (qsizetype i = 0; i < r.lotes.size(); ++i) {
            QCOMPARE(r.lotes[i].contorno, int(i));
            QCOMPARE(r.lotes[i].como, 1);
        }
    }

    // O andamento sobe até o total; o pedido de parar devolve tudo vazio.
    void andamentoECancelar()
    {
        QList<QRectF> contornos;
        QStringList textos, cadastrados;
        // 30 fileiras de 100 lotes, os números 1 a 100 em cada, a área pela fileira.
        for (int i = 0; i < 3000; ++i) {
            const double fundo = 20 + (i / 100) * 0.5;
            const QRectF r(12 * (i % 100), (i / 100) * 40, 12, fundo);
            contornos << r;
            textos << QStringLiteral("%1@%2,%3")
                          .arg(i % 100 + 1)
                          .arg(r.center().x())
                          .arg(r.center().y());
            cadastrados
                << QStringLiteral("F%1/%2/%3").arg(i / 100).arg(i % 100 + 1).arg(12 * fundo);
        }
        const Dxf::Desenho d = desenhar(contornos, textos);
        const QList<LoteCadastrado> c = cadastrar(cadastrados);
        QList<QPair<qint64, qint64>> passos;
        // The callback gets the work done and the total, and returning true lets the run continue.
        // Steps may repeat a value but not go back, and the last one has to reach the total.
        const Reconhecimento r = DesenhoLotes::reconhecerLotes(
            d, lotes, numeros, c, [&passos](qint64 feitos, qint64 total) {
                passos << qMakePair(feitos, total);
                return true;
            });
        QVERIFY(!r.cancelado);
        QVERIFY(passos.size() > 3);
        for (qsizetype i = 1; i < passos.size(); ++i)
            QVERIFY(passos[i].first >= passos[i - 1].first);
        QCOMPARE(passos.last().first, passos.last().second);
        int achados = 0;
        for (const DesenhoLotes::LoteNoDesenho& l : r.lotes)
            achados += l.contorno >= 0;
        QCOMPARE(achados, 3000);

        int chamadas = 0;
        // The first call returns true and the second false. A count of exactly 2 shows that
        // nothing more is reported after the refusal.
        const Reconhecimento parado = DesenhoLotes::reconhecerLotes(
            d, lotes, numeros, c, [&chamadas](qint64, qint64) { return ++chamadas < 2; });
        QVERIFY(parado.cancelado);
        QCOMPARE(chamadas, 2);
        QVERIFY(parado.contornos.isEmpty());
        QVERIFY(parado.lotes.isEmpty());
    }
};

// The Q_OBJECT class is declared in this .cpp, so its moc output is included here, after the
// declaration.
QTEST_GUILESS_MAIN(TstVendasDesenhoReconhecimento)
#include "tst_vendas_desenho_reconhecimento.moc"
