/*
 * Exercises the ContasPagar functions against a test database and checks the results mostly by
 * reading the tables back with SQL. QTest runs init before and cleanup after each test function
 * and each data row, so a case starts from a new database and builds its own rows. Amounts passed
 * to ContasPagar are whole cents, while the columns hold the value in reais, so 15000 is read back
 * as 150. Several cases install an SQL trigger that aborts one statement, then count rows to prove
 * that the whole operation was undone. The environment variable VINDARA_TESTE_REDE, set to "outro"
 * by two cases, makes the code behave as a computer that is not the responsible one.
 */
#include "Apoio.h"
#include "ApoioRepasses.h"
#include "CfgApp.h"
#include "ContasPagar.h"
#include "DbLocal.h"
#include "Imoveis.h"
#include "ImovelNaoLido.h"
#include "OkExigido.h"
#include "Repasses.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace ApoioRepasses;

// As contas a pagar: o dia do repasse, o desconto no repasse, as contas dos
// repasses do mês, as recorrentes, a lista, o pagamento e o comprovante.
class TstContasPagar : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Uma recorrente ativa de 100,00 desde `desde`, sem fim.
    static qint64 recorrente(const char* descricao, const char* desde)
    {
        // Only the description, the amount and the first month are set; the other fields keep the
        // defaults of Recorrente, which must leave it active and open-ended for the callers to get
        // an account every month.
        ContasPagar::Recorrente r;
        r.descricao = QString::fromUtf8(descricao);
        r.valor = 10000;
        r.desde = QString::fromLatin1(desde);
        return ContasPagar::salvarRecorrente(r);
    }

    // A conta do mês da recorrente; 0 sem nenhuma.
    static qint64 instancia(qint64 idRecorrente, const char* competencia)
    {
        // The pair of recurring id and month is enough to find one account, because generating the
        // same month twice adds nothing the second time.
        return Apoio::valor(
            "SELECT id FROM contas_pagar WHERE id_recorrente = ? AND competencia = ?",
            {idRecorrente, QString::fromLatin1(competencia)})
            .toLongLong();
    }

    // Um contrato com um proprietário que recebeu 1.000,00 em março (taxa 10%).
    void mesComRepasse()
    {
        // The later cases lean on these numbers: 1000.00 received, less the 10% fee, with a single
        // owner holding 100%, leaves 900.00 to pass on.
        QVERIFY(imovel(1, "Casa 1"));
        QVERIFY(pessoa(10, "Ana Souza"));
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "1000.00", "2025-03-05"));
    }

