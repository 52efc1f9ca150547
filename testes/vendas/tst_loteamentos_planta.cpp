/*
 * Exercises the plan image of a subdivision through the Loteamentos functions, against a new test
 * database in each test. Most checks read back either the stored row, through medidas, or the
 * reloaded lot and plan, so they cover what was saved and not just the return value. Each test
 * creates its own group first, because plans, lots and marks all hang on its id. Marks are
 * fractions of the image, from 0 to 1, which is why they can be checked without knowing its size
 * in pixels.
 */
#include "Apoio.h"
#include "Loteamentos.h"
#include "OkExigido.h"
#include "Vendas.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

// A planta do loteamento: tamanho e qualidade, as marcas, o giro e a limpeza.
class TstLoteamentosPlanta : public QObject
{
    Q_OBJECT

    static qint64 novoLote(qint64 g, const QString& numero)
    {
        // The id comes back inside the same struct, which gravarLote fills in on success. A failed
        // save gives 0 and drops the error text, so callers test for a value above zero.
        Loteamentos::Lote l;
        l.idGrupo = g;
        l.quadra = QStringLiteral("A");
        l.lote = numero;
        QString erro;
        return Loteamentos::gravarLote(l, &erro) ? l.idImovel : 0;
    }

    static QString medidas(qint64 g)
    {
        // The two columns come back joined by a bar, as in "4000|2000", so one comparison covers
        // both and section('|', 0, 0) picks out the width.
        return Apoio::texto(
            "SELECT largura, altura FROM loteamento_planta WHERE id_grupo = ?", {g});
    }

private slots:
    void initTestCase() { Vendas::registrarExtensoes(); }

    void tamanhoDaPlanta_data()
    {
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QString>("gravada");
        // The longer side is brought down to 4000 and the other follows in proportion: 6000 to
        // 4000 is two thirds, so 3000 becomes 2000. The second row is already within 4000 and must
        // not be enlarged.
        QTest::newRow("6000 x 3000") << QSize(6000, 3000) << "4000|2000";
        QTest::newRow("1200 x 800") << QSize(1200, 800) << "1200|800";
    }

    void tamanhoDaPlanta()
    {
        QFETCH(QSize, original);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QString erro;
        const qint64 g
            = Loteamentos::criar(QStringLiteral("Vale"), {}, {}, QStringLiteral("77"), &erro);
        QImage imagem(original, QImage::Format_ARGB32);
        // The fill is partly transparent on purpose: the plan read back must have no alpha
        // channel.
        imagem.fill(QColor(20, 120, 200, 90)); // com transparência
        QVERIFY2(Loteamentos::gravarPlanta(g, imagem, &erro), qPrintable(erro));
        QTEST(medidas(g), "gravada");
        const QImage lida = Loteamentos::planta(g, OkExigido());
        QVERIFY(!lida.isNull());
        QVERIFY(!lida.hasAlphaChannel());
        QCOMPARE(lida.size().width(), medidas(g).section('|', 0, 0).toInt());
        // A matrícula continua.
        QCOMPARE(Loteamentos::carregar(g, OkExigido()).matricula, QStringLiteral("77"));
        QVERIFY(Loteamentos::carregar(g, OkExigido()).temPlanta);
    }

