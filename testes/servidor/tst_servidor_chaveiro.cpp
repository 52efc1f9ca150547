/*
 * Each case launches a shell script inside a private D-Bus session and judges it by its exit code
 * and two output streams. The failing cases put a fake daemon first in PATH and require that the
 * wrapped command never ran, while the last one leaves PATH alone and requires the command's own
 * exit code back. Both go through rodar(), so the temporary folder holding a fake daemon has to
 * outlive that call.
 */
#include "Apoio.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// O invólucro scripts/lib/com-chaveiro, que dá aos testes um Secret Service de
// verdade: sem ele no barramento a rodada falha, nunca passa sem chaveiro.
class TstServidorChaveiro : public QObject
{
    Q_OBJECT

    struct Saida
    {
        int codigo = -1;
        QString saida, erros;
    };

    // Roda `comando` pelo invólucro numa sessão D-Bus nova; `antesNoPath` vai na frente do PATH.
    static Saida rodar(const QStringList& comando, const QString& antesNoPath = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Prepending lets the fake win the lookup while bash, sh and the D-Bus tools are still
        // found further along.
        if (!antesNoPath.isEmpty())
            env.insert(QStringLiteral("PATH"),
                antesNoPath + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("dbus-run-session"),
            QStringList{QStringLiteral("--"), QStringLiteral("bash"),
                QStringLiteral(VINDARA_FONTES "/scripts/lib/com-chaveiro")}
                + comando);
        Saida s;
        // This is also false when the program could not start, so both failures leave codigo at
        // -1.
        if (!p.waitForFinished(60000)) {
            p.kill();
            // Waits for the killed process to end, so that p is not destroyed while it is still
            // running.
            p.waitForFinished();
            s.erros = QStringLiteral("não terminou");
            return s;
        }
        // exitCode() means nothing after a crash, so death by signal becomes -2, while a script
        // ending with "exit 7" gives 7.
        s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        s.saida = QString::fromUtf8(p.readAllStandardOutput());
        s.erros = QString::fromUtf8(p.readAllStandardError());
        return s;
    }

    // Uma pasta com um gnome-keyring-daemon falso, que roda `corpo`.
    static bool daemonFalso(const QTemporaryDir& pasta, const QByteArray& corpo)
    {
        QFile f(QDir(pasta.path()).filePath(QStringLiteral("gnome-keyring-daemon")));
        if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\n" + corpo + "\n") < 0)
            return false;
        // Closing flushes the script into the file before anything tries to run it.
        f.close();
        return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* programa : {"dbus-run-session", "dbus-send", "gnome-keyring-daemon"})
            EXIGIR_FERRAMENTA(QString::fromLatin1(programa));
    }

    void semSecretServiceARodadaFalha_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::newRow("daemon que sai logo") << QByteArray("exit 1");
        // Exit status 0 alone must not be taken as proof that the service is up.
        QTest::newRow("daemon que sai com sucesso") << QByteArray("cat >/dev/null; exit 0");
        // Fica no ar sem nunca registrar o serviço: o invólucro desiste no seu limite.
        QTest::newRow("daemon que nunca aparece") << QByteArray("exec sleep 60");
    }

    void semSecretServiceARodadaFalha()
    {
        QFETCH(QByteArray, corpo);
        QTemporaryDir pasta;
        QVERIFY(daemonFalso(pasta, corpo));
        const Saida s
            = rodar({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo rodou")},
                pasta.path());
        // A timeout's -1 would pass here too; the next check rejects it, since "não terminou" does
        // not mention the Secret Service.
        QVERIFY2(s.codigo != 0, qPrintable(s.erros));
        QVERIFY2(s.erros.contains(QStringLiteral("Secret Service")), qPrintable(s.erros));
        QVERIFY2(!s.saida.contains(QStringLiteral("rodou")), qPrintable(s.saida));
    }

    void comOChaveiroRodaOComandoEDevolveOCodigo()
    {
        const Saida s = rodar(
            {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo rodou; exit 7")});
        // 7 cannot be confused with the -1 and -2 that rodar() produces itself.
        QCOMPARE(s.codigo, 7);
        QVERIFY2(s.saida.contains(QStringLiteral("rodou")), qPrintable(s.erros));
    }
};

QTEST_GUILESS_MAIN(TstServidorChaveiro)
#include "tst_servidor_chaveiro.moc"
