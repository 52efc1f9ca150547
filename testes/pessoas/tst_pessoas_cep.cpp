// Busca de CEP contra o simulador: toda busca chama de volta uma vez só.
#include "Apoio.h"
#include "Cep.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QtTest>

using Resposta = Simulador::Resposta;
Q_DECLARE_METATYPE(Cep::Situacao)

class TestePessoasCep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buscar_data();
    void buscar();
    void seteDigitosNaoPede();
    void conexaoRecusada();

private:
    // Busca e espera o retorno; conta as chamadas até um tempo depois.
    Cep::Resposta buscarEsperando(const QString& cep, int* chamadas);

    std::unique_ptr<Simulador> m_sim;
    QNetworkAccessManager m_rede;
};

void TestePessoasCep::initTestCase()
{
    m_sim = Apoio::iniciarSimulador();
    QVERIFY(m_sim && m_sim->porta() != 0);
}

void TestePessoasCep::init()
{
    qputenv("VINDARA_CEP_URL", (m_sim->url() + QStringLiteral("/cep")).toUtf8());
    Cep::definirLimite(3000);
    m_sim->limparRoteiro();
    m_sim->limparPedidos();
}

void TestePessoasCep::cleanup()
{
    m_sim->limparRoteiro();
    Cep::definirLimite(0);
}

Cep::Resposta TestePessoasCep::buscarEsperando(const QString& cep, int* chamadas)
{
    Cep::Resposta recebido;
    *chamadas = 0;
    Cep::buscar(&m_rede, cep, [&](const Cep::Resposta& o) {
        ++*chamadas;
        recebido = o;
    });
    Apoio::esperar([&] { return *chamadas > 0; }, 5000);
    // De propósito um tempo de relógio: uma segunda chamada (a do limite de tempo,
    // por exemplo) viria de um temporizador, não de um estado que se possa esperar.
    QTest::qWait(500);
    return recebido;
}

void TestePessoasCep::buscar_data()
{
    QTest::addColumn<QString>("cep");
    QTest::addColumn<int>("roteiro"); // 0 nenhum, 1 não-JSON, 2 erro 500, 3 sem resposta
    QTest::addColumn<QString>("localidade");
    QTest::addColumn<Cep::Situacao>("situacao");
    using S = Cep::Situacao;
    QTest::newRow("achado") << "88.010-001" << 0 << "Florianópolis" << S::Achou;
    QTest::newRow("cidade inteira") << "89900-000" << 0 << "São Miguel do Oeste" << S::Achou;
    // Só o "não conheço" do próprio serviço é "não achou"; o resto é falha ao perguntar.
    QTest::newRow("desconhecido: erro true") << "00000000" << 0 << "" << S::NaoAchou;
    QTest::newRow("não é JSON") << "88010001" << 1 << "" << S::SemServico;
    QTest::newRow("erro 500") << "88010001" << 2 << "" << S::SemServico;
    QTest::newRow("sem resposta: tempo esgotado") << "88010001" << 3 << "" << S::SemServico;
}

void TestePessoasCep::buscar()
{
    QFETCH(QString, cep);
    QFETCH(int, roteiro);
    QFETCH(QString, localidade);
    QFETCH(Cep::Situacao, situacao);
    if (roteiro == 1)
        m_sim->roteirizar(QStringLiteral("/cep"),
            Resposta::texto("<html>fora do ar</html>", 200, "text/html"), -1);
    else if (roteiro == 2)
        m_sim->roteirizar(
            QStringLiteral("/cep"), Resposta::json({{"mensagem", "falhou"}}, 500), -1);
    else if (roteiro == 3) {
        Resposta mudo;
        mudo.falha = Simulador::Falha::SemResposta;
        m_sim->roteirizar(QStringLiteral("/cep"), mudo, -1);
        Cep::definirLimite(300);
    }
    int chamadas = 0;
    const Cep::Resposta r = buscarEsperando(cep, &chamadas);
    const QJsonObject& o = r.endereco;
    QCOMPARE(chamadas, 1);
    QCOMPARE(r.situacao, situacao);
    QCOMPARE(o.value(QStringLiteral("localidade")).toString(), localidade);
    QCOMPARE(o.isEmpty(), localidade.isEmpty());
    QVERIFY(!o.contains(QStringLiteral("erro")));
    const auto pedidos = m_sim->pedidosEm(QStringLiteral("/cep"));
    QVERIFY(!pedidos.isEmpty());
    QString digitos = cep;
    digitos.remove(QRegularExpression(QStringLiteral("\\D")));
    QCOMPARE(pedidos.first().caminho, QStringLiteral("/cep/ws/%1/json/").arg(digitos));
    QCOMPARE(pedidos.first().metodo, QByteArray("GET"));
    if (localidade == QStringLiteral("São Miguel do Oeste"))
        QCOMPARE(o.value(QStringLiteral("logradouro")).toString(), QString());
}

void TestePessoasCep::seteDigitosNaoPede()
{
    // As respostas de antes, ainda não apagadas, podem estar penduradas na rede.
    const qsizetype respostasAntes = m_rede.findChildren<QNetworkReply*>().size();
    for (const QString& cep :
        {QStringLiteral("88.010-00"), QStringLiteral("880100011"), QString()}) {
        int chamadas = 0;
        Cep::Resposta recebido{Cep::Situacao::Achou, {{"x", 1}}};
        Cep::buscar(&m_rede, cep, [&](const Cep::Resposta& o) {
            ++chamadas;
            recebido = o;
        });
        QCOMPARE(chamadas, 1); // na hora, sem pedido
        QCOMPARE(recebido.situacao, Cep::Situacao::NaoAchou);
        QVERIFY(recebido.endereco.isEmpty());
    }
    // Nenhum pedido saiu: nenhuma resposta pendurada na rede, nada no simulador.
    QVERIFY(Apoio::esvaziarFila());
    QVERIFY(m_rede.findChildren<QNetworkReply*>().size() <= respostasAntes);
    QVERIFY(m_sim->pedidosEm(QStringLiteral("/cep")).isEmpty());
}

void TestePessoasCep::conexaoRecusada()
{
    QTcpServer livre;
    QVERIFY(livre.listen(QHostAddress::LocalHost));
    const quint16 porta = livre.serverPort();
    livre.close();
    qputenv("VINDARA_CEP_URL", QStringLiteral("http://127.0.0.1:%1/cep").arg(porta).toUtf8());
    int chamadas = 0;
    const Cep::Resposta r = buscarEsperando(QStringLiteral("88010001"), &chamadas);
    QCOMPARE(chamadas, 1);
    QCOMPARE(r.situacao, Cep::Situacao::SemServico);
    QVERIFY(r.endereco.isEmpty());
}

QTEST_GUILESS_MAIN(TestePessoasCep)
#include "tst_pessoas_cep.moc"
