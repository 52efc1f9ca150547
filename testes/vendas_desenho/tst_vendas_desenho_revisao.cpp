/*
 * Checks the steps around the recognition: suggesting layers, ordering lots and table rows,
 * offering candidate contours, summing up the choices and building the JSON document.
 * Reconhecimento, contours and drawings are filled in by hand with small helpers, so neither the
 * DXF reader nor reconhecerLotes takes part and each expected value follows from the numbers
 * written in the test. The choice lists run parallel to r.lotes and hold contour indexes, with -1
 * for none. The last test compares the candidate index with a plain sort over generated data.
 */
#include "DesenhoLotes.h"
#include "Dxf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <numeric>
#include <tuple>

using DesenhoLotes::Contorno;
using DesenhoLotes::LoteCadastrado;
using DesenhoLotes::LoteNoDesenho;
using DesenhoLotes::Reconhecimento;

namespace {

QPolygonF retangulo(double x, double y, double w, double h)
{
    return QPolygonF({QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)});
}

Dxf::Polilinha fechada(const QString& camada, const QPolygonF& p)
{
    return {camada, p, true};
}

// A strip 1 wide and as high as the area, so the stored area agrees with the geometry. An empty
// number also sets the count of numbers to 0, which keeps the two fields consistent.
Contorno contorno(const QString& numero, double area)
{
    return {retangulo(0, 0, 1, area), area, numero, numero.isEmpty() ? 0 : 1};
}

// The id is 0 and the quadra is "A" in every row, since the tests that use it tell rows apart by
// position. c is the contour index and como the code of the match.
LoteNoDesenho linha(const QString& lote, double area, int c, int como)
{
    return {0, QStringLiteral("A"), lote, area, c, como};
}

// Malformed JSON gives an empty object, so the comparisons on its fields fail with a readable
// difference. The error has to be read after fromJson, which fills it in.
QJsonObject lerDocumento(const QByteArray& json)
{
    QJsonParseError e;
    const QJsonObject o = QJsonDocument::fromJson(json, &e).object();
    return e.error == QJsonParseError::NoError ? o : QJsonObject();
}

} // namespace

// As sugestões de camada, a ordem e as listas da tabela para conferir, o
// resumo e o documento dos contornos: funções puras, sem tela nem banco.
class TstVendasDesenhoRevisao : public QObject
{
    Q_OBJECT

private slots:
    void camadaDosEixos_data()
    {
        QTest::addColumn<QStringList>("camadas");
        QTest::addColumn<QString>("esperada");
        // Two names contain "eixo" and the earlier one wins. The following rows show that case
        // does not matter, that the word may stand anywhere in the name, and that "EIX" alone is
        // not enough.
        QTest::newRow("a primeira da lista") << QStringList{"0", "EIXOS", "eixo de rua"} << "EIXOS";
        QTest::newRow("sem caixa") << QStringList{"LOTES", "ruas-Eixo"} << "ruas-Eixo";
        QTest::newRow("nenhuma") << QStringList{"LOTES", "EIX"} << "";
    }

    void camadaDosEixos()
    {
        QFETCH(QStringList, camadas);
        QFETCH(QString, esperada);
        Dxf::Desenho d;
        d.camadas = camadas;
        QCOMPARE(DesenhoLotes::camadaDosEixos(d), esperada);
    }

