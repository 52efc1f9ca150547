// Miúdos de SQL, regras de exclusão como dados, dinheiro em centavos e a
// transação imediata.
#include "Apoio.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "OkExigido.h"
#include "Referencias.h"
#include "Sql.h"
#include "Transacao.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <type_traits>

// O ok das leituras não aceita um nullptr escrito: a chamada nem compila.
static_assert(!std::is_convertible_v<std::nullptr_t, Sql::Ok>);
// The positive half of the check: a bool* still converts to Sql::Ok, so callers can pass &ok
// directly. Without it, the assertion above would also hold for a type that takes no pointer at
// all.
static_assert(std::is_convertible_v<bool*, Sql::Ok>);

// Qt Test runs each private slot as a test, with init before and cleanup after each one and each
// data row, so every case starts from an empty table t. A slot ending in _data only fills the rows
// that the slot of the same name fetches with QFETCH.
class TesteSql : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void executarLigaOsValores();
    void falhasDizemOTextoDoBanco();
    void linhasEValor();
    void primeiroImpedimento();
    void verificacaoQueNaoRodaImpede();
    void motivosPorId();
    void registrosTrocamOMesmoNome();
    void imediataReservaAEscrita();
    void aninhadaDesfazSoASuaParte();
    void aninhadaSozinhaEAtransacao();
    void errosDaTransacaoEmPortugues_data();
    void errosDaTransacaoEmPortugues();
    void dinheiroDeReais_data();
    void dinheiroDeReais();
    void dinheiroDeSql_data();
    void dinheiroDeSql();
    void dinheiroTextoDecimal();
    void dinheiroPercentual_data();
    void dinheiroPercentual();
    void dinheiroRepartirGuardaOTotal();

private:
    // Held by pointer so that init can build a new database for each test and cleanup can destroy
    // it before the next one.
    std::unique_ptr<Apoio::BancoTeste> m_banco;
};

void TesteSql::init()
{
    m_banco = std::make_unique<Apoio::BancoTeste>();
    // A failure here makes Qt Test skip the test function, so no test runs against a database that
    // did not open.
    QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
    // ref has no foreign key, so tests can store any number in it. DECIMAL(12,2) gives the column
    // SQLite's NUMERIC affinity, which dinheiroTextoDecimal depends on.
    QVERIFY(Sql::executar(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, nome TEXT, "
                                         "ref INTEGER, valor DECIMAL(12,2))")));
}

void TesteSql::cleanup()
{
    m_banco.reset();
    // The registers outlive the database object. The cascades added by registrosTrocamOMesmoNome
    // capture a local counter by reference, so leaving them registered would let a later call
    // write to a variable that no longer exists.
    Referencias::limparRegistros();
}

void TesteSql::executarLigaOsValores()
{
    // Um texto com aspas e um "?" dentro do valor não muda o comando.
    int linhas = -1;
    QString erro;
    QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id, nome) VALUES (?, ?)"),
        {1, QStringLiteral("d'Ávila ? '); DROP TABLE t; --")}, &erro, &linhas));
    QCOMPARE(linhas, 1);
    QVERIFY(Sql::executar(
        QStringLiteral("INSERT INTO t (id, nome) VALUES (?, ?)"), {2, QStringLiteral("b")}));
    // Values bind in the order of the markers: 7 goes to ref and 0 to the id limit. Both rows have
    // id > 0, so linhas must move from 1 to 2.
    QVERIFY(
        Sql::executar(QStringLiteral("UPDATE t SET ref = ? WHERE id > ?"), {7, 0}, &erro, &linhas));
    QCOMPARE(linhas, 2);
    bool ok = false;
    // Reading the same text back shows that the quote, the question mark and the DROP were stored
    // as data, and that table t still exists.
    QCOMPARE(Sql::valor(QStringLiteral("SELECT nome FROM t WHERE id = ?"), {1}, &ok).toString(),
        QStringLiteral("d'Ávila ? '); DROP TABLE t; --"));
    QVERIFY(ok);
}

