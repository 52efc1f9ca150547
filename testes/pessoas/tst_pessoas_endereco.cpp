// Bloco de endereço: máscaras, valores, conferência e a busca pelo CEP.
#include "Apoio.h"
#include "ApoioPessoas.h"
#include "Cep.h"
#include "EnderecoWidget.h"

#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using ApoioPessoas::responder;
using Resposta = Simulador::Resposta;

// Drives a real EnderecoWidget against a simulated CEP service. The simulator is shared by the
// whole class, while the scripted replies, recorded requests and time limit are reset around each
// test, and each test builds its own widget.
class TestePessoasEndereco : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mascaraDoCep_data();
    void mascaraDoCep();
    void ufEmMaiusculas();
    void validar();
    void limparAvisaCadaCampo();
    void semComplemento();
    void buscaAchaEPreenche();
    void focoDepoisDaBusca_data();
    void focoDepoisDaBusca();
    void buscaNaoAcha_data();
    void buscaNaoAcha();
    void cepIncompletoNaoPede();
    void somenteLeituraDuranteABusca();

private:
    // Created in initTestCase and kept for the whole run, because the service address in the
    // environment points at it.
    std::unique_ptr<Simulador> m_sim;
};

void TestePessoasEndereco::initTestCase()
{
    m_sim = Apoio::iniciarSimulador();
    QVERIFY(m_sim);
    qputenv("VINDARA_CEP_URL", (m_sim->url() + QStringLiteral("/cep")).toUtf8());
}

// Runs before each data row as well, so a script or shortened limit from one row does not reach
// the next. Clearing the recorded requests is what lets cepIncompletoNaoPede claim that nothing
// was sent.
void TestePessoasEndereco::init()
{
    m_sim->limparRoteiro();
    m_sim->limparPedidos();
    Cep::definirLimite(3000);
}

// Qt Test calls this even when a test fails halfway, so an answer still waiting for a message box
// is not left over for the next test.
void TestePessoasEndereco::cleanup()
{
    ApoioPessoas::cancelarTodos();
    Cep::definirLimite(0);
}

// Punctuation is rebuilt from the digits: "88010" gives "88.010", the ninth digit of "880100019"
// is dropped, and a hyphen typed by the user ends up in the same place as the mask's own.
void TestePessoasEndereco::mascaraDoCep_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("oito") << "88010001"
                          << "88.010-001";
    QTest::newRow("nono some") << "880100019"
                               << "88.010-001";
    QTest::newRow("cinco") << "88010"
                           << "88.010";
    QTest::newRow("com hífen") << "88010-001"
                               << "88.010-001";
}

void TestePessoasEndereco::mascaraDoCep()
{
    QFETCH(QString, digitado);
    QFETCH(QString, mostrado);
    EnderecoWidget w(true, nullptr);
    // Real key events are needed, since the mask acts on typing; the second half of the test shows
    // that text set by definirValores keeps its form.
    QTest::keyClicks(w.campoCep(), digitado);
    QCOMPARE(w.campoCep()->text(), mostrado);
    // Texto posto pelo programa entra como veio.
    w.definirValores({{"cep", "88010001"}});
    QCOMPARE(w.campoCep()->text(), QStringLiteral("88010001"));
}

void TestePessoasEndereco::ufEmMaiusculas()
{
    EnderecoWidget w(true, nullptr);
    QTest::keyClicks(w.campoUf(), QStringLiteral("sc"));
    QCOMPARE(w.campoUf()->text(), QStringLiteral("SC"));
    // Unlike the CEP mask, upper case also holds for values set by the program: "pr" is reported
    // as "PR".
    w.definirValores({{"uf", "pr"}});
    QCOMPARE(w.valores().value("uf"), QStringLiteral("PR"));
}

void TestePessoasEndereco::validar()
{
    EnderecoWidget w(true, nullptr);
    QString erro;
    // An untouched block is valid, and validar() says so by returning a null field pointer.
    QCOMPARE(w.validar(&erro), nullptr);
    w.definirValores({{"uf", "XX"}, {"cep", "123"}});
    // With a bad UF and a short CEP together, the field returned is the UF, along with its
    // message.
    QCOMPARE(w.validar(&erro), w.campoUf());
    QCOMPARE(erro, QStringLiteral("A UF não existe (ex.: SC, PR, RS)."));
    w.definirValores({{"uf", "rs"}});
    QCOMPARE(w.validar(&erro), nullptr);
}

