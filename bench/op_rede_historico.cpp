/*
 * Times the network tab from the click on the history button until the dialog is shown, against
 * ten raw page requests to the same local simulator. The setup starts the simulator, gives this
 * computer an identity, seeds the events and waits for the tab to load. The simulator, the tab and
 * the raw client live in one shared state that the timed functions reuse. The cleanup destroys
 * them and resets the process-wide gate and token.
 */
#include "Apoio.h"
#include "ApoioBackup.h"
#include "Bench.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "PortaoDaRede.h"
#include "RedeAba.h"
#include "RedeNoPortao.h"
#include "Sql.h"
#include "SyncRede.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <memory>

// O histórico de uma rede com 5.000 eventos pela aba da rede: do clique em
// "Histórico..." até a janela aberta (as 10 páginas de 500 e a que diz que
// acabou). Base: as mesmas 10 páginas pedidas em seguida, cruas, ao mesmo
// simulador, lendo os mesmos 5.000 eventos.
namespace {

// Must be a multiple of kPagina: the baseline requests kEventos / kPagina pages, and a remainder
// would stay unread and trip its final count.
constexpr int kEventos = 5000;
constexpr int kPagina = 500;

struct Estado
{
    std::unique_ptr<Simulador> sim;
    std::unique_ptr<QNetworkAccessManager> rede;
    std::unique_ptr<RedeAba> aba;
    // Longest click-to-window time over the runs, in milliseconds, printed at cleanup.
    double maiorMs = 0;
};

Estado& estado()
{
    static Estado e;
    return e;
}

bool esperar(const std::function<bool()>& pronto, int limiteMs = 60000)
{
    QElapsedTimer t;
    t.start();
    // Events are processed between checks, so network replies and timers can make the condition
    // true while this waits.
    while (!pronto() && t.elapsed() < limiteMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Checked once more, so a condition met in the last round before the limit still counts.
    return pronto();
}

// Fecha a janela do histórico assim que ela aparece e anota que apareceu.
class Vigia : public QObject
{
public:
    bool aberta = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("historicoRede")) {
            aberta = true;
            // The close is queued rather than called here, because the filter runs before the
            // dialog has handled its own Show event. Using the dialog as context cancels the call
            // if it is destroyed first. The cast relies on that object name belonging to a
            // QDialog.
            QTimer::singleShot(0, o, [o] { static_cast<QDialog*>(o)->reject(); });
        }
        return false;
    }
};

bool preparar(const Bench::Parametros&, QString* erro)
{
    auto& e = estado();
    qputenv("VINDARA_TESTE", "1");
    e.sim = Apoio::iniciarSimulador();
    if (!e.sim) {
        *erro = QStringLiteral("o simulador não subiu");
        return false;
    }
    // The address is known only once the simulator is running, and it has to be set before the tab
    // is created and starts asking.
    qputenv("VINDARA_API", e.sim->url().toUtf8());
    if (!DbLocal::abrir(erro) || !ApoioBackup::criarCadastro())
        return false;
    // The reader returns the test token and the writer discards what it receives, so neither
    // callback stores anything.
    CofreToken::configurar(
        QStringLiteral("Vindara-bench"), DbLocal::pastaDados(),
        [] { return ApoioBackup::tokenEscritorio; }, [](const QString&) {});
    CofreToken::invalidar();
    // Makes this machine computer 1, the number the simulator is given below and the baseline
    // sends in X-Computador.
    if (!Sql::executar(
            QStringLiteral("UPDATE sync_estado SET valor = '1' WHERE chave = 'computador'"), {},
            erro))
        return false;

    const QString prefixo = QStringLiteral("rede/") + ApoioBackup::idSistema + QLatin1Char('/');
    e.sim->estado().insert(
        prefixo + QStringLiteral("computadores"), QVariantMap{{ApiHttp::idInstalacao(), 1}});
    e.sim->estado().insert(prefixo + QStringLiteral("responsavel"), 1);
    e.sim->estado().insert(prefixo + QStringLiteral("nomes"), QVariantMap{{"1", "Recepção"}});
    // Events are one hour apart, so 5,000 of them cover about 208 days; starting 400 days back
    // keeps even the last one in the past.
    const QDateTime inicio = QDateTime::currentDateTimeUtc().addDays(-400);
    QVariantList eventos;
    for (int i = 1; i <= kEventos; ++i)
        eventos << QVariantMap{{"id", i}, {"acao", i % 2 ? "revogou" : "reativou"},
            {"computador", 1}, {"nome", "Recepção"}, {"alvo", 2}, {"alvo_nome", "Balcão"},
            {"em", inicio.addSecs(i * 3600).toString(Qt::ISODate)}};
    e.sim->estado().insert(prefixo + QStringLiteral("eventos"), eventos);

    // Como na partida: a rede responde pelo portão, e este computador (o 1) está
    // em rede; sem isso a aba nem pede os computadores.
    RedeNoPortao::registrar();
    if (!PortaoDaRede::emRede()) {
        *erro = QStringLiteral("o portão não diz que este computador está em rede");
        return false;
    }
    e.rede = std::make_unique<QNetworkAccessManager>();
    e.aba = std::make_unique<RedeAba>(nullptr);
    auto* tabela = e.aba->findChild<QTableWidget*>(QStringLiteral("tabela"));
    // The single row is the one computer seeded above. Waiting for it keeps the tab's first load
    // out of the measurement.
    if (!esperar([tabela] { return tabela->rowCount() == 1; })) {
        *erro = QStringLiteral("a lista de computadores não veio");
        return false;
    }
    return true;
}

