/*
 * Checks the yearly rent totals of InformeIr against the 2024 office that EscritorioInforme writes
 * to a test database. Each test gets a new Ambiente, changes rows or tables through Apoio::sql
 * when it needs to, and compares what calcularAno returns for owners or for tenants. Amounts are
 * whole cents and months are numbers from 1 to 12. The remembered people live outside Ambiente, so
 * they can outlast one test's database; calcularAno and esquecerPessoas are what empty them.
 */
#include "Apoio.h"
#include "EscritorioInforme.h"
#include "InformeIr.h"
#include "OkExigido.h"

#include <QtTest>

#include <memory>

// A conta do ano do informe, nas duas visões, sobre o escritório de teste.
class TstInformeAno : public QObject
{
    Q_OBJECT

    std::unique_ptr<EscritorioInforme::Ambiente> m_ambiente;

    // Uma pessoa por linha e os seus contratos embaixo, para comparar de uma vez.
    static QString resumo(const QList<InformeIr::Pessoa>& lista)
    {
        // Totals and months are printed as rent/fee in cents, so "3:50000/5000" is March with R$
        // 500,00 of rent and R$ 50,00 of fee. List order is kept, which makes the comparison check
        // sorting too.
        QStringList linhas;
        for (const InformeIr::Pessoa& p : lista) {
            linhas << QStringLiteral("%1 %2 [%3] %4/%5")
                          .arg(p.id)
                          .arg(p.nome, p.cpfCnpj)
                          .arg(p.totalAluguel)
                          .arg(p.totalTaxa);
            for (const InformeIr::Contrato& c : p.contratos) {
                QStringList meses;
                for (const InformeIr::Mes& m : c.meses)
                    meses << QStringLiteral("%1:%2/%3").arg(m.mes).arg(m.aluguel).arg(m.taxa);
                // In "%5%" the second sign is literal and prints as "50%". The signs in a
                // counterparty such as "(50,00%)" are followed by a parenthesis, not a digit, so
                // the later arg calls do not take them for markers.
                linhas << QStringLiteral("  %1 %2 | %3 | [%4] %5% | %6")
                              .arg(c.idContrato)
                              .arg(c.imovel, c.contraparte, c.documentos)
                              .arg(c.percentual)
                              .arg(meses.join(QLatin1Char(' ')));
            }
        }
        return linhas.join(QLatin1Char('\n'));
    }

private slots:
    void init()
    {
        // Qt calls init before each row of a table as well as before each plain test, so a table
        // dropped by one row is back for the next.
        m_ambiente = std::make_unique<EscritorioInforme::Ambiente>();
        QString erro;
        QVERIFY2(m_ambiente->comecar(&erro), qPrintable(erro));
    }
    // Releasing here closes the old environment before the next init. Otherwise the assignment
    // there would build the new Ambiente while the old one still existed.
    void cleanup() { m_ambiente.reset(); }