// Each output is preset to the opposite of what is expected, so a call that never touched it would
// be noticed. The failures are of two kinds: a table that does not exist and a misspelled command.
void TesteSql::falhasDizemOTextoDoBanco()
{
    QString erro;
    // A marker value: a command that fails must leave the row count as it was, which the last
    // check of this group confirms.
    int linhas = 42;
    QVERIFY(!Sql::executar(QStringLiteral("INSERT INTO nada VALUES (?)"), {1}, &erro, &linhas));
    QVERIFY2(erro.contains(QStringLiteral("nada")), qPrintable(erro));
    QCOMPARE(linhas, 42);

    bool ok = true;
    erro.clear();
    // A failed count gives -1, which no real count can give. Zero is kept for a query that ran and
    // found nothing, as linhasEValor checks.
    QCOMPARE(Sql::contar(QStringLiteral("SELECT COUNT(*) FROM nada"), {}, &ok, &erro), -1);
    QVERIFY(!ok);
    QVERIFY(!erro.isEmpty());

    ok = true;
    // An empty list is also what a query without matches returns, so ok is what tells the two
    // apart. The null value just below is ambiguous in the same way.
    QVERIFY(Sql::linhas(QStringLiteral("SELECT x FROM nada"), {}, &ok).isEmpty());
    QVERIFY(!ok);
    ok = true;
    QVERIFY(Sql::valor(QStringLiteral("SELEC 1"), {}, &ok).isNull());
    QVERIFY(!ok);
}

void TesteSql::linhasEValor()
{
    for (int i = 1; i <= 3; ++i)
        QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id, nome) VALUES (?, ?)"),
            {i, QStringLiteral("n%1").arg(i)}));
    bool ok = false;
    // Of the ids 1, 2 and 3, the limit 2 leaves two records. The ORDER BY matters because the
    // checks below read them by position.
    const QList<QSqlRecord> r
        = Sql::linhas(QStringLiteral("SELECT id, nome FROM t WHERE id >= ? ORDER BY id"), {2}, &ok);
    QVERIFY(ok);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.at(0).value(QStringLiteral("nome")).toString(), QStringLiteral("n2"));
    QCOMPARE(r.at(1).value(QStringLiteral("id")).toLongLong(), 3);

    // Sem linha é ok, com valor nulo e contagem zero.
    QVERIFY(Sql::valor(QStringLiteral("SELECT nome FROM t WHERE id = ?"), {99}, &ok).isNull());
    QVERIFY(ok);
    // The query selects an id rather than COUNT(*), so here no row comes back at all; contar must
    // turn that into 0 and not into the -1 of a failure.
    QCOMPARE(Sql::contar(QStringLiteral("SELECT id FROM t WHERE id = ?"), {99}, &ok), 0);
    QVERIFY(ok);
    QCOMPARE(Sql::contar(QStringLiteral("SELECT COUNT(*) FROM t"), {}, OkExigido()), 3);
}

// The checks are tried in list order and the first one that counts above zero supplies the reason,
// so the order of the list decides which message is given.
void TesteSql::primeiroImpedimento()
{
    QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id, ref) VALUES (1, 5), (2, 6)")));
    // The second query has two markers although the call passes a single id, so that id has to
    // fill both of them.
    const QList<Referencias::Verificacao> lista = {
        {QStringLiteral("SELECT COUNT(*) FROM t WHERE ref = ? AND id > 100"),
            QStringLiteral("primeiro")},
        {QStringLiteral("SELECT COUNT(*) FROM t WHERE ref = ? OR ref = ? + 100"),
            QStringLiteral("segundo")},
        {QStringLiteral("SELECT COUNT(*) FROM t WHERE ref = ?"), QStringLiteral("terceiro")},
    };
    // With id 5, the first query finds no row above id 100 and counts 0. The second matches ref =
    // 5 and counts 1. The third would match as well but comes too late, so the reason is
    // "segundo".
    const Referencias::Resultado r = Referencias::primeiroImpedimento(5, lista);
    QVERIFY(r.impede());
    // falhou separates a real match from a query that could not run, since impede() is true in
    // both cases.
    QVERIFY(!r.falhou);
    QCOMPARE(r.motivo, QStringLiteral("segundo"));
    // No row has ref 7 or 107, so all three queries count 0 and nothing impedes.
    QVERIFY(!Referencias::primeiroImpedimento(7, lista).impede());
}

