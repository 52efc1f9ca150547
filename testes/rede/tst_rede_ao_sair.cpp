#include "Apoio.h"
#include "ApoioBackup.h"
#include "ApoioRede.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "MudancasPendentes.h"
#include "RedeAoSairDialog.h"
#include "RedeNoPortao.h"
#include "RelogioDeTeste.h"
#include "SyncLotes.h"
#include "SyncRede.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QtTest>

// Sair num computador da rede: o que ficou na fila vai antes de fechar, e o
// que não foi a tempo é dito. Este processo é o computador 1 do simulador.
class TstRedeAoSair : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Simulador> m_sim;
    QList<Caixas::Pedido> m_caixas;

    SyncRede* rede() { return SyncRede::instancia(); }

    static bool capturar(const QString& sql)
    {
        DbLocal::ligarCaptura(true);
        return Apoio::sql(sql);
    }

    int lotesEnviados() const
    {
        int n = 0;
        for (const Simulador::Pedido& p : m_sim->pedidos())
            n += p.metodo == "POST" && p.caminho == QLatin1String("/v1/sync/lotes");
        return n;
    }

private slots:
    void initTestCase()
    {
        qputenv("VINDARA_TESTE", "1");
        RedeNoPortao::registrar();
        qunsetenv("VINDARA_TESTE_REDE");
        qunsetenv("VINDARA_REDE_TESTE");
    }

    void init()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(ApoioRede::entrarComoComputador1(m_banco->pasta().dados(), QByteArray(32, 'k')));
        SyncRede::gravarValorEstado("responsavel", "1");
        ApoioRede::registrar(*m_sim, 1, 2, 1);
        RelogioDeTeste::soltar();
        SyncLotes::tomarAvisos();
        RedeAoSairDialog::definirEspera(5000);
        m_caixas.clear();
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return 0;
        });
    }

    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!rede()->sincronizando(), 20000);
        Caixas::definirRespondedor({});
        CofreToken::definirToken(QString());
        m_banco.reset();
        m_sim.reset();
    }

    // A pessoa cadastrada logo antes de Sair chega ao servidor, sem pergunta.
    void mandaOQueFicouNaFila()
    {
        QVERIFY(capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana'), (10000002, "
                         "'Bia')"));
        QVERIFY(SyncRede::pendentesParaEnviar() > 0);
        QWidget pai;
        RedeAoSairDialog::enviar(&pai);
        QCOMPARE(lotesEnviados(), 1);
        QCOMPARE(Apoio::mudancasPendentes(), 0);
        QCOMPARE(SyncRede::pendentesParaEnviar(), 0);
        QVERIFY(m_caixas.isEmpty());
    }

    // O servidor recusa ou demora: sai em poucos segundos, dizendo que vai depois.
    void oQueNaoFoiEDito_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("atrasoMs");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("recusa") << 500 << 0 << QStringLiteral("O servidor respondeu 500.");
        QTest::newRow("demora") << 200 << 4000 << QStringLiteral("a rede não respondeu a tempo");
    }
    void oQueNaoFoiEDito()
    {
        QFETCH(int, status);
        QFETCH(int, atrasoMs);
        QFETCH(QString, motivo);
        QVERIFY(capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')"));
        Simulador::Resposta r = Simulador::Resposta::json({{"seq", 1}}, status);
        r.atrasoMs = atrasoMs;
        m_sim->roteirizar("/v1/sync/lotes", r);
        RedeAoSairDialog::definirEspera(1000);
        QWidget pai;
        // A janela de espera aparece enquanto o envio não volta.
        bool mostrou = false;
        QTimer olhar;
        connect(&olhar, &QTimer::timeout, &pai, [&] {
            for (QDialog* d : pai.findChildren<QDialog*>())
                mostrou = mostrou || (d->isVisible() && d->objectName() == "redeAoSair");
        });
        olhar.start(20);
        QElapsedTimer t;
        t.start();
        RedeAoSairDialog::enviar(&pai);
        QVERIFY(t.elapsed() < 3500);
        // Só a demora garante a janela: a recusa rápida pode levar mais de 0,4 s numa
        // máquina carregada, e então a janela aparece também, com razão.
        if (atrasoMs > 0)
            QVERIFY(mostrou);
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Rede"));
        QVERIFY2(m_caixas.first().texto.startsWith(
                     "1 mudança deste computador ainda não foi para a rede (" + motivo + ")."),
            qPrintable(m_caixas.first().texto));
        QVERIFY(m_caixas.first().texto.contains("Ela vai na próxima vez que o Vindara abrir aqui"));
        QVERIFY(SyncRede::pendentesParaEnviar() > 0);
    }

    // Uma passada já em curso termina antes; o que ela não levou vai em seguida.
    void esperaAPassadaEmCurso()
    {
        QVERIFY(capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')"));
        Simulador::Resposta lenta
            = Simulador::Resposta::json({{"lotes", QVariantList()}, {"mais", false}});
        lenta.atrasoMs = 600;
        m_sim->roteirizar("/v1/sync/lotes", lenta);
        bool terminou = false;
        rede()->sincronizar([&](bool, const QString&) { terminou = true; });
        QVERIFY(rede()->sincronizando());
        QWidget pai;
        RedeAoSairDialog::enviar(&pai);
        QVERIFY(terminou);
        QCOMPARE(lotesEnviados(), 1);
        QCOMPARE(Apoio::mudancasPendentes(), 0);
        QVERIFY(m_caixas.isEmpty());
    }

    // Fora da rede não há espera nem pergunta.
    void foraDaRedeNaoEspera()
    {
        QWidget pai;
        QVERIFY(Apoio::sql("UPDATE sync_estado SET valor = '0' WHERE chave = 'computador'"));
        QVERIFY(capturar("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')"));
        QCOMPARE(SyncRede::pendentesParaEnviar(), 0);
        RedeAoSairDialog::enviar(&pai);
        QCOMPARE(lotesEnviados(), 0);
        QVERIFY(m_caixas.isEmpty());
    }
};

QTEST_MAIN(TstRedeAoSair)
#include "tst_rede_ao_sair.moc"
