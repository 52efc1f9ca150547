/*
 * Checks the adjustment rules without any window: which contracts are due in a month, how twelve
 * monthly rates become one percentage, how the new rent is rounded, and what is written when it is
 * applied. Before each test, init creates a new database with its seeded contracts closed; most
 * database tests then call contrato to add contract 100 with the dates and index they need.
 * Amounts are whole cents in the rules and decimal numbers in the tables, so expected values
 * appear in both forms. Results are read back by SQL, with columns joined by a bar.
 */
#include "Apoio.h"
#include "Escritorio.h"
#include "Imoveis.h"
#include "OkExigido.h"
#include "Reajustes.h"
#include "Texto.h"

#include <QFile>
#include <QtTest>

using Apoio::sql;
using Apoio::texto;

// As regras do reajuste: quem faz aniversário no mês, o acumulado dos 12
// meses, o novo aluguel e a gravação do reajuste.
class TesteReajustesRegras : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init();
    // Dropping the database also discards the triggers and renamed tables that some tests leave
    // behind.
    void cleanup() { banco.reset(); }
    void contratosDoMes_data();
    void contratosDoMes();
    void candidatoTrazImovelLocatariosEAluguel();
    void leituraQueFalha_data();
    void leituraQueFalha();
    void indices();
    void novoAluguel_data();
    void novoAluguel();
    void compor_data();
    void compor();
    void acumularUmMilVira();
    void aplicarGravaContratoEHistorico();
    void aplicarComZeroGravaOHistorico();
    void segundoReajusteRecusado();
    void inclusaoQueFalhaDeixaOAluguel();
    void contratoAusenteOuEncerrado();
    void textos();

private:
    // Contrato 100 no Casa 2 com Carla e Érica, o único ativo.
    void contrato(const QString& inicio, int mesReajuste, const QString& ultimo,
        const QString& indice, double aluguel = 1000.0);

    // Has to be open before esc is filled, since esc holds the ids of the records seeded into it.
    std::unique_ptr<Apoio::BancoTeste> banco;
    Apoio::Escritorio::Pequeno esc;
};

void TesteReajustesRegras::init()
{
    banco = std::make_unique<Apoio::BancoTeste>();
    QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    QString erro;
    QVERIFY2(Apoio::Escritorio::montarPequeno(&esc, &erro), qPrintable(erro));
    // Closed contracts are not listed, so the seeded ones can't mix with contract 100. They remain
    // useful as examples of a contract that is no longer active.
    QVERIFY(sql("UPDATE contratos SET situacao = 'encerrado'"));
}

void TesteReajustesRegras::contrato(const QString& inicio, int mesReajuste, const QString& ultimo,
    const QString& indice, double aluguel)
{
    // An empty ultimo means never adjusted, and mesReajuste 0 means that the month of the start
    // date is used. The contract is active through the default of situacao.
    QVERIFY(sql("INSERT INTO contratos (id, id_imovel, inicio, mes_reajuste, ultimo_reajuste, "
                "indice_reajuste, valor_aluguel) VALUES (100, ?, ?, ?, ?, ?, ?)",
        {esc.imoveis[3], inicio, mesReajuste, ultimo, indice, aluguel}));
    // Érica gravada antes de Carla: a lista ordena pelo nome.
    QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (100, ?, "
                "'locatario'), (100, ?, 'locatario'), (100, ?, 'fiador')",
        {esc.pessoas[4], esc.pessoas[2], esc.pessoas[3]}));
}

