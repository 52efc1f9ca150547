/*
 * Tests the settings kept as key and value rows in the cfg_app table: what a read returns, when
 * the default applies and which Portuguese message a failure carries. Slots that need a database
 * build a local Apoio::BancoTeste and check that it opened before touching anything. The failure
 * tests then damage that database through Qt's default connection, by closing it, renaming parts
 * of the table or refusing writes, and call CfgApp or DbLocal to see the result. The remaining
 * tests write values and read them back.
 */
#include "Apoio.h"
#include "CfgApp.h"
#include "DbLocal.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <functional>

// Qt Test runs the private slots as tests in declaration order. A slot whose name ends in _data is
// not a test: it fills the table of rows for the slot it is named after, which then runs once per
// row.
class TstBancoCfgApp : public QObject
{
    Q_OBJECT

private slots:
    // Chave ausente lê o padrão; banco fechado ou tabela que não responde não
    // lê nada (nem o padrão) e diz o motivo em português.
    void ausenteOuQueFalha_data()
    {
        QTest::addColumn<QString>("estrago");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("motivo");
        // The null QString() means that nothing is written first, while "" in this column is an
        // empty but non-null string that does get written. This difference separates "ausente",
        // which yields the default "claro", from "gravada vazia", which yields "".
        QTest::newRow("ausente") << "" << QString() << true << "claro"
                                 << "";
        QTest::newRow("gravada") << ""
                                 << "escuro" << true << "escuro"
                                 << "";
        QTest::newRow("gravada vazia") << ""
                                       << "" << true << ""
                                       << "";
        QTest::newRow("banco fechado") << "fechar"
                                       << "escuro" << false << ""
                                       << "Banco de dados não está aberto.";
        // The reason stops at the opening parenthesis because only the start of the message is
        // compared; the text after it comes from the database.
        QTest::newRow("tabela renomeada") << "ALTER TABLE cfg_app RENAME TO cfg_app_fora"
                                          << "escuro" << false << ""
                                          << "falta uma tabela no banco de dados (";
        QTest::newRow("sem a coluna") << "ALTER TABLE cfg_app RENAME COLUMN valor TO outro"
                                      << "escuro" << false << ""
                                      << "falta uma coluna no banco de dados (";
    }