void medir()
{
    auto& e = estado();
    Vigia vigia;
    // Installed on the application, and before the click, because the dialog doesn't exist yet and
    // its Show must not be missed.
    qApp->installEventFilter(&vigia);
    QElapsedTimer t;
    t.start();
    e.aba->findChild<QPushButton*>(QStringLiteral("botaoHistorico"))->click();
    if (!esperar([&] { return vigia.aberta; }))
        qFatal("[Bench] a janela do histórico não abriu");
    e.maiorMs = qMax(e.maiorMs, t.nsecsElapsed() / 1e6);
    qApp->removeEventFilter(&vigia);
    // A janela fecha fora do tempo que conta.
    esperar([] { return !QApplication::activeModalWidget(); });
}

void base()
{
    auto& e = estado();
    int lidos = 0;
    for (int pagina = 0; pagina < kEventos / kPagina; ++pagina) {
        // The cursor can be computed because event ids run from 1 without gaps: with pagina at 3
        // it asks for what comes after 1500, that is 1501 to 2000.
        QNetworkRequest req(QUrl(e.sim->url()
            + QStringLiteral("/v1/sync/eventos?depois=%1&limite=%2")
                  .arg(pagina * kPagina)
                  .arg(kPagina)));
        req.setRawHeader("Authorization", "Bearer " + ApoioBackup::tokenEscritorio.toUtf8());
        req.setRawHeader("X-Instalacao", ApiHttp::idInstalacao().toUtf8());
        req.setRawHeader("X-Computador", "1");
        QNetworkReply* r = e.rede->get(req);
        QEventLoop laco;
        QObject::connect(r, &QNetworkReply::finished, &laco, &QEventLoop::quit);
        // Blocks until this reply finishes, so the pages go one after another and never in
        // parallel.
        laco.exec();
        // A failed or unreadable reply counts as zero events, which the total check after the loop
        // catches.
        lidos += int(QJsonDocument::fromJson(r->readAll())
                         .object()
                         .value(QStringLiteral("eventos"))
                         .toArray()
                         .size());
        delete r;
    }
    if (lidos != kEventos)
        qFatal("[Bench] a base leu %d eventos", lidos);
}

void limpar()
{
    auto& e = estado();
    qInfo().noquote() << QStringLiteral(
        "[Bench] histórico da rede: a mais lenta até a janela, %1 ms")
                             .arg(e.maiorMs, 0, 'f', 1);
    // The tab and the raw client go before the simulator they talk to.
    e.aba.reset();
    e.rede.reset();
    e.sim.reset();
    // As medidas seguintes voltam a um computador sozinho.
    PortaoDaRede::definir({});
    CofreToken::definirToken(QString());
    EscritorioSintetico::fecharPadrao();
}

const bool registrado = Bench::registrar(
    {QStringLiteral("rede: histórico de 5.000 eventos"), preparar, medir, base, {}, limpar,
        QStringLiteral("até 1,5× das 10 idas e voltas cruas e menos de 1 s até a janela")});

} // namespace