    void ano_data()
    {
        QTest::addColumn<int>("ano");
        QTest::addColumn<bool>("proprietarios");
        QTest::addColumn<QString>("esperado");
        // Ana: metade do Apto 101 (1.000,00 em março dá 500,00 e 50,00 de taxa;
        // em junho duas partes de 50,005, cada uma ao centavo) e a Casa 7 com
        // parte 0, que vale 100 % (a multa de maio soma no mês).
        QTest::newRow("proprietários 2024")
            << 2024 << true
            << "1 Ana Souza [529.982.247-25] 263002/23240\n"
               "  10 Apto 101 - Edifício Aurora | Carla Dias; Érica Nunes | "
               "[123.456.789-09; 390.533.447-05] 50% | 3:50000/5000 6:10002/1000 12:50000/5000\n"
               "  20 Casa 7 - Rua das Acácias, 45 | Diego Alves | [111.444.777-35] 100% | "
               "5:153000/12240\n"
               "2 Bruno Lima [] 360002/36000\n"
               "  10 Apto 101 - Edifício Aurora | Carla Dias; Érica Nunes | "
               "[123.456.789-09; 390.533.447-05] 50% | 3:50000/5000 6:10002/1000 12:50000/5000\n"
               "  30 Casa 1 - Residencial Ipê | Diego Alves | [111.444.777-35] 100% | "
               "1:120000/12000\n"
               "  40 Casa 1 - Residencial Ipê | Érica Nunes | [390.533.447-05] 100% | "
               "9:130000/13000";
        // Tenants are whoever paid: contract 10 lists only Carla as tenant, yet Érica appears for
        // her payment in June. Each gets the full amount paid and no fee, whatever the owners'
        // shares. Carla has 100000 + 10001 + 100000 = 210001. A missing document keeps its place,
        // hence "[529.982.247-25; ]" for Ana and Bruno.
        QTest::newRow("inquilinos 2024")
            << 2024 << false
            << "3 Carla Dias [123.456.789-09] 210001/0\n"
               "  10 Apto 101 - Edifício Aurora | Ana Souza (50,00%); Bruno Lima (50,00%) | "
               "[529.982.247-25; ] 100% | 3:100000/0 6:10001/0 12:100000/0\n"
               "4 Diego Alves [111.444.777-35] 273000/0\n"
               "  20 Casa 7 - Rua das Acácias, 45 | Ana Souza | [529.982.247-25] 100% | "
               "5:153000/0\n"
               "  30 Casa 1 - Residencial Ipê | Bruno Lima | [] 100% | 1:120000/0\n"
               "5 Érica Nunes [390.533.447-05] 140001/0\n"
               "  10 Apto 101 - Edifício Aurora | Ana Souza (50,00%); Bruno Lima (50,00%) | "
               "[529.982.247-25; ] 100% | 6:10001/0\n"
               "  40 Casa 1 - Residencial Ipê | Bruno Lima | [] 100% | 9:130000/0";
        // O aluguel de dezembro pago em 5 de janeiro entra no ano seguinte.
        QTest::newRow("inquilinos 2025")
            << 2025 << false
            << "3 Carla Dias [123.456.789-09] 100000/0\n"
               "  10 Apto 101 - Edifício Aurora | Ana Souza (50,00%); Bruno Lima (50,00%) | "
               "[529.982.247-25; ] 100% | 1:100000/0";
        // The contracts begin in 2023, so 2022 gives an empty list. It must come with an empty
        // error, which is how a caller tells it from a failed query.
        QTest::newRow("ano sem pagamento") << 2022 << true << "";
    }
    void ano()
    {
        QFETCH(int, ano);
        QFETCH(bool, proprietarios);
        QFETCH(QString, esperado);
        // Starts with text so that the last check proves a successful run clears the message, not
        // merely that it leaves it alone.
        QString erro = QStringLiteral("antes");
        QCOMPARE(resumo(InformeIr::calcularAno(ano, proprietarios, &erro)), esperado);
        QCOMPARE(erro, QString());
    }

    // Dois donos de 100 % recebem cada um o valor todo; 99,995 % já não mostra a parte.
    void partesNaoNormalizadas()
    {
        // Both owners of Apto 101 now hold 100 %, and shares are not scaled to add up to 100.
        // March therefore gives 100000 to each, where the 50 % shares gave 50000.
        QVERIFY(
            Apoio::sql("UPDATE imovel_proprietarios SET percentual = 100 WHERE id_imovel = 101"));
        QVERIFY(Apoio::sql("UPDATE imovel_proprietarios SET percentual = 99.995 WHERE id_imovel = "
                           "103"));
        const QList<InformeIr::Pessoa> donos = InformeIr::calcularAno(2024, true);
        QCOMPARE(donos.size(), 2);
        QCOMPARE(donos.at(0).contratos.at(0).meses.at(0).aluguel, qint64(100000));
        QCOMPARE(donos.at(1).contratos.at(0).meses.at(0).aluguel, qint64(100000));
        const QList<InformeIr::Pessoa> inquilinos = InformeIr::calcularAno(2024, false);
        // Index 1 is Diego and his second contract is 30, in the house owned by Bruno. At 99.995 %
        // the name stands without a share, as it also does for the two owners of 100 % below.
        QCOMPARE(inquilinos.at(1).contratos.at(1).contraparte, QStringLiteral("Bruno Lima"));
        QCOMPARE(
            inquilinos.at(0).contratos.at(0).contraparte, QStringLiteral("Ana Souza; Bruno Lima"));
    }