    // The value is written while the database is still healthy and the damage comes afterwards, so
    // in the failing rows "escuro" was really stored and only the read can go wrong.
    void ausenteOuQueFalha()
    {
        QFETCH(QString, estrago);
        QFETCH(QString, gravado);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        if (!gravado.isNull())
            QVERIFY(CfgApp::gravar(QStringLiteral("tema"), gravado));
        // QSqlDatabase objects are handles to a shared connection, so closing this temporary one
        // closes the default connection for the code under test too.
        if (estrago == QLatin1String("fechar"))
            QSqlDatabase::database().close();
        else if (!estrago.isEmpty())
            QVERIFY(QSqlQuery().exec(estrago));

        // Começa no contrário do esperado: a leitura tem de dizer.
        QFETCH(bool, ok);
        bool lido = !ok;
        QString erro;
        QTEST(CfgApp::ler(QStringLiteral("tema"), QStringLiteral("claro"), &lido, &erro), "valor");
        QCOMPARE(lido, ok);
        QFETCH(QString, motivo);
        // An empty reason needs its own branch: startsWith("") is true for any text and would let
        // an unexpected error pass.
        QVERIFY2(motivo.isEmpty() ? erro.isEmpty() : erro.startsWith(motivo), qPrintable(erro));
        if (ok)
            return;
        // Várias chaves seguidas: a falha fica, com o motivo da primeira.
        CfgApp::Leitura cfg;
        QCOMPARE(cfg.ler(QStringLiteral("tema"), QStringLiteral("claro")), QString());
        QCOMPARE(cfg.ler(QStringLiteral("menu_posicao")), QString());
        QVERIFY(!cfg.ok());
        QCOMPARE(cfg.erro(), erro);
        // O tema só muda a cara: fica no padrão, mas o registro diz por quê.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[CfgApp\\] o tema não foi lido; fica o padrão: ")
                + QRegularExpression::escape(erro) + QLatin1Char('$')));
        // The expected warning must be registered before this call, and the test fails if it never
        // arrives. The error text is escaped because its parentheses would otherwise act as
        // regular expression groups.
        QCOMPARE(CfgApp::tema(), QString());
    }

    // No BancoTeste is built here, so the write finds no open connection.
    void semBancoNaoGrava()
    {
        QString erro;
        QVERIFY(!CfgApp::gravar(QStringLiteral("tema"), QStringLiteral("escuro"), &erro));
        QCOMPARE(erro, QStringLiteral("Banco de dados não está aberto."));
    }

    // Uma gravação recusada pelo banco diz o motivo em português antes do
    // texto do SQLite.
    void gravacaoRecusadaDizOMotivo_data()
    {
        // The value 0 selects CfgApp::gravar and any other selects DbLocal::ligarCaptura, letting
        // both writers share the same checks.
        QTest::addColumn<int>("qual");
        QTest::addColumn<QString>("estrago");
        QTest::addColumn<QString>("motivo");
        const QString soLeitura = QStringLiteral("PRAGMA query_only = 1");
        const QString ocupado = QStringLiteral("o banco de dados está aberto só para leitura (");
        QTest::newRow("CfgApp::gravar") << 0 << soLeitura << ocupado;
        QTest::newRow("DbLocal::ligarCaptura") << 1 << soLeitura << ocupado;
        QTest::newRow("CfgApp::gravar sem a tabela")
            << 0 << "ALTER TABLE cfg_app RENAME TO cfg_app_fora"
            << "falta uma tabela no banco de dados (";
    }

    void gravacaoRecusadaDizOMotivo()
    {
        QFETCH(int, qual);
        QFETCH(QString, estrago);
        QFETCH(QString, motivo);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(QSqlQuery().exec(estrago));
        QString erro;
        const bool gravou = qual == 0
            ? CfgApp::gravar(QStringLiteral("tema"), QStringLiteral("escuro"), &erro)
            : DbLocal::ligarCaptura(true, &erro);
        QVERIFY(!gravou);
        QVERIFY2(erro.startsWith(motivo), qPrintable(erro));
        QVERIFY(QSqlQuery().exec(QStringLiteral("PRAGMA query_only = 0")));
    }

    void lerEGravar()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        const QString chave = QStringLiteral("menu_posicao");
        QCOMPARE(Apoio::cfg(chave, QStringLiteral("direita")), QStringLiteral("direita"));

        // Texto vazio gravado é um valor: não volta o padrão.
        QVERIFY(CfgApp::gravar(chave, QString()));
        QCOMPARE(Apoio::cfg(chave, QStringLiteral("direita")), QStringLiteral(""));

        QVERIFY(CfgApp::gravar(chave, QStringLiteral("esquerda")));
        QVERIFY(CfgApp::gravar(chave, QStringLiteral("cima")));
        QSqlQuery q;
        // Writing a key twice must replace its row. If both rows remained, the count would be 2
        // and MAX would give "esquerda", which sorts after "cima".
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), MAX(valor) FROM cfg_app WHERE chave = "
                                      "'menu_posicao'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("cima"));

        // Valor NULL lê como vazio.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO cfg_app (chave, valor) VALUES ('nulo', NULL)")));
        QCOMPARE(Apoio::cfg(QStringLiteral("nulo"), QStringLiteral("padrão")), QStringLiteral(""));
    }

    void temaDiferenciaCaixa()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QCOMPARE(CfgApp::tema(), QString());
        CfgApp::gravarTema(QStringLiteral("escuro"));
        CfgApp::gravar(QStringLiteral("Tema"), QStringLiteral("claro"));
        // Keys differ by case: if "Tema" and "tema" were the same key, the second write would have
        // replaced "escuro" with "claro".
        QCOMPARE(CfgApp::tema(), QStringLiteral("escuro"));
        QCOMPARE(Apoio::cfg(QStringLiteral("Tema")), QStringLiteral("claro"));
        // Aspas e textos longos vão ligados, sem mexer no SQL.
        const QString valor
            = QStringLiteral("a'b\"; DROP TABLE cfg_app; --") + QString(500, QLatin1Char('x'));
        // The value has 28 characters of quotes and SQL followed by 500 of filler. Reading back
        // all 528 unchanged also shows that the table still exists.
        CfgApp::gravar(QStringLiteral("livre"), valor);
        QCOMPARE(Apoio::cfg(QStringLiteral("livre")), valor);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include that
// follows is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstBancoCfgApp)
#include "tst_banco_cfgapp.moc"