    void sugereOParComMaisLotesDeUmNumero()
    {
        Dxf::Desenho d;
        // LOTES: três contornos de 300 m² com um número cada na NUM; QUADRAS:
        // um contorno grande (mais de 20000) e um com dois números da NUM.
        for (int i = 0; i < 3; ++i) {
            // Three lots side by side with the numbers 1 to 3 inside, so LOTES with NUM scores 3.
            // The "12,00" on COTAS also falls inside each lot but is not a lot number, and must
            // not make COTAS an equal rival.
            d.polilinhas << fechada("LOTES", retangulo(12 * i, 0, 12, 25));
            d.textos << Dxf::Texto{"NUM", QString::number(i + 1), QPointF(12 * i + 6, 12)};
            d.textos << Dxf::Texto{"COTAS", QStringLiteral("12,00"), QPointF(12 * i + 6, 2)};
        }
        // 300 x 300 = 90000 is above the limit of 20000, so it does not score although it
        // surrounds all three lots. The next one, 24 x 25, covers the first two lots and therefore
        // holds both 1 and 2 of NUM.
        d.polilinhas << fechada("QUADRAS", retangulo(-100, -100, 300, 300));
        d.polilinhas << fechada("QUADRAS", retangulo(0, 0, 24, 25));
        // Um contorno miúdo (19,99) com um número de outra camada não conta.
        d.polilinhas << fechada("MIUDOS", retangulo(500, 500, 1, 19.99));
        d.textos << Dxf::Texto{"OUTROS", QStringLiteral("9"), QPointF(500.5, 510)};
        // A NUM2 tem um número em cada contorno da QUADRAS, mas um contorno só marca.
        d.textos << Dxf::Texto{"NUM2", QStringLiteral("5"), QPointF(6, 20)};
        d.camadas = QStringList{"COTAS", "LOTES", "MIUDOS", "NUM", "NUM2", "OUTROS", "QUADRAS"};

        // The layers are chosen as a pair: LOTES with NUM marks three contours, while LOTES or
        // QUADRAS with NUM2 marks one each. The calls after this one ask for each half separately.
        QCOMPARE(
            DesenhoLotes::sugerirCamadas(d, QString()), (QPair<QString, QString>("LOTES", "NUM")));
        QCOMPARE(DesenhoLotes::sugerirCamadaLotes(d), QStringLiteral("LOTES"));
        QCOMPARE(DesenhoLotes::sugerirCamadaNumeros(d, "LOTES"), QStringLiteral("NUM"));
        // Na QUADRAS, o contorno de 24 m tem dois da NUM (não marca) e um da NUM2.
        QCOMPARE(DesenhoLotes::sugerirCamadaNumeros(d, "QUADRAS"), QStringLiteral("NUM2"));
        // The only contour there has 19.99 m², just under the minimum, so no number layer can
        // score and the answer is empty.
        QCOMPARE(DesenhoLotes::sugerirCamadaNumeros(d, "MIUDOS"), QString());
        QCOMPARE(
            DesenhoLotes::sugerirCamadas(Dxf::Desenho(), QString()), (QPair<QString, QString>()));
    }

    void ordemDosLotes()
    {
        QList<LoteCadastrado> l{{1, "B", "2", 0}, {2, "A", "10", 0}, {3, "A", "9", 0},
            {4, "A", "7a", 0}, {5, "A", "0", 0}, {6, "A", "09", 0}};
        // The quadra is compared first, then the number as a value, then the text. That puts 10
        // after 9, where plain text order would put it first, and "09" before "9" because only the
        // text separates them.
        DesenhoLotes::ordenarLotes(l);
        QStringList r;
        for (const LoteCadastrado& x : l)
            r << x.quadra + x.lote;
        // "7a" conta 0 e vem depois do "0" pelo texto; "09" e "9" valem 9.
        QCOMPARE(r.first(), QStringLiteral("A0"));
        QVERIFY(r.indexOf("A0") < r.indexOf("A7a"));
        QVERIFY(r.indexOf("A7a") < r.indexOf("A09"));
        QVERIFY(r.indexOf("A09") < r.indexOf("A9"));
        QVERIFY(r.indexOf("A9") < r.indexOf("A10"));
        QCOMPARE(r.last(), QStringLiteral("B2"));
    }

    void asQuePedemAtencaoVemPrimeiro()
    {
        Reconhecimento r;
        // Rows 0 and 3 have codes 1 and 2 and need no attention. Row 1 (area alone), row 2 (no
        // contour) and row 4 (code 4) do, so they come first; inside each group the rows keep
        // their original order.
        r.lotes = {linha("1", 300, 0, 1), linha("2", 300, 1, 3), linha("3", 300, -1, 0),
            linha("4", 300, 2, 2), linha("5", 300, 3, 4)};
        QCOMPARE(DesenhoLotes::ordemDaTabela(r, {0, 1, -1, 2, 3}), (QList<int>{1, 2, 4, 0, 3}));
        // A escolha à mão de "nenhum" leva a linha 0 para cima; o código 3 continua lá.
        QCOMPARE(DesenhoLotes::ordemDaTabela(r, {-1, 5, -1, 2, 3}), (QList<int>{0, 1, 2, 4, 3}));
    }

