#include "Apoio.h"
#include "ApoioShell.h"
#include "AuthSistema.h"
#include "Caixas.h"
#include "ConferenciaDoBanco.h"
#include "DbLocal.h"
#include "LoginDialog.h"
#include "MainWindow.h"
#include "PartidaTela.h"
#include "Usuarios.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

namespace {

// Banco com o login de acesso "ana" e `pessoas` pessoas; com `copia`, a cópia
// local boa antes das últimas 50. Com `senha`, ana já entra com "segredo-1" (o
// login só lê); sem, o login cria o acesso (grava).
bool prepararBanco(int pessoas, bool copia, bool senha)
{
    if (!ApoioShell::prepararBancoComLogin())
        return false;
    if (senha) {
        bool ok = false;
        {
            QString erro;
            ok = DbLocal::abrir(&erro)
                && AuthSistema::definirLoginESenha(
                    QStringLiteral("ana"), QStringLiteral("segredo-1"), &erro);
            QSqlDatabase::database().close();
        }
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        if (!ok)
            return false;
    }
    return Apoio::bancoComPessoas(pessoas, copia, 50);
}

// Preenche o login pelos campos e confirma, como a pessoa faria.
void entrarPeloDialogo(LoginDialog* dlg)
{
    for (const char* nome : {"login", "senha", "confirmacao"})
        if (auto* campo = dlg->findChild<QLineEdit*>(QString::fromLatin1(nome)))
            campo->setText(
                qstrcmp(nome, "login") == 0 ? QStringLiteral("ana") : QStringLiteral("segredo-1"));
    dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// Chama `viu` a cada vez que "Conferindo o banco…" aparece, por breve que seja.
class EsperaVista : public QObject
{
public:
    explicit EsperaVista(std::function<void(QProgressDialog*)> viu)
        : m_viu(std::move(viu))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        if (evento->type() == QEvent::Show
            && alvo->objectName() == QLatin1String("conferindoOBanco"))
            if (auto* espera = qobject_cast<QProgressDialog*>(alvo))
                m_viu(espera);
        return false;
    }

private:
    std::function<void(QProgressDialog*)> m_viu;
};

} // namespace

