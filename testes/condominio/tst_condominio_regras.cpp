/*
 * Checks how Condominio turns configuration, ownership and contracts into charges, with amounts
 * held as whole centavos. Most tests come in pairs: a _data slot lists inputs with the expected
 * result, and the slot of the same name inserts rows by SQL, calls Condominio and compares. The
 * tests share a test database through m_banco, which init() builds and cleanup() drops around
 * every data row. Ids and row counts can therefore be written as constants without one case
 * disturbing another.
 */
#include "Apoio.h"
#include "Condominio.h"
#include "OkExigido.h"
#include "Texto.h"

#include <QTest>

// As regras de cobrança do condomínio com os centavos exatos: configuração,
// quem paga, fundo de reserva, mês anterior, a linha de cotas e o rateio.
class TstCondominioRegras : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, not just once per test function. That is why
    // pagador() can insert contracts 1, 10, 11 and 12 again for each of its six rows.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
    }
    void cleanup() { m_banco.reset(); }

    // Group 5 has no configuration row. That is not a read failure: ok comes back true together
    // with the defaults, which charge a flat quota of 0 with a 2% fine and 1% monthly interest.
    void configSemLinha()
    {
        // Starts false so that the check below passes only when config() itself writes true.
        bool ok = false;
        const Condominio::Config c = Condominio::config(5, &ok);
        QVERIFY(ok);
        QCOMPARE(c.modo, QStringLiteral("fixa"));
        QCOMPARE(c.divisao, QStringLiteral("fracao"));
        QCOMPARE(c.fundoReservaPct, 0.0);
        QCOMPARE(c.multaPct, 2.0);
        QCOMPARE(c.jurosMesPct, 1.0);
        QCOMPARE(c.cotaPadrao, qint64(0));
    }

    // Pairs what is stored with what config() must return. The numeric column is pasted into the
    // SQL as four literals, so a row decides for itself whether the quota is a number or quoted
    // text such as '350.00'.
    void configLida_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("divisao");
        QTest::addColumn<QString>("numeros"); // fundo, multa, juros, cota
        QTest::addColumn<QString>("modoLido");
        QTest::addColumn<QString>("divisaoLida");
        QTest::addColumn<QString>("lidos");
        // The stored mode is matched with its case, so "Rateio" falls back to "fixa". The quota
        // '350.00' is read as 35000 centavos.
        QTest::newRow("Rateio com maiúscula") << "Rateio"
                                              << "igual"
                                              << "5, 2, 1, '350.00'"
                                              << "fixa"
                                              << "igual"
                                              << "5|2|1|35000";
        // An unknown division falls back to "fracao" while the valid mode beside it is kept, so
        // one bad value does not reset the row.
        QTest::newRow("divisão desconhecida") << "rateio"
                                              << "partes"
                                              << "0, 2, 1, 0"
                                              << "rateio"
                                              << "fracao"
                                              << "0|2|1|0";
        // Percentages are held within 0 to 100 and the quota at 0 or more: 150 becomes 100, -3
        // becomes 0, 101 becomes 100 and -10.00 becomes 0.
        QTest::newRow("fora dos limites") << "fixa"
                                          << "fracao"
                                          << "150, -3, 101, '-10.00'"
                                          << "fixa"
                                          << "fracao"
                                          << "100|0|100|0";
    }
    void configLida()
    {
        QFETCH(QString, modo);
        QFETCH(QString, divisao);
        QFETCH(QString, numeros);
        QFETCH(QString, modoLido);
        QFETCH(QString, divisaoLida);
        QFETCH(QString, lidos);
        // arg() fills in %1 before the statement runs, while the two question marks stay and are
        // bound to modo and divisao.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO condominio_config (id_grupo, modo, divisao, "
                                          "fundo_reserva_pct, multa_pct, juros_mes_pct, "
                                          "cota_padrao) VALUES (7, ?, ?, %1)")
                               .arg(numeros),
            {modo, divisao}));
        const Condominio::Config c = Condominio::config(7, OkExigido());
        QCOMPARE(c.modo, modoLido);
        QCOMPARE(c.divisao, divisaoLida);
        // arg() writes a double without trailing zeros, so 5.0 appears as "5" and the quota
        // appears in centavos.
        QCOMPARE(QStringLiteral("%1|%2|%3|%4")
                     .arg(c.fundoReservaPct)
                     .arg(c.multaPct)
                     .arg(c.jurosMesPct)
                     .arg(c.cotaPadrao),
            lidos);
    }

    // Saving applies the same fallbacks and limits as reading, so values out of range do not reach
    // the table. The SQL reads the columns directly, which keeps config() from hiding what was
    // really written.
    void configGravada()
    {
        Condominio::Config c;
        c.modo = QStringLiteral("Rateio");
        c.divisao = QStringLiteral("partes");
        c.multaPct = 150;
        c.fundoReservaPct = -5;
        c.jurosMesPct = 1.5;
        c.cotaPadrao = -1000;
        QVERIFY(Condominio::salvarConfig(3, c));
        // Os números vão como texto de duas casas; a coluna os guarda como número.
        QCOMPARE(Apoio::texto("SELECT modo, divisao, fundo_reserva_pct, multa_pct, juros_mes_pct, "
                              "cota_padrao FROM condominio_config WHERE id_grupo = 3"),
            QStringLiteral("fixa|fracao|0|100|1.5|0"));
        // The second save for group 3 must replace its row. The query below has no WHERE and
        // counts the whole table, so an extra row would show as 2. The 12345 centavos are stored
        // as 123.45 and read back as 12345.
        c.modo = QStringLiteral("rateio");
        c.divisao = QStringLiteral("igual");
        c.cotaPadrao = 12345;
        QVERIFY(Condominio::salvarConfig(3, c));
        QCOMPARE(Apoio::texto("SELECT modo, divisao, cota_padrao, COUNT(*) FROM condominio_config"),
            QStringLiteral("rateio|igual|123.45|1"));
        QCOMPARE(Condominio::config(3, OkExigido()).cotaPadrao, qint64(12345));
    }

    // The rows follow the order of choice: the responsible person given, then a tenant of an
    // active contract, then the owner with the largest share, and 0 when nobody is found.
    void pagador_data()
    {
        QTest::addColumn<qint64>("imovel");
        QTest::addColumn<qint64>("responsavel");
        QTest::addColumn<qint64>("esperado");
        // The given person wins although property 1 has both tenants and an owner.
        QTest::newRow("responsável 57 com a unidade alugada")
            << qint64(1) << qint64(57) << qint64(57);
        // Guarantor 8 was recorded first but is not a tenant, and tenant 4 was recorded before 2.
        // The result is 4, so recording order decides and not the lower id.
        QTest::newRow("o primeiro locatário do contrato") << qint64(1) << qint64(0) << qint64(4);
        // Contract 10 has the lower id, but the people of contract 11 were inserted first, so the
        // answer is 9 and not 3.
        QTest::newRow("dois contratos ativos: o gravado antes")
            << qint64(2) << qint64(0) << qint64(9);
        // The contract of property 3 has ended, so its tenant 1 is ignored and the choice falls to
        // the owners.
        QTest::newRow("dono de 70% (o outro tem 30%)") << qint64(3) << qint64(0) << qint64(6);
        // Persons 8 and 5 hold 50% each and 8 was inserted first, so this row shows that the lower
        // id settles a tie.
        QTest::newRow("donos empatados: o de menor id") << qint64(4) << qint64(0) << qint64(5);
        QTest::newRow("ninguém") << qint64(5) << qint64(0) << qint64(0);
    }
    void pagador()
    {
        QFETCH(qint64, imovel);
        QFETCH(qint64, responsavel);
        QFETCH(qint64, esperado);
        // Imóvel 1: contrato ativo com 4 e depois 2 (e o dono 7); imóvel 2: contratos
        // 11 e 10 ativos, as pessoas do 11 gravadas antes; imóvel 3: donos 7 (30%) e
        // 6 (70%), contrato encerrado; imóvel 4: donos 8 e 5 com 50%; imóvel 5: nada.
        QVERIFY(Apoio::sql("INSERT INTO contratos (id, id_imovel, situacao) VALUES "
                           "(1, 1, 'ativo'), (10, 2, 'ativo'), (11, 2, 'ativo'), "
                           "(12, 3, 'encerrado')"));
        QVERIFY(Apoio::sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES "
                           "(1, 8, 'fiador'), (1, 4, 'locatario'), (1, 2, 'locatario'), "
                           "(11, 9, 'locatario'), (10, 3, 'locatario'), (12, 1, 'locatario')"));
        QVERIFY(Apoio::sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) "
                           "VALUES (1, 7, 100), (3, 7, 30), (3, 6, 70), (4, 8, 50), (4, 5, 50)"));
        bool ok = false;
        QCOMPARE(Condominio::pagador(imovel, responsavel, &ok), esperado);
        QVERIFY(ok);
        // pagadorPadrao() takes no responsible person, so it can match only in the rows that pass
        // 0. For property 1 it gives 4 even where the case above expects 57.
        if (responsavel == 0)
            QCOMPARE(Condominio::pagadorPadrao(imovel, OkExigido()), esperado);
    }

    // The fund is rounded to the nearest centavo. 33333 at 7% is 2333.31 and gives 2333, 7 at 7.5%
    // is 0.525 and gives 1, and 123456 at 2.5% is 3086.4 and gives 3086.
    void fundoReserva_data()
    {
        QTest::addColumn<qint64>("cota");
        QTest::addColumn<double>("pct");
        QTest::addColumn<qint64>("fundo");
        QTest::newRow("333,33 a 7%") << qint64(33333) << 7.0 << qint64(2333);
        QTest::newRow("0,07 a 7,5%") << qint64(7) << 7.5 << qint64(1);
        QTest::newRow("1.234,56 a 2,5%") << qint64(123456) << 2.5 << qint64(3086);
        QTest::newRow("cota 0") << qint64(0) << 7.0 << qint64(0);
        QTest::newRow("0%") << qint64(33333) << 0.0 << qint64(0);
    }
    void fundoReserva()
    {
        QFETCH(qint64, cota);
        QFETCH(double, pct);
        QFETCH(qint64, fundo);
        QCOMPARE(Condominio::fundoReserva(cota, pct), fundo);
    }

    // The text must be exactly a year and a month. Month 13 is refused instead of rolling into the
    // next year, and refused input gives an empty string.
    void competenciaAnterior_data()
    {
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("anterior");
        QTest::newRow("virada do ano") << "2025-01"
                                       << "2024-12";
        QTest::newRow("meio do ano") << "2025-07"
                                     << "2025-06";
        QTest::newRow("mês 13") << "2025-13"
                                << "";
        QTest::newRow("vazio") << ""
                               << "";
        QTest::newRow("data inteira") << "2025-01-15"
                                      << "";
    }
    void competenciaAnterior()
    {
        QFETCH(QString, mes);
        QFETCH(QString, anterior);
        QCOMPARE(Condominio::competenciaAnterior(mes), anterior);
    }

    // garantirCota() must find the quota row of property 9 even when it is inactive. It returns id
    // 40, inserts no second row and leaves ativo at 0, so a unit taken out of charging stays out.
    void garantirCotaNaLinhaInativa()
    {
        QVERIFY(Apoio::sql("INSERT INTO cotas (id, id_imovel, id_responsavel, ativo) VALUES "
                           "(40, 9, 0, 0)"));
        QCOMPARE(Condominio::garantirCota(9), qint64(40));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM cotas").toInt(), 1);
        QCOMPARE(Apoio::valor("SELECT ativo FROM cotas WHERE id = 40").toInt(), 0);
    }

    // Each unit is packed as id:fraction:owner:quota, separated by spaces. The expected text lists
    // units by ascending id, because the result is a QMap and iterates in key order.
    void ratear_data()
    {
        QTest::addColumn<QString>("unidades"); // id:fração:dono(0 = sem):cota(-1 sem, 0/1 ativo)
        QTest::addColumn<QString>("divisao");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("esperado"); // id=centavos, ou o erro
        const QString semFracao = QStringLiteral(
            "as unidades não têm fração ideal (em Imóveis); cadastre as frações ou divida em "
            "partes iguais");
        const QString ninguem = QStringLiteral("o condomínio não tem unidades cobradas (com dono, "
                                               "inquilino ou quem paga, em Cotas de condomínio)");
        // The exact parts are 20.2, 40.4 and 40.4 centavos. Rounded down they sum to 100, and the
        // spare centavo goes to unit 2, whose remainder beats that of unit 1 and ties with unit 3.
        QTest::newRow("20/40/40 de 1,01") << "1:20:1:-1 2:40:1:-1 3:40:1:-1"
                                          << "fracao" << qint64(101) << "1=20 2=41 3=40";
        // Fractions are weighed against their own sum and need not reach 100: 10/50 and 40/50 of
        // 10000 give 2000 and 8000.
        QTest::newRow("frações somando 50") << "1:10:1:-1 2:40:1:-1"
                                            << "fracao" << qint64(10000) << "1=2000 2=8000";
        // Unit 2 has no owner, so its 25 leaves the sum as well. The other two halve 10001, and
        // unit 1 takes the odd centavo.
        QTest::newRow("sem quem pague fica fora") << "1:25:1:-1 2:25:0:-1 3:25:1:-1"
                                                  << "fracao" << qint64(10001) << "1=5001 3=5000";
        // Unit 3 has no quota row and is still charged; only the inactive row of unit 2 excludes.
        // The weights are then 25 and 50, which split 300 into 100 and 200.
        QTest::newRow("cota inativa fica fora") << "1:25:1:1 2:25:1:0 3:50:1:-1"
                                                << "fracao" << qint64(300) << "1=100 3=200";
        // Equal division ignores the zero fractions. Ten centavos over three units is 3 each, and
        // the one left over goes to the first.
        QTest::newRow("0,10 em partes iguais") << "1:0:1:-1 2:0:1:-1 3:0:1:-1"
                                               << "igual" << qint64(10) << "1=4 2=3 3=3";
        QTest::newRow("todas as frações 0") << "1:0:1:-1 2:0:1:-1"
                                            << "fracao" << qint64(100) << semFracao;
        // Unit 1 has nobody to pay and unit 2 has an inactive quota, so nothing is left to charge
        // and the message about units is expected.
        QTest::newRow("ninguém paga") << "1:50:0:-1 2:50:1:0"
                                      << "igual" << qint64(100) << ninguem;
    }
    void ratear()
    {
        QFETCH(QString, unidades);
        QFETCH(QString, divisao);
        QFETCH(qint64, total);
        QFETCH(QString, esperado);
        // For "1:25:1:0" this inserts unit 1 with fraction 25, gives it owner 77 and adds a quota
        // row with ativo 0. A last field of -1 adds no quota row.
        for (const QString& u : unidades.split(QLatin1Char(' '))) {
            const QStringList p = u.split(QLatin1Char(':'));
            QVERIFY(Apoio::sql("INSERT INTO imoveis (id, id_grupo, ativo, fracao_ideal) VALUES "
                               "(?, 1, 1, ?)",
                {p.at(0).toLongLong(), p.at(1).toDouble()}));
            if (p.at(2) == QLatin1String("1"))
                QVERIFY(Apoio::sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) "
                                   "VALUES (?, 77)",
                    {p.at(0).toLongLong()}));
            if (p.at(3) != QLatin1String("-1"))
                QVERIFY(Apoio::sql("INSERT INTO cotas (id_imovel, id_responsavel, ativo) VALUES "
                                   "(?, 0, ?)",
                    {p.at(0).toLongLong(), p.at(3).toInt()}));
        }
        // Uma unidade inativa de fração grande não entra.
        QVERIFY(Apoio::sql("INSERT INTO imoveis (id, id_grupo, ativo, fracao_ideal) VALUES "
                           "(99, 1, 0, 90)"));
        // Unit 99 gets an owner so that being inactive is the one thing keeping it out. Its
        // fraction of 90 would shift every split by fraction and would hide the case where all
        // fractions are zero.
        QVERIFY(
            Apoio::sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (99, 77)"));
        QString erro;
        const QMap<qint64, qint64> r = Condominio::ratear(1, divisao, &erro, total);
        QStringList partes;
        qint64 soma = 0;
        for (auto it = r.cbegin(); it != r.cend(); ++it) {
            partes << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
            soma += it.value();
        }
        // An empty map means the split was refused, so the same column can hold either the shares
        // or the message.
        QCOMPARE(r.isEmpty() ? erro : partes.join(QLatin1Char(' ')), esperado);
        // The shares must add up to the amount split, so no centavo is lost or created by
        // rounding.
        if (!r.isEmpty())
            QCOMPARE(soma, total);
    }

    // Pins the number of categories and the positions 0, 10 and 13, so adding, removing or moving
    // an entry shows up here.
    void categorias()
    {
        const QStringList c = Condominio::categoriasDespesa();
        QCOMPARE(c.size(), 14);
        QCOMPARE(c.first(), QStringLiteral("Água"));
        QCOMPARE(c.at(10), QStringLiteral("Portaria / segurança"));
        QCOMPARE(c.last(), QStringLiteral("Outras"));
    }

    // The minus sign comes after the currency symbol and survives when the whole part is zero: -5
    // gives "R$ -0,05". The last row is beyond the range of a 32-bit integer.
    void reais_data()
    {
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("milhar") << qint64(123456) << "R$ 1.234,56";
        QTest::newRow("zero") << qint64(0) << "R$ 0,00";
        QTest::newRow("negativo") << qint64(-5) << "R$ -0,05";
        QTest::newRow("milhões") << qint64(100000000001) << "R$ 1.000.000.000,01";
    }
    void reais()
    {
        QFETCH(qint64, centavos);
        QFETCH(QString, texto);
        QCOMPARE(Texto::dinheiro(centavos), texto);
    }

private:
    // Holds the database between init() and cleanup(); it is null outside a test.
    std::unique_ptr<Apoio::BancoTeste> m_banco;
};

// A QCoreApplication is enough because these tests create no widgets.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before the tests run so that text formatted with the default locale does not follow the
    // machine's settings.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TstCondominioRegras t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_condominio_regras.moc"