void TesteReajustesRegras::contratosDoMes_data()
{
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<int>("mesReajuste");
    QTest::addColumn<QString>("ultimo");
    QTest::addColumn<QString>("indice");
    QTest::addColumn<QDate>("mes");
    QTest::addColumn<bool>("candidato");

    // With mesReajuste at 0 the contract is due in the month of its start date, whatever the day:
    // a start on 31/05/2023 counts in May 2024, while one on 01/06/2023 waits for June.
    const QDate maio24(2024, 5, 1);
    QTest::newRow("20/05/2023 em maio de 2024") << "2023-05-20" << 0 << ""
                                                << "IGP-M" << maio24 << true;
    QTest::newRow("20/05/2023 em abril de 2024") << "2023-05-20" << 0 << ""
                                                 << "IGP-M" << QDate(2024, 4, 1) << false;
    QTest::newRow("20/05/2023 em junho de 2024") << "2023-05-20" << 0 << ""
                                                 << "IGP-M" << QDate(2024, 6, 1) << false;
    QTest::newRow("31/05/2023 em maio de 2024") << "2023-05-31" << 0 << ""
                                                << "IGP-M" << maio24 << true;
    QTest::newRow("01/06/2023 em maio de 2024") << "2023-06-01" << 0 << ""
                                                << "IGP-M" << maio24 << false;
    QTest::newRow("01/06/2023 em junho de 2024") << "2023-06-01" << 0 << ""
                                                 << "IGP-M" << QDate(2024, 6, 1) << true;
    // The chosen month matches, but from 05/2023 to 03/2024 only 10 months have passed, so the
    // first March is skipped. By March 2025 there are 22 and the contract is listed.
    QTest::newRow("mês 3, início 10/05/2023, em março de 2024")
        << "2023-05-10" << 3 << ""
        << "IGP-M" << QDate(2024, 3, 1) << false;
    QTest::newRow("mês 3, início 10/05/2023, em março de 2025")
        << "2023-05-10" << 3 << ""
        << "IGP-M" << QDate(2025, 3, 1) << true;
    QTest::newRow("reajustado 10/05/2024, em maio de 2025") << "2023-05-10" << 0 << "2024-05-10"
                                                            << "IGP-M" << QDate(2025, 5, 1) << true;
    // A late adjustment in July 2024 leaves 10 months until May 2025, so that anniversary is
    // passed over and the next one, in May 2026, is accepted. The wait counts from the last
    // adjustment, not from the start date.
    QTest::newRow("reajustado 15/07/2024, em maio de 2025")
        << "2023-05-10" << 0 << "2024-07-15"
        << "IGP-M" << QDate(2025, 5, 1) << false;
    QTest::newRow("reajustado 15/07/2024, em maio de 2026") << "2023-05-10" << 0 << "2024-07-15"
                                                            << "IGP-M" << QDate(2026, 5, 1) << true;
    // A month outside the valid range does not fall back to the start date. If it did, this
    // contract, started in May, would be listed.
    QTest::newRow("mês acima de 12") << "2023-05-10" << 13 << ""
                                     << "IGP-M" << maio24 << false;
    QTest::newRow("índice nenhum") << "2023-05-20" << 0 << ""
                                   << "nenhum" << maio24 << false;
    QTest::newRow("índice vazio") << "2023-05-20" << 0 << ""
                                  << "" << maio24 << false;
    // The comparison with "nenhum" is exact: a trailing space makes it a different index and the
    // contract is listed. The lower case ipca passes as well, although it has no series to look
    // up.
    QTest::newRow("\"nenhum \" com espaço") << "2023-05-20" << 0 << ""
                                            << "nenhum " << maio24 << true;
    QTest::newRow("ipca minúsculo") << "2023-05-20" << 0 << ""
                                    << "ipca" << maio24 << true;
    // The chosen month is May, the one asked for, yet without a readable start date the contract
    // stays out, since the elapsed months can't be counted.
    QTest::newRow("início vazio") << "" << 5 << ""
                                  << "IGP-M" << maio24 << false;
    QTest::newRow("início ilegível") << "2023-13-45" << 5 << ""
                                     << "IGP-M" << maio24 << false;
    // Only the year and month of the date asked for matter, so callers need not pass day 1.
    QTest::newRow("dia no meio do mês pedido") << "2023-05-20" << 0 << ""
                                               << "IPCA" << QDate(2024, 5, 17) << true;
}

