#include "Apoio.h"
#include "CertificadoA1.h"
#include "DpsTeste.h"
#include "EsquemasNfse.h"
#include "OrvalisNfse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace OrvalisNfse;

// O simulador de pé sozinho, subido como scripts/executar --simulador o sobe: com
// a AC e o A1 de teste que ele mesmo fez, o cliente do programa emite, baixa e
// cancela uma nota pela escuta TLS; um A1 de outra AC é recusado.
class TesteSozinho : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    QProcess m_sim;
    QHash<QString, QString> m_ambiente;
    std::shared_ptr<NfseCore::Certificado> m_cert;
    int m_numero = 0;

    QString dados() const { return m_pasta.filePath(QStringLiteral("simulador")); }

    // Sobe o programa do simulador e espera o arquivo com as variáveis.
    bool subir(QString* erro)
    {
        const QString ambiente = m_pasta.filePath(QStringLiteral("ambiente"));
        QFile::remove(ambiente);
        m_sim.setProcessChannelMode(QProcess::ForwardedChannels);
        m_sim.start(QStringLiteral(VINDARA_PROGRAMA_SIMULADOR),
            {QStringLiteral("--porta"), QStringLiteral("0"), QStringLiteral("--dados"), dados(),
                QStringLiteral("--ambiente"), ambiente});
        if (!m_sim.waitForStarted(10000)) {
            *erro = m_sim.errorString();
            return false;
        }
        // Na primeira vez a AC, o servidor e o A1 saem da openssl: pode demorar.
        Apoio::esperar(
            [&] { return QFileInfo(ambiente).size() > 0 || m_sim.state() == QProcess::NotRunning; },
            120000);
        QFile f(ambiente);
        if (!f.open(QIODevice::ReadOnly)) {
            *erro = QStringLiteral("o simulador não gravou ") + ambiente;
            return false;
        }
        m_ambiente.clear();
        while (!f.atEnd()) {
            const QString linha = QString::fromUtf8(f.readLine()).trimmed();
            const qsizetype i = linha.indexOf(QLatin1Char('='));
            if (i > 0)
                m_ambiente.insert(linha.left(i), linha.mid(i + 1));
        }
        for (const char* nome : {"VINDARA_NFSE_URL", "VINDARA_NFSE_AC"})
            qputenv(nome, m_ambiente.value(QLatin1String(nome)).toUtf8());
        return true;
    }

    void descer()
    {
        m_sim.terminate();
        if (!m_sim.waitForFinished(10000))
            m_sim.kill();
        m_sim.waitForFinished(10000);
    }

    Resposta emitirEEsperar(std::shared_ptr<NfseCore::Certificado> cert, bool consultarAntes,
        int numero, int* construcoes)
    {
        const NfseCore::Dps d = Apoio::DpsTeste::honorarios(numero);
        auto r = std::make_shared<std::optional<Resposta>>();
        emitir(
            cert, QStringLiteral("2"), QString::fromStdString(NfseCore::idDps(d)), consultarAntes,
            [d, cert, construcoes](QString* erro) {
                ++*construcoes;
                std::string e;
                std::string xml = NfseCore::gerarDps(d, *cert, e);
                *erro = QString::fromStdString(e);
                return xml;
            },
            [r](const Resposta& x) { *r = x; }, nullptr);
        Apoio::esperar([r] { return r->has_value(); }, 60000);
        return r->value_or(Resposta());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmlsec1"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmllint"));
        QString erro;
        QVERIFY2(subir(&erro), qPrintable(erro));
        QVERIFY(m_ambiente.value(QStringLiteral("VINDARA_NFSE_URL"))
                    .startsWith(QStringLiteral("https://127.0.0.1:")));
        QCOMPARE(m_ambiente.value(QStringLiteral("VINDARA_NFSE_AC")),
            dados() + QStringLiteral("/ac.pem"));
        QCOMPARE(m_ambiente.value(QStringLiteral("VINDARA_SIMULADOR_ID_SISTEMA")).size(), 12);
        QVERIFY(!m_ambiente.value(QStringLiteral("VINDARA_SIMULADOR_TOKEN")).isEmpty());
        QCOMPARE(m_ambiente.value(QStringLiteral("VINDARA_SITE_URL")),
            m_ambiente.value(QStringLiteral("VINDARA_API")) + QStringLiteral("/site"));
        QCOMPARE(m_ambiente.value(QStringLiteral("VINDARA_DOWNLOAD_URL")),
            m_ambiente.value(QStringLiteral("VINDARA_API")) + QStringLiteral("/baixar/"));

        const QByteArray senha
            = Apoio::EsquemasNfse::lerArquivo(dados() + QStringLiteral("/cliente-senha.txt"))
                  .trimmed();
        QVERIFY(!senha.isEmpty());
        m_cert = abrirCertificado(
            dados() + QStringLiteral("/cliente.pfx"), QString::fromUtf8(senha), erro);
        QVERIFY2(m_cert, qPrintable(erro));
        QCOMPARE(m_cert->documento, std::string("11222333000181"));

        Textos t;
        t.programa = QStringLiteral("Vindara");
        t.versaoAplicativo = QStringLiteral("Vindara 0.0.24");
        configurar(t);
    }

    void cleanupTestCase() { descer(); }

    void emiteBaixaECancela()
    {
        int construcoes = 0;
        const Resposta r = emitirEEsperar(m_cert, false, ++m_numero, &construcoes);
        QCOMPARE(r.situacao, QStringLiteral("emitida"));
        QCOMPARE(r.chaveAcesso.size(), 50);

        bool baixou = false, chegou = false;
        buscarNota(
            m_cert, QStringLiteral("2"), r.chaveAcesso,
            [&](bool ok, const QString& xml, const QString&) {
                chegou = true;
                baixou = ok && !xml.isEmpty();
            },
            nullptr);
        QVERIFY(Apoio::esperar([&] { return chegou; }, 60000));
        QVERIFY(baixou);

        std::optional<RespostaCancelamento> c;
        cancelar(
            m_cert, QStringLiteral("2"), r.chaveAcesso, QStringLiteral("1"),
            QStringLiteral("Nota emitida com o valor errado"),
            [&c](const RespostaCancelamento& x) { c = x; }, nullptr);
        QVERIFY(Apoio::esperar([&c] { return c.has_value(); }, 60000));
        QVERIFY2(c->ok, qPrintable(c->mensagem));
        QVERIFY(!c->eventoXmlGZipB64.isEmpty());
    }

    void outraAcRecusada()
    {
        const QString outra = m_pasta.filePath(QStringLiteral("outra-ac"));
        QVERIFY(QDir().mkpath(outra));
        Apoio::CertificadoA1::Pedido p;
        p.nomeComum = QStringLiteral("IMOBILIARIA TESTE LTDA:11222333000181");
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
        QString erro;
        const QString pfx = Apoio::CertificadoA1::criarPfx(outra, QStringLiteral("a1"), p, &erro);
        QVERIFY2(!pfx.isEmpty(), qPrintable(erro));
        const auto estranho = abrirCertificado(pfx, p.senha, erro);
        QVERIFY2(estranho, qPrintable(erro));

        const int numero = ++m_numero;
        int construcoes = 0;
        const Resposta recusada = emitirEEsperar(estranho, false, numero, &construcoes);
        QVERIFY(recusada.situacao != QLatin1String("emitida"));
        QVERIFY(recusada.chaveAcesso.isEmpty());

        // A recusa foi no aperto de mão: a Sefin simulada não conhece a DPS, e o
        // A1 certo a manda depois da consulta.
        construcoes = 0;
        const Resposta certa = emitirEEsperar(m_cert, true, numero, &construcoes);
        QCOMPARE(certa.situacao, QStringLiteral("emitida"));
        QCOMPARE(construcoes, 1);
    }

    void segundaPartidaReaproveita()
    {
        // De novo na mesma pasta: o mesmo A1, o mesmo escritório, outra nota.
        const QString id = m_ambiente.value(QStringLiteral("VINDARA_SIMULADOR_ID_SISTEMA"));
        descer();
        QString erro;
        QVERIFY2(subir(&erro), qPrintable(erro));
        QCOMPARE(m_ambiente.value(QStringLiteral("VINDARA_SIMULADOR_ID_SISTEMA")), id);
        int construcoes = 0;
        QCOMPARE(emitirEEsperar(m_cert, false, ++m_numero, &construcoes).situacao,
            QStringLiteral("emitida"));
    }
};

QTEST_GUILESS_MAIN(TesteSozinho)
#include "tst_nfse_cliente_sozinho.moc"
