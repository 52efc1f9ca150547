/*
 * Checks how amounts are written out in Portuguese words. valor goes from reais to centavos
 * through Dinheiro::deReais and then to Extenso::valor, while ate999 tests the words for a single
 * group of up to three digits. Both are driven by tables with one case per grammar rule or limit,
 * and use no database.
 */
#include "Dinheiro.h"
#include "Extenso.h"

#include <QTest>

// Os valores por extenso do recibo.
class TstLancamentosExtenso : public QObject
{
    Q_OBJECT

private slots:
    void valor_data()
    {
        // O valor em reais passa por Dinheiro::deReais, como o recibo faz.
        QTest::addColumn<double>("reais");
        QTest::addColumn<QString>("texto");
        QTest::newRow("0") << 0.0 << "zero real";
        // Less than half a centavo rounds to nothing and reads as zero; a negative amount in the
        // next row is also written as "zero real".
        QTest::newRow("0,004") << 0.004 << "zero real";
        QTest::newRow("-5,00") << -5.0 << "zero real";
        QTest::newRow("0,01") << 0.01 << "um centavo";
        QTest::newRow("0,50") << 0.50 << "cinquenta centavos";
        QTest::newRow("1,00") << 1.0 << "um real";
        QTest::newRow("1,01") << 1.01 << "um real e um centavo";
        QTest::newRow("14,00") << 14.0 << "quatorze reais";
        // 21.35 has no exact binary form, so the conversion must arrive at 2135 centavos for the
        // cents to read "trinta e cinco".
        QTest::newRow("21,35") << 21.35 << "vinte e um reais e trinta e cinco centavos";
        QTest::newRow("100,00") << 100.0 << "cem reais";
        QTest::newRow("101,00") << 101.0 << "cento e um reais";
        // One thousand is "mil", without "um", unlike "um milhão" and "um bilhão".
        QTest::newRow("1.000,00") << 1000.0 << "mil reais";
        QTest::newRow("1.001,00") << 1001.0 << "mil e um reais";
        QTest::newRow("1.100,00") << 1100.0 << "mil e cem reais";
        // 250 is neither below one hundred nor a round hundred, so no " e " follows "mil"; 1.100
        // above ends in 100 and takes it.
        QTest::newRow("1.250,00") << 1250.0 << "mil duzentos e cinquenta reais";
        QTest::newRow("2.000,00") << 2000.0 << "dois mil reais";
        QTest::newRow("100.000,00") << 100000.0 << "cem mil reais";
        // "de" comes before "reais" when the amount ends in whole millions or billions. One real
        // more, in the next row, removes it.
        QTest::newRow("1.000.000,00") << 1000000.0 << "um milhão de reais";
        QTest::newRow("1.000.001,00") << 1000001.0 << "um milhão e um reais";
        // O último grupo leva " e " (menor que cem ou centena redonda), qualquer que seja.
        QTest::newRow("1.001.000,00") << 1001000.0 << "um milhão e mil reais";
        QTest::newRow("2.500.000,00") << 2500000.0 << "dois milhões e quinhentos mil reais";
        QTest::newRow("2.000.001.000,00") << 2000001000.0 << "dois bilhões e mil reais";
        QTest::newRow("1.000.000.000,00") << 1000000000.0 << "um bilhão de reais";
        QTest::newRow("3.000.000.000,01") << 3000000000.01 << "três bilhões de reais e um centavo";
        QTest::newRow("14,14") << 14.14 << "quatorze reais e quatorze centavos";
        // Each group is at its largest. A double near this size moves in steps of about 0.0001, so
        // the 99 centavos survive the conversion.
        QTest::newRow("999.999.999.999,99")
            << 999999999999.99
            << "novecentos e noventa e nove bilhões novecentos e noventa e nove milhões "
               "novecentos e noventa e nove mil novecentos e noventa e nove reais e noventa e "
               "nove centavos";
    }
    void valor()
    {
        QFETCH(double, reais);
        QFETCH(QString, texto);
        QCOMPARE(Extenso::valor(Dinheiro::deReais(reais)), texto);
    }

    void ate999_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("texto");
        // Zero gives empty text here, so an empty group adds no word; "zero real" comes from
        // valor.
        QTest::newRow("0") << 0 << "";
        QTest::newRow("14") << 14 << "quatorze";
        QTest::newRow("90") << 90 << "noventa";
        // Exactly 100 is "cem", but any remainder turns it into "cento e", as in 114.
        QTest::newRow("100") << 100 << "cem";
        QTest::newRow("114") << 114 << "cento e quatorze";
        QTest::newRow("115") << 115 << "cento e quinze";
        QTest::newRow("200") << 200 << "duzentos";
        QTest::newRow("342") << 342 << "trezentos e quarenta e dois";
    }
    void ate999()
    {
        QFETCH(int, n);
        QFETCH(QString, texto);
        QCOMPARE(Extenso::ate999(n), texto);
    }
};

QTEST_GUILESS_MAIN(TstLancamentosExtenso)
#include "tst_lancamentos_extenso.moc"