void TesteReajustesRegras::contratosDoMes()
{
    QFETCH(QString, inicio);
    QFETCH(int, mesReajuste);
    QFETCH(QString, ultimo);
    QFETCH(QString, indice);
    QFETCH(QDate, mes);
    QFETCH(bool, candidato);
    contrato(inicio, mesReajuste, ultimo, indice);
    QList<qint64> ids;
    for (const Reajustes::Candidato& c : Reajustes::contratosDoMes(mes, OkExigido()))
        ids << c.idContrato;
    // The whole list is compared, which would also expose a duplicate or a seeded contract that
    // got in.
    QCOMPARE(ids, candidato ? QList<qint64>{100} : QList<qint64>{});
}

void TesteReajustesRegras::candidatoTrazImovelLocatariosEAluguel()
{
    contrato("2023-05-20", 0, "", "nenhum ", 1234.56);
    // Um segundo, encerrado, não entra; um terceiro ativo, sem locatário, entra.
    QVERIFY(sql("INSERT INTO contratos (id, id_imovel, inicio, indice_reajuste, valor_aluguel, "
                "situacao) VALUES (101, ?, '2023-05-01', 'IPCA', 900, 'encerrado'), (102, ?, "
                "'2023-05-01', 'IPCA', 800.5, 'ativo')",
        {esc.imoveis[0], esc.imoveis[1]}));
    const QList<Reajustes::Candidato> lista
        = Reajustes::contratosDoMes(QDate(2024, 5, 1), OkExigido());
    QCOMPARE(lista.size(), 2);
    QCOMPARE(lista[0].idContrato, 100);
    QCOMPARE(lista[0].imovel, Imoveis::descricao(esc.imoveis[3], OkExigido()));
    // Without this check, two empty descriptions would compare as equal and the line above would
    // prove nothing.
    QVERIFY(!lista[0].imovel.isEmpty());
    QCOMPARE(lista[0].locatarios, QStringLiteral("Carla Dias e Érica Nunes"));
    // The index comes back exactly as stored, with its trailing space.
    QCOMPARE(lista[0].indice, QStringLiteral("nenhum "));
    // The rent is stored as 1234.56 and handed over as 123456 cents, so later sums don't carry
    // decimal fractions.
    QCOMPARE(lista[0].aluguel, 123456);
    QCOMPARE(lista[1].idContrato, 102);
    QCOMPARE(lista[1].locatarios, QString());
    QCOMPARE(lista[1].aluguel, 80050);
}

void TesteReajustesRegras::leituraQueFalha_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::newRow("contratos") << "contratos";
    QTest::newRow("locatários") << "contrato_pessoas";
    QTest::newRow("imóveis") << "imoveis";
}

void TesteReajustesRegras::leituraQueFalha()
{
    QFETCH(QString, tabela);
    // The contract goes in before the rename, because its inserts need the tables under their
    // usual names. It would be due in May 2024, so an empty list here can come only from the
    // failure.
    contrato("2023-05-20", 0, "", "IGP-M");
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
    // Starts as true so that the check below proves the function itself sets it to false. The list
    // is empty both on error and in a month with nobody due; this flag is what tells them apart.
    bool ok = true;
    const QList<Reajustes::Candidato> lista = Reajustes::contratosDoMes(QDate(2024, 5, 1), &ok);
    QVERIFY(!ok);
    QVERIFY(lista.isEmpty());
}

void TesteReajustesRegras::indices()
{
    QCOMPARE(Reajustes::serieSgs("IGP-M"), 189);
    QCOMPARE(Reajustes::serieSgs("IPCA"), 433);
    QCOMPARE(Reajustes::serieSgs("INPC"), 188);
    // The lookup is exact about case and spaces. A result of 0 means that there is no series, and
    // temSerie has to agree with it.
    for (const char* outro : {"IVAR", "nenhum", "ipca", "", "IPCA "}) {
        QCOMPARE(Reajustes::serieSgs(outro), 0);
        QVERIFY(!Reajustes::temSerie(outro));
    }
    QVERIFY(Reajustes::temSerie("IPCA"));
}