// A partida até a janela principal: o login aparece sem esperar a conferência
// do banco, e a resposta dela vale antes da janela principal.
class TesteConferenciaNaPartida : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        Caixas::definirRespondedor({});
        ConferenciaDoBanco::definirParada({});
        ConferenciaDoBanco::definirAoResponder({});
        Usuarios::sair();
        QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }

    void respostaAntesDaJanelaPrincipal_data()
    {
        QTest::addColumn<bool>("danificar");
        QTest::addColumn<bool>("comCopia");
        QTest::addColumn<QString>("botao");
        QTest::addColumn<int>("saida"); // de abrirBancoEEntrar; -1: segue à janela principal
        QTest::addColumn<QStringList>("passos");
        QTest::addColumn<int>("pessoas"); // no banco em uso depois; -1: não conferir
        // Com a janela principal montada enquanto a conferência termina.
        QTest::addColumn<bool>("adiantar");
        // A conferência, solta quando a janela começa a se montar, responde antes
        // de ela ficar pronta.
        QTest::addColumn<bool>("respondeNaMontagem");
        // Sem senha, o login cria o acesso: grava, e por isso espera a resposta.
        QTest::addColumn<bool>("senha");

        const QString danificado = QStringLiteral("caixa:Banco de dados danificado");
        QTest::newRow("banco bom")
            << false << false << QString() << -1
            << QStringList{QStringLiteral("login"), QStringLiteral("conferindo")} << 10050 << false
            << false << true;
        QTest::newRow("danificado, usar a cópia")
            << true << true << "Usar a cópia" << -1
            << QStringList{QStringLiteral("login"), QStringLiteral("conferindo"), danificado,
                   danificado, QStringLiteral("login")}
            << 10000 << false << false << true;
        QTest::newRow("danificado, sair")
            << true << true << "Sair" << 0
            << QStringList{QStringLiteral("login"), QStringLiteral("conferindo"), danificado} << -1
            << false << false << true;
        QTest::newRow("danificado sem cópia, abrir mesmo assim")
            << true << false << "Abrir mesmo assim" << -1
            << QStringList{QStringLiteral("login"), QStringLiteral("conferindo"), danificado} << -1
            << false << false << true;
        // A janela se monta com a conferência ainda presa, sem aparecer; num
        // banco danificado ela sai antes da caixa e não volta a ser montada ali.
        QTest::newRow("banco bom, janela adiantada")
            << false << false << QString() << -1
            << QStringList{QStringLiteral("login"), QStringLiteral("montou"),
                   QStringLiteral("conferindo")}
            << 10050 << true << false << true;
        QTest::newRow("danificado, usar a cópia, janela adiantada")
            << true << true << "Usar a cópia" << -1
            << QStringList{QStringLiteral("login"), QStringLiteral("montou"),
                   QStringLiteral("conferindo"), QStringLiteral("descartou"), danificado,
                   danificado, QStringLiteral("login")}
            << 10000 << true << false << true;
        QTest::newRow("danificado, sair, janela adiantada")
            << true << true << "Sair" << 0
            << QStringList{QStringLiteral("login"), QStringLiteral("montou"),
                   QStringLiteral("conferindo"), QStringLiteral("descartou"), danificado}
            << -1 << true << false << true;
        // A resposta já na fila quando a janela fica pronta: "Conferindo o
        // banco…" não pisca.
        QTest::newRow("banco bom, resposta durante a montagem")
            << false << false << QString() << -1
            << QStringList{QStringLiteral("login"), QStringLiteral("montou")} << 10050 << true
            << true << true;
        // O login que grava espera a resposta: num banco danificado, ele fecha e a
        // caixa vem antes; depois dela, ele volta no banco que ficou.
        QTest::newRow("danificado, criar o acesso, sair")
            << true << true << "Sair" << 0
            << QStringList{QStringLiteral("login"), QStringLiteral("conferindo"), danificado} << -1
            << false << false << false;
        QTest::newRow("danificado, criar o acesso, abrir mesmo assim")
            << true << false << "Abrir mesmo assim" << -1
            << QStringList{QStringLiteral("login"), QStringLiteral("conferindo"), danificado,
                   QStringLiteral("login")}
            << -1 << false << false << false;
        QTest::newRow("banco bom, criar o acesso")
            << false << false << QString() << -1
            << QStringList{QStringLiteral("login"), QStringLiteral("conferindo")} << 10050 << false
            << false << false;
    }

    void respostaAntesDaJanelaPrincipal()
    {
        QFETCH(bool, danificar);
        QFETCH(bool, comCopia);
        QFETCH(QString, botao);
        QFETCH(int, saida);
        QFETCH(QStringList, passos);
        QFETCH(int, pessoas);
        QFETCH(bool, adiantar);
        QFETCH(bool, respondeNaMontagem);
        QFETCH(bool, senha);

        Apoio::PastaTeste pasta;
        QVERIFY(prepararBanco(10000, comCopia, senha));
        QString erro;
        if (danificar)
            QVERIFY2(Apoio::danificarBanco(DbLocal::caminhoBanco(), 200, &erro), qPrintable(erro));
        const QByteArray antes = ApoioShell::estadoDoBanco(DbLocal::caminhoBanco());
        QByteArray naCaixa;

        // A conferência fica presa até "Conferindo o banco…" aparecer: o login
        // que a esperasse nunca chegaria, e o prazo de guarda falharia o teste.
        std::atomic_bool liberada{false};
        std::atomic_bool respondeu{false};
        ConferenciaDoBanco::definirAoResponder([&respondeu] { respondeu = true; });
        std::atomic_bool presaDemais{false};
        ConferenciaDoBanco::definirParada([&liberada, &presaDemais](const std::atomic_bool& parar) {
            const QDeadlineTimer guarda(60000);
            while (!liberada && !parar && !guarda.hasExpired())
                QThread::yieldCurrentThread();
            presaDemais = guarda.hasExpired();
        });

        QStringList vistos;
        QStringList textos;
        Caixas::definirRespondedor([&](const Caixas::Pedido& p) {
            if (naCaixa.isEmpty())
                naCaixa = ApoioShell::estadoDoBanco(DbLocal::caminhoBanco());
            vistos << QStringLiteral("caixa:") + p.titulo;
            textos << p.texto;
            return int(p.botoes.indexOf(botao));
        });
        std::unique_ptr<MainWindow> janela;
        PartidaTela::Adiantamento adiantamento;
        if (adiantar) {
            adiantamento.montar = [&] {
                QVERIFY(!liberada);
                if (respondeNaMontagem) {
                    liberada = true;
                    const QDeadlineTimer guarda(60000);
                    while (!respondeu && !guarda.hasExpired())
                        QThread::yieldCurrentThread();
                    QVERIFY(respondeu);
                }
                janela = std::make_unique<MainWindow>(nullptr, MainWindow::Tarefas::Depois);
                vistos << QStringLiteral("montou");
            };
            adiantamento.descartar = [&] {
                QVERIFY(janela);
                QVERIFY(!janela->isVisible());
                janela.reset();
                vistos << QStringLiteral("descartou");
            };
        }
        QTimer sonda;
        QObject::connect(&sonda, &QTimer::timeout, [&] {
            if (auto* login = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
                login && !login->property("respondido").toBool()) {
                login->setProperty("respondido", true);
                vistos << QStringLiteral("login");
                entrarPeloDialogo(login);
            }
        });
        const EsperaVista espera([&](QProgressDialog* dialogo) {
            QCOMPARE(dialogo->labelText(), QStringLiteral("Conferindo o banco…"));
            vistos << QStringLiteral("conferindo");
            liberada = true;
        });
        sonda.start(10);

        QCOMPARE(PartidaTela::abrirBancoEEntrar(adiantamento), saida);
        sonda.stop();
        // Montada no banco bom, ela espera quem a mostra; descartada, não volta.
        QCOMPARE(bool(janela), adiantar && !danificar);
        if (janela) {
            QVERIFY(!janela->isVisible());
            QCOMPARE(janela->nomeDaTela(), QStringLiteral("Início"));
            janela.reset();
        }
        QVERIFY(!presaDemais);
        QCOMPARE(vistos, passos);
        // Até a caixa do banco danificado, nada foi gravado nele.
        if (danificar)
            QCOMPARE(naCaixa, antes);
        if (danificar) {
            QVERIFY2(textos.first().startsWith(
                         QStringLiteral("O banco de dados deste computador está danificado (")),
                qPrintable(textos.first()));
            if (comCopia && saida < 0)
                QVERIFY2(
                    textos.at(1).startsWith(QStringLiteral("O Vindara passou a usar a cópia de ")),
                    qPrintable(textos.at(1)));
        }
        if (saida < 0) {
            bool loginLido = false;
            QCOMPARE(AuthSistema::loginAtual(&loginLido), QStringLiteral("ana"));
            QVERIFY(loginLido);
        }
        QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        if (pessoas >= 0)
            QCOMPARE(Apoio::pessoasNoArquivo(DbLocal::caminhoBanco()), pessoas);
    }

    // "Sair" enquanto a conferência ainda roda deixa o programa sem esperar o
    // fim dela e sem ter gravado nada no banco.
    void sairNaEsperaNaoGrava()
    {
        // Ler o acesso no banco que ainda só lê não tenta gravar nele.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\[Acesso\\]")));
        Apoio::PastaTeste pasta;
        QVERIFY(prepararBanco(100, false, true));
        const QByteArray antes = ApoioShell::estadoDoBanco(DbLocal::caminhoBanco());
        // Presa até quem a criou pedir para parar: só a saída a solta.
        ConferenciaDoBanco::definirParada([](const std::atomic_bool& parar) {
            const QDeadlineTimer guarda(60000);
            while (!parar && !guarda.hasExpired())
                QThread::yieldCurrentThread();
        });
        int caixas = 0;
        Caixas::definirRespondedor([&](const Caixas::Pedido&) {
            ++caixas;
            return 0;
        });
        QTimer sonda;
        QObject::connect(&sonda, &QTimer::timeout, [&] {
            if (auto* login = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
                login && !login->property("respondido").toBool()) {
                login->setProperty("respondido", true);
                entrarPeloDialogo(login);
            }
        });
        QElapsedTimer desdeOSair;
        const EsperaVista espera([&](QProgressDialog* dialogo) {
            QTimer::singleShot(0, dialogo, [dialogo, &desdeOSair] {
                desdeOSair.start();
                if (auto* sair = dialogo->findChild<QPushButton*>())
                    sair->click();
            });
        });
        sonda.start(10);
        QCOMPARE(PartidaTela::abrirBancoEEntrar(), 0);
        sonda.stop();
        QVERIFY(desdeOSair.isValid());
        QVERIFY2(desdeOSair.elapsed() < 1000, qPrintable(QString::number(desdeOSair.elapsed())));
        QCOMPARE(caixas, 0);
        QCOMPARE(ApoioShell::estadoDoBanco(DbLocal::caminhoBanco()), antes);
    }
};

QTEST_MAIN(TesteConferenciaNaPartida)
#include "tst_shell_conferencia.moc"
