/*
 * Tests how a condominium's costs are split in whole cents, who pays a unit's share, and how the
 * unit's row in cotas is found or created. The pure arithmetic is checked first, against fixed
 * tables and seeded random input. The later tests insert rows into a test database and call
 * Condominio on them. Several of those also drop a table, or read the ok flag or error text, to
 * tell "nothing there" from "could not be read".
 */
#include "Apoio.h"
#include "Condominio.h"
#include "Dinheiro.h"
#include "OkExigido.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// O rateio em centavos inteiros, quem paga a cota e a linha de cota da unidade.
namespace {

using Apoio::sql;

qint64 soma(const QList<qint64>& l)
{
    qint64 s = 0;
    for (qint64 v : l)
        s += v;
    return s;
}

// Cada parte é a conta exata cortada ao centavo, menos a primeira das maiores,
// que leva o que sobrou; a soma é o total.
void conferirPartes(qint64 total, const QList<qint64>& pesos, const QList<qint64>& partes)
{
    // The sizes are compared first because the loops below index partes by the positions of pesos.
    // A failed check returns only from this helper, so the caller has to ask whether the test has
    // failed.
    QCOMPARE(partes.size(), pesos.size());
    QCOMPARE(soma(partes), total);
    // 128 bits hold the product of any two qint64 values, so total times weight cannot overflow
    // before the division.
    __int128 somaPesos = 0;
    for (qint64 p : pesos)
        somaPesos += p;
    QList<qint64> cortadas;
    // Integer division cuts toward zero. The weights must not add up to zero here, or this divides
    // by zero; the random test draws them from 1 upwards.
    for (qint64 p : pesos)
        cortadas.append(qint64(static_cast<__int128>(total) * p / somaPesos));
    // The strict comparison keeps the first of equal parts. For 100 split by 1, 3, 3 the cuts are
    // 14, 42, 42, so index 1 is chosen and takes the 2 left over: 14, 44, 42.
    int maior = 0;
    for (int i = 1; i < cortadas.size(); ++i)
        if (cortadas.at(i) > cortadas.at(maior))
            maior = i;
    for (int i = 0; i < partes.size(); ++i) {
        if (i == maior)
            QCOMPARE(partes.at(i), cortadas.at(i) + (total - soma(cortadas)));
        else
            QCOMPARE(partes.at(i), cortadas.at(i));
        // Cortada ao centavo: menos de um centavo abaixo da conta exata.
        const __int128 exato100 = static_cast<__int128>(total) * pesos.at(i);
        // Both bounds are multiplied out instead of divided, so they stay exact. They hold for
        // totals of zero or more; with a negative total the cut lands above the exact value.
        QVERIFY(static_cast<__int128>(cortadas.at(i)) * somaPesos <= exato100);
        QVERIFY(static_cast<__int128>(cortadas.at(i) + 1) * somaPesos > exato100);
    }
}

} // namespace