void TesteReajustesRegras::novoAluguel_data()
{
    QTest::addColumn<qint64>("aluguel");
    QTest::addColumn<double>("percentual");
    QTest::addColumn<qint64>("novo");
    QTest::newRow("1.000,00 a 4,5679%") << qint64(100000) << 4.5679 << qint64(104568);
    // 150050 × 1.01 = 151550.5 cents, exactly half, which rounds up to 151551. At -1% the result
    // is 148549.5 and becomes 148550: the half is rounded on the final amount, which is positive,
    // so it moves up there too.
    QTest::newRow("1.500,50 a 1% (meio centavo sobe)") << qint64(150050) << 1.0 << qint64(151551);
    QTest::newRow("1.000,00 a -2,5%") << qint64(100000) << -2.5 << qint64(97500);
    QTest::newRow("1.500,50 a -1% (meio centavo para longe do zero)")
        << qint64(150050) << -1.0 << qint64(148550);
    QTest::newRow("zero por cento") << qint64(123456) << 0.0 << qint64(123456);
    QTest::newRow("cem por cento") << qint64(100000) << 100.0 << qint64(200000);
}

void TesteReajustesRegras::novoAluguel()
{
    QFETCH(qint64, aluguel);
    QFETCH(double, percentual);
    QFETCH(qint64, novo);
    QCOMPARE(Reajustes::novoAluguel(aluguel, percentual), novo);
}

void TesteReajustesRegras::compor_data()
{
    QTest::addColumn<QList<double>>("valores");
    QTest::addColumn<double>("esperado");
    // The folder macro has to be a string literal supplied by the build, since it is joined to the
    // file name at compile time.
    QFile f(QStringLiteral(VINDARA_DADOS_TESTE "/acumulados.txt"));
    QVERIFY2(f.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(f.fileName()));
    int linhas = 0;
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        const QStringList partes = linha.split(QLatin1Char('|'));
        QCOMPARE(partes.size(), 3);
        QList<double> valores;
        for (const QString& v : partes[1].split(QLatin1Char(' '), Qt::SkipEmptyParts))
            valores << v.toDouble();
        QCOMPARE(valores.size(), 12);
        QTest::newRow(qPrintable(partes[0].trimmed())) << valores << partes[2].trimmed().toDouble();
        ++linhas;
    }
    // A file with nothing but comments would otherwise leave compor without cases and hide the
    // loss.
    QVERIFY(linhas >= 3);
}

void TesteReajustesRegras::compor()
{
    QFETCH(QList<double>, valores);
    QFETCH(double, esperado);
    // Compared as text with four decimals, the precision in which percentages are shown, so
    // differences further down don't matter.
    QCOMPARE(
        QString::number(Reajustes::compor(valores), 'f', 4), QString::number(esperado, 'f', 4));
}

void TesteReajustesRegras::acumularUmMilVira()
{
    // Os meses variados, lidos do corpo como o serviço manda, e o aluguel de 1.000,00.
    const QStringList valores = {"0.50", "0.40", "-0.20", "0.10", "0.30", "0.60", "0.25", "-0.15",
        "0.45", "0.35", "0.20", "0.80"};
    QByteArray corpo = "[";
    QDate m(2023, 5, 1);
    for (const QString& v : valores) {
        // A size above 1 means that something already follows the opening bracket, so the first
        // item gets no comma before it.
        if (corpo.size() > 1)
            corpo += ',';
        corpo += QStringLiteral("{\"data\":\"%1\",\"valor\":\"%2\"}")
                     .arg(m.toString("dd/MM/yyyy"), v)
                     .toUtf8();
        m = m.addMonths(1);
    }
    corpo += "]";
    // The date is the month of the adjustment, and the window is the twelve months before it: May
    // 2024 takes 05/2023 to 04/2024.
    const Reajustes::Acumulado a = Reajustes::acumular(corpo, "IGP-M", QDate(2024, 5, 1));
    QVERIFY2(a.ok, qPrintable(a.erro));
    // The rates add up to 3.60, but compounding them gives 1.0365526, so the result is 3.6553.
    // Negative months take part as factors below 1, such as 0.998. On 1000.00 this yields 1036.55.
    QCOMPARE(QString::number(a.percentual, 'f', 4), QStringLiteral("3.6553"));
    QCOMPARE(a.periodo, QStringLiteral("05/2023 a 04/2024"));
    QCOMPARE(Reajustes::novoAluguel(100000, a.percentual), 103655);
}