// A check that cannot run has to count as an impediment. If it were skipped, a record still in use
// could be deleted just because the question about it failed.
void TesteSql::verificacaoQueNaoRodaImpede()
{
    // Table t is empty, so the first and third queries would count 0. Only the failure of the
    // middle one can impede, and a search that went past it would end with no impediment.
    const QList<Referencias::Verificacao> lista = {
        {QStringLiteral("SELECT COUNT(*) FROM t WHERE ref = ?"), QStringLiteral("tem t")},
        {QStringLiteral("SELECT COUNT(*) FROM tabela_que_nao_existe WHERE x = ?"),
            QStringLiteral("tem outra coisa")},
        {QStringLiteral("SELECT COUNT(*) FROM t WHERE id = ?"), QStringLiteral("nunca chega")},
    };
    const Referencias::Resultado r = Referencias::primeiroImpedimento(1, lista);
    QVERIFY(r.impede());
    QVERIFY(r.falhou);
    // The reason is that of the check that failed, while erroBanco carries the database's own
    // message apart from it.
    QCOMPARE(r.motivo, QStringLiteral("tem outra coisa"));
    QVERIFY(r.erroBanco.contains(QStringLiteral("tabela_que_nao_existe")));
}

// This is the reverse of primeiroImpedimento: instead of asking about one id, the third field of
// each check selects all the ids it impedes, and the result maps each id to its reason.
void TesteSql::motivosPorId()
{
    QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id, ref) VALUES (1, 5), (2, 6), (3, 5)")));
    // The last check has no third field, so it adds nothing to the map and does not make the call
    // fail.
    const QList<Referencias::Verificacao> lista = {
        {QStringLiteral("SELECT COUNT(*) FROM t WHERE ref = ?"), QStringLiteral("por ref"),
            QStringLiteral("SELECT ref FROM t")},
        {QStringLiteral("SELECT COUNT(*) FROM t WHERE id = ?"), QStringLiteral("por id"),
            QStringLiteral("SELECT id FROM t")},
        {QStringLiteral("SELECT COUNT(*) FROM t WHERE id = ?"), QStringLiteral("sem conjunto")},
    };
    bool ok = false;
    const QHash<qint64, QString> m = Referencias::motivosPorId(lista, &ok);
    QVERIFY(ok);
    // Rows 1 and 3 both have ref 5, which gives a single key. The refs 5 and 6 and the ids 1, 2
    // and 3 do not overlap, so the map has five entries.
    const QHash<qint64, QString> esperado = {{5, QStringLiteral("por ref")},
        {6, QStringLiteral("por ref")}, {1, QStringLiteral("por id")},
        {2, QStringLiteral("por id")}, {3, QStringLiteral("por id")}};
    QCOMPARE(m, esperado);

    QString erro;
    // ok is still true from the call above, so its change to false comes from this one. A caller
    // that ignored it could take a missing id for one without impediment.
    Referencias::motivosPorId(
        {{QString(), QStringLiteral("x"), QStringLiteral("SELECT id FROM nada")}}, &ok, &erro);
    QVERIFY(!ok);
    QVERIFY(!erro.isEmpty());
}

void TesteSql::registrosTrocamOMesmoNome()
{
    // Each callback adds a different power of ten, so the sum tells which ones ran. The expected
    // 110 is the second "a" plus "b"; 111 would mean that both "a" entries stayed, and 101 that
    // the first was kept.
    int chamadas = 0;
    Referencias::registrarCascata(
        QStringLiteral("pessoa"), QStringLiteral("a"), [&](qint64, QString*) {
            chamadas += 1;
            return true;
        });
    Referencias::registrarCascata(
        QStringLiteral("pessoa"), QStringLiteral("a"), [&](qint64, QString*) {
            chamadas += 10;
            return true;
        });
    Referencias::registrarCascata(
        QStringLiteral("pessoa"), QStringLiteral("b"), [&](qint64, QString*) {
            chamadas += 100;
            return true;
        });
    for (const Referencias::Cascata& c : Referencias::cascatas(QStringLiteral("pessoa")))
        QVERIFY(c(1, nullptr));
    QCOMPARE(chamadas, 110);
    // Entries are kept apart by the first name, so what was registered for "pessoa" does not
    // appear under "imovel".
    QVERIFY(Referencias::cascatas(QStringLiteral("imovel")).isEmpty());

    // Here both registrations have the same SQL and different reasons. One entry remains and it
    // carries the later reason, so registering a check again replaces it.
    Referencias::registrarVerificacao(
        QStringLiteral("imovel"), {QStringLiteral("SELECT 1"), QStringLiteral("um")});
    Referencias::registrarVerificacao(
        QStringLiteral("imovel"), {QStringLiteral("SELECT 1"), QStringLiteral("outro")});
    QCOMPARE(Referencias::verificacoesExtras(QStringLiteral("imovel")).size(), 1);
    QCOMPARE(Referencias::verificacoesExtras(QStringLiteral("imovel")).first().motivo,
        QStringLiteral("outro"));
}

