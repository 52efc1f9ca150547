/*
 * Checks the functions that turn amounts, dates, names and template fields into text. Most tests
 * are tables: a slot ending in _data adds rows and Qt runs the slot of the same name once for
 * each, with QFETCH reading the columns by name. The functions return plain strings, so nothing is
 * written to disk. The one shared state is the ModelosDocumento configuration, which the template
 * test sets and cleanup empties after every test.
 */
#include "ModelosDocumento.h"
#include "Texto.h"

#include <QtTest>

// Preenchimento dos modelos, valores por extenso e os formatos de texto.
class TstModelosTextos : public QObject
{
    Q_OBJECT

private slots:
    // The configuration outlives a test. Without this reset, the raw HTML key set by preencher()
    // would still be in force in preencherSemChavesHtmlEscapaTudo(), which expects it gone.
    void cleanup() { ModelosDocumento::configurar({}); }

    // Amounts are in centavos: 123456 stands for 1.234,56. The number is read in groups of three
    // digits, and the last non-empty group is joined with " e " when it is small or a round
    // hundred: 1.500 gives "mil e quinhentos", 1.001 gives "mil e um", but 1.550 gives "mil
    // quinhentos e cinquenta". Each row sits on one side of such a rule.
    void extenso_data()
    {
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("texto");
        // Zero is the one amount that must name a zero part; in the other rows an empty part is
        // left out, as 0,01 shows by having no reais.
        QTest::newRow("0,00") << qint64(0) << "zero real";
        QTest::newRow("0,01") << qint64(1) << "um centavo";
        QTest::newRow("1,00") << qint64(100) << "um real";
        QTest::newRow("1,01") << qint64(101) << "um real e um centavo";
        QTest::newRow("1,50") << qint64(150) << "um real e cinquenta centavos";
        // The sign is dropped, so a negative amount reads like its positive twin; a caller that
        // needs the sign has to say it in its own words.
        QTest::newRow("-1,50") << qint64(-150) << "um real e cinquenta centavos";
        QTest::newRow("14,00") << qint64(1400) << "catorze reais";
        QTest::newRow("21,00") << qint64(2100) << "vinte e um reais";
        QTest::newRow("100,00") << qint64(10000) << "cem reais";
        QTest::newRow("110,00") << qint64(11000) << "cento e dez reais";
        // One thousand is "mil", without "um" before it, while one million does take "um".
        QTest::newRow("1.000,00") << qint64(100000) << "mil reais";
        QTest::newRow("1.001,00") << qint64(100100) << "mil e um reais";
        QTest::newRow("1.500,00") << qint64(150000) << "mil e quinhentos reais";
        QTest::newRow("1.550,00") << qint64(155000) << "mil quinhentos e cinquenta reais";
        QTest::newRow("2.100,00") << qint64(210000) << "dois mil e cem reais";
        QTest::newRow("25.000,50")
            << qint64(2500050) << "vinte e cinco mil reais e cinquenta centavos";
        // " de " comes before "reais" when the amount stops at millions or above, with the lower
        // groups empty. The row for 1.000.001,00 shows it vanishing as soon as a lower group is
        // filled.
        QTest::newRow("1.000.000,00") << qint64(100000000) << "um milhão de reais";
        QTest::newRow("2.000.000,00") << qint64(200000000) << "dois milhões de reais";
        QTest::newRow("1.000.001,00") << qint64(100000100) << "um milhão e um reais";
        // O grupo dos milhares por último leva " e " como o das unidades.
        QTest::newRow("1.001.000,00") << qint64(100100000) << "um milhão e mil reais";
        // The joining rule looks at the value of the last group, not its position: 200 thousand is
        // a round hundred and takes " e ", while 234 thousand in the next row doesn't.
        QTest::newRow("1.200.000,00") << qint64(120000000) << "um milhão e duzentos mil reais";
        QTest::newRow("1.234.000,00")
            << qint64(123400000) << "um milhão duzentos e trinta e quatro mil reais";
        QTest::newRow("1.234.567,89")
            << qint64(123456789)
            << "um milhão duzentos e trinta e quatro mil quinhentos e sessenta e sete reais e "
               "oitenta e nove centavos";
        // Every digit is filled, so each group in turn needs its hundreds, tens and units and its
        // own plural.
        QTest::newRow("999.999.999,99")
            << qint64(99999999999)
            << "novecentos e noventa e nove milhões novecentos e noventa e nove mil novecentos e "
               "noventa e nove reais e noventa e nove centavos";
        // Bilhões e acima.
        QTest::newRow("1.000.000.000,00") << qint64(100000000000) << "um bilhão de reais";
        QTest::newRow("2.500.000.000,00")
            << qint64(250000000000) << "dois bilhões e quinhentos milhões de reais";
        QTest::newRow("1.000.000.001,00") << qint64(100000000100) << "um bilhão e um reais";
        QTest::newRow("1.001.000.000,00")
            << qint64(100100000000) << "um bilhão e um milhão de reais";
        // The millions group is empty and must leave no trace, neither a word nor a doubled " e ".
        QTest::newRow("3.000.002.000,00")
            << qint64(300000200000) << "três bilhões e dois mil reais";
        QTest::newRow("1.234.567.890,12")
            << qint64(123456789012)
            << "um bilhão duzentos e trinta e quatro milhões quinhentos e sessenta e sete mil "
               "oitocentos e noventa reais e doze centavos";
        // The reais part ends in billions, so " de " stays even though a centavo follows: only the
        // whole reais decide it. The negative sign is dropped here too.
        QTest::newRow("-2.000.000.000,01")
            << qint64(-200000000001) << "dois bilhões de reais e um centavo";
        // The largest qint64 is 9223372036854775807 centavos, that is 92.233.720.368.547.758 reais
        // and 07 centavos. It reaches up to quadrillions, the highest scale the function needs.
        QTest::newRow("máximo")
            << std::numeric_limits<qint64>::max()
            << "noventa e dois quatrilhões duzentos e trinta e três trilhões setecentos e vinte "
               "bilhões trezentos e sessenta e oito milhões quinhentos e quarenta e sete mil "
               "setecentos e cinquenta e oito reais e sete centavos";
        // The magnitude of the smallest qint64 is one more than the largest value, so negating it
        // as a signed number overflows. The expected text ends in eight centavos where the row
        // above ends in seven, which catches a magnitude clamped to the maximum.
        QTest::newRow("mínimo")
            << std::numeric_limits<qint64>::min()
            << "noventa e dois quatrilhões duzentos e trinta e três trilhões setecentos e vinte "
               "bilhões trezentos e sessenta e oito milhões quinhentos e quarenta e sete mil "
               "setecentos e cinquenta e oito reais e oito centavos";
    }
    void extenso()
    {
        QFETCH(qint64, centavos);
        QFETCH(QString, texto);
        QCOMPARE(ModelosDocumento::valorPorExtenso(centavos), texto);
    }

