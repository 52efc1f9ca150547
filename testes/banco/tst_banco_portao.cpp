/*
 * Checks what PortaoDaRede answers when asked whether this computer is in a network and whether it
 * is the responsible one. The answers depend on state shared by the whole process: the registered
 * callbacks, the recovery hooks and two environment variables. That state is reset around each
 * test and each data row, so no case inherits the previous one. A table covers the combinations of
 * callbacks and environment, and the other tests cover the test switch, the refusal message and
 * the recovery hooks.
 */
#include "PortaoDaRede.h"

#include <QTest>

// Os portões do piso: sem a rede registrada, o computador está sozinho e faz
// tudo; registrada, ela responde; a rede de mentira dos testes vale por cima.
class TstBancoPortao : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        qputenv("VINDARA_TESTE", "1");
        qunsetenv("VINDARA_TESTE_REDE");
        PortaoDaRede::definir({});
    }

    // The recovery hooks are dropped here too: one test registers a lambda that refers to its own
    // local variables, and those are gone when cleanup runs.
    void cleanup()
    {
        qunsetenv("VINDARA_TESTE_REDE");
        PortaoDaRede::definir({});
        PortaoDaRede::definirRecuperacao({});
    }

    void semRedeRegistradaFazTudo()
    {
        QVERIFY(!PortaoDaRede::emRede());
        QVERIFY(!PortaoDaRede::ehResponsavel());
        QVERIFY(PortaoDaRede::ehResponsavelOuSozinho());
        QVERIFY(!PortaoDaRede::recuperacao().comprovante);
        QVERIFY(!PortaoDaRede::recuperacao().chaveDaVersao);
    }

    // The first two columns are what the callbacks answer, teste is the environment value and the
    // last three are what must be seen. ouSozinho holds when the computer is out of the network or
    // is the responsible one.
    void respostasDaRede_data()
    {
        QTest::addColumn<bool>("emRede");
        QTest::addColumn<bool>("responsavel");
        QTest::addColumn<QByteArray>("teste");
        QTest::addColumn<bool>("viuEmRede");
        QTest::addColumn<bool>("viuResponsavel");
        QTest::addColumn<bool>("ouSozinho");
        QTest::newRow("sozinho") << false << false << QByteArray() << false << false << true;
        QTest::newRow("na rede, responsável")
            << true << true << QByteArray() << true << true << true;
        QTest::newRow("na rede, outro") << true << false << QByteArray() << true << false << false;
        // The callbacks say false and true, but "outro" turns the answers into true and false.
        QTest::newRow("rede de teste: outro")
            << false << true << QByteArray("outro") << true << false << false;
        QTest::newRow("rede de teste: responsável")
            << true << false << QByteArray("responsavel") << true << true << true;
        QTest::newRow("rede de teste: valor qualquer vale o registrado")
            << true << false << QByteArray("sim") << true << false << false;
    }
    void respostasDaRede()
    {
        QFETCH(bool, emRede);
        QFETCH(bool, responsavel);
        QFETCH(QByteArray, teste);
        QFETCH(bool, viuEmRede);
        QFETCH(bool, viuResponsavel);
        QFETCH(bool, ouSozinho);
        PortaoDaRede::definir({[=] { return emRede; }, [=] { return responsavel; }});
        // An empty value leaves the variable unset, as init left it, so the callbacks decide.
        if (!teste.isEmpty())
            qputenv("VINDARA_TESTE_REDE", teste);
        QCOMPARE(PortaoDaRede::emRede(), viuEmRede);
        QCOMPARE(PortaoDaRede::ehResponsavel(), viuResponsavel);
        QCOMPARE(PortaoDaRede::ehResponsavelOuSozinho(), ouSozinho);
    }

    void redeDeTesteSoNosTestes()
    {
        // Without VINDARA_TESTE the value "outro" is ignored, and with no callbacks registered the
        // computer counts as alone.
        qunsetenv("VINDARA_TESTE");
        qputenv("VINDARA_TESTE_REDE", "outro");
        QVERIFY(!PortaoDaRede::emRede());
        QVERIFY(PortaoDaRede::ehResponsavelOuSozinho());
        qputenv("VINDARA_TESTE", "1");
    }

    void avisoDeQuemNaoEhResponsavel()
    {
        const QString texto = PortaoDaRede::soNoResponsavel(QStringLiteral("Gerar o mês"));
        QVERIFY(
            texto.startsWith(QStringLiteral("Gerar o mês é feito pelo computador RESPONSÁVEL")));
        QVERIFY(texto.endsWith(QStringLiteral("pela rede.")));
    }

    void recuperacaoGuardadaParaQuemEntra()
    {
        QString visto;
        // The second hook stays empty, so the last check shows that one can be registered without
        // the other.
        PortaoDaRede::definirRecuperacao({[&](QNetworkAccessManager*, const QString& idSistema,
                                              bool, const QString&, PortaoDaRede::FimChave fim) {
                                              visto = idSistema;
                                              fim(QByteArray("k"), QString());
                                          },
            {}});
        QByteArray chave;
        PortaoDaRede::recuperacao().comprovante(nullptr, QStringLiteral("ABC"), true, QString(),
            [&](const QByteArray& k, const QString&) { chave = k; });
        QCOMPARE(visto, QStringLiteral("ABC"));
        QCOMPARE(chave, QByteArray("k"));
        QVERIFY(!PortaoDaRede::recuperacao().chaveDaVersao);
    }
};

QTEST_GUILESS_MAIN(TstBancoPortao)
#include "tst_banco_portao.moc"