void TesteSql::imediataReservaAEscrita()
{
    // Both connections must open the same file, or there would be no write lock for them to
    // dispute.
    const QString caminho = DbLocal::caminhoBanco();
    {
        QSqlDatabase outra
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
        outra.setDatabaseName(caminho);
        QVERIFY(outra.open());
        // With no wait, the refused connection fails at once. Both connections run on this thread,
        // so waiting could never help: t cannot finish while the other one is blocked.
        QSqlQuery(outra).exec(QStringLiteral("PRAGMA busy_timeout = 0"));

        Transacao t(Transacao::Imediata);
        QVERIFY2(t.aberta(), qPrintable(t.erro()));
        // A outra conexão não começa a escrever enquanto esta não termina.
        Transacao dela(outra, Transacao::Imediata);
        QVERIFY(!dela.aberta());
        QVERIFY(!dela.erro().isEmpty());
        // A transaction that never opened must refuse to confirm; otherwise its owner could
        // believe that something was saved.
        QVERIFY(!dela.confirmar());

        QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id) VALUES (1)")));
        // Confirming releases the write lock, and that is what lets d start on the other
        // connection below.
        QVERIFY(t.confirmar());
        QVERIFY(!t.aberta());

        // Desfeita no destrutor.
        {
            Transacao d(outra, Transacao::Imediata);
            QVERIFY2(d.aberta(), qPrintable(d.erro()));
            QVERIFY(Sql::executar(outra, QStringLiteral("INSERT INTO t (id) VALUES (2)")));
        }
        // Only row 1 is left. Row 2 was inserted through the other connection, and d went out of
        // scope without confirming.
        QCOMPARE(Sql::contar(QStringLiteral("SELECT COUNT(*) FROM t"), {}, OkExigido()), 1);
        outra.close();
    }
    // This comes after the inner block because Qt wants no QSqlDatabase copy of a connection alive
    // when it is removed. The transactions are declared after outra, so they are destroyed before
    // it.
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));
}

// Four inserts follow four paths: row 1 belongs to the outer transaction, row 2 to a confirmed
// part, row 3 to a part undone by its destructor and row 4 to a part undone by desfazer. Rows 1
// and 2 must remain until the outer one is undone.
void TesteSql::aninhadaDesfazSoASuaParte()
{
    Transacao t;
    QVERIFY2(t.aberta(), qPrintable(t.erro()));
    QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id) VALUES (1)")));
    {
        Transacao fica(Transacao::Aninhada);
        QVERIFY2(fica.aberta(), qPrintable(fica.erro()));
        QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id) VALUES (2)")));
        // Uma parte dentro da parte, desfeita no destrutor.
        {
            Transacao sai(Transacao::Aninhada);
            QVERIFY2(sai.aberta(), qPrintable(sai.erro()));
            QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id) VALUES (3)")));
        }
        // Undoing the inner part must leave this one open and able to confirm, with row 2 kept and
        // row 3 gone.
        QVERIFY2(fica.confirmar(), qPrintable(fica.erro()));
    }
    {
        Transacao sai(Transacao::Aninhada);
        QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id) VALUES (4)")));
        QVERIFY2(sai.desfazer(), qPrintable(sai.erro()));
        // After desfazer the object is closed, so a later confirmar fails instead of acting on the
        // outer transaction.
        QVERIFY(!sai.aberta());
        QVERIFY(!sai.confirmar());
    }
    // The ordered subquery and group_concat put all the ids in one text, so a single comparison
    // checks both which rows stayed and that there are no others.
    QCOMPARE(Sql::valor(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM t ORDER BY "
                                       "id)"),
                 {}, OkExigido())
                 .toString(),
        QStringLiteral("1,2"));
    // Confirmar a parte não confirma a transação de fora.
    t.desfazer();
    // Row 2 disappears too, although its part had been confirmed.
    QCOMPARE(Sql::contar(QStringLiteral("SELECT COUNT(*) FROM t"), {}, OkExigido()), 0);
}