void TestePessoasEndereco::limparAvisaCadaCampo()
{
    EnderecoWidget w(true, nullptr);
    w.definirValores({{"cep", "1"}, {"endereco", "Rua"}, {"cidade", "X"}});
    // The spy is created after the values are set, so only the signals from limpar() are counted.
    QSignalSpy mudou(&w, &EnderecoWidget::mudou);
    w.limpar();
    // Three fields had text, so three signals are expected; clearing an already empty field adds
    // none.
    QCOMPARE(mudou.count(), 3);
    const auto v = w.valores();
    QCOMPARE(v.size(), 7);
    for (const QString& valor : v)
        QVERIFY(valor.isEmpty());
}

// With the first constructor argument false, the complement is hidden and reported as empty even
// if a value was supplied. The number also comes back trimmed, " 10 " as "10".
void TestePessoasEndereco::semComplemento()
{
    EnderecoWidget w(false, nullptr);
    w.definirValores({{"complemento", "apto 2"}, {"nr", " 10 "}});
    QCOMPARE(w.valores().value("complemento"), QString());
    QCOMPARE(w.valores().value("nr"), QStringLiteral("10"));
    // isHidden() is used because the widget is never shown, and isVisible() would be false for a
    // visible field as well.
    QVERIFY(w.campoComplemento()->isHidden());
}

void TestePessoasEndereco::buscaAchaEPreenche()
{
    EnderecoWidget w(true, nullptr);
    w.definirValores({{"cep", "88.010-001"}, {"endereco", "digitada"}, {"nr", "12"},
        {"complemento", "sala 3"}, {"bairro", "b"}});
    QSignalSpy mudou(&w, &EnderecoWidget::mudou);
    // The call returns before the reply arrives, so the busy state can be checked right away. The
    // button text going back to normal is the sign that the search has ended.
    w.buscarCep();
    QCOMPARE(w.botaoBuscar()->text(), QStringLiteral("Buscando..."));
    QVERIFY(!w.botaoBuscar()->isEnabled());
    QVERIFY(Apoio::esperar(
        [&] { return w.botaoBuscar()->text() == QStringLiteral("Buscar endereço"); }));
    QVERIFY(w.botaoBuscar()->isEnabled());
    // The reply overwrites street, district, city and state, even the typed "digitada". Number,
    // complement and CEP are the user's and stay.
    const auto v = w.valores();
    QCOMPARE(v.value("endereco"), QStringLiteral("Rua Felipe Schmidt"));
    QCOMPARE(v.value("bairro"), QStringLiteral("Centro"));
    QCOMPARE(v.value("cidade"), QStringLiteral("Florianópolis"));
    QCOMPARE(v.value("uf"), QStringLiteral("SC"));
    QCOMPARE(v.value("nr"), QStringLiteral("12"));
    QCOMPARE(v.value("complemento"), QStringLiteral("sala 3"));
    QCOMPARE(v.value("cep"), QStringLiteral("88.010-001"));
    // Four fields change value here, hence at least four signals.
    QVERIFY(mudou.count() >= 4);
}

void TestePessoasEndereco::focoDepoisDaBusca_data()
{
    QTest::addColumn<QString>("cep");
    QTest::addColumn<bool>("naRua");
    QTest::newRow("CEP da rua: o número") << "88.010-001" << false;
    QTest::newRow("CEP só da cidade: a rua") << "89900-000" << true;
}

// Focus goes to the first thing left to fill in: the number when the CEP identifies a street, or
// the street when it only identifies a city.
void TestePessoasEndereco::focoDepoisDaBusca()
{
    QFETCH(QString, cep);
    QFETCH(bool, naRua);
    EnderecoWidget w(true, nullptr);
    w.show();
    // hasFocus() is true only inside an active window, so the widget must be exposed and activated
    // before focus can be tested.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    w.campoCep()->setFocus();
    QTest::keyClicks(w.campoCep(), cep);
    w.buscarCep();
    QVERIFY(Apoio::esperar(
        [&] { return w.botaoBuscar()->text() == QStringLiteral("Buscar endereço"); }));
    QLineEdit* esperado = naRua ? w.campoEndereco() : w.campoNumero();
    // Window activation and focus can arrive through the event loop, so the check is retried
    // instead of made once.
    QTRY_VERIFY(esperado->hasFocus());
}

void TestePessoasEndereco::buscaNaoAcha_data()
{
    QTest::addColumn<QString>("cep");
    QTest::addColumn<int>("falha"); // 0 nenhuma, 1 sem resposta, 2 erro 500, 3 conexão caída
    QTest::addColumn<QString>("aviso");
    const QString naoAchou = QStringLiteral("CEP não encontrado. Preencha o endereço à mão.");
    const QString semServico
        = QStringLiteral("Não foi possível consultar o serviço de CEP agora (sem resposta). "
                         "Preencha o endereço à mão.");
    // Só o "não conheço" do próprio serviço é "não encontrado".
    QTest::newRow("desconhecido") << "00000-000" << 0 << naoAchou;
    // Não deu para perguntar: o aviso diz isso, e o botão volta.
    QTest::newRow("tempo esgotado") << "88010-001" << 1 << semServico;
    QTest::newRow("erro 500") << "88010-001" << 2 << semServico;
    QTest::newRow("conexão derrubada") << "88010-001" << 3 << semServico;
}