void TesteReajustesRegras::aplicarGravaContratoEHistorico()
{
    contrato("2023-05-20", 0, "", "IGP-M", 1000.0);
    QString erro;
    QVERIFY2(
        Reajustes::aplicar(100, "IGP-M", 4.5679, "05/2023 a 04/2024", QDate(2024, 5, 3), &erro),
        qPrintable(erro));
    QCOMPARE(texto("SELECT printf('%.2f', valor_aluguel), ultimo_reajuste FROM contratos WHERE id "
                   "= 100"),
        QStringLiteral("1045.68|2024-05-03"));
    // The history keeps the rent before and after, so the change can be followed without the
    // contract. The creation time differs on each run, so only its length is checked: 19
    // characters fit a date and a time to the second.
    QCOMPARE(texto("SELECT id_contrato, data, indice, printf('%.4f', percentual), periodo, "
                   "printf('%.2f', valor_anterior), printf('%.2f', valor_novo), "
                   "length(criado_em) FROM contrato_reajustes"),
        QStringLiteral("100|2024-05-03|IGP-M|4.5679|05/2023 a 04/2024|1000.00|1045.68|19"));
    // Reajustado agora, sai da lista do mês.
    QVERIFY(Reajustes::contratosDoMes(QDate(2024, 5, 1), OkExigido()).isEmpty());
}

void TesteReajustesRegras::aplicarComZeroGravaOHistorico()
{
    contrato("2023-05-20", 0, "", "IVAR", 1500.5);
    QString erro;
    // Zero is a valid adjustment: the rent stays at 1500.50, but the date and a history row are
    // saved, which records that this year's anniversary was dealt with.
    QVERIFY2(Reajustes::aplicar(100, "IVAR", 0.0, "", QDate(2024, 5, 3), &erro), qPrintable(erro));
    QCOMPARE(texto("SELECT printf('%.2f', valor_aluguel), ultimo_reajuste FROM contratos WHERE id "
                   "= 100"),
        QStringLiteral("1500.50|2024-05-03"));
    QCOMPARE(
        texto("SELECT indice, printf('%.4f', percentual), periodo, printf('%.2f', valor_anterior), "
              "printf('%.2f', valor_novo) FROM contrato_reajustes"),
        QStringLiteral("IVAR|0.0000||1500.50|1500.50"));
}

void TesteReajustesRegras::segundoReajusteRecusado()
{
    // A lista foi lida antes de outro computador reajustar: a segunda vez recusa.
    contrato("2023-05-20", 0, "", "IGP-M", 1000.0);
    QString erro;
    QVERIFY2(Reajustes::aplicar(100, "IGP-M", 4.0, "", QDate(2024, 5, 3), &erro), qPrintable(erro));
    // The refusal is decided from what the database holds at the time of writing, not from the
    // list read earlier. A second 4% would have taken the rent to 1081.60.
    QVERIFY(!Reajustes::aplicar(100, "IGP-M", 4.0, "", QDate(2024, 5, 3), &erro));
    QCOMPARE(erro, QStringLiteral("o contrato já foi reajustado em 03/05/2024"));
    // Dez meses depois ainda não; onze meses depois, sim.
    QVERIFY(!Reajustes::aplicar(100, "IGP-M", 4.0, "", QDate(2025, 3, 3), &erro));
    QCOMPARE(texto("SELECT COUNT(*), printf('%.2f', MAX(valor_novo)) FROM contrato_reajustes"),
        QStringLiteral("1|1040.00"));
    QCOMPARE(texto("SELECT printf('%.2f', valor_aluguel) FROM contratos WHERE id = 100"),
        QStringLiteral("1040.00"));
    // From 05/2024 to 04/2025 there are 11 months, which is enough. April is not the anniversary
    // month of this contract, so aplicar checks the time elapsed and leaves the choice of month to
    // contratosDoMes. The rent becomes 1040.00 × 1.01 = 1050.40.
    QVERIFY2(Reajustes::aplicar(100, "IGP-M", 1.0, "", QDate(2025, 4, 3), &erro), qPrintable(erro));
    QCOMPARE(texto("SELECT printf('%.2f', valor_aluguel) FROM contratos WHERE id = 100"),
        QStringLiteral("1050.40"));
}