// With no transaction around it, a nested one must behave as a whole transaction: undone when it
// goes out of scope, saved when confirmed.
void TesteSql::aninhadaSozinhaEAtransacao()
{
    {
        Transacao t(Transacao::Aninhada);
        QVERIFY2(t.aberta(), qPrintable(t.erro()));
        QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id) VALUES (1)")));
    }
    QCOMPARE(Sql::contar(QStringLiteral("SELECT COUNT(*) FROM t"), {}, OkExigido()), 0);
    {
        // The same id is inserted again. That works only if the first block was really undone,
        // since id is the primary key.
        Transacao t(Transacao::Aninhada);
        QVERIFY(Sql::executar(QStringLiteral("INSERT INTO t (id) VALUES (1)")));
        QVERIFY2(t.confirmar(), qPrintable(t.erro()));
    }
    QCOMPARE(Sql::contar(QStringLiteral("SELECT COUNT(*) FROM t"), {}, OkExigido()), 1);
    // Nada ficou aberto: uma transação comum começa.
    Transacao depois;
    // SQLite refuses a BEGIN inside an open transaction, so this would fail if the blocks above
    // had left one behind.
    QVERIFY2(depois.aberta(), qPrintable(depois.erro()));
}

// caso chooses the branch that provokes the error. comeco ends with the opening parenthesis, which
// fixes the order: the Portuguese meaning first, then the database text.
void TesteSql::errosDaTransacaoEmPortugues_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<QString>("comeco");
    QTest::addColumn<QString>("tecnico");
    QTest::newRow("escrita ocupada ao começar")
        << 0 << "o banco de dados está ocupado com outra gravação ("
        << "database is locked";
    QTest::newRow("confirmação recusada") << 1 << "o registro está ligado a outro ("
                                          << "FOREIGN KEY constraint failed";
    QTest::newRow("transação dentro de transação") << 2 << "o banco de dados recusou a operação ("
                                                   << "within a transaction";
}

void TesteSql::errosDaTransacaoEmPortugues()
{
    QFETCH(int, caso);
    QFETCH(QString, comeco);
    QFETCH(QString, tecnico);
    QString erro;
    if (caso == 0) {
        QSqlDatabase outra
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
        outra.setDatabaseName(DbLocal::caminhoBanco());
        QVERIFY(outra.open());
        QVERIFY(QSqlQuery(outra).exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        {
            // The inner block ends both transactions before the connection is closed, and the
            // message is copied out while dela still exists.
            Transacao t(Transacao::Imediata);
            QVERIFY2(t.aberta(), qPrintable(t.erro()));
            Transacao dela(outra, Transacao::Imediata);
            QVERIFY(!dela.aberta());
            erro = dela.erro();
        }
        outra.close();
        // outra is still in scope here, so it is replaced with an empty handle to let go of the
        // connection before removeDatabase.
        outra = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("outra"));
    } else if (caso == 1) {
        QVERIFY(Sql::executar(QStringLiteral("PRAGMA foreign_keys = ON")));
        // The deferred key moves the check to the commit. The insert with parent 99, which does
        // not exist, is accepted, and it is confirmar that fails.
        QVERIFY(Sql::executar(QStringLiteral("CREATE TABLE filho (id INTEGER PRIMARY KEY, pai "
                                             "INTEGER REFERENCES t(id) DEFERRABLE INITIALLY "
                                             "DEFERRED)")));
        Transacao t(Transacao::Imediata);
        QVERIFY2(t.aberta(), qPrintable(t.erro()));
        QVERIFY(Sql::executar(QStringLiteral("INSERT INTO filho (id, pai) VALUES (1, 99)")));
        QVERIFY(!t.confirmar());
        erro = t.erro();
    } else {
        // The transaction is begun by plain SQL, so the Transacao below finds one already open on
        // its connection.
        QVERIFY(Sql::executar(QStringLiteral("BEGIN")));
        {
            Transacao t;
            QVERIFY(!t.aberta());
            erro = t.erro();
        }
        // ROLLBACK succeeds only while a transaction is open, so this also shows that the refused
        // Transacao did not end one it had not begun.
        QVERIFY(Sql::executar(QStringLiteral("ROLLBACK")));
    }
    // O sentido em português primeiro; o texto do banco (em inglês) só depois.
    QVERIFY2(erro.startsWith(comeco), qPrintable(erro));
    QVERIFY2(erro.contains(tecnico, Qt::CaseInsensitive), qPrintable(erro));
}