// A CEP the service does not know and a service that cannot answer give different warnings, but
// both must restore the button and keep the street already typed.
void TestePessoasEndereco::buscaNaoAcha()
{
    QFETCH(QString, cep);
    QFETCH(int, falha);
    QFETCH(QString, aviso);
    // With falha at 0 nothing is scripted, and the simulator's normal reply decides the result.
    if (falha == 1) {
        Resposta r;
        r.falha = Simulador::Falha::SemResposta;
        m_sim->roteirizar(QStringLiteral("/cep"), r, -1);
        // Shortens the limit of 3000 set in init(), so the unanswered request gives up quickly.
        Cep::definirLimite(300);
    } else if (falha == 2) {
        m_sim->roteirizar(
            QStringLiteral("/cep"), Resposta::json({{"mensagem", "falhou"}}, 503), -1);
    } else if (falha == 3) {
        Resposta r;
        r.falha = Simulador::Falha::DerrubarConexao;
        m_sim->roteirizar(QStringLiteral("/cep"), r, -1);
    }
    EnderecoWidget w(true, nullptr);
    w.definirValores({{"cep", cep}, {"endereco", "minha rua"}});
    // The answer must be armed before the search, because a modal box runs its own event loop and
    // would hold the test until somebody clicked.
    auto caixa = responder(QMessageBox::Ok);
    w.buscarCep();
    QVERIFY(Apoio::esperar([&] { return caixa->vista; }));
    QCOMPARE(caixa->titulo, QStringLiteral("CEP"));
    QCOMPARE(caixa->texto, aviso);
    QCOMPARE(w.botaoBuscar()->text(), QStringLiteral("Buscar endereço"));
    QVERIFY(w.botaoBuscar()->isEnabled());
    QCOMPARE(w.valores().value("endereco"), QStringLiteral("minha rua"));
}

void TestePessoasEndereco::cepIncompletoNaoPede()
{
    EnderecoWidget w(true, nullptr);
    w.definirValores({{"cep", "88.010-00"}});
    auto caixa = responder(QMessageBox::Ok);
    w.buscarCep();
    // No waiting is needed: the incomplete CEP is refused inside buscarCep() itself, so the box
    // has already been shown and answered when the call returns.
    QVERIFY(caixa->vista);
    QCOMPARE(caixa->texto, QStringLiteral("Digite o CEP completo (8 números)."));
    QVERIFY(w.botaoBuscar()->isEnabled());
    // Nenhum pedido saiu: nenhuma resposta pendurada na rede do campo, nada no simulador.
    QVERIFY(Apoio::esvaziarFila());
    // The queue is drained first, so a request that had only been scheduled would have had its
    // chance to appear in either check.
    QVERIFY(w.findChildren<QNetworkReply*>().isEmpty());
    QVERIFY(m_sim->pedidosEm(QStringLiteral("/cep")).isEmpty());
}

// Read-only mode and a running search both disable the button. Ending one must not enable it while
// the other still applies.
void TestePessoasEndereco::somenteLeituraDuranteABusca()
{
    Resposta lenta
        = Resposta::json({{"logradouro", "Rua A"}, {"localidade", "Xanxerê"}, {"uf", "SC"}});
    // The delay keeps the search pending while read-only mode is switched on, off and on again.
    lenta.atrasoMs = 300;
    m_sim->roteirizar(QStringLiteral("/cep"), lenta, 1);
    EnderecoWidget w(true, nullptr);
    w.definirValores({{"cep", "89820000"}});
    w.buscarCep();
    w.setSomenteLeitura(true);
    w.setSomenteLeitura(false); // a busca ainda não voltou: o botão segue desligado
    QVERIFY(!w.botaoBuscar()->isEnabled());
    w.setSomenteLeitura(true);
    QVERIFY(Apoio::esperar(
        [&] { return w.botaoBuscar()->text() == QStringLiteral("Buscar endereço"); }));
    // The search is over, yet the button stays disabled because the block is read-only. The reply
    // still fills in the fields, as the city shows.
    QVERIFY(!w.botaoBuscar()->isEnabled());
    QCOMPARE(w.valores().value("cidade"), QStringLiteral("Xanxerê"));
    QCOMPARE(w.valores().value("bairro"), QString()); // chave que falta esvazia
}

QTEST_MAIN(TestePessoasEndereco)
#include "tst_pessoas_endereco.moc"