    void candidatosDoLote()
    {
        QList<Contorno> c;
        // Contour i has number i + 1 and 300 + 10 x i m², so number 15 is index 14 with 440 m². It
        // must come first for a lot of 302 m² although many others are closer in area.
        for (int i = 0; i < 20; ++i)
            c << contorno(QString::number(i + 1), 300 + 10 * i);
        c << contorno(QString(), 300);
        // O lote 15 com 302 m²: o 15 primeiro, depois os dois de 300 (um sem número), o de 310...
        const QList<int> l = DesenhoLotes::candidatos(c, linha("15", 302, 14, 1), 14);
        QCOMPARE(l.size(), 12);
        QCOMPARE(l.first(), 14);
        // Indexes 0 and 20 both have 300 m² and tie at a difference of 2. They are compared as a
        // set, so this check leaves their order open; candidatosComoOrdenarTodos fixes it by
        // index.
        QCOMPARE(QSet<int>(l.begin() + 1, l.begin() + 3), (QSet<int>{0, 20}));
        QCOMPARE(l.mid(3), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // O atual fora dos 12 vai na frente: 13.
        const QList<int> comAtual = DesenhoLotes::candidatos(c, linha("15", 302, 14, 1), 19);
        QCOMPARE(comAtual.size(), 13);
        QCOMPARE(comAtual.first(), 19);
        QCOMPARE(comAtual.at(1), 14);
        // Sem área no cadastro, só o número conta; o número com brancos e minúsculas.
        QList<Contorno> c2{contorno("7", 500), contorno("7A", 100), contorno("2", 300)};
        // With area 0 the sizes are ignored, and " 7a " finds "7A" after trimming and
        // upper-casing. In the next line no number matches, yet all three contours are still
        // offered.
        QCOMPARE(DesenhoLotes::candidatos(c2, linha(" 7a ", 0, -1, 0), -1).first(), 1);
        QCOMPARE(DesenhoLotes::candidatos(c2, linha("9", 0, -1, 0), -1).size(), 3);
        QCOMPARE(DesenhoLotes::candidatos({}, linha("9", 10, -1, 0), -1), QList<int>());
    }

    void textosDeMedida()
    {
        QCOMPARE(DesenhoLotes::textoArea(1234.5), QStringLiteral("1.234,50 m²"));
        QCOMPARE(DesenhoLotes::textoArea(0.004), QStringLiteral("0,00 m²"));
        QCOMPARE(DesenhoLotes::textoComprimento(12), QStringLiteral("12,00 m"));
    }

    void resumo_data()
    {
        // The lots are the same in every row and are set up in resumo: codes 1, 3 and 2. Each row
        // here varies the contour chosen for each lot, which choices were made by hand, and the
        // counters and options that change the text.
        QTest::addColumn<QList<int>>("escolha");
        QTest::addColumn<QList<bool>>("aMao");
        QTest::addColumn<int>("fechados");
        QTest::addColumn<bool>("eixos");
        QTest::addColumn<bool>("gravarFF");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("pode");
        // The layer sentence is shared by the rows, with %1 taking the closed count. Frente e
        // fundos goes before it and the warnings after it, so its place in each expected text
        // matters.
        const QString camada
            = "<br><span style='color:gray'>Na camada: %1 contornos fechados e 4 números.</span>";
        // The one to check is the second lot, matched by area alone. In the next row the same
        // choice is marked as made by hand, and the notice disappears.
        QTest::newRow("tudo achado, um para conferir")
            << QList<int>{0, 1, 2} << QList<bool>{false, false, false} << 3 << false << true
            << "<b>3 de 3 lotes</b> com o contorno do desenho. 1 para conferir (⚠)." + camada.arg(3)
            << true;
        QTest::newRow("o de área só escolhido à mão")
            << QList<int>{0, 1, 2} << QList<bool>{false, true, false} << 3 << false << true
            << "<b>3 de 3 lotes</b> com o contorno do desenho." + camada.arg(3) << true;
        // Contour 0 is given to two lots. Both count as having a contour, so the total is 2 of 3,
        // but the conflict blocks saving.
        QTest::newRow("conflito")
            << QList<int>{0, 0, -1} << QList<bool>{false, true, false} << 3 << false << true
            << "<b>2 de 3 lotes</b> com o contorno do desenho. 1 sem contorno." + camada.arg(3)
                + "<br>⚠ <b>1 contorno(s) escolhido(s) para mais de um lote.</b> Cada contorno só "
                  "pode ir para um lote."
            << false;
        QTest::newRow("com eixos, sem gravar")
            << QList<int>{0, 1, 2} << QList<bool>{false, true, false} << 3 << true << false
            << "<b>3 de 3 lotes</b> com o contorno do desenho.<br>Frente e fundos: <b>2</b> "
               "lote(s) "
               "do meio da quadra (não serão gravados); os outros (esquinas, lotes irregulares) "
               "ficam para preencher na ficha do lote."
                + camada.arg(3)
            << true;
        // Closed contours exist but no lot is matched; the next row has none closed at all. Each
        // case gets its own advice, and neither can be saved.
        QTest::newRow("nenhum achado")
            << QList<int>{-1, -1, -1} << QList<bool>{false, false, false} << 3 << false << true
            << "<b>0 de 3 lotes</b> com o contorno do desenho. 3 sem contorno." + camada.arg(3)
                + "<br>⚠ Nenhum lote identificado nesta camada. Confira as camadas acima. Se o "
                  "desenho tiver os lotes só como linhas soltas (e não um contorno fechado por "
                  "lote), peça ao topógrafo o desenho com cada lote como uma polilinha fechada."
            << false;
        QTest::newRow("sem contornos fechados")
            << QList<int>{-1, -1, -1} << QList<bool>{false, false, false} << 0 << false << true
            << "<b>0 de 3 lotes</b> com o contorno do desenho. 3 sem contorno." + camada.arg(0)
                + "<br>⚠ Esta camada não tem contornos fechados. Escolha outra camada, ou peça ao "
                  "topógrafo o desenho com cada lote como uma polilinha fechada."
            << false;
    }

    void resumo()
    {
        QFETCH(QList<int>, escolha);
        QFETCH(QList<bool>, aMao);
        QFETCH(int, fechados);
        QFETCH(bool, eixos);
        QFETCH(bool, gravarFF);
        QFETCH(QString, texto);
        QFETCH(bool, pode);
        Reconhecimento r;
        r.lotes = {linha("1", 300, 0, 1), linha("2", 300, 1, 3), linha("3", 300, 2, 2)};
        r.fechadosNaCamada = fechados;
        r.numerosNaCamada = 4;
        // Só os contornos 0 e 2 têm frente e fundos.
        const DesenhoLotes::Resumo s
            = DesenhoLotes::contarResumo(r, escolha, aMao, eixos, [](int c) { return c != 1; });
        QCOMPARE(DesenhoLotes::textoResumo(s, r, eixos, gravarFF), texto);
        QCOMPARE(DesenhoLotes::podeGravar(s), pode);
    }

    void resumoComDoisNumerosEFrenteFundosContadaDuasVezes()
    {
        Reconhecimento r;
        r.lotes = {linha("1", 300, 0, 1), linha("2", 300, 0, 1)};
        r.fechadosNaCamada = 5;
        r.numerosNaCamada = 6;
        r.contornosComDoisNumeros = 2;
        // The two lots share contour 0. Frente e fundos is counted per lot, which gives 2, while
        // the conflict is counted per contour, which gives 1.
        const DesenhoLotes::Resumo s
            = DesenhoLotes::contarResumo(r, {0, 0}, {false, false}, true, [](int) { return true; });
        QCOMPARE(s.comFrenteFundos, 2);
        QCOMPARE(s.conflitos, 1);
        QVERIFY(
            DesenhoLotes::textoResumo(s, r, true, true)
                .contains("Na camada: 5 contornos fechados e 6 números; 2 contorno(s) com dois "
                          "números dentro (falta a divisa entre dois lotes no desenho).</span>"));
    }

    void arredondamento_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("casas");
        QTest::addColumn<double>("esperado");
        // 0.125 and 0.0625 are exact in binary, so they are true halves, and the negative row
        // shows that halves go away from zero. QCOMPARE allows only a tiny relative difference
        // between doubles, so a wrong seventh decimal still fails.
        QTest::newRow("metade para cima") << 0.125 << 2 << 0.13;
        QTest::newRow("metade negativa") << -0.125 << 2 << -0.13;
        QTest::newRow("3 casas") << 0.0625 << 3 << 0.063;
        QTest::newRow("7 casas") << -27.12345675 << 7 << -27.1234568;
        QTest::newRow("inteiro") << 7.0 << 2 << 7.0;
    }

