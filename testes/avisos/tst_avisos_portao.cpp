/*
 * Checks how the notice settings are read and saved, and which sentence Avisos::motivoBloqueio
 * gives when notices can't leave. Each data row starts from a new test database and an unset
 * network variable, then writes its settings and reads the result back. The gate rows also fix the
 * clock, so the answer doesn't depend on when the tests run. An empty sentence from the gate means
 * that nothing blocks the sending.
 */
#include "Apoio.h"
#include "ApoioAvisos.h"
#include "Avisos.h"
#include "CfgApp.h"
#include "RelogioDeTeste.h"

#include <QTest>

// As configurações dos avisos e o portão que diz se podem sair agora.
class TstAvisosPortao : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    // Qt Test calls this before each data row too, so values saved by one row can't reach the
    // next.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        qunsetenv("VINDARA_TESTE_REDE");
    }

    // The clock and the environment variable belong to the process, not to the database, so a new
    // database alone wouldn't undo them.
    void cleanup()
    {
        RelogioDeTeste::soltar();
        qunsetenv("VINDARA_TESTE_REDE");
        m_banco.reset();
    }

    void semNadaGravado()
    {
        bool ok = false;
        const Avisos::Config c = Avisos::configuracao(&ok, nullptr);
        QVERIFY(ok);
        QVERIFY(!c.ativo);
        QCOMPARE(c.diasLembrete, 3);
        QCOMPARE(c.diasCobranca, 7);
        // Passing true leaves the hour out of the answer, which is needed here because this test
        // doesn't fix the clock.
        QCOMPARE(Avisos::motivoBloqueio(true),
            QStringLiteral("Os avisos estão desligados (Configurações)."));
    }

    // Only the text "1" switches the notices on. Reading doesn't fall back to the default for bad
    // text: "três" gives 0 days, not 3. It applies no upper limit either, so a stored 40 comes
    // back as 40.
    void lerComoGravado_data()
    {
        QTest::addColumn<QString>("ativo");
        QTest::addColumn<QString>("lembrete");
        QTest::addColumn<bool>("ligado");
        QTest::addColumn<int>("dias");
        QTest::newRow("1 e 5") << "1"
                               << "5" << true << 5;
        QTest::newRow("true lê desligado") << "true"
                                           << "3" << false << 3;
        QTest::newRow("sim lê desligado") << "sim"
                                          << "3" << false << 3;
        QTest::newRow("texto vira 0") << "1"
                                      << "três" << true << 0;
        QTest::newRow("40 gravado por fora fica 40") << "1"
                                                     << "40" << true << 40;
    }

    void lerComoGravado()
    {
        QFETCH(QString, ativo);
        QFETCH(QString, lembrete);
        QVERIFY(CfgApp::gravar(QStringLiteral("avisos_ativo"), ativo));
        QVERIFY(CfgApp::gravar(QStringLiteral("avisos_dias_lembrete"), lembrete));
        bool ok = false;
        const Avisos::Config c = Avisos::configuracao(&ok, nullptr);
        QVERIFY(ok);
        QTEST(c.ativo, "ligado");
        QTEST(c.diasLembrete, "dias");
    }

    // The limits are applied when saving: reminders stay within 0 to 15 days and charges within 0
    // to 30. So 40 and 31 are stored as 15 and 30, and -2 and -1 both as 0.
    void salvarLimita_data()
    {
        QTest::addColumn<int>("lembrete");
        QTest::addColumn<int>("cobranca");
        QTest::addColumn<QString>("lembreteGravado");
        QTest::addColumn<QString>("cobrancaGravada");
        QTest::newRow("40 e 31") << 40 << 31 << "15"
                                 << "30";
        QTest::newRow("-2 e -1") << -2 << -1 << "0"
                                 << "0";
        QTest::newRow("dentro") << 4 << 10 << "4"
                                << "10";
    }

    void salvarLimita()
    {
        QFETCH(int, lembrete);
        QFETCH(int, cobranca);
        Avisos::salvarConfiguracao({true, lembrete, cobranca});
        QCOMPARE(Apoio::cfg(QStringLiteral("avisos_ativo")), QStringLiteral("1"));
        QTEST(Apoio::cfg(QStringLiteral("avisos_dias_lembrete")), "lembreteGravado");
        QTEST(Apoio::cfg(QStringLiteral("avisos_dias_cobranca")), "cobrancaGravada");
        // Switching off writes "0" over the "1" just checked.
        Avisos::salvarConfiguracao({false, 3, 7});
        QCOMPARE(Apoio::cfg(QStringLiteral("avisos_ativo")), QStringLiteral("0"));
    }

    // The gate looks at the network first, then at the switch, then at the hour, and gives only
    // the first reason found. Ignoring the hour lifts the last reason but not the other two.
    void portao_data()
    {
        const QString rede = QStringLiteral("Em rede, os avisos saem só do computador responsável "
                                            "(Configurações → Usuários e rede).");
        const QString desligado = QStringLiteral("Os avisos estão desligados (Configurações).");
        const QString hora = QStringLiteral("Os avisos só saem das 7h às 21h.");
        QTest::addColumn<QString>("rede"); // "", "responsavel", "outro"
        QTest::addColumn<bool>("ligado");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<bool>("ignorarHorario");
        QTest::addColumn<QString>("motivo");
        // The next four rows sit on the edges of the window: 06:59:59 is blocked, 07:00:00 passes,
        // 20:59:59 passes and 21:00:00 is blocked again.
        QTest::newRow("sozinho 06:59") << "" << true << "06:59:59" << false << hora;
        QTest::newRow("sozinho 07:00") << "" << true << "07:00:00" << false << "";
        QTest::newRow("sozinho 20:59") << "" << true << "20:59:59" << false << "";
        QTest::newRow("sozinho 21:00") << "" << true << "21:00:00" << false << hora;
        QTest::newRow("21:00 ignorando a hora") << "" << true << "21:00:00" << true << "";
        QTest::newRow("06:59 ignorando a hora") << "" << true << "06:59:00" << true << "";
        QTest::newRow("responsável 10:00") << "responsavel" << true << "10:00:00" << false << "";
        QTest::newRow("responsável desligado")
            << "responsavel" << false << "10:00:00" << true << desligado;
        QTest::newRow("outro 10:00") << "outro" << true << "10:00:00" << false << rede;
        QTest::newRow("outro ignorando a hora") << "outro" << true << "23:00:00" << true << rede;
        QTest::newRow("outro e desligado: a rede primeiro")
            << "outro" << false << "10:00:00" << true << rede;
        // At 22:00 with the notices off two reasons hold, and the switch must win over the hour.
        QTest::newRow("desligado antes da hora") << "" << false << "22:00:00" << false << desligado;
    }

    void portao()
    {
        QFETCH(QString, rede);
        QFETCH(bool, ligado);
        QFETCH(QString, hora);
        QFETCH(bool, ignorarHorario);
        if (!rede.isEmpty())
            Apoio::redeDeTeste(rede.toUtf8());
        // Without this call the new database has no setting stored, which reads as off.
        if (ligado)
            QVERIFY(ApoioAvisos::ligar());
        const QDateTime quando(
            QDate(2026, 3, 10), QTime::fromString(hora, QStringLiteral("HH:mm:ss")));
        // The time is captured by value because the clock keeps this function until cleanup, after
        // the local variable is gone.
        RelogioDeTeste::definir([quando] { return quando; });
        QTEST(Avisos::motivoBloqueio(ignorarHorario), "motivo");
        // Asking for the reason must not start a round of sending.
        QVERIFY(!Avisos::rodando());
    }
};

QTEST_MAIN(TstAvisosPortao)
#include "tst_avisos_portao.moc"