    void ruidoCaiParaTresMil()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QString erro;
        const qint64 g = Loteamentos::criar(QStringLiteral("Vale"), {}, {}, {}, &erro);
        // Ruído não comprime: nem em 50 cabe em 2.560.000 bytes.
        QImage ruido(4000, 4000, QImage::Format_RGB32);
        // The fixed seed gives the same noise on every run, so the size the image ends up with is
        // repeatable.
        QRandomGenerator gerador(7);
        for (int y = 0; y < ruido.height(); ++y) {
            // Format_RGB32 uses four bytes a pixel, so a scan line can be written as 32-bit
            // values. The top byte is forced to ff, as that format expects.
            auto* linha = reinterpret_cast<quint32*>(ruido.scanLine(y));
            for (int x = 0; x < ruido.width(); ++x)
                linha[x] = gerador.generate() | 0xff000000u;
        }
        QVERIFY2(Loteamentos::gravarPlanta(g, ruido, &erro), qPrintable(erro));
        // Without the byte limit this image would stay at 4000, which the side limit allows.
        // Ending at 3000 shows the second reduction took place.
        QCOMPARE(medidas(g), QStringLiteral("3000|3000"));
        QVERIFY(!Loteamentos::gravarPlanta(g, QImage(), &erro));
        QCOMPARE(erro, QStringLiteral("A imagem da planta está vazia."));
    }

    void marcasEGiro()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QString erro;
        const qint64 g = Loteamentos::criar(QStringLiteral("Vale"), {}, {}, {}, &erro);
        const qint64 a = novoLote(g, QStringLiteral("1"));
        const qint64 b = novoLote(g, QStringLiteral("2"));
        const qint64 c = novoLote(g, QStringLiteral("3"));
        QVERIFY(a > 0 && b > 0 && c > 0);

        QVERIFY(!Loteamentos::girarMarcas(g, &erro));
        QCOMPARE(erro, QStringLiteral("O loteamento ainda não tem planta."));

        // A fraction beyond the edge is held at the edge: 1.3 is stored as 1, while 0.5 stays as
        // given.
        QVERIFY(Loteamentos::marcarNaPlanta(a, 1.3, 0.5, &erro));
        QCOMPARE(Apoio::texto("SELECT mapa_x, mapa_y FROM lote_dados WHERE id_imovel = ?", {a}),
            QStringLiteral("1|0.5"));
        // A negative coordinate is stored as NULL, each axis on its own: here x keeps 0.4 and y is
        // empty. Two negatives, as in the next call, take the mark away.
        QVERIFY(Loteamentos::marcarNaPlanta(b, 0.4, -1, &erro));
        QCOMPARE(
            Apoio::texto("SELECT mapa_x, mapa_y IS NULL FROM lote_dados WHERE id_imovel = ?", {b}),
            QStringLiteral("0.4|1"));
        QVERIFY(Loteamentos::marcarNaPlanta(b, -1, -1, &erro));
        QVERIFY(!Loteamentos::carregarLote(b, OkExigido()).marcado());
        // Um imóvel ainda sem dados de lote ganha a linha com a marca.
        QVERIFY(Apoio::sql("INSERT INTO imoveis (id, id_grupo, ativo) VALUES (900, ?, 1)", {g}));
        QVERIFY(Loteamentos::marcarNaPlanta(900, 0.2, 0.1, &erro));

        QImage imagem(400, 200, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        // The black patch covers a tenth of each side. After one clockwise turn it spans x 180 to
        // 199 and y 0 to 39 of a 200 x 400 image, so pixel (195, 5) is inside it and (5, 5) is
        // outside.
        QPainter(&imagem).fillRect(0, 0, 40, 20, Qt::black); // canto de cima à esquerda
        QVERIFY(Loteamentos::gravarPlanta(g, imagem, &erro));
        // Each turn maps (x, y) to (1 - y, x). Lot 900 goes from (0.2, 0.1) to (0.9, 0.2), (0.8,
        // 0.9), (0.1, 0.8) and back to (0.2, 0.1), so four turns must restore both marks and size.
        for (int volta = 1; volta <= 4; ++volta) {
            QVERIFY2(Loteamentos::girarMarcas(g, &erro), qPrintable(erro));
            if (volta == 1) {
                const Loteamentos::Lote l = Loteamentos::carregarLote(900, OkExigido());
                QCOMPARE(l.mapaX, 0.9);
                QCOMPARE(l.mapaY, 0.2);
                QCOMPARE(medidas(g), QStringLiteral("200|400"));
                // O canto escuro foi para cima à direita.
                const QImage girada = Loteamentos::planta(g, OkExigido());
                QVERIFY(qGray(girada.pixel(195, 5)) < 80);
                QVERIFY(qGray(girada.pixel(5, 5)) > 170);
            }
        }
        // Repeated subtraction from 1 can leave a rounding error, hence the tolerance. The
        // unmarked lot must come through the turns still unmarked.
        QVERIFY(qAbs(Loteamentos::carregarLote(900, OkExigido()).mapaX - 0.2) < 1e-9);
        QVERIFY(qAbs(Loteamentos::carregarLote(900, OkExigido()).mapaY - 0.1) < 1e-9);
        QVERIFY(!Loteamentos::carregarLote(b, OkExigido()).marcado());
        QCOMPARE(medidas(g), QStringLiteral("400|200"));
    }

    void apagarTudoFicamOsVendidos()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QString erro;
        const qint64 g
            = Loteamentos::criar(QStringLiteral("Vale"), {}, {}, QStringLiteral("M-1"), &erro);
        QList<qint64> ids;
        for (int i = 1; i <= 5; ++i) {
            ids << novoLote(g, QString::number(i));
            QVERIFY(Loteamentos::marcarNaPlanta(ids.last(), 0.1 * i, 0.1, &erro));
        }
        // A finished sale and one still at the deposit stage both protect their lot, so of five
        // lots three are deleted and two remain.
        QVERIFY(Apoio::sql("INSERT INTO vendas (id, id_imovel, etapa) VALUES (1, ?, 'concluida'), "
                           "(2, ?, 'sinal')",
            {ids[0], ids[1]}));
        // The outline belongs to a lot that is kept, which shows that outlines are removed even
        // where the lot itself survives.
        QVERIFY(Apoio::sql("INSERT INTO lote_contorno (id_imovel, pontos) VALUES "
                           "(?, '[[0,0],[1,0],[1,1]]')",
            {ids[0]}));

        Loteamentos::ResultadoLimpeza r;
        // A leftover value in the result must be overwritten, not added to: 99 has to become 3.
        // The second call below reuses the same struct for the same reason.
        r.lotesApagados = 99;
        QVERIFY2(Loteamentos::apagarTudo(g, r, &erro), qPrintable(erro));
        QCOMPARE(r.lotesApagados, 3);
        QCOMPARE(r.lotesRestantes, 2);
        QCOMPARE(r.contornosApagados, 1);
        QVERIFY(!r.plantaApagada); // não havia planta
        const QList<Loteamentos::Lote> ficaram = Loteamentos::lotes(g, OkExigido());
        QCOMPARE(ficaram.size(), 2);
        for (const Loteamentos::Lote& l : ficaram)
            QVERIFY(!l.marcado());
        QCOMPARE(Loteamentos::carregar(g, OkExigido()).matricula, QStringLiteral("M-1"));

        QImage imagem(100, 100, QImage::Format_RGB32);
        imagem.fill(Qt::gray);
        QVERIFY(Loteamentos::gravarPlanta(g, imagem, &erro));
        QVERIFY(Loteamentos::apagarTudo(g, r, &erro));
        QVERIFY(r.plantaApagada);
        QCOMPARE(r.lotesApagados, 0);
        QVERIFY(Loteamentos::planta(g, OkExigido()).isNull());
        // The row of the group outlives the plan, with its sizes set back to zero.
        QCOMPARE(medidas(g), QStringLiteral("0|0"));
    }
};

QTEST_MAIN(TstLoteamentosPlanta)
#include "tst_loteamentos_planta.moc"
