/*
 * Checks medirMarcas with short HTML strings, without drawing anything. One data-driven test
 * compares the greatest depth and the number of tables with values worked out by hand, for models
 * inside the limits. The other looks only at the passou flag, with models on both sides of each
 * limit. The rows therefore record how marks are read: what nests, what closes what, and what is
 * not a mark at all.
 */
#include "ModelosDocumento.h"

#include <QtTest>

// A leitura linear das marcas de um modelo: a fundura e as tabelas que o leitor
// de HTML do Qt montaria, e a parada ao passar de um limite.
class TstModelosMarcas : public QObject
{
    Q_OBJECT

private slots:
    // The depth expected is the greatest one reached, not the one left at the end: five divs
    // closed in turn give 1, five left open give 5.
    void fundura_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("fundura");
        QTest::addColumn<int>("tabelas");

        QTest::newRow("texto") << "sem marca nenhuma" << 0 << 0;
        QTest::newRow("5 div") << QString("<div>").repeated(5) << 5 << 0;
        QTest::newRow("fechados") << QString("<div>x</div>").repeated(5) << 1 << 0;
        QTest::newRow("autofechados") << QString("<div/>").repeated(5) << 1 << 0;
        QTest::newRow("br e img") << QString("<br><img src=x><hr>").repeated(5) << 1 << 0;
        // Um parágrafo fecha os elementos em linha do parágrafo aberto e não se
        // aninha nele; um div dentro dele, sim.
        QTest::newRow("p b p") << QString("<p><b><p>").repeated(5) << 2 << 0;
        // The second p closes the first one and its b, so </b> finds nothing to close and the div
        // stays open. Each round leaves p and div, and three rounds give 6.
        QTest::newRow("p b p div /b") << QString("<p><b><p><div></b>").repeated(3) << 6 << 0;
        QTest::newRow("p b p ul li /b") << QString("<p><b><p><ul><li></b>").repeated(3) << 9 << 0;
        // The open b keeps the second li from closing the first: ul, li, b, li make 4. Without the
        // b, in the next row, the items are siblings and the depth stays at 2.
        QTest::newRow("li b li") << QString("<ul><li><b><li>") << 4 << 0;
        QTest::newRow("li li") << QString("<ul><li><li><li>") << 2 << 0;
        // No head nada é bloco: o parágrafo não acha o anterior.
        QTest::newRow("head p b p") << "<head><p><b><p>" << 4 << 0;
        // The second dd goes up to the dl and closes the b on its way, so the peak is dl, dd, b.
        QTest::newRow("dd sobe ao dl") << "<dl><dd><b><dd><dd>" << 3 << 0;
        // Célula sem linha e linha sem tabela ganham as que faltam.
        QTest::newRow("td sozinho") << "<td>" << 3 << 1;
        QTest::newRow("tr sozinho") << "<tr>" << 2 << 1;
        // The peak is table, tr, td, div; the next cell goes back up to the row and lands at 3.
        QTest::newRow("td sobe à linha") << "<table><tr><td><div><td><td>" << 4 << 1;
        QTest::newRow("tabelas aninhadas") << QString("<table><tr><td>").repeated(4) << 12 << 4;
        QTest::newRow("</b> de fora da tabela")
            << QString("<p><b><p><table><tr><td></b>").repeated(3) << 12 << 3;
        // Como o Qt lê as marcas.
        QTest::newRow("branco depois do <") << "< table>< tr>< td>" << 3 << 1;
        // The entity stands for the letter a, so the name reads as table; 97 here and hexadecimal
        // 61 in the next row are the same character.
        QTest::newRow("nome com entidade") << "<t&#97;ble><tr><td>" << 3 << 1;
        QTest::newRow("nome com entidade hexadecimal") << "<t&#x61;ble>" << 1 << 1;
        QTest::newRow("nome entre aspas") << "<\"table\"><\"TR\">" << 2 << 1;
        QTest::newRow("nome em maiúsculas") << "<TABLE><Tr>" << 2 << 1;
        QTest::newRow("< solto vira marca") << "a < b> x <table>" << 2 << 1;
        // The mark runs to the first >, which belongs to the table, so a single element b is left.
        QTest::newRow("marca que engole a seguinte") << "a < b x <table>" << 1 << 0;
        QTest::newRow("</ b> não fecha") << "<b>x</ b><b>" << 2 << 0;
        QTest::newRow("fim entre aspas fecha") << "<b>x</\" b \"><b>" << 1 << 0;
        QTest::newRow("fim sem aberto é largado") << "</div></div><div>" << 1 << 0;
        QTest::newRow("fim fecha os de dentro") << "<div><b><i>x</div><div>" << 3 << 0;
        QTest::newRow("comentário") << "<!--" + QString("<table>").repeated(50) + "-->x" << 0 << 0;
        QTest::newRow("comentário sem fim") << "<!--" + QString("<table>").repeated(50) << 0 << 0;
        // The inner < and > are paired, so the declaration ends at the second > and only the div
        // counts.
        QTest::newRow("declaração") << "<!doctype <table>><div>" << 1 << 0;
        QTest::newRow("aspas no atributo") << "<b title=\"<table><table>\"><i>" << 2 << 0;
        QTest::newRow("aspas só no começo do valor")
            << "<b title=a'b>" + QString("<table>").repeated(3) + "'" << 4 << 3;
        // The escaped quote leaves the value open, so the table is still part of the title.
        QTest::newRow("\\' não fecha aspas") << "<b title='a\\'<table>'><i>" << 2 << 0;
        // A slash outside a value ends the element at once, so the second div is not inside the
        // first.
        QTest::newRow("/ no meio fecha a marca") << "<div a=1 / b=2><div>" << 1 << 0;
        QTest::newRow("/ no valor não fecha") << "<div a=x/y><div>" << 2 << 0;
        QTest::newRow("< dentro da marca") << "<b <table>>" << 1 << 0;
    }

    // The numbers are compared only when no limit was passed, since a reading that stopped halfway
    // would not have the full measure.
    void fundura()
    {
        QFETCH(QString, html);
        const ModelosDocumento::MedidaDasMarcas m = ModelosDocumento::medirMarcas(html);
        QVERIFY(!m.passou);
        QTEST(m.fundura, "fundura");
        QTEST(m.tabelas, "tabelas");
    }

    void limites_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("passou");
        QTest::newRow("100 div") << QString("<div>").repeated(100) << false;
        QTest::newRow("101 div") << QString("<div>").repeated(101) << true;
        // 33 rounds of three levels give 99 and pass; 34 give 102 and do not.
        QTest::newRow("33 p b p ul li /b")
            << QString("<p><b><p><ul><li></b>").repeated(33) << false;
        QTest::newRow("34 p b p ul li /b") << QString("<p><b><p><ul><li></b>").repeated(34) << true;
        QTest::newRow("16 mil p b p div /b")
            << QString("<p><b><p><div></b>").repeated(16000) << true;
        // Ten tables are only 30 levels deep and eleven are 33, so the change comes from the table
        // limit, not from the depth.
        QTest::newRow("10 tabelas") << QString("<table><tr><td>").repeated(10) << false;
        QTest::newRow("11 tabelas") << QString("<table><tr><td>").repeated(11) << true;
        QTest::newRow("100 mil elementos") << QString("<b>x</b>").repeated(50000) << false;
        QTest::newRow("mais de 200 mil elementos") << QString("<b>x</b>").repeated(100001) << true;
        // These never nest, so only the count can stop them: 100000 pass and one more does not.
        QTest::newRow("200 mil br") << QString("<br>").repeated(100000) << false;
        QTest::newRow("mais de 200 mil br") << QString("<br>").repeated(100001) << true;
    }

    void limites()
    {
        QFETCH(QString, html);
        QTEST(ModelosDocumento::medirMarcas(html).passou, "passou");
    }
};

QTEST_GUILESS_MAIN(TstModelosMarcas)
#include "tst_modelos_marcas.moc"