    void arredondamento()
    {
        QFETCH(double, v);
        QFETCH(int, casas);
        QFETCH(double, esperado);
        QCOMPARE(DesenhoLotes::arredondar(v, casas), esperado);
    }

    void documentoDosContornos()
    {
        // Um lote em UTM (zona 22) e um em coordenadas locais; o do meio sem contorno.
        Reconhecimento r;
        const QPolygonF utm({QPointF(500000.12345, 7000000.5), QPointF(500012.0004, 7000000.5),
            QPointF(500012.0004, 7000025.25), QPointF(500000.12345, 7000025.25)});
        r.contornos = {Contorno{utm, DesenhoLotes::area(utm), "1", 1},
            Contorno{retangulo(1500, 800, 10, 30), 300.004, "3", 1}};
        r.lotes
            = {{11, "A", "1", 300, 0, 1}, {12, "A", "2", 300, -1, 0}, {13, "A", "03", 300, 1, 1}};
        Dxf::Desenho d;
        d.polilinhas
            = {Dxf::Polilinha{"FUNDO", QPolygonF({QPointF(0, 0), QPointF(1.23456, 2)}), false},
                Dxf::Polilinha{"LOTES", utm, true},
                Dxf::Polilinha{"FUNDO", retangulo(0, 0, 5, 5), true}};

        DesenhoLotes::PedidoDocumento p;
        // The request holds plain pointers, so d and r must outlive each montarDocumento call made
        // with p, including the second one at the end.
        p.desenho = &d;
        p.reconhecimento = &r;
        // One entry per lot, in the order of r.lotes. Lot 2 has -1 and is left out of the
        // document, so index 1 of the JSON list is the third lot.
        p.escolha = {0, -1, 1};
        p.zona = 22;
        p.nomeArquivo = QStringLiteral("QUADRA-B.dwg");
        p.camadaLotes = QStringLiteral("LOTES");
        p.camadaFundo = QStringLiteral("FUNDO");
        p.comFrenteFundos = true;
        QList<int> pedidos;
        // Notes each contour asked about, so the test can see the calls. For contour 1 ok is false
        // while the measures are filled in, which shows that the document goes by ok and not by
        // the values.
        p.frenteFundosDe = [&pedidos](int c) {
            pedidos << c;
            DesenhoLotes::FrenteFundos ff;
            ff.ok = c == 0;
            ff.frente = 12.005;
            ff.fundos = 11.994;
            return ff;
        };
        const DesenhoLotes::Documento doc = DesenhoLotes::montarDocumento(p);
        QVERIFY(!doc.json.contains('\n') && !doc.json.contains("\": "));
        // The contour at 1500, 800 is too near the origin to be a UTM position. It stays in the
        // document with its points, is counted here, and gets no lat or lon.
        QCOMPARE(doc.semPosicao, 1);
        QCOMPARE(pedidos, (QList<int>{0, 1}));
        const QJsonObject o = lerDocumento(doc.json);
        QCOMPARE(o.value("formato").toString(), QStringLiteral("vindara-loteamento"));
        QCOMPARE(o.value("versao").toInt(), 1);
        QCOMPARE(
            o.value("sistema").toString(), QStringLiteral("UTM fuso 22 Sul (SIRGAS 2000), metros"));
        QCOMPARE(o.value("origem").toString(), QStringLiteral("QUADRA-B.dwg (camada LOTES)"));
        const QJsonArray lotes = o.value("lotes").toArray();
        QCOMPARE(lotes.size(), 2);
        const QJsonObject a = lotes.at(0).toObject();
        QCOMPARE(a.value("quadra").toString(), QStringLiteral("A"));
        QCOMPARE(a.value("lote").toString(), QStringLiteral("1"));
        QCOMPARE(a.value("area").toDouble(), DesenhoLotes::arredondar(DesenhoLotes::area(utm), 2));
        const QJsonArray pa = a.value("pontos").toArray();
        QCOMPARE(pa.size(), 4);
        // Points are kept to the millimetre: 500000.12345 becomes 500000.123 and 500012.0004
        // becomes 500012. The areas and the frente and fundos measures are rounded to two
        // decimals.
        QCOMPARE(pa.at(0).toArray().at(0).toDouble(), 500000.123);
        QCOMPARE(pa.at(1).toArray().at(0).toDouble(), 500012.0);
        QCOMPARE(pa.at(2).toArray().at(1).toDouble(), 7000025.25);
        QCOMPARE(a.value("frente").toDouble(), 12.01);
        QCOMPARE(a.value("fundos").toDouble(), 11.99);
        // Easting 500000 is the central meridian of the zone, 51° W for zone 22. In the south,
        // northing counts down from 10,000,000, so 7,000,000 is 3,000 km below the equator, about
        // 27° S. The ranges below follow from that.
        const double lat = a.value("lat").toDouble();
        const double lon = a.value("lon").toDouble();
        QVERIFY2(lat < -26.9 && lat > -27.2 && lon > -51.01 && lon < -50.99,
            qPrintable(QStringLiteral("%1 %2").arg(lat).arg(lon)));
        // Rounding again to 7 decimals changes nothing, so the latitude was already written with
        // that precision.
        QCOMPARE(DesenhoLotes::arredondar(lat, 7), lat);
        // O de coordenadas locais: sem lat/lon, sem frente e fundos (ok false), número como
        // registrado.
        const QJsonObject b = lotes.at(1).toObject();
        QCOMPARE(b.value("lote").toString(), QStringLiteral("03"));
        QCOMPARE(b.value("area").toDouble(), 300.0);
        QVERIFY(!b.contains("lat") && !b.contains("lon"));
        QVERIFY(!b.contains("frente") && !b.contains("fundos"));
        // O fundo: só a camada escolhida, na ordem; o fechado com o primeiro ponto no fim.
        const QJsonArray fundo = o.value("fundo").toArray();
        // FUNDO has an open line and a closed square; the LOTES outline between them is skipped.
        // The square has 4 corners and 5 points in the document, since the JSON has no closed
        // flag.
        QCOMPARE(fundo.size(), 2);
        QCOMPARE(fundo.at(0).toArray().at(1).toArray().at(0).toDouble(), 1.235);
        QCOMPARE(fundo.at(1).toArray().size(), 5);
        QCOMPARE(fundo.at(1).toArray().at(4), fundo.at(1).toArray().at(0));

        // Sem a frente e os fundos e sem fundo: nada perguntado, "fundo" vazio.
        pedidos.clear();
        p.comFrenteFundos = false;
        p.camadaFundo.clear();
        const QJsonObject semFundo = lerDocumento(DesenhoLotes::montarDocumento(p).json);
        QVERIFY(pedidos.isEmpty());
        QVERIFY(!semFundo.value("lotes").toArray().at(0).toObject().contains("frente"));
        QVERIFY(semFundo.value("fundo").isArray());
        QCOMPARE(semFundo.value("fundo").toArray().size(), 0);
    }