void TesteReajustesRegras::inclusaoQueFalhaDeixaOAluguel()
{
    // The earlier adjustment date is filled in so that the final check can see it unchanged, and
    // not merely empty.
    contrato("2023-05-20", 0, "2022-01-10", "IGP-M", 1000.0);
    // In SQLite, ABORT undoes the statement that failed but keeps the transaction open. A rent
    // update already made in it would survive unless aplicar rolls back, and the contract would
    // then have a new rent without history.
    QVERIFY(sql("CREATE TRIGGER falha_reajuste BEFORE INSERT ON contrato_reajustes BEGIN SELECT "
                "RAISE(ABORT, 'inclusão recusada no teste'); END"));
    QString erro;
    QVERIFY(
        !Reajustes::aplicar(100, "IGP-M", 4.5679, "05/2023 a 04/2024", QDate(2024, 5, 3), &erro));
    QVERIFY2(erro.contains(QStringLiteral("inclusão recusada no teste")), qPrintable(erro));
    QCOMPARE(texto("SELECT printf('%.2f', valor_aluguel), ultimo_reajuste FROM contratos WHERE id "
                   "= 100"),
        QStringLiteral("1000.00|2022-01-10"));
    QCOMPARE(texto("SELECT COUNT(*) FROM contrato_reajustes"), QStringLiteral("0"));
}

void TesteReajustesRegras::contratoAusenteOuEncerrado()
{
    QString erro;
    QVERIFY(!Reajustes::aplicar(999, "IGP-M", 4.0, "", QDate(2024, 5, 3), &erro));
    QCOMPARE(erro, QStringLiteral("contrato não encontrado"));
    // This contract exists but was closed in init, so it gets its own message instead of the one
    // for a missing id. Its rent of 1500.00 has to remain as seeded.
    QVERIFY(!Reajustes::aplicar(esc.contratos[0], "IGP-M", 4.0, "", QDate(2024, 5, 3), &erro));
    QCOMPARE(erro, QStringLiteral("o contrato não está mais ativo"));
    QCOMPARE(texto("SELECT COUNT(*) FROM contrato_reajustes"), QStringLiteral("0"));
    QCOMPARE(texto("SELECT printf('%.2f', valor_aluguel) FROM contratos WHERE id = ?",
                 {esc.contratos[0]}),
        QStringLiteral("1500.00"));
}

void TesteReajustesRegras::textos()
{
    QCOMPARE(Reajustes::mesPorExtenso(QDate(2024, 5, 1)), QStringLiteral("maio de 2024"));
    // The last day of the month gives the same kind of text as the first: the day plays no part.
    QCOMPARE(Reajustes::mesPorExtenso(QDate(2025, 3, 31)), QStringLiteral("março de 2025"));
    QCOMPARE(Texto::dinheiro(104568), QStringLiteral("R$ 1.045,68"));
    QCOMPARE(Texto::dinheiro(0), QStringLiteral("R$ 0,00"));
    // Por double, 2^53 + 1 centavos saíam com um centavo a mais.
    QCOMPARE(Texto::dinheiro(9007199254740993), QStringLiteral("R$ 90.071.992.547.409,93"));
    // The text has the decimal comma but no percent sign, which is left to whoever displays it.
    QCOMPARE(Texto::percentual(4.5679, Texto::Percentual::QuatroCasas), QStringLiteral("4,5679"));
    QCOMPARE(Texto::percentual(-1.2346, Texto::Percentual::QuatroCasas), QStringLiteral("-1,2346"));
}

QTEST_MAIN(TesteReajustesRegras)
#include "tst_reajustes_regras.moc"
