// Os algarismos de um texto, como os guardam CPF, CNPJ, CEP e telefone, e o
// texto do dinheiro e do percentual.
#include "Texto.h"

#include <QtTest>

#include <limits>

class TesteTexto : public QObject
{
    Q_OBJECT

private slots:
    void soDigitos_data();
    void soDigitos();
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
    // Só de 0 a 9: algarismos de outras escritas não contam.
    QTest::newRow("outras escritas") << QStringLiteral("١٢٣ １２ 4") << QStringLiteral("4");
}

void TesteTexto::soDigitos()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(Texto::soDigitos(texto), esperado);
}

void TesteTexto::dinheiro_data()
{
    QTest::addColumn<qint64>("centavos");
    QTest::addColumn<QString>("reais");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0,00");
    QTest::newRow("um centavo") << qint64(1) << QStringLiteral("0,01");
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
    QTest::newRow("menor qint64") << std::numeric_limits<qint64>::min()
                                  << QStringLiteral("-92.233.720.368.547.758,08");
}

void TesteTexto::dinheiro()
{
    QFETCH(qint64, centavos);
    QFETCH(QString, reais);
    QCOMPARE(Texto::reais(centavos), reais);
    QCOMPARE(Texto::dinheiro(centavos), QStringLiteral("R$ ") + reais);
}

void TesteTexto::dinheiroNaoDependeDoLocal()
{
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
    QTest::addColumn<int>("forma");
    QTest::addColumn<QString>("esperado");
    using P = Texto::Percentual;
    QTest::newRow("duas casas") << 12.5 << int(P::DuasCasas) << QStringLiteral("12,50");
    QTest::newRow("duas casas, milhar")
        << 1234.567 << int(P::DuasCasas) << QStringLiteral("1.234,57");
    QTest::newRow("duas casas do local")
        << 12.5 << int(P::DuasCasasDoLocal) << QStringLiteral("12.50");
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
