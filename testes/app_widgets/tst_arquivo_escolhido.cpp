// O arquivo que a pessoa escolhe: recusado pelo tamanho antes de ser lido, com o
// tamanho dele na mensagem. Os grandes são esparsos: não ocupam o disco nem a memória.
#include "ArquivoEscolhido.h"
#include "Texto.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TesteArquivoEscolhido : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;

private slots:
    void tamanhos_data()
    {
        QTest::addColumn<qint64>("tamanho");
        QTest::addColumn<qint64>("teto");
        QTest::addColumn<QString>("erro"); // vazio: lido
        // %1 is the size of the file and %2 the limit, both already written out as text.
        const QString recusa = QStringLiteral("O arquivo escolhido tem %1, e uma planilha de "
                                              "lotes não passa de %2: ele não foi lido. Confira "
                                              "se escolheu o arquivo certo.");
        // The limit is inclusive: 1000 bytes against 1000 are read, while 1001 are refused.
        QTest::newRow("no teto") << qint64(1000) << qint64(1000) << QString();
        QTest::newRow("vazio") << qint64(0) << qint64(1000) << QString();
        QTest::newRow("um byte a mais")
            << qint64(1001) << qint64(1000) << recusa.arg("1.001 bytes", "1.000 bytes");
        QTest::newRow("1 GB") << (qint64(1) << 30) << (qint64(32) << 20)
                              << recusa.arg("1 GB", "32 MB");
        QTest::newRow("3 GB") << (qint64(3) << 30) << (qint64(32) << 20)
                              << recusa.arg("3 GB", "32 MB");
        // 513 × 512 KB is 256.5 MB, expected as 257 MB: from 10 units up there is no decimal and
        // the half rounds up.
        QTest::newRow("256,5 MB") << (qint64(513) << 19) << (qint64(64) << 10)
                                  << recusa.arg("257 MB", "64 KB");
        // 3 × 512 MB is 1.5 GB, which is below 10 units and so keeps its decimal.
        QTest::newRow("1,5 GB") << (qint64(3) << 29) << (qint64(100) << 20)
                                << recusa.arg("1,5 GB", "100 MB");
    }
    void tamanhos()
    {
        QFETCH(qint64, tamanho);
        QFETCH(qint64, teto);
        QFETCH(QString, erro);
        QFile f(m_pasta.filePath(QStringLiteral("escolhido.csv")));
        // The rows share one file name, so Truncate drops what the previous row left there.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The rows expected to be read have at most 1000 bytes, so they get real content; for the
        // others only the length matters.
        if (tamanho <= 1000)
            f.write(QByteArray(tamanho, 'x'));
        else
            QVERIFY(f.resize(tamanho));
        // Closing flushes the buffered bytes; without it the read below could find a shorter file.
        f.close();
        const ArquivoEscolhido::Lido lido
            = ArquivoEscolhido::ler(f.fileName(), teto, QStringLiteral("uma planilha de lotes"));
        QCOMPARE(lido.erro, erro);
        QCOMPARE(lido.ok(), erro.isEmpty());
        QCOMPARE(lido.falha,
            erro.isEmpty() ? ArquivoEscolhido::Falha::Nenhuma
                           : ArquivoEscolhido::Falha::GrandeDemais);
        // A refused file must bring no bytes at all, not a part of it cut at the limit.
        QCOMPARE(lido.bytes.size(), erro.isEmpty() ? tamanho : 0);
    }

    void semArquivo()
    {
        const ArquivoEscolhido::Lido lido = ArquivoEscolhido::ler(
            m_pasta.filePath(QStringLiteral("nao-existe.pfx")), 100, QStringLiteral("um .pfx"));
        QCOMPARE(lido.falha, ArquivoEscolhido::Falha::NaoAbriu);
        // Only the start is compared, because the reason in parentheses is left free to vary.
        QVERIFY(lido.erro.startsWith(QStringLiteral("Não consegui abrir o arquivo escolhido (")));
    }

    void tamanhoEscrito_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("texto");
        QTest::newRow("bytes") << qint64(300) << "300 bytes";
        QTest::newRow("64 KB") << qint64(65536) << "64 KB";
        QTest::newRow("1,5 MB") << qint64(3) * 512 * 1024 << "1,5 MB";
        // 10470000 bytes are about 9.985 MB; rounded to one decimal that reaches 10, which must be
        // written without a decimal.
        QTest::newRow("quase 10 MB") << qint64(10470000) << "10 MB";
        // One byte past 12 MB must not push the text up to the next unit.
        QTest::newRow("12 MB") << qint64(12) * 1024 * 1024 + 1 << "12 MB";
        QTest::newRow("1 GB") << (qint64(1) << 30) << "1 GB";
        QTest::newRow("2 TB") << (qint64(2) << 40) << "2 TB";
    }
    void tamanhoEscrito()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, texto);
        QCOMPARE(Texto::tamanho(bytes), texto);
    }
};

// No widget is created here, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TesteArquivoEscolhido)
#include "tst_arquivo_escolhido.moc"