private slots:
    void init()
    {
        // The variables are set before the database object is built, so whatever reads them during
        // opening already sees the test values.
        qputenv("VINDARA_TESTE", "1");
        qunsetenv("VINDARA_TESTE_REDE");
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
    }

    void cleanup()
    {
        // A case may end, or stop at a failed check, with the variable still set; removing it here
        // keeps it from reaching the next one.
        qunsetenv("VINDARA_TESTE_REDE");
        m_banco.reset();
    }

    void diaRepasse_data()
    {
        // QTest pairs this function with diaRepasse by the _data suffix, and QFETCH looks columns
        // up by name and type, so a column renamed here must be renamed there too. The rows fix
        // the range 1 to 28: a missing key gives the default 10, while zero, a negative or a text
        // gives 1, and 31 gives 28.
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<int>("dia");
        QTest::newRow("sem chave") << QString() << 10;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("negativo") << "-3" << 1;
        QTest::newRow("texto") << "abc" << 1;
        QTest::newRow("31") << "31" << 28;
        QTest::newRow("15") << "15" << 15;
    }

    void diaRepasse()
    {
        QFETCH(QString, guardado);
        QFETCH(int, dia);
        // A null QString stands for "key never written" and skips the write, which is how the
        // first row reaches the default of 10 instead of the lower bound.
        if (!guardado.isNull())
            QVERIFY(CfgApp::gravar("repasse_dia", guardado));
        bool ok = false;
        QCOMPARE(ContasPagar::diaRepasse(&ok, nullptr), dia);
        QVERIFY(ok);
        // The limit holds on writing as well as on reading: 35 is stored as 28, not stored raw and
        // corrected later. Day 28 exists in every month, so a due date built from it is valid in
        // February too.
        ContasPagar::setDiaRepasse(35);
        QCOMPARE(Apoio::cfg("repasse_dia"), QStringLiteral("28"));
    }

    void salvarComDescontoNoRepasse_data()
    {
        QTest::addColumn<bool>("descontar");
        QTest::addColumn<qint64>("contrato");
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<bool>("temDesconto");
        // A discount needs three things at once: the option turned on, a contract and an amount
        // above zero. Each of the other rows removes exactly one of them, so a failure points to
        // the condition that was lost.
        QTest::newRow("desconta") << true << qint64(5) << qint64(15000) << true;
        QTest::newRow("sem contrato") << true << qint64(0) << qint64(15000) << false;
        QTest::newRow("sem valor") << true << qint64(5) << qint64(0) << false;
        QTest::newRow("desligado") << false << qint64(5) << qint64(15000) << false;
    }

    void salvarComDescontoNoRepasse()
    {
        QFETCH(bool, descontar);
        QFETCH(qint64, contrato);
        QFETCH(qint64, valor);
        QFETCH(bool, temDesconto);
        // Antes desconta; depois a conta é regravada com os dados da linha.
        ContasPagar::Conta c;
        // The first save always creates a discount, whatever the row says, so the second save
        // tests the move from "has a discount" to the state the row asks for, including removal of
        // the existing one.
        c.descricao = QStringLiteral("Conserto do chuveiro");
        c.valor = 15000;
        c.id_contrato = 5;
        c.descontar_repasse = true;
        c.tipoDesconto = QStringLiteral("iptu");
        c.vencimento = QDate(2025, 4, 15);
        QString erro;
        c.id = ContasPagar::salvar(c, &erro);
        QVERIFY2(c.id > 0, qPrintable(erro));
        // No month was given, so the discount takes it from the due date: 2025-04-15 becomes
        // 2025-04. The amount of 15000 cents is read back as 150.
        QCOMPARE(Apoio::texto("SELECT competencia, id_contrato, descricao, valor, tipo "
                              "FROM repasse_descontos"),
            QStringLiteral("2025-04|5|Conserto do chuveiro|150|iptu"));
        // The account is read again so that it carries the id of its discount into the next save,
        // as a screen editing an existing account would.
        c = ContasPagar::carregar(c.id, OkExigido());
        QCOMPARE(c.tipoDesconto, QStringLiteral("iptu"));
        QVERIFY(c.id_desconto > 0);

        c.descontar_repasse = descontar;
        c.id_contrato = contrato;
        c.valor = valor;
        // Saving an account that already has an id must return that same id. The count of 1 in the
        // first row also shows that saving again does not add a second discount.
        QVERIFY2(ContasPagar::salvar(c, &erro) == c.id, qPrintable(erro));
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM repasse_descontos").toInt(), temDesconto ? 1 : 0);
        // The link in the account has to follow the discount: once the discount is gone,
        // id_desconto must go back to zero and not point to a deleted row.
        QCOMPARE(ContasPagar::carregar(c.id, OkExigido()).id_desconto > 0, temDesconto);
    }

    void descontoApagadoNoutroLugarVoltaETextoPadrao()
    {
        ContasPagar::Conta c;
        // Description and discount type are left out on purpose, so the discount falls back to
        // "Conserto" and "conserto". There is no due date either; the month comes from competencia
        // as given.
        c.valor = 100;
        c.id_contrato = 5;
        c.descontar_repasse = true;
        c.competencia = QStringLiteral("2025-02");
        c.id = ContasPagar::salvar(c);
        QVERIFY(c.id > 0);
        QCOMPARE(Apoio::texto("SELECT competencia, descricao, tipo FROM repasse_descontos"),
            QStringLiteral("2025-02|Conserto|conserto"));
        // The discount is deleted directly in its table, without going through ContasPagar. The
        // next save has to notice that the row is gone, create another and store the new id in the
        // account; a plain update by the old id would change no row and lose the discount.
        QVERIFY(Apoio::sql("DELETE FROM repasse_descontos"));
        c = ContasPagar::carregar(c.id, OkExigido());
        QVERIFY(ContasPagar::salvar(c) > 0);
        const qint64 novo = Apoio::valor("SELECT id FROM repasse_descontos").toLongLong();
        QVERIFY(novo > 0);
        QCOMPARE(ContasPagar::carregar(c.id, OkExigido()).id_desconto, novo);
    }

    void salvarQueFalhaNaoDeixaDesconto()
    {
        // The trigger refuses the account itself, so the discount must not survive alone: it would
        // be taken from the owner's transfer with no account behind it. The result is 0 as the id,
        // the database's text in erro and an empty discount table.
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE INSERT ON contas_pagar "
                           "BEGIN SELECT RAISE(ABORT, 'sem contas'); END"));
        ContasPagar::Conta c;
        c.descricao = QStringLiteral("x");
        c.valor = 100;
        c.id_contrato = 5;
        c.descontar_repasse = true;
        QString erro;
        QCOMPARE(ContasPagar::salvar(c, &erro), qint64(0));
        QVERIFY2(erro.contains("sem contas"), qPrintable(erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM repasse_descontos").toInt(), 0);
    }

    void excluirLevaODescontoERecusaPaga()
    {
        ContasPagar::Conta c;
        c.descricao = QStringLiteral("Conserto");
        c.valor = 100;
        c.id_contrato = 5;
        c.descontar_repasse = true;
        c.id = ContasPagar::salvar(c);
        // The account is paid first to show that excluir refuses it with its own message; only
        // after desfazerPagamento does the same id become deletable.
        QVERIFY(ContasPagar::pagar(c.id, QDate(2025, 3, 1), 100, "pix"));
        QString erro;
        QVERIFY(!ContasPagar::excluir(c.id, &erro));
        QCOMPARE(
            erro, QStringLiteral("Esta conta já foi paga. Desfaça o pagamento antes de excluir."));
        QVERIFY(ContasPagar::desfazerPagamento(c.id));
        // O desconto some só se a conta some: numa transação.
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE DELETE ON contas_pagar "
                           "BEGIN SELECT RAISE(ABORT, 'fica'); END"));
        // With the delete of the account blocked, the discount must still be counted once. After
        // the trigger is dropped, the same call removes both rows.
        QVERIFY(!ContasPagar::excluir(c.id, &erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM repasse_descontos").toInt(), 1);
        QVERIFY(Apoio::sql("DROP TRIGGER trava"));
        QVERIFY2(ContasPagar::excluir(c.id, &erro), qPrintable(erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM repasse_descontos").toInt(), 0);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM contas_pagar").toInt(), 0);
        QVERIFY(ContasPagar::excluir(c.id, &erro)); // já não existe
    }

    void contasDosRepasses()
    {
        mesComRepasse();
        QVERIFY(CfgApp::gravar("repasse_dia", "12"));
        QString erro;
        // The return value is the number of accounts created: 1 here, 0 when the month only
        // updates open accounts, and -1 on failure with the reason in erro.
        QCOMPARE(ContasPagar::criarDosRepasses("2025-03", &erro), 1);
        // The due date is the configured day in the month after the one being paid out: day 12 and
        // 2025-03 give 2025-04-12. The last column is itself joined with bars, as month, contract
        // and person, so the end of the expected text reads as competencia 2025-03 followed by the
        // key 2025-03|5|10.
        QCOMPARE(Apoio::texto("SELECT descricao, id_pessoa, categoria, vencimento, valor, "
                              "id_contrato, competencia, chave_repasse FROM contas_pagar"),
            QStringLiteral(
                "Repasse 03/2025 - Casa 1|10|repasse|2025-04-12|900|5|2025-03|2025-03|5|10"));
        // Mais dinheiro no mês: a segunda vez só atualiza a conta aberta.
        QVERIFY(lancamento(5, "multa", "2025-03", "100.00", "2025-03-20"));
        // Received money is now 1100.00, and less 10% it leaves 990.00. The account found by its
        // key is still open, so its amount changes and nothing is created.
        QCOMPARE(ContasPagar::criarDosRepasses("2025-03", &erro), 0);
        QCOMPARE(Apoio::texto("SELECT valor FROM contas_pagar"), QStringLiteral("990"));
        QCOMPARE(ContasPagar::criarDosRepasses("2025-13", &erro), -1);
        QCOMPARE(erro, QStringLiteral("Mês inválido."));
        // On a computer that is not the responsible one the call must fail with a message, and not
        // return 0, which would look like a month with nothing to do.
        qputenv("VINDARA_TESTE_REDE", "outro");
        QCOMPARE(ContasPagar::criarDosRepasses("2025-03", &erro), -1);
        QVERIFY(
            erro.startsWith("Criar as contas dos repasses é feito pelo computador RESPONSÁVEL"));
    }

    // Uma conta que não se grava desfaz as outras do mês e chega à tela como
    // falha, nunca como "nada a fazer".
    void contasDosRepassesQueFalham_data()
    {
        QTest::addColumn<QString>("gatilho");
        // The first trigger refuses every insert. The second lets one account in and refuses the
        // next, because the table is no longer empty; only this row proves that an account already
        // written in the same run is rolled back.
        QTest::newRow("todas") << "BEFORE INSERT ON contas_pagar";
        QTest::newRow("a segunda")
            << "BEFORE INSERT ON contas_pagar WHEN (SELECT COUNT(*) FROM contas_pagar) > 0";
    }
    void contasDosRepassesQueFalham()
    {
        QFETCH(QString, gatilho);
        mesComRepasse();
        // A second property, owner and contract are needed so that the month yields two accounts;
        // with one, the "a segunda" trigger would never fire.
        QVERIFY(imovel(2, "Casa 2"));
        QVERIFY(pessoa(11, "Bruno Lima"));
        QVERIFY(dono(2, 11, "100"));
        QVERIFY(contrato(6, 2, "10"));
        QVERIFY(lancamento(6, "aluguel", "2025-03", "500.00", "2025-03-05"));
        QVERIFY(Apoio::sql(
            QStringLiteral("CREATE TRIGGER recusa %1 BEGIN SELECT RAISE(ABORT, 'recusado'); END")
                .arg(gatilho)));
        QString erro;
        QCOMPARE(ContasPagar::criarDosRepasses("2025-03", &erro), -1);
        // The message must name the transfer that failed, so only its fixed beginning is compared,
        // and the reason is looked for further on.
        QVERIFY2(
            erro.startsWith("Nenhuma conta foi criada: a conta do repasse de "), qPrintable(erro));
        // O motivo em português, o texto do banco (e o do driver) depois, entre parênteses.
        QVERIFY2(erro.contains(") não foi gravada (o banco de dados recusou a operação (recusado"),
            qPrintable(erro));
        QVERIFY2(erro.endsWith(")."), qPrintable(erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM contas_pagar").toInt(), 0);
    }

    void pagarContaDoRepasseMarcaORepasseComOLiquido()
    {
        mesComRepasse();
        QCOMPARE(ContasPagar::criarDosRepasses("2025-03"), 1);
        const qint64 id = Apoio::valor("SELECT id FROM contas_pagar").toLongLong();
        QString erro;
        // The amount typed, 12345 cents, is deliberately wrong. For an account that comes from a
        // transfer the net amount is used instead, so both contas_pagar and repasses record 900,
        // with the date and payment form given here.
        QVERIFY2(
            ContasPagar::pagar(id, QDate(2025, 4, 10), 12345, "boleto", &erro), qPrintable(erro));
        QCOMPARE(Apoio::texto("SELECT pago_em, valor_pago, forma FROM contas_pagar"),
            QStringLiteral("2025-04-10|900|boleto"));
        QCOMPARE(Apoio::texto("SELECT repassado_em, valor, forma, observacao FROM repasses"),
            QStringLiteral("2025-04-10|900|boleto|Pelas contas a pagar"));
        // Feito: não cria de novo. Reabrir a conta desfaz o repasse.
        QCOMPARE(ContasPagar::criarDosRepasses("2025-03"), 0);
        QVERIFY2(ContasPagar::desfazerPagamento(id, &erro), qPrintable(erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM repasses").toInt(), 0);
        // Undoing leaves the account as open again: no date, amount 0 and no form. The row in
        // repasses created by the payment is gone as well.
        QCOMPARE(Apoio::texto("SELECT pago_em, valor_pago, forma FROM contas_pagar"),
            QStringLiteral("|0|"));
        QString x;
        QVERIFY(!ContasPagar::pagar(999, QDate(2025, 4, 10), 1, "pix", &x));
        QCOMPARE(x, QStringLiteral("A conta não existe mais."));
    }

    void recorrentes()
    {
        // The spaces around the description and day 31 are there to be corrected on saving: the
        // text comes back trimmed and the day comes back as 28.
        ContasPagar::Recorrente r;
        r.descricao = QStringLiteral("  Aluguel do escritório ");
        r.valor = 250000;
        r.dia = 31;
        r.desde = QStringLiteral("2025-02");
        r.ate = QStringLiteral("2025-12");
        QString erro;
        r.id = ContasPagar::salvarRecorrente(r, &erro);
        QVERIFY2(r.id > 0, qPrintable(erro));
        ContasPagar::Recorrente parada;
        parada.descricao = QStringLiteral("Antiga");
        parada.valor = 100;
        // This one has no start or end month, so being inactive is all that keeps it out of the
        // months generated below. If that flag were ignored, the counts would be one higher.
        parada.ativo = false;
        QVERIFY(ContasPagar::salvarRecorrente(parada) > 0);
        // O que ficou vazio grava '', o padrão da tabela, e não NULL.
        QCOMPARE(Apoio::texto("SELECT desde IS NULL, ate IS NULL, desde, ate FROM "
                              "contas_pagar_recorrentes WHERE descricao = 'Antiga'"),
            QStringLiteral("0|0||"));
        const QList<ContasPagar::Recorrente> lista = ContasPagar::recorrentes(OkExigido());
        QCOMPARE(lista.size(), 2);
        QCOMPARE(lista[0].descricao, QStringLiteral("Aluguel do escritório"));
        QCOMPARE(lista[0].dia, 28);
        QVERIFY(!lista[1].ativo);

        QCOMPARE(
            ContasPagar::gerarRecorrentes(QDate(2025, 1, 1), OkExigido()), 0); // antes do começo
        QCOMPARE(ContasPagar::gerarRecorrentes(QDate(2026, 1, 1), OkExigido()), 0); // depois do fim
        // The first month of the period counts: desde is 2025-02 and February already gets its
        // account, due on 2025-02-28.
        QCOMPARE(ContasPagar::gerarRecorrentes(QDate(2025, 2, 1), OkExigido()), 1);
        QCOMPARE(ContasPagar::gerarRecorrentes(QDate(2025, 2, 1), OkExigido()), 0); // de novo: nada
        QCOMPARE(Apoio::texto("SELECT descricao, vencimento, valor, competencia, id_recorrente = ? "
                              "FROM contas_pagar",
                     {r.id}),
            QStringLiteral("Aluguel do escritório|2025-02-28|2500|2025-02|1"));
        qputenv("VINDARA_TESTE_REDE", "outro");
        // Another computer generates nothing, and here that is an ordinary 0 and not an error,
        // unlike criarDosRepasses, which returns -1.
        QCOMPARE(ContasPagar::gerarRecorrentes(QDate(2025, 3, 1), OkExigido()), 0);
        // The variable has to go before the next check; otherwise the 0 expected after the
        // deletion would come from the network rule and prove nothing about excluirRecorrente.
        qunsetenv("VINDARA_TESTE_REDE");
        QVERIFY(ContasPagar::excluirRecorrente(r.id));
        QCOMPARE(ContasPagar::gerarRecorrentes(QDate(2025, 3, 1), OkExigido()), 0);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM contas_pagar").toInt(), 1); // a já feita fica
    }

    // A conta do mês apagada não volta nesse mês; os outros meses seguem, e a
    // recorrente apagada leva só os meses pulados dela.
    void contaApagadaDaRecorrenteNaoVolta()
    {
        const qint64 internet = recorrente("Internet", "2025-02");
        const qint64 contador = recorrente("Contador", "2025-02");
        QCOMPARE(ContasPagar::gerarRecorrentes(QDate(2025, 2, 1), OkExigido()), 2);
        QString erro;
        // Deleting the account also writes the pair of recurring id and month in
        // contas_pagar_puladas. Without that mark, the next run for February would see no account
        // for the month and create it again.
        QVERIFY2(ContasPagar::excluir(instancia(internet, "2025-02"), &erro), qPrintable(erro));
        QCOMPARE(Apoio::texto(
                     "SELECT id_recorrente = ?, competencia FROM contas_pagar_puladas", {internet}),
            QStringLiteral("1|2025-02"));
        QCOMPARE(ContasPagar::gerarRecorrentes(QDate(2025, 2, 1), OkExigido()), 0);
        QCOMPARE(instancia(internet, "2025-02"), qint64(0));
        QVERIFY(instancia(contador, "2025-02") > 0);
        // March gives 2 because the mark covers only February; the recurring entry itself goes on.
        QCOMPARE(ContasPagar::gerarRecorrentes(QDate(2025, 3, 1), OkExigido()), 2);
        QVERIFY(instancia(internet, "2025-03") > 0);

        // Uma conta que não é de recorrente não deixa mês pulado.
        ContasPagar::Conta avulsa;
        avulsa.descricao = QStringLiteral("Chaveiro");
        avulsa.valor = 8000;
        avulsa.competencia = QStringLiteral("2025-03");
        avulsa.id = ContasPagar::salvar(avulsa);
        QVERIFY(ContasPagar::excluir(avulsa.id, &erro));
        QVERIFY(ContasPagar::excluir(instancia(contador, "2025-03"), &erro));
        // The two marks are Internet in February and Contador in March. The loose account, deleted
        // just before, has a month but no recurring entry, so it adds none.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM contas_pagar_puladas").toInt(), 2);

        // Apagar a recorrente leva os meses dela junto, ou nada.
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE DELETE ON contas_pagar_recorrentes "
                           "BEGIN SELECT RAISE(ABORT, 'recorrente fica'); END"));
        // When the recurring entry cannot be deleted, its skipped months must stay too. If they
        // were lost, February's deleted account could be generated again.
        QVERIFY(!ContasPagar::excluirRecorrente(internet, &erro));
        QVERIFY2(erro.contains("recorrente fica"), qPrintable(erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM contas_pagar_puladas").toInt(), 2);
        QVERIFY(Apoio::sql("DROP TRIGGER trava"));
        QVERIFY2(ContasPagar::excluirRecorrente(internet, &erro), qPrintable(erro));
        QCOMPARE(Apoio::texto(
                     "SELECT id_recorrente = ?, competencia FROM contas_pagar_puladas", {contador}),
            QStringLiteral("1|2025-03"));
        QVERIFY(instancia(internet, "2025-03") > 0); // a já feita fica
    }

    // O mês pulado e a exclusão vão juntos: falhe um ou outro, a conta fica e
    // nenhum mês pulado sobra.
    void mesPuladoNaMesmaTransacao_data()
    {
        QTest::addColumn<QString>("gatilho");
        QTest::addColumn<QString>("motivo");
        // Each row blocks one of the two writes made by excluir, so the result must be the same
        // whichever of them runs first.
        QTest::newRow("mês pulado recusado")
            << "CREATE TRIGGER trava BEFORE INSERT ON contas_pagar_puladas "
               "BEGIN SELECT RAISE(ABORT, 'sem pular'); END"
            << "sem pular";
        QTest::newRow("conta não sai") << "CREATE TRIGGER trava BEFORE DELETE ON contas_pagar "
                                          "BEGIN SELECT RAISE(ABORT, 'conta fica'); END"
                                       << "conta fica";
    }

    void mesPuladoNaMesmaTransacao()
    {
        QFETCH(QString, gatilho);
        QFETCH(QString, motivo);
        const qint64 r = recorrente("Internet", "2025-02");
        QCOMPARE(ContasPagar::gerarRecorrentes(QDate(2025, 2, 1), OkExigido()), 1);
        const qint64 conta = instancia(r, "2025-02");
        QVERIFY(Apoio::sql(gatilho));
        QString erro;
        QVERIFY(!ContasPagar::excluir(conta, &erro));
        QVERIFY2(erro.contains(motivo), qPrintable(erro));
        // The account must still be there with the same id, and not as a copy generated again.
        QCOMPARE(instancia(r, "2025-02"), conta);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM contas_pagar_puladas").toInt(), 0);
        // The same deletion is repeated without the trigger, to show that the earlier refusal came
        // from it and that the failed attempt left nothing that blocks a new one.
        QVERIFY(Apoio::sql("DROP TRIGGER trava"));
        QVERIFY2(ContasPagar::excluir(conta, &erro), qPrintable(erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM contas_pagar_puladas").toInt(), 1);
    }

    // O mês pulado vai para os outros computadores como as demais mudanças.
    void mesPuladoVaiParaARede()
    {
        const qint64 r = recorrente("Internet", "2025-02");
        QCOMPARE(ContasPagar::gerarRecorrentes(QDate(2025, 2, 1), OkExigido()), 1);
        const qint64 conta = instancia(r, "2025-02");
        // Capture is turned on only after the account exists, so sync_mudancas holds the changes
        // made by the deletion and not those of the preparation.
        QVERIFY(DbLocal::ligarCaptura(true));
        QString erro;
        QVERIFY2(ContasPagar::excluir(conta, &erro), qPrintable(erro));
        const qint64 pulada = Apoio::valor("SELECT id FROM contas_pagar_puladas").toLongLong();
        QVERIFY(pulada > 0);
        // The order is part of the check: the insert of the skipped month is recorded before the
        // delete of the account, and a computer applying the changes in sequence has the mark
        // before the account disappears.
        QCOMPARE(Apoio::texto("SELECT tabela, operacao, chave FROM sync_mudancas ORDER BY id"),
            QStringLiteral("contas_pagar_puladas|i|{\"id\":%1}\ncontas_pagar|d|{\"id\":%2}")
                .arg(pulada)
                .arg(conta));
        QCOMPARE(Apoio::texto("SELECT json_extract(colunas, '$.id_recorrente') = ?, "
                              "json_extract(colunas, '$.competencia') FROM sync_mudancas "
                              "WHERE tabela = 'contas_pagar_puladas'",
                     {r}),
            QStringLiteral("1|2025-02"));
        // Deleting the recurring entry removes its skipped months, and that removal must be
        // captured as well. The same id appears in both lines: i when it was created, d when it
        // left.
        QVERIFY(ContasPagar::excluirRecorrente(r, &erro));
        QCOMPARE(Apoio::texto("SELECT operacao, chave FROM sync_mudancas "
                              "WHERE tabela = 'contas_pagar_puladas' ORDER BY id"),
            QStringLiteral("i|{\"id\":%1}\nd|{\"id\":%1}").arg(pulada));
    }

    void listarOrdens()
    {
        // Dates are built from the current month, not fixed ones. The offset of 20 days gives day
        // 21, which exists in every month, so the row never slips into the next one.
        const QDate hoje = QDate::currentDate();
        const QDate mes(hoje.year(), hoje.month(), 1);
        auto conta = [](const QString& d, const QDate& venc, const QString& pago) {
            // The rows go straight into the table, which allows a payment date to be set without
            // calling pagar. An invalid date is written as an empty text.
            return Apoio::sql("INSERT INTO contas_pagar (descricao, vencimento, pago_em, valor) "
                              "VALUES (?, ?, ?, '1.00')",
                {d, venc.isValid() ? venc.toString("yyyy-MM-dd") : QStringLiteral(""), pago});
        };
        QVERIFY(conta("vencida antes", mes.addMonths(-2), ""));
        QVERIFY(conta("sem vencimento", QDate(), ""));
        QVERIFY(conta("do mês", mes.addDays(20), ""));
        QVERIFY(conta("paga antes", mes, mes.addDays(1).toString("yyyy-MM-dd")));
        QVERIFY(conta("paga depois", mes, mes.addDays(3).toString("yyyy-MM-dd")));
        QVERIFY(conta("mês seguinte", mes.addMonths(1), ""));
        auto nomes = [](const QList<ContasPagar::Conta>& l) {
            QStringList n;
            for (const ContasPagar::Conta& c : l)
                n << c.descricao;
            return n.join(", ");
        };
        const QDate fim = mes.addMonths(1).addDays(-1);
        // Open accounts include those overdue from earlier months and those without a due date,
        // which come first because an empty text sorts before any date. The account due next month
        // is past the end and stays out.
        QCOMPARE(nomes(ContasPagar::listar("apagar", mes, fim, QString(), OkExigido())),
            QStringLiteral("sem vencimento, vencida antes, do mês"));
        // The most recent payment comes first: day 4 before day 2.
        QCOMPARE(nomes(ContasPagar::listar("pagas", mes, fim, QString(), OkExigido())),
            QStringLiteral("paga depois, paga antes"));
        // Here the due date must fall inside the period, so the overdue account and the one
        // without a date are left out. Both paid accounts are due on day 1 and precede the one due
        // on day 21.
        QCOMPARE(nomes(ContasPagar::listar("todas", mes, fim, QString(), OkExigido())),
            QStringLiteral("paga antes, paga depois, do mês"));
        // Invalid dates mean no period limit; the result is empty only because none of the rows
        // has the category "repasse".
        QCOMPARE(ContasPagar::listar("todas", QDate(), QDate(), "repasse", OkExigido()).size(), 0);
    }

    // O imóvel de uma conta que não se lê não fica em branco na lista: ela diz
    // que não o leu.
    void imovelDaContaQueNaoSeLe()
    {
        QVERIFY(imovel(1, "Casa 1"));
        QVERIFY(Apoio::sql("INSERT INTO contas_pagar (id, descricao, vencimento, valor, id_imovel) "
                           "VALUES (1, 'Luz', '2025-03-12', '80.00', 1)"));
        // The normal reading is checked first, so the change seen later is due to the failed
        // reading of the property and not to a missing link.
        QCOMPARE(ContasPagar::carregar(1, OkExigido()).descricaoImovel, QStringLiteral("Casa 1"));
        QVERIFY(ImovelNaoLido::tirarOsGrupos());
        const QRegularExpression aviso(QStringLiteral("^\\[Imoveis\\] imóvel 1 não lido: "));
        // The expected warning has to be registered before the call that emits it, and each
        // registration covers one message. That is why it is repeated before listar; QTest fails
        // the case if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, aviso);
        QCOMPARE(ContasPagar::carregar(1, OkExigido()).descricaoImovel,
            Imoveis::naoLido(QStringLiteral("o imóvel")));
        QTest::ignoreMessage(QtWarningMsg, aviso);
        const QList<ContasPagar::Conta> lista
            = ContasPagar::listar("todas", QDate(), QDate(), QString(), OkExigido());
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0].descricaoImovel, Imoveis::naoLido(QStringLiteral("o imóvel")));
    }

    void dadosParaPagar()
    {
        QVERIFY(pessoa(10, "Ana"));
        QVERIFY(Apoio::sql("INSERT INTO pessoas_pagamento (id_pessoa, pix_tipo, pix_chave, banco, "
                           "agencia, conta, titular, titular_doc) VALUES (10, 'celular', "
                           "'48999990000', 'Banco & Cia', '0001', '123-4', 'Ana', '111')"));
        QString chave;
        QCOMPARE(ContasPagar::dadosParaPagar(10, &chave, OkExigido(), nullptr),
            QStringLiteral(
                "PIX (celular): 48999990000 · Banco & Cia ag. 0001 c/c 123-4 · titular Ana (111)"));
        QCOMPARE(chave, QStringLiteral("48999990000"));
        // A person without payment data gives an empty text, and the key left from the previous
        // call must be cleared, or the screen could offer one person's PIX key for another.
        QVERIFY(ContasPagar::dadosParaPagar(11, &chave, OkExigido(), nullptr).isEmpty());
        QVERIFY(chave.isEmpty());
        // Os dados que não se leem não são "sem dados".
        QVERIFY(Apoio::sql("ALTER TABLE pessoas_pagamento RENAME TO fora"));
        // ok starts as true so that the check proves the function set it to false. The empty text
        // is the same as for "no data", and only ok and erro tell the two apart.
        bool ok = true;
        QString erro;
        QVERIFY(ContasPagar::dadosParaPagar(10, &chave, &ok, &erro).isEmpty());
        QVERIFY(!ok);
        QVERIFY2(erro.contains("pessoas_pagamento"), qPrintable(erro));
    }

    void comprovanteNoLimite_data()
    {
        QTest::addColumn<qint64>("tamanho");
        QTest::addColumn<bool>("aceito");
        // The limit itself is accepted and one byte more is refused: 5 x 1024 x 1024 = 5,242,880
        // bytes pass, 5,242,881 do not.
        QTest::newRow("5 MB") << ContasPagar::limiteComprovante << true;
        QTest::newRow("um byte a mais") << ContasPagar::limiteComprovante + 1 << false;
    }

    void comprovanteNoLimite()
    {
        QFETCH(qint64, tamanho);
        QFETCH(bool, aceito);
        ContasPagar::Conta c;
        c.descricao = QStringLiteral("Luz 03/2025");
        c.valor = 100;
        c.id = ContasPagar::salvar(c);
        // The payment comes before the receipt because its date goes into the name of the stored
        // file.
        QVERIFY(ContasPagar::pagar(c.id, QDate(2025, 3, 5), 100, "pix"));
        const QString caminho = m_banco->pasta().raiz() + "/recibo.PDF";
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize gives the file the exact length without writing its content, since only the size
        // and the name matter here.
        QVERIFY(f.resize(tamanho));
        f.close();
        QString erro;
        QCOMPARE(ContasPagar::guardarComprovante(c.id, caminho, &erro), aceito);
        if (aceito) {
            // The name is built from the description and the payment date. The slash in "03/2025"
            // becomes a hyphen, as it cannot be part of a file name, and the extension .PDF is
            // stored in lower case.
            QCOMPARE(Apoio::texto("SELECT contexto, id_registro = ?, nome_arquivo, tamanho "
                                  "FROM documentos_emitidos",
                         {c.id}),
                QStringLiteral("conta_pagar|1|Comprovante - Luz 03-2025 - 05-03-2025.pdf|%1")
                    .arg(tamanho));
            QVERIFY(ContasPagar::carregar(c.id, OkExigido()).id_doc_comprovante > 0);
        } else {
            QCOMPARE(erro,
                QStringLiteral("O arquivo escolhido tem 5.242.881 bytes, e um comprovante (um PDF "
                               "ou uma foto) não passa de 5.242.880 bytes: ele não foi lido. "
                               "Confira se escolheu o arquivo certo."));
            QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 0);
        }
        // This runs for both rows: a path that does not exist gives the message about opening the
        // file, not the one about size.
        QVERIFY(!ContasPagar::guardarComprovante(c.id, caminho + ".nao", &erro));
        QCOMPARE(erro, QStringLiteral("Não consegui abrir o arquivo."));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the code generated by moc has to be included
// at the end, after the declaration it refers to.
QTEST_MAIN(TstContasPagar)
#include "tst_contas_pagar.moc"
