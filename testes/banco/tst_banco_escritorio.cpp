/*
 * Builds the small office twice in one test database and checks both the ids handed back and the
 * rows read with SQL. The counts and sums are read between the two builds, because the second
 * build adds rows to the same tables and would change them.
 */
#include "Apoio.h"
#include "DbLocal.h"
#include "Escritorio.h"

#include <QSqlQuery>
#include <QTest>

// O escritório pequeno dos testes grava o que o seu cabeçalho descreve.
class TstBancoEscritorio : public QObject
{
    Q_OBJECT

private slots:
    void montarPequeno()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        Apoio::Escritorio::Pequeno e;
        QString erro;
        QVERIFY2(Apoio::Escritorio::montarPequeno(&e, &erro), qPrintable(erro));
        QCOMPARE(e.pessoas.size(), 5);
        QCOMPARE(e.imoveis.size(), 4);
        QCOMPARE(e.contratos.size(), 3);
        QCOMPARE(e.lancamentos.size(), 9);

        QSqlQuery q;
        // The inner ORDER BY sets the order of the joined names, using the key expression that
        // DbLocal supplies.
        QVERIFY(q.exec(QStringLiteral("SELECT group_concat(nome, ';') FROM (SELECT nome FROM "
                                      "pessoas ORDER BY ")
            + DbLocal::chaveOrdenacao(QStringLiteral("nome")) + QLatin1Char(')')));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(),
            QStringLiteral("Ana Souza;Bruno Lima;Carla Dias;Diego Alves;Érica Nunes"));

        // Values become whole cents before the sum, so the comparison is exact: 150000 + 220000 +
        // 123456 = 493456. Groups come in text order, aberto before pago, and 3 + 6 accounts for
        // the 9 entries.
        QVERIFY(q.exec(QStringLiteral(
            "SELECT situacao, COUNT(*), SUM(CAST(ROUND(valor * 100) AS INTEGER)) FROM lancamentos "
            "GROUP BY situacao ORDER BY situacao")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("aberto"));
        QCOMPARE(q.value(1).toInt(), 3);
        QCOMPARE(q.value(2).toLongLong(), 150000 + 220000 + 123456);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("pago"));
        QCOMPARE(q.value(1).toInt(), 6);

        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM contrato_pessoas cp JOIN contratos c "
                                      "ON c.id = cp.id_contrato WHERE cp.papel = 'locatario'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);

        // Um segundo escritório no mesmo banco continua os ids.
        Apoio::Escritorio::Pequeno outro;
        // Reusing the database shows that montarPequeno does not depend on empty tables or fixed
        // ids.
        QVERIFY2(Apoio::Escritorio::montarPequeno(&outro, &erro), qPrintable(erro));
        QCOMPARE(outro.pessoas.first(), e.pessoas.last() + 1);
    }
};

QTEST_GUILESS_MAIN(TstBancoEscritorio)
#include "tst_banco_escritorio.moc"