class TstCondominioRateio : public QObject
{
    Q_OBJECT

private slots:
    void partes_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<qint64>>("pesos");
        QTest::addColumn<QList<qint64>>("esperado");
        QTest::newRow("29/71 de R$ 1,00")
            << qint64(100) << QList<qint64>{290000, 710000} << QList<qint64>{29, 71};
        // 10000 / 3 is cut to 3333 three times, which makes 9999; the missing cent goes to the
        // first part.
        QTest::newRow("R$ 100,00 em três")
            << qint64(10000) << QList<qint64>{1, 1, 1} << QList<qint64>{3334, 3333, 3333};
        QTest::newRow("R$ 0,10 em três")
            << qint64(10) << QList<qint64>{1, 1, 1} << QList<qint64>{4, 3, 3};
        QTest::newRow("sobra para a primeira das maiores")
            << qint64(100) << QList<qint64>{1, 3, 3} << QList<qint64>{14, 44, 42};
        QTest::newRow("peso zero") << qint64(500) << QList<qint64>{0, 1} << QList<qint64>{0, 500};
        // With no weight to divide by, the expected parts are all zero, so this is the one row
        // whose parts do not add up to the total.
        QTest::newRow("soma dos pesos zero")
            << qint64(500) << QList<qint64>{0, 0} << QList<qint64>{0, 0};
        // The cut goes toward zero here too: -3 three times is -9, and the remaining -1 makes the
        // first part -4.
        QTest::newRow("negativo") << qint64(-10) << QList<qint64>{1, 1, 1}
                                  << QList<qint64>{-4, -3, -3};
    }
    void partes()
    {
        QFETCH(qint64, total);
        QFETCH(QList<qint64>, pesos);
        QFETCH(QList<qint64>, esperado);
        QCOMPARE(Dinheiro::repartir(total, pesos), esperado);
    }

    void partesAoAcaso()
    {
        // The fixed seed repeats the same sequence on each run, so a failing round can be
        // reproduced.
        QRandomGenerator gerador(20250317);
        for (int rodada = 0; rodada < 2000; ++rodada) {
            const qint64 total = gerador.bounded(qint64(1), qint64(1000000000));
            const int n = gerador.bounded(1, 60);
            QList<qint64> pesos;
            // One round in three gives all units weight 1, which forces the tie between largest
            // parts that random weights would seldom produce.
            bool igual = rodada % 3 == 0;
            for (int i = 0; i < n; ++i)
                pesos.append(igual ? 1 : gerador.bounded(qint64(1), qint64(1000000)));
            const QList<qint64> partes = Dinheiro::repartir(total, pesos);
            conferirPartes(total, pesos, partes);
            // Stops at the first failing round and prints its input; without this the loop would
            // go on after the helper had returned early.
            if (QTest::currentTestFailed()) {
                qWarning() << "total" << total << "pesos" << pesos;
                return;
            }
        }
    }

    void fundoDeReserva_data()
    {
        QTest::addColumn<qint64>("cota");
        QTest::addColumn<double>("pct");
        QTest::addColumn<qint64>("fundo");
        QTest::newRow("10% de 350") << qint64(35000) << 10.0 << qint64(3500);
        // 2.5% of 33333 is 833.325 cents, rounded to 833. The next row is exactly half a cent (5%
        // of 10) and goes up to 1.
        QTest::newRow("2,5% de 333,33") << qint64(33333) << 2.5 << qint64(833);
        QTest::newRow("metade sobe") << qint64(10) << 5.0 << qint64(1);
        QTest::newRow("0%") << qint64(35000) << 0.0 << qint64(0);
        QTest::newRow("cota 0") << qint64(0) << 10.0 << qint64(0);
        QTest::newRow("negativo") << qint64(35000) << -1.0 << qint64(0);
    }
    void fundoDeReserva()
    {
        QFETCH(qint64, cota);
        QFETCH(double, pct);
        QFETCH(qint64, fundo);
        QCOMPARE(Condominio::fundoReserva(cota, pct), fundo);
    }

    void cotaEMeses()
    {
        // A second argument of 0 means no value of its own, so the first one applies; otherwise
        // the second replaces it.
        QCOMPARE(Condominio::valorDaCota(35000, 0), qint64(35000));
        QCOMPARE(Condominio::valorDaCota(35000, 41000), qint64(41000));
        // January steps back into December of the year before. A month outside 1 to 12, or an
        // empty text, gives an empty string.
        QCOMPARE(Condominio::competenciaAnterior("2025-01"), QStringLiteral("2024-12"));
        QCOMPARE(Condominio::competenciaAnterior("2025-03"), QStringLiteral("2025-02"));
        QCOMPARE(Condominio::competenciaAnterior("2025-13"), QString());
        QCOMPARE(Condominio::competenciaAnterior(""), QString());
    }

    void pagador_data()
    {
        QTest::addColumn<qint64>("imovel");
        QTest::addColumn<qint64>("responsavel");
        QTest::addColumn<qint64>("pagador");
        // The explicit payer wins even though property 1 has an active tenant.
        QTest::newRow("responsável") << qint64(1) << qint64(9) << qint64(9);
        // Person 4 is expected although tenant 2 has a lower id, because 4 was inserted first. The
        // guarantor 8 comes before both but is skipped for the role, and tenant 3 belongs to an
        // ended contract.
        QTest::newRow("primeiro locatário de contrato ativo")
            << qint64(1) << qint64(0) << qint64(4);
        QTest::newRow("dono de maior percentual") << qint64(2) << qint64(0) << qint64(6);
        QTest::newRow("empate: menor id") << qint64(3) << qint64(0) << qint64(5);
        // Property 4 has no contract and no owner, and -1 counts as no explicit payer, so the
        // answer is 0.
        QTest::newRow("ninguém") << qint64(4) << qint64(-1) << qint64(0);
    }
    void pagador()
    {
        QFETCH(qint64, imovel);
        QFETCH(qint64, responsavel);
        QFETCH(qint64, pagador);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // Imóvel 1: contrato encerrado de 3, ativo com 4 e depois 2; imóvel 2: donos 7
        // (30%) e 6 (70%), contrato encerrado; imóvel 3: donos 8 e 5 com 50%.
        QVERIFY(sql("INSERT INTO contratos (id, id_imovel, situacao) VALUES (1, 1, 'encerrado'), "
                    "(2, 1, 'ativo'), (3, 2, 'encerrado')"));
        QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES "
                    "(1, 3, 'locatario'), (2, 8, 'fiador'), (2, 4, 'locatario'), "
                    "(2, 2, 'locatario'), (3, 1, 'locatario')"));
        QVERIFY(sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES "
                    "(1, 7, 100), (2, 7, 30), (2, 6, 70), (3, 8, 50), (3, 5, 50)"));
        bool ok = false;
        QCOMPARE(Condominio::pagador(imovel, responsavel, &ok), pagador);
        // Must hold for the row with payer 0 as well: finding nobody is a valid answer, not a
        // failed read.
        QVERIFY(ok);
    }

    void ratearDoGrupo()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        // Grupo 1: unidades 10 (0,29) e 11 (0,71) com dono; 12 sem quem pague; 13
        // inativa; 14 com cota inativa. Grupo 2: sem frações. Grupo 3: sem unidades.
        QVERIFY(sql("INSERT INTO imoveis (id, id_grupo, ativo, fracao_ideal) VALUES "
                    "(10, 1, 1, 0.29), (11, 1, 1, 0.71), (12, 1, 1, 0.5), (13, 1, 0, 0.5), "
                    "(14, 1, 1, 0.5), (20, 2, 1, 0), (21, 2, 1, 0)"));
        QVERIFY(sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES "
                    "(10, 1), (11, 1), (13, 1), (14, 1), (20, 1), (21, 1)"));
        // Unit 14 has an owner, so only this inactive row keeps it out of the split.
        QVERIFY(
            sql("INSERT INTO cotas (id, id_imovel, id_responsavel, ativo) VALUES (1, 14, 0, 0)"));
        QString erro;
        // Only units 10 and 11 count and their fractions add up to 1, giving 29 and 71. Letting in
        // any of the 0.5 fractions of units 12 to 14 would change both figures.
        QMap<qint64, qint64> r = Condominio::ratear(1, "fracao", &erro, 100);
        QCOMPARE(r, (QMap<qint64, qint64>{{10, 29}, {11, 71}}));
        r = Condominio::ratear(1, "igual", &erro, 10);
        QCOMPARE(r, (QMap<qint64, qint64>{{10, 5}, {11, 5}}));
        // Fractions that are all zero give an empty map and a message, not a map of zeros; the
        // same group can still be split equally below.
        QVERIFY(Condominio::ratear(2, "fracao", &erro, 100).isEmpty());
        QCOMPARE(erro,
            QStringLiteral("as unidades não têm fração ideal (em Imóveis); cadastre as "
                           "frações ou divida em partes iguais"));
        // 101 / 2 is cut to 50 for each unit, and the odd cent goes to unit 20, the first.
        QCOMPARE(
            Condominio::ratear(2, "igual", &erro, 101), (QMap<qint64, qint64>{{20, 51}, {21, 50}}));
        QVERIFY(Condominio::ratear(3, "igual", &erro, 100).isEmpty());
        QCOMPARE(erro,
            QStringLiteral("o condomínio não tem unidades cobradas (com dono, inquilino "
                           "ou quem paga, em Cotas de condomínio)"));
    }

    void despesas()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QVERIFY(
            sql("INSERT INTO condominio_despesas (id_grupo, competencia, valor, rateavel) "
                "VALUES (1, '2025-02', '0.10', 1), (1, '2025-02', '0.20', 1), "
                "(1, '2025-02', '5.00', 0), (1, '2025-03', '7.00', 1), (2, '2025-02', '1', 1)"));
        bool ok = false;
        // With true only the rows marked rateavel count: 10 + 20 = 30 cents. With false the 5.00
        // joins them, making 530. The other month and the other group stay out of both.
        QCOMPARE(Condominio::totalDespesas(1, "2025-02", true, &ok), qint64(30));
        QVERIFY(ok);
        QCOMPARE(Condominio::totalDespesas(1, "2025-02", false, OkExigido()), qint64(530));
        QCOMPARE(Condominio::totalDespesas(1, "2025-04", false, OkExigido()), qint64(0));
        // With the table gone the total is 0, just as for a month without expenses; only ok tells
        // the two apart. It was left true above, so the failing call itself has to clear it.
        QVERIFY(sql("DROP TABLE condominio_despesas"));
        QCOMPARE(Condominio::totalDespesas(1, "2025-02", true, &ok), qint64(0));
        QVERIFY(!ok);
    }

    void garantirCota()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        // Unit 5 has two rows, with the higher id inserted first, to show that the lowest id is
        // returned and not the first one stored.
        QVERIFY(
            sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (8, 5, 0), (3, 5, 0)"));
        QCOMPARE(Condominio::garantirCota(5), qint64(3));
        // Unit 6 has no row, so the call creates one; the second call must find that same row
        // instead of adding another.
        const qint64 nova = Condominio::garantirCota(6);
        QVERIFY(nova > 8);
        QCOMPARE(Condominio::garantirCota(6), nova);
        QVERIFY(sql("DROP TABLE cotas"));
        QString erro;
        QCOMPARE(Condominio::garantirCota(7, &erro), qint64(0));
        QVERIFY(!erro.isEmpty());
    }
};

// Nothing here needs widgets, so the test runs without a GUI application. The moc include below is
// needed because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TstCondominioRateio)
#include "tst_condominio_rateio.moc"
