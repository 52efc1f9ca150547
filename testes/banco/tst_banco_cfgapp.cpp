#include "Apoio.h"
#include "CfgApp.h"
#include "DbLocal.h"

#include <QSqlQuery>
#include <QTest>
#include <functional>

class TstBancoCfgApp : public QObject
{
    Q_OBJECT

private slots:
    void semBancoDevolveOPadrao()
    {
        QCOMPARE(
            CfgApp::ler(QStringLiteral("tema"), QStringLiteral("claro")), QStringLiteral("claro"));
        QString erro;
        QVERIFY(!CfgApp::gravar(QStringLiteral("tema"), QStringLiteral("escuro"), &erro));
        QCOMPARE(erro, QStringLiteral("Banco de dados não está aberto."));
        QCOMPARE(CfgApp::tema(), QString());
    }

    // Uma gravação recusada pelo banco diz o motivo em português antes do
    // texto do SQLite.
    void gravacaoRecusadaDizOMotivo_data()
    {
        QTest::addColumn<int>("qual");
        QTest::newRow("CfgApp::gravar") << 0;
        QTest::newRow("DbLocal::ligarCaptura") << 1;
    }

    void gravacaoRecusadaDizOMotivo()
    {
        QFETCH(int, qual);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(QSqlQuery().exec(QStringLiteral("PRAGMA query_only = 1")));
        QString erro;
        const bool gravou = qual == 0
            ? CfgApp::gravar(QStringLiteral("tema"), QStringLiteral("escuro"), &erro)
            : DbLocal::ligarCaptura(true, &erro);
        QVERIFY(!gravou);
        QVERIFY2(erro.startsWith(QStringLiteral("o banco de dados está aberto só para leitura (")),
            qPrintable(erro));
        QVERIFY(QSqlQuery().exec(QStringLiteral("PRAGMA query_only = 0")));
    }

    void lerEGravar()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        const QString chave = QStringLiteral("menu_posicao");
        QCOMPARE(CfgApp::ler(chave, QStringLiteral("direita")), QStringLiteral("direita"));

        // Texto vazio gravado é um valor: não volta o padrão.
        QVERIFY(CfgApp::gravar(chave, QString()));
        QCOMPARE(CfgApp::ler(chave, QStringLiteral("direita")), QStringLiteral(""));

        QVERIFY(CfgApp::gravar(chave, QStringLiteral("esquerda")));
        QVERIFY(CfgApp::gravar(chave, QStringLiteral("cima")));
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), MAX(valor) FROM cfg_app WHERE chave = "
                                      "'menu_posicao'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("cima"));

        // Valor NULL lê como vazio.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO cfg_app (chave, valor) VALUES ('nulo', NULL)")));
        QCOMPARE(CfgApp::ler(QStringLiteral("nulo"), QStringLiteral("padrão")), QStringLiteral(""));
    }

    void temaDiferenciaCaixa()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QCOMPARE(CfgApp::tema(), QString());
        CfgApp::gravarTema(QStringLiteral("escuro"));
        CfgApp::gravar(QStringLiteral("Tema"), QStringLiteral("claro"));
        QCOMPARE(CfgApp::tema(), QStringLiteral("escuro"));
        QCOMPARE(CfgApp::ler(QStringLiteral("Tema")), QStringLiteral("claro"));
        // Aspas e textos longos vão ligados, sem mexer no SQL.
        const QString valor
            = QStringLiteral("a'b\"; DROP TABLE cfg_app; --") + QString(500, QLatin1Char('x'));
        CfgApp::gravar(QStringLiteral("livre"), valor);
        QCOMPARE(CfgApp::ler(QStringLiteral("livre")), valor);
    }
};

QTEST_GUILESS_MAIN(TstBancoCfgApp)
#include "tst_banco_cfgapp.moc"