// Halves of a centavo round away from zero according to the decimal number as typed, not according
// to its binary approximation.
void TesteSql::dinheiroDeReais_data()
{
    QTest::addColumn<double>("reais");
    QTest::addColumn<qint64>("centavos");
    QTest::newRow("inteiro") << 12.0 << qint64(1200);
    QTest::newRow("1,005 sobe") << 1.005 << qint64(101);
    QTest::newRow("12,345 sobe") << 12.345 << qint64(1235);
    // Valores cujo double fica logo abaixo do meio centavo: a conta em double
    // (0,285 × 100 = 28,4999...) daria um centavo a menos.
    QTest::newRow("0,285 sobe") << 0.285 << qint64(29);
    // The double nearest to 2.675 lies slightly below it, so rounding 267.4999... would give 267
    // instead of 268.
    QTest::newRow("2,675 sobe") << 2.675 << qint64(268);
    QTest::newRow("-2,675 para longe do zero") << -2.675 << qint64(-268);
    QTest::newRow("0,1 + 0,2") << (0.1 + 0.2) << qint64(30);
    // 99999999999 centavos do not fit in 32 bits, so the whole path has to stay in qint64.
    QTest::newRow("grande") << 999999999.99 << qint64(99999999999);
    // -0.125 is exact in binary, so this is a true half: -12.5 centavos becomes -13, not -12.
    QTest::newRow("negativo para longe do zero") << -0.125 << qint64(-13);
    QTest::newRow("0,004 é zero") << 0.004 << qint64(0);
    QTest::newRow("-0,004 é zero") << -0.004 << qint64(0);
    QTest::newRow("nan") << std::nan("") << qint64(0);
    QTest::newRow("infinito") << std::numeric_limits<double>::infinity() << qint64(0);
    // A finite value beyond the range stops at the largest qint64, while infinity and nan give 0.
    // Converting such a double directly to an integer is undefined in C++.
    QTest::newRow("enorme") << 1e300 << std::numeric_limits<qint64>::max();
}

void TesteSql::dinheiroDeReais()
{
    QFETCH(double, reais);
    QFETCH(qint64, centavos);
    QCOMPARE(Dinheiro::deReais(reais), centavos);
}

void TesteSql::dinheiroDeSql_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<qint64>("centavos");
    QTest::addColumn<bool>("ok");
    // A null gives 0 with ok false, so a caller can tell a missing amount from a real zero.
    QTest::newRow("nulo") << QVariant() << qint64(0) << false;
    QTest::newRow("double") << QVariant(1234.56) << qint64(123456) << true;
    QTest::newRow("texto") << QVariant(QStringLiteral(" 1234.5 ")) << qint64(123450) << true;
    // A number from the database is in reais even when it is an integer: 7 becomes 700 centavos.
    QTest::newRow("inteiro") << QVariant(qint64(7)) << qint64(700) << true;
    QTest::newRow("vírgula não é decimal") << QVariant(QStringLiteral("1,5")) << qint64(0) << false;
    QTest::newRow("lixo") << QVariant(QStringLiteral("abc")) << qint64(0) << false;
}

void TesteSql::dinheiroDeSql()
{
    QFETCH(QVariant, valor);
    QFETCH(qint64, centavos);
    QFETCH(bool, ok);
    // Starts as the opposite of the expected flag, so the comparison passes only if deSql wrote to
    // it.
    bool lido = !ok;
    QCOMPARE(Dinheiro::deSql(valor, &lido), centavos);
    QCOMPARE(lido, ok);
}

