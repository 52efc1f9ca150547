/*
 * Checks the month, due-date and monthly-charge rules of Lancamentos, and its queries on entries
 * and contract charges, against a test database. The rules share one table: datas_data names an
 * operation and gives its arguments as text, and datas turns each row into a call and compares the
 * outcome as text. The other database tests insert rows with plain SQL, call Lancamentos and check
 * the ok flag as well as the value, because a failed read must be told apart from a default. Some
 * rename a column, drop a table or add a refusing trigger to reach the failure paths.
 */
#include "Apoio.h"
#include "CfgApp.h"
#include "Lancamentos.h"
#include "OkExigido.h"

#include <QLocale>
#include <QSqlQuery>
#include <QTest>

// Competência, vencimentos e a duração das cobranças mensais numa tabela só;
// ao lado, a forma do aluguel do contrato e o teste de já lançado.
class TstLancamentosDatas : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. It sets the default locale of the whole process, so text
    // formatted through that default does not vary with the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Qt Test calls datas once per row built here. The meaning of args depends on operacao, and
    // datas reads the list by fixed index, so a row with too few arguments would index past its
    // end.
    void datas_data()
    {
        // operação; argumentos (o último da cota é a configuração vencimento_mes,
        // "-" para sem linha); o resultado como texto.
        QTest::addColumn<QString>("operacao");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("esperado");
        const QString v = QStringLiteral("vencimento");
        // The day is cut to the last one of the target month: 31 in February 2025 becomes 28. With
        // "antecipado" the due date falls in the competência month itself.
        QTest::newRow("fevereiro curto, antecipado")
            << v << QStringList{"2025-02", "31", "antecipado"} << "2025-02-28";
        // With "vencido" the due date moves to the following month, and the cut uses that month's
        // length: January 2024 leads to February 2024, a leap year, so 31 becomes 29.
        QTest::newRow("bissexto, vencido")
            << v << QStringList{"2024-01", "31", "vencido"} << "2024-02-29";
        QTest::newRow("virada do ano")
            << v << QStringList{"2025-12", "10", "vencido"} << "2026-01-10";
        // Days below 1 are raised to 1 and do not roll back into the previous month: 0 gives
        // 2025-04-01, and -4 in the next row gives 2025-03-01.
        QTest::newRow("dia 0") << v << QStringList{"2025-03", "0", "vencido"} << "2025-04-01";
        QTest::newRow("dia negativo")
            << v << QStringList{"2025-03", "-4", "antecipado"} << "2025-03-01";
        // An impossible month yields an invalid QDate, whose ISO text is empty; that is what the
        // empty expected value stands for.
        QTest::newRow("mês 13") << v << QStringList{"2025-13", "10", "vencido"} << "";
        // The comparison is case-sensitive. Any form tested other than the exact "antecipado", the
        // empty one included, is treated as paid in arrears and goes to the next month.
        QTest::newRow("Antecipado com maiúscula")
            << v << QStringList{"2025-03", "10", "Antecipado"} << "2025-04-10";
        QTest::newRow("forma vazia") << v << QStringList{"2025-03", "10", ""} << "2025-04-10";
        const QString c = QStringLiteral("vencimentoCota");
        // Without a vencimento_mes row the cota falls due in the month after its competência:
        // 2025-03 with day 5 gives 2025-04-05.
        QTest::newRow("cota sem configuração")
            << c << QStringList{"2025-03", "5", "-"} << "2025-04-05";
        QTest::newRow("cota proprio")
            << c << QStringList{"2025-03", "5", "proprio"} << "2025-03-05";
        // Once a row exists, only the exact lowercase "seguinte" moves the date on; "Seguinte"
        // stays in March just like "proprio". An absent row and an unrecognised value therefore
        // lead to different months.
        QTest::newRow("cota Seguinte")
            << c << QStringList{"2025-03", "5", "Seguinte"} << "2025-03-05";
        QTest::newRow("cota seguinte")
            << c << QStringList{"2025-03", "5", "seguinte"} << "2025-04-05";
        const QString m = QStringLiteral("mesesEntre");
        // The result is the second month minus the first, across the year boundary: November 2024
        // to February 2025 is 3, and swapping the arguments gives -3.
        QTest::newRow("meses adiante") << m << QStringList{"2024-11", "2025-02"} << "3";
        QTest::newRow("meses atrás") << m << QStringList{"2025-02", "2024-11"} << "-3";
        QTest::newRow("mês anterior") << m << QStringList{"2025-02", "2025-01"} << "-1";
        // "2025-2" lacks the zero and counts as invalid, which also returns -1. The number alone
        // does not separate a malformed month from the previous one.
        QTest::newRow("meses inválido") << m << QStringList{"2025-2", "2025-03"} << "-1";
        QTest::newRow("mesmo mês") << m << QStringList{"2025-03", "2025-03"} << "0";
        const QString k = QStringLiteral("competenciaCurta");
        QTest::newRow("curta") << k << QStringList{"2025-03"} << "03/2025";
        QTest::newRow("curta vazia") << k << QStringList{""} << "";
        // Text that is not a competência comes back unchanged, so the screen still shows what was
        // stored. The long form does the same with "2025-00" below.
        QTest::newRow("curta nome do mês") << k << QStringList{"março"} << "março";
        const QString x = QStringLiteral("competenciaPorExtenso");
        QTest::newRow("por extenso") << x << QStringList{"2025-03"} << "março de 2025";
        QTest::newRow("por extenso inválido") << x << QStringList{"2025-00"} << "2025-00";
        // cobraNoMes: valor em centavos, início, parcelas, competência.
        const QString e = QStringLiteral("cobraNoMes");
        // A charge with no value is not due, even with an empty start and no limit on parcelas.
        QTest::newRow("valor 0") << e << QStringList{"0", "", "0", "2025-03"} << "false";
        QTest::newRow("3 parcelas, 1ª")
            << e << QStringList{"100", "2025-03", "3", "2025-03"} << "true";
        // The start month is the first instalment, so three from 2025-03 cover March, April and
        // May. May is offset 2 and still due; June is offset 3 and is not.
        QTest::newRow("3 parcelas, 3ª")
            << e << QStringList{"100", "2025-03", "3", "2025-05"} << "true";
        QTest::newRow("3 parcelas, antes")
            << e << QStringList{"100", "2025-03", "3", "2025-02"} << "false";
        QTest::newRow("3 parcelas, depois")
            << e << QStringList{"100", "2025-03", "3", "2025-06"} << "false";
        // Zero parcelas means no end, and an empty start means no lower bound, as the 2019 row
        // shows.
        QTest::newRow("sem fim") << e << QStringList{"100", "2025-03", "0", "2031-07"} << "true";
        QTest::newRow("sem início") << e << QStringList{"100", "", "0", "2019-01"} << "true";
        // A malformed start differs from an empty one: the charge is not due, even in the month
        // the text seems to name.
        QTest::newRow("início inválido")
            << e << QStringList{"100", "2025-3", "0", "2025-03"} << "false";
        // descricaoParcelas: início, parcelas ("hoje" conta do mês corrente).
        const QString d = QStringLiteral("descricaoParcelas");
        QTest::newRow("enquanto durar")
            << d << QStringList{"2025-03", "0"} << "enquanto durar o contrato";
        QTest::newRow("uma parcela")
            << d << QStringList{"2025-03", "1"} << "1 parcela, até 03/2025";
        // The last month is the start plus parcelas minus one: March plus 9 is December, so ten
        // instalments end in 12/2025.
        QTest::newRow("dez parcelas")
            << d << QStringList{"2025-03", "10"} << "10 parcelas, até 12/2025";
        // With no start the current month is the first instalment, so two of them end next month.
        // The expected text is worked out from today's date because a fixed month would soon be
        // out of date.
        QTest::newRow("sem início conta de hoje")
            << d << QStringList{"", "2"}
            << QStringLiteral("2 parcelas, até %1")
                   .arg(QDate::currentDate().addMonths(1).toString("MM/yyyy"));
    }
    void datas()
    {
        QFETCH(QString, operacao);
        QFETCH(QStringList, args);
        QFETCH(QString, esperado);
        // Built in each call, that is, once per table row, even for operations that only do date
        // arithmetic.
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QString obtido;
        if (operacao == "vencimento") {
            obtido
                = Lancamentos::vencimento(args[0], args[1].toInt(), args[2]).toString(Qt::ISODate);
        } else if (operacao == "vencimentoCota") {
            // "-" writes nothing, which is how the row without configuration reaches the default
            // branch of vencimentoCota. The setting must be written before the call that reads it.
            if (args[2] != "-")
                CfgApp::gravar("vencimento_mes", args[2]);
            obtido = Lancamentos::vencimentoCota(args[0], args[1].toInt()).toString(Qt::ISODate);
        } else if (operacao == "mesesEntre") {
            obtido = QString::number(Lancamentos::mesesEntre(args[0], args[1]));
        } else if (operacao == "competenciaCurta") {
            obtido = Lancamentos::competenciaCurta(args[0]);
        } else if (operacao == "competenciaPorExtenso") {
            obtido = Lancamentos::competenciaPorExtenso(args[0]);
        } else if (operacao == "cobraNoMes") {
            // Only the fields the rule depends on are filled in; the rest of the Encargo keeps its
            // defaults. The value is in centavos.
            Lancamentos::Encargo enc;
            enc.valor = args[0].toLongLong();
            enc.inicio = args[1];
            enc.parcelas = args[2].toInt();
            obtido = enc.cobraNoMes(args[3]) ? "true" : "false";
        } else if (operacao == "descricaoParcelas") {
            Lancamentos::Encargo enc;
            enc.inicio = args[0];
            enc.parcelas = args[1].toInt();
            obtido = Lancamentos::descricaoParcelas(enc);
        } else {
            // A mistyped operation name in the table fails here instead of comparing an empty
            // obtido, which could match a row that expects empty text.
            QFAIL("operação desconhecida");
        }
        QCOMPARE(obtido, esperado);
    }

    // A leitura rápida das datas do banco dá o que o leitor de formatos daria,
    // também no que não é data ou vem fora da forma de sempre.
    void dataDoBanco_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("data");
        QTest::newRow("comum") << "2025-03-21" << QDate(2025, 3, 21);
        QTest::newRow("bissexto") << "2024-02-29" << QDate(2024, 2, 29);
        // Dates the calendar lacks must give an invalid QDate and not slide to a neighbouring day
        // such as 1 March.
        QTest::newRow("29 de fevereiro sem ser bissexto") << "2025-02-29" << QDate();
        QTest::newRow("dia 31 de abril") << "2025-04-31" << QDate();
        QTest::newRow("mês 13") << "2025-13-01" << QDate();
        QTest::newRow("mês 00") << "2025-00-10" << QDate();
        QTest::newRow("dia 00") << "2025-01-00" << QDate();
        // QDate has no year zero, so this one is invalid while year 1 in the next row is accepted.
        QTest::newRow("ano 0000") << "0000-01-01" << QDate();
        QTest::newRow("ano 0001") << "0001-01-01" << QDate(1, 1, 1);
        QTest::newRow("vazio") << "" << QDate();
        QTest::newRow("sem zeros") << "2025-3-5" << QDate();
        QTest::newRow("com hora") << "2025-03-21 10:00:00" << QDate();
        // This row and the four after it have ten characters, the same as a good date. Checking
        // the length alone would let them through; the separators and each digit have to be
        // checked too.
        QTest::newRow("barras") << "2025/03/21" << QDate();
        QTest::newRow("espaço no fim") << "2025-03-2 " << QDate();
        QTest::newRow("letra") << "2025-0a-21" << QDate();
        // U+0661 is a digit in Unicode but not one of 0 to 9, so a general digit test would accept
        // it where this reader must not.
        QTest::newRow("algarismo árabe") << QStringLiteral("2025-03-2\u0661") << QDate();
        QTest::newRow("sinal") << "+025-03-21" << QDate();
    }
    void dataDoBanco()
    {
        QFETCH(QString, texto);
        QFETCH(QDate, data);
        QCOMPARE(Lancamentos::dataDoBanco(texto), data);
        // The second comparison ties the reader to QDate::fromString itself. If the table and Qt
        // ever disagreed on a text, one of the two checks would fail.
        QCOMPARE(Lancamentos::dataDoBanco(texto),
            QDate::fromString(texto, QStringLiteral("yyyy-MM-dd")));
    }

    // Follows the setting through its states in order: absent, "proprio", "seguinte", then a
    // refused write. Each step relies on the value left by the one before.
    void definirVencimentoDaCota()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        bool ok = false;
        // No row exists yet: the answer is the default, true, and ok is also true because absence
        // is not a read failure.
        QVERIFY(Lancamentos::cotaVenceNoMesSeguinte(&ok, nullptr));
        QVERIFY(ok);
        QVERIFY(Lancamentos::definirCotaVenceNoMesSeguinte(false));
        QCOMPARE(Apoio::cfg("vencimento_mes"), QStringLiteral("proprio"));
        QVERIFY(!Lancamentos::cotaVenceNoMesSeguinte(&ok, nullptr));
        QVERIFY(ok);
        QVERIFY(Lancamentos::definirCotaVenceNoMesSeguinte(true));
        QCOMPARE(Apoio::cfg("vencimento_mes"), QStringLiteral("seguinte"));
        // Uma gravação recusada chega a quem chamou, com o motivo.
        QVERIFY(Apoio::sql("CREATE TRIGGER recusa BEFORE INSERT ON cfg_app BEGIN SELECT "
                           "RAISE(ABORT, 'recusado'); END"));
        // Both triggers are needed for the write to be refused whether it is done as an insert or
        // as an update of the existing row.
        QVERIFY(Apoio::sql("CREATE TRIGGER recusa2 BEFORE UPDATE ON cfg_app BEGIN SELECT "
                           "RAISE(ABORT, 'recusado'); END"));
        QString erro;
        QVERIFY(!Lancamentos::definirCotaVenceNoMesSeguinte(false, &erro));
        QVERIFY2(erro.contains("recusado"), qPrintable(erro));
        // The refused change to false must leave "seguinte" in place, so the read still succeeds
        // and still answers true.
        QVERIFY(Lancamentos::cotaVenceNoMesSeguinte(&ok, nullptr));
        QVERIFY(ok);
    }

    void formaDoAluguel_data()
    {
        QTest::addColumn<qint64>("contrato");
        QTest::addColumn<QString>("quebra");
        QTest::addColumn<QString>("forma"); // "-": não lida
        QTest::newRow("antecipado") << qint64(1) << ""
                                    << "antecipado";
        // Contract 2 holds "Antecipado" with a capital, which is read as "vencido". The empty form
        // and a contract with no row get that same default, with ok true.
        QTest::newRow("maiúscula") << qint64(2) << ""
                                   << "vencido";
        QTest::newRow("vazia") << qint64(3) << ""
                               << "vencido";
        QTest::newRow("sem contrato") << qint64(99) << ""
                                      << "vencido";
        // Renaming the column makes the query itself fail. ok must then be false, since returning
        // the default would pass off an unread form as "vencido".
        QTest::newRow("que não se lê")
            << qint64(1) << "ALTER TABLE contratos RENAME COLUMN forma_aluguel TO forma_fora"
            << "-";
    }
    void formaDoAluguel()
    {
        QFETCH(qint64, contrato);
        QFETCH(QString, quebra);
        QFETCH(QString, forma);
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QSqlQuery q;
        QVERIFY(q.exec("INSERT INTO contratos (id, id_imovel, forma_aluguel) VALUES "
                       "(1, 1, 'antecipado'), (2, 1, 'Antecipado'), (3, 1, '')"));
        // Has to come after the insert, which names forma_aluguel and would fail on the renamed
        // column.
        if (!quebra.isEmpty())
            QVERIFY(Apoio::sql(quebra));
        bool ok = false;
        const QString lida = Lancamentos::formaAluguel(contrato, &ok);
        // The returned text counts only when ok is true; a failed read is turned into "-" to match
        // the table.
        QCOMPARE(ok ? lida : QStringLiteral("-"), forma);
    }

    void jaLancado()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QSqlQuery q;
        // The number 7 is used both as a contract (entries 1 to 3) and as a cota (entry 4), so a
        // lookup in the wrong column gives a wrong answer.
        QVERIFY(q.exec("INSERT INTO lancamentos (id, competencia, id_pessoa, id_contrato, id_cota, "
                       "tipo, situacao) VALUES (1, '2025-03', 1, 7, 0, 'aluguel', 'aberto'), "
                       "(2, '2025-04', 1, 7, 0, 'aluguel', 'pago'), "
                       "(3, '2025-05', 1, 7, 0, 'aluguel', 'cancelado'), "
                       "(4, '2025-03', 1, 0, 7, 'condominio', 'aberto')"));
        bool ok = false;
        QVERIFY(Lancamentos::existe("id_contrato", 7, "2025-03", "aluguel", &ok) && ok);
        QVERIFY(Lancamentos::existe("id_contrato", 7, "2025-04", "aluguel", OkExigido()));
        // A cancelled entry does not count as already launched, so the month can be charged again;
        // the open and paid ones above do count. ok stays true because the query ran.
        QVERIFY(!Lancamentos::existe("id_contrato", 7, "2025-05", "aluguel", &ok));
        QVERIFY(ok);
        // Entry 4 is a condominio of March, but its 7 is in id_cota, so searching by id_contrato
        // must not find it.
        QVERIFY(!Lancamentos::existe("id_contrato", 7, "2025-03", "condominio", OkExigido()));
        QVERIFY(Lancamentos::existe("id_cota", 7, "2025-03", "condominio", OkExigido()));
        // Só as duas colunas do programa vão para o texto do SQL.
        QVERIFY(!Lancamentos::existe("1 = 1 OR id_contrato", 7, "2025-03", "aluguel", &ok));
        // A refused column is reported as a failure through ok; false alone would read as "not
        // launched yet".
        QVERIFY(!ok);
    }

    // Saving replaces a contract's whole list: charges with a known id are updated, new ones are
    // inserted, and those left out are deleted. Here 6 is kept, 5 is left out and one is new,
    // while 7 belongs to contract 2.
    void salvarCobrancas()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QSqlQuery q;
        QVERIFY(q.exec("INSERT INTO contrato_encargos (id, id_contrato, tipo, valor) VALUES "
                       "(5, 1, 'iptu', 10), (6, 1, 'agua', 20), (7, 2, 'luz', 30)"));
        Lancamentos::Encargo mantida;
        mantida.id = 6;
        mantida.tipo = "agua";
        // Spaces at both ends are trimmed on saving, but the double space inside is the user's
        // text and stays.
        mantida.descricao = "  Água  da rua ";
        mantida.valor = 123450;
        mantida.inicio = "2025-03";
        mantida.parcelas = 2;
        Lancamentos::Encargo nova;
        nova.tipo = "seguro";
        nova.valor = 999;
        // A negative count is stored as 0, the value that means no end.
        nova.parcelas = -3;
        nova.repassar = false;
        QString erro;
        // The caller opens and commits the transaction around this save, so the deletion, update
        // and insertion take effect together.
        QVERIFY(QSqlDatabase::database().transaction());
        QVERIFY2(Lancamentos::salvarEncargos(1, {mantida, nova}, &erro), qPrintable(erro));
        QVERIFY(QSqlDatabase::database().commit());
        const QList<Lancamentos::Encargo> lidas = Lancamentos::encargosDoContrato(1, OkExigido());
        QCOMPARE(lidas.size(), 2);
        QCOMPARE(lidas[0].id, qint64(6));
        QCOMPARE(lidas[0].descricao, QStringLiteral("Água  da rua"));
        QCOMPARE(lidas[0].valor, qint64(123450));
        QCOMPARE(lidas[0].parcelas, 2);
        // 7 is the highest id seeded, so a greater one shows that the new charge got its own row
        // and did not reuse 5.
        QVERIFY(lidas[1].id > 7);
        QCOMPARE(lidas[1].tipo, QStringLiteral("seguro"));
        QCOMPARE(lidas[1].parcelas, 0);
        QCOMPARE(lidas[1].repassar, false);
        QCOMPARE(lidas[1].inicio, QString());
        // A lista vazia apaga as do contrato e não mexe nas de outro.
        QVERIFY(Lancamentos::salvarEncargos(1, {}, &erro));
        QVERIFY(Lancamentos::encargosDoContrato(1, OkExigido()).isEmpty());
        QCOMPARE(Lancamentos::encargosDoContrato(2, OkExigido()).size(), 1);
        // Sem conseguir ler as atuais, não grava nada.
        QVERIFY(q.exec("DROP TABLE contrato_encargos"));
        QVERIFY(!Lancamentos::salvarEncargos(2, {nova}, &erro));
        QVERIFY(!erro.isEmpty());
    }
};

// Supplies a main() with QCoreApplication, so no display is needed. The .moc included after it is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TstLancamentosDatas)
#include "tst_lancamentos_datas.moc"