    // Os candidatos pela lista ordenada são os mesmos de ordenar todos os
    // contornos por lote: números e áreas repetidos, lotes com e sem área.
    void candidatosComoOrdenarTodos()
    {
        // The fixed seed repeats the same draws on each run. Numbers go from 0 to 7 or are empty
        // and there are only 40 different areas for 400 contours, so ties are plentiful. The
        // expected list is worked out from the same contours, so no particular draw matters.
        QRandomGenerator gerador(7);
        QList<Contorno> c;
        for (int i = 0; i < 400; ++i)
            c << contorno(gerador.bounded(6) == 0 ? QString() : QString::number(gerador.bounded(8)),
                200 + 5 * gerador.bounded(40));
        // One index is built from the contours and then serves all 120 lots, with and without
        // area.
        const DesenhoLotes::Candidatos indice(c);
        for (int k = 0; k < 120; ++k) {
            const double area = k % 10 == 0 ? 0 : 190 + gerador.bounded(230);
            // Lots go up to number 9 and contours only to 7, so some lots have no contour with
            // their number and are ranked by area alone.
            const DesenhoLotes::LoteNoDesenho l
                = linha(QString::number(gerador.bounded(10)), area, -1, 0);
            const int atual = k % 3 == 0 ? int(gerador.bounded(400)) : -1;
            // Todos os contornos na ordem (mesmo número, diferença de área, índice).
            QList<int> todos(c.size());
            std::iota(todos.begin(), todos.end(), 0);
            // false sorts before true, so contours with the lot's number come first. Without an
            // area the difference is 0 for all of them and the index decides. As the index makes
            // each key unique, std::sort gives one possible order even though it is not stable.
            auto chave = [&](int i) {
                return std::make_tuple(
                    c[i].numero != l.lote, area > 0 ? std::abs(c[i].area - area) / area : 0.0, i);
            };
            std::sort(
                todos.begin(), todos.end(), [&](int a, int b) { return chave(a) < chave(b); });
            // The cut is made before the current contour is looked for. If it fell outside, it
            // goes in front and the list is one longer than maxCandidatos; if it is already in, it
            // keeps its place.
            QList<int> esperado = todos.mid(0, DesenhoLotes::maxCandidatos);
            if (atual >= 0 && !esperado.contains(atual))
                esperado.prepend(atual);
            QCOMPARE(indice.doLote(l, atual), esperado);
        }
    }
};

// As the Q_OBJECT class is declared in this .cpp, its moc output has to be included below it.
QTEST_GUILESS_MAIN(TstVendasDesenhoRevisao)
#include "tst_vendas_desenho_revisao.moc"
