// Os algarismos de um texto, como os guardam CPF, CNPJ, CEP e telefone, e o
// texto do dinheiro e do percentual.
#include "Texto.h"

#include <QtTest>

#include <limits>

// Each _data slot fills a table, and the slot of the same name runs once per row. Two tests also
// swap the default locale for US English, to tell text that follows the locale from text that does
// not.
class TesteTexto : public QObject
{
    Q_OBJECT

private slots:
    void soDigitos_data();
    void soDigitos();
    void celularDoWhatsapp_data();
    void celularDoWhatsapp();
    void dinheiro_data();
    void dinheiro();
    void dinheiroNaoDependeDoLocal();
    void percentual_data();
    void percentual();
};

void TesteTexto::soDigitos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("CPF com máscara")
        << QStringLiteral("123.456.789-09") << QStringLiteral("12345678909");
    QTest::newRow("celular") << QStringLiteral("(11) 9 8765-4321") << QStringLiteral("11987654321");
    QTest::newRow("vazio") << QString() << QString();
    QTest::newRow("sem algarismos") << QStringLiteral("sem número") << QString();
    // Algarismos de outras escritas viram o seu 0-9; romanos e expoentes não são algarismos.
    QTest::newRow("outras escritas") << QStringLiteral("١٢٣ １２ 4") << QStringLiteral("123124");
    // What survives is the plain 2 in the middle: Ⅻ, ² and ½ are numbers in Unicode but not
    // decimal digits.
    QTest::newRow("romano e expoente") << QStringLiteral("Ⅻ 2² ½") << QStringLiteral("2");
    // The digits 1 and 2 here take two QChars each (a surrogate pair), so a loop reading one QChar
    // at a time would miss them. With the -3 they give 123.
    QTest::newRow("fora do plano básico")
        << QStringLiteral("\U0001D7D9\U0001D7DA-3") << QStringLiteral("123");
}

void TesteTexto::soDigitos()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(Texto::soDigitos(texto), esperado);
}

// Avisos, anúncios e chamados levam o mesmo número ao WhatsApp.
void TesteTexto::celularDoWhatsapp_data()
{
    QTest::addColumn<QString>("celular");
    QTest::addColumn<QString>("numero");
    // Without a +, 10 or 11 digits are taken as area code and number, and 55 goes in front:
    // 11987654321 becomes 5511987654321.
    QTest::newRow("DDD e 9 dígitos")
        << QStringLiteral("(11) 98765-4321") << QStringLiteral("5511987654321");
    QTest::newRow("fixo com DDD") << QStringLiteral("11 3456-7890")
                                  << QStringLiteral("551134567890");
    // These 13 digits already start with 55, so a second one is not added.
    QTest::newRow("com 55 sem +") << QStringLiteral("55 48 99999 0000")
                                  << QStringLiteral("5548999990000");
    QTest::newRow("+55") << QStringLiteral("+55 11 98765-4321") << QStringLiteral("5511987654321");
    // After +55 there are 9 digits, one short of area code plus an eight-digit number, so the
    // result is empty.
    QTest::newRow("+55 curto") << QStringLiteral("+55 11 8765-432") << QString();
    QTest::newRow("sem DDD") << QStringLiteral("98765-4321") << QString();
    // The + says the country code is already there. The number has 11 digits, like a Brazilian
    // mobile with area code, yet gets no 55.
    QTest::newRow("Estados Unidos")
        << QStringLiteral("+1 415 555 0100") << QStringLiteral("14155550100");
    QTest::newRow("Portugal") << QStringLiteral("+351 912 345 678")
                              << QStringLiteral("351912345678");
    QTest::newRow("Argentina") << QStringLiteral("+54 9 11 2345-6789")
                               << QStringLiteral("5491123456789");
    QTest::newRow("de fora sem +")
        << QStringLiteral("351 912 345 678") << QStringLiteral("351912345678");
    // Seven digits are too few and sixteen too many, even with a +.
    QTest::newRow("+ e 7") << QStringLiteral("+1234567") << QString();
    QTest::newRow("+ e 16") << QStringLiteral("+1234567890123456") << QString();
    QTest::newRow("16 sem +") << QStringLiteral("1234567890123456") << QString();
    QTest::newRow("vazio") << QString() << QString();
}

