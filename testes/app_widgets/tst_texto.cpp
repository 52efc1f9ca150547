// Os algarismos de um texto, como os guardam CPF, CNPJ, CEP e telefone.
#include "Texto.h"

#include <QtTest>

class TesteTexto : public QObject
{
    Q_OBJECT

private slots:
    void soDigitos_data();
    void soDigitos();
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

QTEST_MAIN(TesteTexto)
#include "tst_texto.moc"