    // Covers a single group from 1 to 999. The turning points are 19 to 20, where the single-word
    // numbers end, and 100 to 101, where "cem" becomes "cento e".
    void centena_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("texto");
        QTest::newRow("1") << 1 << "um";
        QTest::newRow("19") << 19 << "dezenove";
        QTest::newRow("20") << 20 << "vinte";
        QTest::newRow("99") << 99 << "noventa e nove";
        QTest::newRow("100") << 100 << "cem";
        QTest::newRow("101") << 101 << "cento e um";
        QTest::newRow("121") << 121 << "cento e vinte e um";
        QTest::newRow("300") << 300 << "trezentos";
        QTest::newRow("999") << 999 << "novecentos e noventa e nove";
    }
    void centena()
    {
        QFETCH(int, n);
        QFETCH(QString, texto);
        QCOMPARE(ModelosDocumento::centenaPorExtenso(n), texto);
    }

    // Each row holds a template, its values and the exact result. A field is a name in braces made
    // of lowercase letters and underscores; its value is trimmed, escaped and put in place, and a
    // missing or blank one becomes "[preencher]" so that the gap is visible in the document.
    void preencher_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<ModelosDocumento::Valores>("valores");
        QTest::addColumn<QString>("esperado");
        using V = ModelosDocumento::Valores;
        QTest::newRow("apara") << "<p>{nome}</p>" << V{{"nome", "  Ana  "}} << "<p>Ana</p>";
        QTest::newRow("em branco") << "<p>{nome}</p>" << V{{"nome", "   "}} << "<p>[preencher]</p>";
        QTest::newRow("sem entrada") << "<p>{nome}</p>" << V{} << "<p>[preencher]</p>";
        // Markup in a value must appear as text. The ampersand has to be escaped just once:
        // handling it after the other characters would turn &lt; into &amp;lt;.
        QTest::newRow("escapa") << "<p>{nome}</p>" << V{{"nome", "A&B <i>\"x\"</i>"}}
                                << "<p>A&amp;B &lt;i&gt;&quot;x&quot;&lt;/i&gt;</p>";
        // Templates may put a field inside an attribute in single quotes, so the apostrophe is
        // escaped as well; left as it is, it would end the attribute early.
        QTest::newRow("apóstrofo") << "<img alt='{nome}'>" << V{{"nome", "x' onerror='y"}}
                                   << "<img alt='x&#39; onerror=&#39;y'>";
        // A key listed in chavesHtml carries ready-made HTML: it goes in without escaping, but is
        // still trimmed at both ends.
        QTest::newRow("html cru") << "<div>{pessoa_qualificacao}</div>"
                                  << V{{"pessoa_qualificacao", "  <b>Ana</b> & Bia "}}
                                  << "<div><b>Ana</b> & Bia</div>";
        // Braces around anything else stay as they are. "Nome" has an entry in the values and is
        // still not replaced, so what fails is the shape of the name, not the lookup.
        QTest::newRow("não são campos")
            << "{Nome} {nome1} { nome } {} {ação}" << V{{"nome", "x"}, {"Nome", "y"}}
            << "{Nome} {nome1} { nome } {} {ação}";
        QTest::newRow("lado a lado")
            << "<td>{a}{b_c}</td>" << V{{"a", "1"}, {"b_c", "2"}} << "<td>12</td>";
        // Values aren't scanned again: the "{b}" that comes from a stays as text, while the "{b}"
        // of the template becomes B. A loop replacing key after key would give "B B".
        QTest::newRow("sem segunda passada") << "{a} {b}" << V{{"a", "{b}"}, {"b", "B"}} << "{b} B";
        // Keys are matched with their case, so an entry "Nome" doesn't serve the field {nome},
        // which then counts as missing.
        QTest::newRow("chave com caixa") << "{nome}" << V{{"Nome", "Ana"}} << "[preencher]";
        // O "R$ " do modelo não fica no fim de uma linha, longe do valor.
        QTest::newRow("reais unidos ao valor")
            << "<b>R$ {valor}</b>, R$\n{valor} e R$&nbsp;{valor}; R$ 5 fica"
            << V{{"valor", "1.600,00"}}
            << "<b>R$&nbsp;1.600,00</b>, R$&nbsp;1.600,00 e R$&nbsp;1.600,00; R$ 5 fica";
    }
    void preencher()
    {
        QFETCH(QString, html);
        QFETCH(ModelosDocumento::Valores, valores);
        QFETCH(QString, esperado);
        // Only the HTML key list is set. It applies to all rows, yet changes just the one that
        // uses that key.
        ModelosDocumento::Config c;
        c.chavesHtml = {QStringLiteral("pessoa_qualificacao")};
        ModelosDocumento::configurar(c);
        QCOMPARE(ModelosDocumento::preencher(html, valores), esperado);
    }

    // The same key as in the table above, now with no list configured. Raw insertion therefore
    // depends on the configuration alone and not on the name of the key.
    void preencherSemChavesHtmlEscapaTudo()
    {
        QCOMPARE(ModelosDocumento::preencher(QStringLiteral("{pessoa_qualificacao}"),
                     {{"pessoa_qualificacao", "<b>x</b>"}}),
            QStringLiteral("&lt;b&gt;x&lt;/b&gt;"));
    }

    // Only a complete, existing date in year-month-day form is converted; anything else gives an
    // empty string. "2026-02-30" has the right shape but no such day exists, and a time after the
    // date isn't cut off but makes the whole text invalid.
    void dataCurta_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("válida") << "2026-10-02"
                                << "02/10/2026";
        QTest::newRow("inexistente") << "2026-02-30"
                                     << "";
        QTest::newRow("vazia") << ""
                               << "";
        QTest::newRow("com hora") << "2026-10-02 10:00:00"
                                  << "";
        QTest::newRow("outro formato") << "02/10/2026"
                                       << "";
        QTest::newRow("ano negativo") << "-2026-10-02"
                                      << "";
    }
    void dataCurta()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(ModelosDocumento::dataCurta(texto), esperado);
    }

    // The day has no leading zero, unlike the short form: the same date is "02/10/2026" there and
    // "2 de outubro de 2026" here. An invalid QDate yields an empty string, so a caller needn't
    // test it first.
    void dataPorExtenso()
    {
        QCOMPARE(ModelosDocumento::dataPorExtenso(QDate(2026, 10, 2)),
            QStringLiteral("2 de outubro de 2026"));
        QCOMPARE(ModelosDocumento::dataPorExtenso(QDate(2027, 3, 15)),
            QStringLiteral("15 de março de 2027"));
        QCOMPARE(ModelosDocumento::dataPorExtenso(QDate()), QString());
    }

    // Centavos are padded to two digits (5 gives 0,05) and thousands are separated by dots. The
    // rows at 999,99 and 1.000,00 stand on both sides of the first dot. Here the sign is kept,
    // unlike in the amount in words.
    void valorEmReais_data()
    {
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("0") << qint64(0) << "0,00";
        QTest::newRow("5") << qint64(5) << "0,05";
        QTest::newRow("100") << qint64(100) << "1,00";
        QTest::newRow("123456") << qint64(123456) << "1.234,56";
        QTest::newRow("100000") << qint64(100000) << "1.000,00";
        QTest::newRow("99999") << qint64(99999) << "999,99";
        QTest::newRow("100000000") << qint64(100000000) << "1.000.000,00";
        QTest::newRow("negativo") << qint64(-123456) << "-1.234,56";
    }
    void valorEmReais()
    {
        QFETCH(qint64, centavos);
        QFETCH(QString, texto);
        QCOMPARE(Texto::reais(centavos), texto);
    }

    // Parts are trimmed and the blank ones skipped before joining, so a missing part leaves no
    // doubled or dangling separator. A list of blanks only gives the same empty result as an empty
    // list.
    void juntar()
    {
        QCOMPARE(ModelosDocumento::juntar({"", "  a  ", "   ", "b"}, QStringLiteral(", ")),
            QStringLiteral("a, b"));
        QCOMPARE(ModelosDocumento::juntar({}, QStringLiteral(", ")), QString());
        QCOMPARE(ModelosDocumento::juntar({" ", "\t"}, QStringLiteral(", ")), QString());
    }

    // Forbidden characters are removed, not replaced, so "Ana/Bia" becomes "AnaBia". White space
    // is then brought down to single spaces and trimmed at the ends.
    void nomeDeArquivo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("proibidos") << "Recibo: Ana/Bia  -  Ana?.pdf"
                                   << "Recibo AnaBia - Ana.pdf";
        // The nine characters that Windows refuses in file names, one between each pair of
        // letters, so a missed one shows up at its own place in the result.
        QTest::newRow("todos os nove") << "a\\b/c:d*e?f\"g<h>i|j"
                                       << "abcdefghij";
        // A tab or line break becomes a space and isn't deleted as the forbidden characters are;
        // otherwise the words on either side would run together.
        QTest::newRow("tab e quebra") << "  Contrato\tde\nlocação  "
                                      << "Contrato de locação";
        QTest::newRow("pontos ficam") << "v1.2 ação.pdf"
                                      << "v1.2 ação.pdf";
    }
    void nomeDeArquivo()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(ModelosDocumento::nomeDeArquivo(texto), esperado);
    }
};

// A core application is enough while the tests handle only text. One that lays out a document or
// draws would need the GUI main instead.
QTEST_GUILESS_MAIN(TstModelosTextos)
#include "tst_modelos_textos.moc"