void TesteTexto::celularDoWhatsapp()
{
    QFETCH(QString, celular);
    QFETCH(QString, numero);
    QCOMPARE(Texto::normalizarCelular(celular), numero);
}

void TesteTexto::dinheiro_data()
{
    QTest::addColumn<qint64>("centavos");
    QTest::addColumn<QString>("reais");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0,00");
    QTest::newRow("um centavo") << qint64(1) << QStringLiteral("0,01");
    // -5 / 100 is 0 in integer arithmetic and loses the sign, so this row catches a result of
    // 0,05.
    QTest::newRow("menos cinco centavos") << qint64(-5) << QStringLiteral("-0,05");
    QTest::newRow("centenas") << qint64(99999) << QStringLiteral("999,99");
    QTest::newRow("milhar") << qint64(123456) << QStringLiteral("1.234,56");
    QTest::newRow("milhar negativo") << qint64(-123450) << QStringLiteral("-1.234,50");
    QTest::newRow("milhões") << qint64(123456789012) << QStringLiteral("1.234.567.890,12");
    // Além de 2^53 um double já não guarda cada centavo.
    QTest::newRow("2^53 + 1") << qint64(9007199254740993)
                              << QStringLiteral("90.071.992.547.409,93");
    QTest::newRow("maior qint64") << std::numeric_limits<qint64>::max()
                                  << QStringLiteral("92.233.720.368.547.758,07");
    // The smallest qint64 has no positive counterpart: negating it overflows, so the digits cannot
    // come from a plain -centavos.
    QTest::newRow("menor qint64") << std::numeric_limits<qint64>::min()
                                  << QStringLiteral("-92.233.720.368.547.758,08");
}

void TesteTexto::dinheiro()
{
    QFETCH(qint64, centavos);
    QFETCH(QString, reais);
    QCOMPARE(Texto::reais(centavos), reais);
    // The prefix goes before the sign: -5 gives "R$ -0,05".
    QCOMPARE(Texto::dinheiro(centavos), QStringLiteral("R$ ") + reais);
}

void TesteTexto::dinheiroNaoDependeDoLocal()
{
    // A default-built QLocale is a copy of the current default. It is put back before QCOMPARE,
    // which returns from the function on failure and would leave the US locale to the next tests.
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString texto = Texto::dinheiro(123456);
    QLocale::setDefault(antes);
    QCOMPARE(texto, QStringLiteral("R$ 1.234,56"));
}

// Cada forma do percentual; as "do local" seguem o local padrão (aqui o dos
// Estados Unidos, para que se vejam diferentes das em português).
void TesteTexto::percentual_data()
{
    QTest::addColumn<double>("valor");
    // The enum travels as an int and is cast back in percentual().
    QTest::addColumn<int>("forma");
    QTest::addColumn<QString>("esperado");
    using P = Texto::Percentual;
    QTest::newRow("duas casas") << 12.5 << int(P::DuasCasas) << QStringLiteral("12,50");
    QTest::newRow("duas casas, milhar")
        << 1234.567 << int(P::DuasCasas) << QStringLiteral("1.234,57");
    QTest::newRow("duas casas do local")
        << 12.5 << int(P::DuasCasasDoLocal) << QStringLiteral("12.50");
    // Four significant digits, not four decimals: 12.3456 gives 12.35, and 10.0 gives 10 without
    // trailing zeros.
    QTest::newRow("quatro algarismos")
        << 12.3456 << int(P::QuatroAlgarismos) << QStringLiteral("12.35");
    QTest::newRow("quatro algarismos, inteiro")
        << 10.0 << int(P::QuatroAlgarismos) << QStringLiteral("10");
    QTest::newRow("quatro casas") << -1.23456 << int(P::QuatroCasas) << QStringLiteral("-1.2346");
}

void TesteTexto::percentual()
{
    QFETCH(double, valor);
    QFETCH(int, forma);
    QFETCH(QString, esperado);
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString texto = Texto::percentual(valor, Texto::Percentual(forma));
    QLocale::setDefault(antes);
    QCOMPARE(texto, esperado);
}

QTEST_MAIN(TesteTexto)
#include "tst_texto.moc"