    // Imóvel sem dono: fora do informe dos proprietários, e no do inquilino sem locador.
    void imovelSemDono()
    {
        QVERIFY(Apoio::sql("DELETE FROM imovel_proprietarios WHERE id_imovel = 102"));
        const QList<InformeIr::Pessoa> donos = InformeIr::calcularAno(2024, true);
        QCOMPARE(donos.at(0).contratos.size(), 1);
        // Ana loses the whole of contract 20: 263002 - 153000 = 110002, which is her half of Apto
        // 101.
        QCOMPARE(donos.at(0).totalAluguel, qint64(110002));
        const QList<InformeIr::Pessoa> inquilinos = InformeIr::calcularAno(2024, false);
        QCOMPARE(inquilinos.at(1).contratos.at(0).idContrato, qint64(20));
        QCOMPARE(inquilinos.at(1).contratos.at(0).contraparte, QString());
        QCOMPARE(inquilinos.at(1).contratos.at(0).documentos, QString());
    }

    // Quem não existe mais fica sem nome (e vem primeiro na ordem do nome).
    void pessoaQueSumiu()
    {
        QVERIFY(Apoio::sql("DELETE FROM pessoas WHERE id = 4"));
        const QList<InformeIr::Pessoa> inquilinos = InformeIr::calcularAno(2024, false);
        // Deleting the person leaves the payments in place, so Diego still counts among the three
        // tenants, known only by his id.
        QCOMPARE(inquilinos.size(), 3);
        QCOMPARE(inquilinos.at(0).id, qint64(4));
        QCOMPARE(inquilinos.at(0).nome, QString());
        QCOMPARE(inquilinos.at(0).cpfCnpj, QString());
    }