void TesteSql::dinheiroTextoDecimal()
{
    QCOMPARE(Dinheiro::textoDecimal(0), QStringLiteral("0.00"));
    QCOMPARE(Dinheiro::textoDecimal(5), QStringLiteral("0.05"));
    // The whole part of -5 centavos is zero, which has no sign, so the minus must be written
    // separately or the text would read 0.05.
    QCOMPARE(Dinheiro::textoDecimal(-5), QStringLiteral("-0.05"));
    QCOMPARE(Dinheiro::textoDecimal(123456), QStringLiteral("1234.56"));
    // The smallest qint64 has no positive counterpart, so simply negating it to format the digits
    // would overflow.
    QCOMPARE(Dinheiro::textoDecimal(std::numeric_limits<qint64>::min()),
        QStringLiteral("-92233720368547758.08"));

    // Ida e volta pela coluna DECIMAL(12,2), sem perder o centavo.
    for (qint64 c : {qint64(1), qint64(10), qint64(99999999999), qint64(-4321)}) {
        // Replacing id 1 each time keeps a single row in the table, which is why the SELECT below
        // needs no WHERE.
        QVERIFY(Sql::executar(QStringLiteral("INSERT OR REPLACE INTO t (id, valor) VALUES (1, ?)"),
            {Dinheiro::paraSql(c)}));
        QCOMPARE(
            Dinheiro::deSql(Sql::valor(QStringLiteral("SELECT valor FROM t"), {}, OkExigido())), c);
    }
    // A coluna guarda o texto como número: REAL com centavos, inteiro sem eles.
    QVERIFY(Sql::executar(QStringLiteral("INSERT OR REPLACE INTO t (id, valor) VALUES (1, ?)"),
        {Dinheiro::paraSql(123456)}));
    QCOMPARE(Sql::valor(QStringLiteral("SELECT typeof(valor) FROM t"), {}, OkExigido()).toString(),
        QStringLiteral("real"));
    QVERIFY(Sql::executar(QStringLiteral("INSERT OR REPLACE INTO t (id, valor) VALUES (1, ?)"),
        {Dinheiro::paraSql(123400)}));
    // "1234.00" loses nothing as an integer, so SQLite stores it as one. That is why deSql must
    // accept both integers and doubles from the same column.
    QCOMPARE(Sql::valor(QStringLiteral("SELECT typeof(valor) FROM t"), {}, OkExigido()).toString(),
        QStringLiteral("integer"));
}

void TesteSql::dinheiroPercentual_data()
{
    QTest::addColumn<qint64>("centavos");
    QTest::addColumn<double>("pct");
    QTest::addColumn<qint64>("parte");
    QTest::newRow("10% de 1.000,00") << qint64(100000) << 10.0 << qint64(10000);
    // 2.5% of 12345 is 308.625, which rounds to 309; the next row mirrors it with the sign
    // changed.
    QTest::newRow("2,5% sobe no meio centavo") << qint64(12345) << 2.5 << qint64(309);
    QTest::newRow("negativo para longe do zero") << qint64(-12345) << 2.5 << qint64(-309);
    // 1,005 × 100 em double dá 100,4999...: o percentual digitado é 1,01.
    QTest::newRow("1,005% é 1,01%") << qint64(1000000) << 1.005 << qint64(10100);
    // In double, 0.29 × 100 falls just below 29. Cutting off the fraction would use 0.28% and give
    // 2800 instead of 2900.
    QTest::newRow("0,29%") << qint64(1000000) << 0.29 << qint64(2900);
    QTest::newRow("nan") << qint64(100000) << std::nan("") << qint64(0);
    // The largest qint64 multiplied by the percentage no longer fits in 64 bits, so multiplying
    // before dividing in qint64 would overflow.
    QTest::newRow("100% do maior")
        << std::numeric_limits<qint64>::max() << 100.0 << std::numeric_limits<qint64>::max();
}

void TesteSql::dinheiroPercentual()
{
    QFETCH(qint64, centavos);
    QFETCH(double, pct);
    QFETCH(qint64, parte);
    QCOMPARE(Dinheiro::percentual(centavos, pct), parte);
}

void TesteSql::dinheiroRepartirGuardaOTotal()
{
    // O centavo que sobra vai para a primeira das maiores partes.
    QCOMPARE(Dinheiro::repartir(100, {1, 1, 1}), (QList<qint64>{34, 33, 33}));
    // The weights add up to 5, so the split is exact and the negative sign is kept in every part.
    QCOMPARE(Dinheiro::repartir(-100, {1, 2, 2}), (QList<qint64>{-20, -40, -40}));
    // The exact shares are 200.2, 400.4 and 400.4. Cut to whole centavos they add up to 1000, and
    // the missing one goes to the first weight 2, giving 401.
    QCOMPARE(Dinheiro::repartir(1001, {1, 2, 2}), (QList<qint64>{200, 401, 400}));
    // With all weights zero there is nothing to divide by, and each part is 0. This is the case
    // where the parts do not add up to the total.
    QCOMPARE(Dinheiro::repartir(500, {0, 0}), (QList<qint64>{0, 0}));
}

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TesteSql)
#include "tst_banco_servicos_sql.moc"
