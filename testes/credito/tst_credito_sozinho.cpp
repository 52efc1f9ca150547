/*
 * Starts the simulator as a separate process and sends it credit queries over TLS. initTestCase
 * has to run first: it waits for the environment file, reads the address, the CA path and the
 * operators' passwords into the members, and exports the first two. The test slots then only read
 * those members. consultar turns the asynchronous client call into a value they can check, and
 * cleanupTestCase stops the process at the end.
 */
#include "Apoio.h"
#include "ConsultaCredito.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// O simulador de pé sozinho, como scripts/executar --simulador o sobe: o birô
// de crédito na escuta TLS dele, com a AC e as senhas que ele mesmo fez.
class TesteCreditoSozinho : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Declared after m_pasta and so destroyed before it: the folder outlives the process object
    // that uses it.
    QProcess m_sim;
    QHash<QString, QString> m_ambiente;
    QHash<QString, QString> m_senhas;
    QNetworkAccessManager m_rede;

    QString dados() const { return m_pasta.filePath(QStringLiteral("simulador")); }

    // Cuts at the first "=", so a value may contain more of them. Lines without a key are skipped,
    // and a file that does not open gives an empty map.
    static QHash<QString, QString> lerPares(const QString& caminho)
    {
        QHash<QString, QString> r;
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            return r;
        while (!f.atEnd()) {
            const QString linha = QString::fromUtf8(f.readLine()).trimmed();
            const qsizetype i = linha.indexOf(QLatin1Char('='));
            if (i > 0)
                r.insert(linha.left(i), linha.mid(i + 1));
        }
        return r;
    }

    std::optional<ConsultaCredito::Resultado> consultar(
        const QString& operador, const QString& ambiente, const QString& documento)
    {
        ConsultaCredito::Config c{operador, QStringLiteral("325"), QStringLiteral("326"), ambiente};
        QByteArray senha = m_senhas.value(operador).toUtf8();
        // Shared with the callback, so a reply that arrives after the wait below has ended still
        // writes to live memory. Without a reply the value stays empty, which the callers check
        // first.
        auto r = std::make_shared<std::optional<ConsultaCredito::Resultado>>();
        ConsultaCredito::consultar(&m_rede, c, QStringLiteral("F"), documento, senha,
            [r](const ConsultaCredito::Resultado& x, const QByteArray&) { *r = x; });
        Apoio::esperar([r] { return r->has_value(); }, 30000);
        return *r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        const QString ambiente = m_pasta.filePath(QStringLiteral("ambiente"));
        m_sim.setProcessChannelMode(QProcess::ForwardedChannels);
        // The test does not fix a port: it passes 0 and later takes the address from the
        // "ambiente" file.
        m_sim.start(QStringLiteral(VINDARA_PROGRAMA_SIMULADOR),
            {QStringLiteral("--porta"), QStringLiteral("0"), QStringLiteral("--dados"), dados(),
                QStringLiteral("--ambiente"), ambiente});
        QVERIFY2(m_sim.waitForStarted(10000), qPrintable(m_sim.errorString()));
        // Na primeira vez a AC e o servidor saem da openssl: pode demorar.
        Apoio::esperar(
            [&] { return QFileInfo(ambiente).size() > 0 || m_sim.state() == QProcess::NotRunning; },
            120000);
        m_ambiente = lerPares(ambiente);
        m_senhas = lerPares(dados() + QStringLiteral("/credito-senhas.txt"));
        // Config carries neither the address nor the CA, so both go into this process's
        // environment before the first query.
        for (const char* nome : {"VINDARA_CREDITO_URL", "VINDARA_CREDITO_AC"})
            qputenv(nome, m_ambiente.value(QLatin1String(nome)).toUtf8());
    }

    void cleanupTestCase()
    {
        // Asks first and kills only after ten seconds; the last wait collects the process after a
        // kill.
        m_sim.terminate();
        if (!m_sim.waitForFinished(10000))
            m_sim.kill();
        m_sim.waitForFinished(10000);
    }

    void variaveisESenhas()
    {
        const QString url = m_ambiente.value(QStringLiteral("VINDARA_CREDITO_URL"));
        QVERIFY2(url.startsWith(QStringLiteral("https://127.0.0.1:")), qPrintable(url));
        QVERIFY(url.endsWith(QStringLiteral("/credito")));
        QCOMPARE(m_ambiente.value(QStringLiteral("VINDARA_CREDITO_AC")),
            dados() + QStringLiteral("/ac.pem"));
        QCOMPARE(m_senhas.size(), 3);
        for (const QString& s : std::as_const(m_senhas))
            QCOMPARE(s.size(), 12);
        // As senhas ficam só para o dono.
        QCOMPARE(QFileInfo(dados() + QStringLiteral("/credito-senhas.txt")).permissions()
                & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
    }

    // Three operators cover three outcomes: a restriction in production, a clean answer in
    // training, and a block. The first document has punctuation and the others are bare digits.
    void consultaPelaEscutaTls()
    {
        const auto r = consultar(
            QStringLiteral("100200"), QStringLiteral("producao"), QStringLiteral("529.982.247-25"));
        QVERIFY(r);
        QVERIFY2(r->ok, qPrintable(r->erro));
        QVERIFY(r->restricao);
        QCOMPARE(r->nome, QStringLiteral("MARIA DEVEDORA"));

        const auto t = consultar(
            QStringLiteral("900100"), QStringLiteral("treinamento"), QStringLiteral("11144477735"));
        QVERIFY(t && t->ok);
        QVERIFY(!t->restricao);

        const auto b = consultar(
            QStringLiteral("100300"), QStringLiteral("producao"), QStringLiteral("11144477735"));
        // The reply must have arrived and be an error; an empty value would only mean that the
        // wait ran out.
        QVERIFY(b && !b->ok);
        QVERIFY(b->erro.startsWith(QStringLiteral("O operador está BLOQUEADO")));
    }
};

QTEST_GUILESS_MAIN(TesteCreditoSozinho)
#include "tst_credito_sozinho.moc"