    // Uma consulta que falha não é "nenhum aluguel": a conta diz o erro.
    void consultaQueFalha_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::newRow("contratos") << "DROP TABLE contratos";
        QTest::newRow("proprietários") << "DROP TABLE imovel_proprietarios";
        QTest::newRow("pessoas") << "DROP TABLE pessoas";
    }
    void consultaQueFalha()
    {
        QFETCH(QString, comando);
        QVERIFY(Apoio::sql(comando));
        QString erro;
        // One failing table empties the whole result. The totals found before the failure are not
        // returned, because a partial list could pass for a complete one.
        QVERIFY(InformeIr::calcularAno(2024, true, &erro).isEmpty());
        QVERIFY2(erro.contains(QStringLiteral("no such table")), qPrintable(erro));
        // The error pointer is optional; without it the failure shows only as an empty list.
        QVERIFY(InformeIr::calcularAno(2024, false).isEmpty());
    }

    // O nome vem da memória até a próxima conta do ano, que a esvazia.
    void memoriaDasPessoas()
    {
        QCOMPARE(InformeIr::dadosPessoa(1, OkExigido()).nome, QStringLiteral("Ana Souza"));
        QVERIFY(Apoio::sql("UPDATE pessoas SET nome = 'Ana Souza Reis' WHERE id = 1"));
        // The table already says "Ana Souza Reis", but the first reading is still answered from
        // memory.
        QCOMPARE(InformeIr::dadosPessoa(1, OkExigido()).nome, QStringLiteral("Ana Souza"));
        QCOMPARE(InformeIr::dadosPessoa(99, OkExigido()).nome, QString());
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (99, 'Nova')"));
        // A falta também fica guardada.
        QCOMPARE(InformeIr::dadosPessoa(99, OkExigido()).nome, QString());
        // The yearly calculation forgets everyone before it reads, so Ana's new name shows up, and
        // the remembered absence of person 99 is gone for the next line.
        QCOMPARE(InformeIr::calcularAno(2024, true).at(0).nome, QStringLiteral("Ana Souza Reis"));
        QCOMPARE(InformeIr::dadosPessoa(99, OkExigido()).nome, QStringLiteral("Nova"));
        QVERIFY(Apoio::sql("UPDATE pessoas SET nome = 'Nova Reis' WHERE id = 99"));
        InformeIr::esquecerPessoas();
        QCOMPARE(InformeIr::dadosPessoa(99, OkExigido()).nome, QStringLiteral("Nova Reis"));
    }

    // Uma leitura que falha não é uma pessoa sem nome, nem fica guardada como tal.
    void pessoaQueNaoLe()
    {
        // An earlier test may have left person 1 in memory, and then the lookup below would
        // succeed without touching the renamed table.
        InformeIr::esquecerPessoas();
        QVERIFY(Apoio::sql("ALTER TABLE pessoas RENAME TO pessoas_fora"));
        bool ok = true;
        QString erro;
        const InformeIr::DadosPessoa d = InformeIr::dadosPessoa(1, &ok, &erro);
        QVERIFY(!ok);
        QVERIFY2(erro.contains(QStringLiteral("no such table")), qPrintable(erro));
        QCOMPARE(d.nome, QString());
        QVERIFY(Apoio::sql("ALTER TABLE pessoas_fora RENAME TO pessoas"));
        // With the table back, the same id is read properly, which shows that the failed attempt
        // was not remembered as an empty person.
        QCOMPARE(InformeIr::dadosPessoa(1, OkExigido()).nome, QStringLiteral("Ana Souza"));
        QCOMPARE(InformeIr::dadosPessoa(1, OkExigido()).cpfCnpj, QStringLiteral("529.982.247-25"));
    }

    void proprietarios()
    {
        const QList<InformeIr::Proprietario> p = InformeIr::proprietarios(101, OkExigido());
        QCOMPARE(p.size(), 2);
        QCOMPARE(p.at(0).idPessoa, qint64(1));
        QCOMPARE(p.at(0).percentual, 50.0);
        // The stored share is 0, and it is read as 100. NULL gets the same treatment below, so
        // callers receive a usable percentage in both cases.
        QCOMPARE(InformeIr::proprietarios(102, OkExigido()).at(0).percentual, 100.0);
        QVERIFY(
            Apoio::sql("UPDATE imovel_proprietarios SET percentual = NULL WHERE id_imovel = 103"));
        QCOMPARE(InformeIr::proprietarios(103, OkExigido()).at(0).percentual, 100.0);
        // An unknown property gives an empty list with a successful reading. The failed query
        // below gives an empty list too, so only ok tells the two apart.
        QVERIFY(InformeIr::proprietarios(999, OkExigido()).isEmpty());
        // Uma leitura que falha não é um imóvel sem donos.
        QVERIFY(Apoio::sql("ALTER TABLE imovel_proprietarios RENAME TO imovel_proprietarios_fora"));
        bool ok = true;
        QVERIFY(InformeIr::proprietarios(101, &ok).isEmpty());
        QVERIFY(!ok);
    }

    void somarMes()
    {
        InformeIr::Pessoa p;
        // Asking for a contract creates it when the person has none with that id and returns a
        // reference to the stored entry. The sums made through c are then visible through
        // p.contrato(7).
        InformeIr::Contrato& c = p.contrato(7);
        QCOMPARE(c.percentual, 100.0);
        c.somarMes(5, 100, 10);
        c.somarMes(3, 50, 5);
        c.somarMes(5, 1, 0);
        // The two calls for month 5 merge into one entry, 100 + 1 = 101. Months stay in the order
        // they were first added, so 5 comes before 3.
        QCOMPARE(p.contrato(7).meses.size(), 2);
        QCOMPARE(p.contrato(7).meses.at(0).mes, 5);
        QCOMPARE(p.contrato(7).meses.at(0).aluguel, qint64(101));
        QCOMPARE(p.contrato(7).totalAluguel(), qint64(151));
        // The fees add up apart from the rent: 10 + 5 + 0 = 15.
        QCOMPARE(p.contrato(7).totalTaxa(), qint64(15));
        QCOMPARE(p.contratos.size(), 1);
        // A new id adds an entry, which may move the stored contracts in memory. The reference c
        // is not used after this point.
        p.contrato(8);
        QCOMPARE(p.contratos.size(), 2);
        QCOMPARE(InformeIr::Contrato().totalAluguel(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TstInformeAno)
#include "tst_informe_ano.moc"
