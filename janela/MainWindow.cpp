/*
 * Builds the main window and runs the work that goes on while it is open. The constructor lays out
 * the menu and the content area, then fills them through the same methods that later serve
 * navigation, theme changes and the system ID. iniciarTarefas() creates the shared network object,
 * starts the e-mail queue, the inactivity lock and the network sync, and sets the timers. What
 * these report comes back through lambdas that open notices or update the status bar.
 */
#include "MainWindow.h"

#include "Assinatura.h"
#include "Avisos.h"
#include "AvisosView.h"
#include "BackupNuvem.h"
#include "BloqueioInatividadeTela.h"
#include "Caixas.h"
#include "CfgApp.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "FilaEmail.h"
#include "JanelaDados.h"
#include "LinhaDoEscritorio.h"
#include "MenuLateralPainel.h"
#include "OrvalisVersaoWidget.h"
#include "PedidoEntradaDialog.h"
#include "RecebimentosSync.h"
#include "RotuloCortado.h"
#include "SyncRede.h"
#include "Temas.h"
#include "Usuarios.h"
#include "Versao.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

// The first run comes one full interval after the call, not at once. The owner is both the timer's
// parent and the connection's context, so when it is destroyed the timer goes too and a task that
// captured it cannot run afterwards.
QTimer* repetir(QObject* dono, int intervaloMs, const std::function<void()>& tarefa)
{
    auto* timer = new QTimer(dono);
    timer->setInterval(intervaloMs);
    QObject::connect(timer, &QTimer::timeout, dono, tarefa);
    timer->start();
    return timer;
}

} // namespace

// The order matters. The theme is settled first because the menu receives it, and ligarMenu()
// connects the menu's signals before montar() runs. The status bar must exist before
// atualizarIdSistema(), which uses its label and copy button without a null check. mostrarInicio()
// needs the menu and the content layout.
MainWindow::MainWindow(QWidget* parent, Tarefas tarefas)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vindara — versão de teste"));
    resize(1200, 760);

    temaAtual = CfgApp::tema();
    if (!Temas::ids().contains(temaAtual))
        temaAtual = Temas::padrao();

    auto* central = new QWidget(this);
    auto* fileira = new QBoxLayout(QBoxLayout::LeftToRight, central);
    fileira->setContentsMargins(0, 0, 0, 0);
    fileira->setSpacing(0);
    areaConteudo = new QFrame(central);
    areaConteudo->setObjectName(QStringLiteral("areaConteudo"));
    layoutConteudo = new QVBoxLayout(areaConteudo);
    layoutConteudo->setContentsMargins(0, 0, 0, 0);
    fileira->addWidget(areaConteudo, 1);

    menu = new MenuLateralPainel(temaAtual, fileira, this);
    ligarMenu();
    menu->montar();
    setCentralWidget(central);

    montarBarraDeStatus();
    atualizarIdSistema();
    aplicarTema(temaAtual);
    menu->atualizarCondominio();
    mostrarInicio();
    if (tarefas == Tarefas::Iniciar)
        iniciarTarefas();
}

void MainWindow::abrirNaTela()
{
    // The available area leaves out the taskbar: 1920 × 1080 with a 40-pixel bar gives 1920 ×
    // 1040, and the window opens at 1200 × 760. A 1366 × 768 screen is maximized because of its
    // width alone. With no screen the rectangle is invalid and the normal size is used.
    const QScreen* tela = screen();
    const QRect livre = tela ? tela->availableGeometry() : QRect();
    if (livre.isValid() && (livre.width() <= 1366 || livre.height() < 760)) {
        showMaximized();
        return;
    }
    show();
}

void MainWindow::montarBarraDeStatus()
{
    // Da esquerda para a direita: a pasta de dados, o recado passageiro (que
    // estica), e à direita a versão, o ID do sistema, a rede e, sempre no
    // canto, o 🎨 de largura fixa: trocar de tema não o tira do lugar.
    auto* dados = new QLabel(
        QStringLiteral("💾 Dados em ") + QDir::toNativeSeparators(DbLocal::pastaDados()), this);
    dados->setObjectName(QStringLiteral("rotuloDados"));
    dados->setStyleSheet(QStringLiteral("color: palette(mid); font-size: 11px;"));
    statusBar()->addWidget(dados);

    recado = new RotuloCortado(this);
    recado->setObjectName(QStringLiteral("recadoBarra"));
    recado->setContentsMargins(12, 0, 6, 0);
    statusBar()->addWidget(recado, 1);
    timerRecado = new QTimer(this);
    timerRecado->setSingleShot(true);
    // The label is emptied, not hidden, so it keeps its stretch and the items around it stay where
    // they are.
    connect(timerRecado, &QTimer::timeout, this, [this] { recado->definirTexto(QString()); });

    auto* versao = new QLabel(QStringLiteral("Vindara %1").arg(Versao::texto()), this);
    versao->setStyleSheet(QStringLiteral("color: palette(mid); font-size: 11px; padding: 0 6px;"));
    versao->setToolTip(QStringLiteral("A versão do Vindara instalada neste computador"));
    versao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addPermanentWidget(versao);

    rotuloIdSistema = new QLabel(this);
    rotuloIdSistema->setObjectName(QStringLiteral("rotuloIdSistema"));
    rotuloIdSistema->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addPermanentWidget(rotuloIdSistema);

    botaoCopiarId = new QToolButton(this);
    botaoCopiarId->setObjectName(QStringLiteral("botaoCopiarId"));
    botaoCopiarId->setText(QStringLiteral("📋"));
    botaoCopiarId->setAutoRaise(true);
    botaoCopiarId->setCursor(Qt::PointingHandCursor);
    botaoCopiarId->setToolTip(QStringLiteral("Copiar o ID Sistema"));
    botaoCopiarId->hide();
    connect(botaoCopiarId, &QToolButton::clicked, this, [this] {
        // Takes the bare ID from the property set by atualizarIdSistema(), because the visible
        // text also carries a prefix or, with no ID, a status message that must not reach the
        // clipboard.
        const QString id = rotuloIdSistema->property("idSistema").toString();
        if (id.isEmpty())
            return;
        QGuiApplication::clipboard()->setText(id, QClipboard::Clipboard);
        QToolTip::showText(QCursor::pos(), QStringLiteral("ID copiado!"));
    });
    statusBar()->addPermanentWidget(botaoCopiarId);

    botaoRede = new QPushButton(this);
    botaoRede->setObjectName(QStringLiteral("botaoRede"));
    botaoRede->setFlat(true);
    botaoRede->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; background: transparent; padding: 2px 8px; color: "
        "palette(window-text); font-weight: 600; }QPushButton:hover { text-decoration: underline; "
        "}"));
    botaoRede->setCursor(Qt::PointingHandCursor);
    botaoRede->setToolTip(QStringLiteral("Clique para atualizar"));
    botaoRede->hide();
    statusBar()->addPermanentWidget(botaoRede);

    auto* botaoTema = new QPushButton(QStringLiteral("🎨"), this);
    botaoTema->setObjectName(QStringLiteral("botaoTema"));
    botaoTema->setFlat(true);
    botaoTema->setCursor(Qt::PointingHandCursor);
    botaoTema->setToolTip(QStringLiteral("Trocar o tema (cores)"));
    botaoTema->setFixedSize(34, 24);
    connect(botaoTema, &QPushButton::clicked, this, [this] { trocarTema(); });
    statusBar()->addPermanentWidget(botaoTema);
}

void MainWindow::mostrarRecado(const QString& texto, int ms)
{
    recado->definirTexto(texto);
    // Starting a running timer begins the count again, so a new message gets its own full time:
    // one of 5000 ms shown while 2 seconds of another remain stays for 5 seconds, not 2.
    timerRecado->start(ms);
}

void MainWindow::iniciarTarefas()
{
    // A second pass would create the timers and connections again, and each notice would open
    // twice.
    if (tarefasIniciadas)
        return;
    tarefasIniciadas = true;
    Nfse::FilaEmail::instancia()->iniciar();
    rede = new QNetworkAccessManager(this);

    OrvalisVersao::Config config{
        QStringLiteral("Vindara"), QStringLiteral("Vindara"), Versao::texto()};
    // The callback returns the result of close(), so its caller can tell when closeEvent()
    // refused, for instance because the current screen may not be left.
    auto* versaoNova = new OrvalisVersao::BotaoVersaoNova(
        rede, config, [this] { return close(); }, this);
    // O primeiro da área permanente vem logo depois dos dois widgets normais
    // (a pasta de dados e o recado).
    statusBar()->insertPermanentWidget(2, versaoNova);

    auto* bloqueio = OrvalisAcesso::BloqueioInatividade::instancia();
    bloqueio->instalar(this);
    auto* atalho = new QShortcut(QKeySequence(QStringLiteral("Ctrl+L")), this);
    atalho->setContext(Qt::WindowShortcut);
    connect(atalho, &QShortcut::activated, this, [bloqueio] { bloqueio->bloquearAgora(); });

    // The repeating timers below wait a whole interval before their first run, so these single
    // shots give the notices and the receipts an early one, after 15 and 20 seconds.
    QTimer::singleShot(15000, Qt::CoarseTimer, this, [] { Avisos::rodar({}, false); });
    QTimer::singleShot(
        20000, Qt::CoarseTimer, this, [this] { RecebimentosSync::sincronizar(rede); });
    SyncRede* sync = SyncRede::instancia();
    if (Usuarios::atual().id != 0)
        sync->definirNome(Usuarios::atual().login);
    sync->iniciar(rede);

    connect(botaoRede, &QPushButton::clicked, this, [sync] { sync->sincronizar({}); });

    connect(sync, &SyncRede::alteracoesSubstituidas, this, [this](const QStringList& avisos) {
        Caixas::abrirAviso(this, QMessageBox::Information,
            QStringLiteral("Rede: confira estes dados"), textoAlteracoesSubstituidas(avisos),
            false);
    });
    connect(sync, &SyncRede::eventosDaRede, this, [this](const QStringList& avisos) {
        Caixas::abrirAviso(this, QMessageBox::Information, QStringLiteral("Rede: o que mudou"),
            textoEventosDaRede(avisos), false);
    });
    connect(sync, &SyncRede::pedidoDeEntrada, this,
        [this](const QString& pedidoId, const QString& nome, const QByteArray& chave,
            const QString& avisoCobranca) {
            PedidoEntradaDialog::perguntar(this, pedidoId, nome, chave, avisoCobranca);
        });
    // An empty text hides the button, which leaves no blank clickable space in the bar.
    connect(sync, &SyncRede::mudou, botaoRede, [this, sync] {
        const QString texto = sync->textoSituacao();
        botaoRede->setText(texto);
        botaoRede->setVisible(!texto.isEmpty());
    });

    repetir(this, 300000, [this] { RecebimentosSync::sincronizar(rede); });
    auto* pix = RecebimentosSync::notificador();
    connect(pix, &RecebimentosSync::Notificador::baixasFeitas, this,
        [this](int quantidade, bool algumaDeTeste, const QStringList& detalhes) {
            avisarPixRecebidos(quantidade, algumaDeTeste, detalhes);
        });
    connect(pix, &RecebimentosSync::Notificador::aviso, this, [this](const QString& texto) {
        Caixas::abrirAviso(this, QMessageBox::Warning, QStringLiteral("PIX: confira"), texto, true);
    });

    repetir(this, 1800000, [] { Avisos::rodar({}, false); });
    // Checks every 5 minutes (300000 ms), but only with this window active and no modal dialog
    // open, so it does not cut in on another dialog. A skipped turn is not kept: the next chance
    // comes 5 minutes later.
    repetir(this, 300000, [this] {
        if (isActiveWindow() && !QApplication::activeModalWidget())
            Avisos::conferirFalhasDoDia(this);
    });
    Assinatura::iniciarAcompanhamento(this);
    // 21600000 ms is 6 hours and no early run goes with it, so a shorter session sends nothing
    // from this timer. The result goes only to the log.
    repetir(this, 21600000, [this] {
        BackupNuvem::enviar(rede, false, [](BackupNuvem::ResultadoEnvio, const QString& texto) {
            if (!texto.isEmpty())
                qInfo() << "[MainWindow] backup na nuvem:" << texto;
        });
    });
}

// As telas (a mostrada e as que esperam o deleteLater) saem antes do resto da
// janela: as reações ao fim delas (como reler o ID do sistema quando a tela de
// configurações fecha) ainda encontram a janela inteira.
MainWindow::~MainWindow()
{
    // The children are the scroll areas made by mostrarTela(), and each takes its screen with it.
    // Left to the base class, they would be destroyed after the members of MainWindow, and the
    // reactions to their end would use strings and pointers already gone.
    qDeleteAll(areaConteudo->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MainWindow::atualizarIdSistema()
{
    bool ok = false;
    const QString id = JanelaDados::idSistema(&ok);
    if (!ok) {
        // Não lido não é "pendente": quem lesse isso cadastraria o escritório de novo.
        qWarning() << "[MainWindow] não foi possível ler o ID do sistema";
        rotuloIdSistema->setText(QStringLiteral("ID Sistema: (não foi possível ler)"));
        rotuloIdSistema->setToolTip(
            QStringLiteral("O ID Sistema guardado neste computador não pôde ser lido do banco "
                           "de dados. Feche e abra o Vindara de novo."));
    } else if (!id.isEmpty()) {
        rotuloIdSistema->setText(QStringLiteral("ID Sistema: ") + id);
        rotuloIdSistema->setToolTip(QStringLiteral(
            "A identificação deste Vindara (para o suporte e para recuperar o backup)"));
    } else {
        rotuloIdSistema->setText(QStringLiteral("ID Sistema: (cadastro pendente)"));
        rotuloIdSistema->setToolTip(CofreToken::ondeObterAcesso());
    }
    rotuloIdSistema->setProperty("idSistema", id);
    botaoCopiarId->setVisible(!id.isEmpty());
}

QString MainWindow::textoPixRecebidos(
    int quantidade, bool algumaDeTeste, const QStringList& detalhes)
{
    const QString quantos = quantidade == 1 ? QStringLiteral("1 PIX recebido")
                                            : QStringLiteral("%1 PIX recebidos").arg(quantidade);
    // One arg() call replaces the three markers in a single pass, so a "%1" inside a detail line
    // stays as text. With 3 payments and a test among them, the first line reads "✅ 3 PIX
    // recebidos com baixa automática (TESTE):".
    return QStringLiteral("✅ %1 com baixa automática%2:\n\n%3\n\nJá está em Cobranças → Recebidos.")
        .arg(quantos, algumaDeTeste ? QStringLiteral(" (TESTE)") : QString(),
            detalhes.join(QLatin1Char('\n')));
}

void MainWindow::avisarPixRecebidos(int quantidade, bool algumaDeTeste, const QStringList& detalhes)
{
    Caixas::abrirAviso(this, QMessageBox::Information, QStringLiteral("PIX recebido"),
        textoPixRecebidos(quantidade, algumaDeTeste, detalhes), true);
}

QString MainWindow::textoAlteracoesSubstituidas(const QStringList& avisos)
{
    QString texto
        = QStringLiteral("Ao juntar os dados com os outros computadores da rede (quando um mesmo "
                         "dado é mudado em dois computadores, vale o que sincronizou por "
                         "último):\n\n• ")
        + avisos.mid(0, 10).join(QStringLiteral("\n• "));
    // With 13 notices, the first 10 are listed and this line adds "... e mais 3."; with 10 or
    // fewer nothing is added.
    if (avisos.size() > 10)
        texto += QStringLiteral("\n... e mais %1.").arg(avisos.size() - 10);
    return texto + QStringLiteral("\n\nSe o certo era o outro valor, é só alterar de novo.");
}

QString MainWindow::textoEventosDaRede(const QStringList& avisos)
{
    // Lists the first 15 events and, unlike the text above, does not count the rest: the last
    // sentence points to the full history.
    return QStringLiteral("Na administração da rede:\n\n• ")
        + avisos.mid(0, 15).join(QStringLiteral("\n• "))
        + QStringLiteral(
            "\n\nO histórico completo fica em Configurações → Usuários e rede → Histórico...");
}

QColor MainWindow::misturarCores(const QColor& a, const QColor& b, double t)
{
    return Temas::misturar(a, b, t);
}

void MainWindow::resizeEvent(QResizeEvent* evento)
{
    QMainWindow::resizeEvent(evento);
    const QSize antes = evento->oldSize();
    // A first resize carries an invalid old size of -1 × -1, so opening the window does not show
    // the label; only a real change of size on a visible window does.
    if (!isVisible() || antes.width() <= 0 || antes.height() <= 0 || evento->size() == antes)
        return;
    if (!rotuloTamanho) {
        rotuloTamanho = new QLabel(this);
        rotuloTamanho->setObjectName(QStringLiteral("rotuloTamanho"));
        rotuloTamanho->setAttribute(Qt::WA_TransparentForMouseEvents);
        rotuloTamanho->setStyleSheet(QStringLiteral(
            "QLabel { background: rgba(30, 30, 30, 0.82); color: #ffffff; border-radius: 8px; "
            "padding: 8px 16px; font-size: 18px; font-weight: 600; }"));
        timerTamanho = new QTimer(this);
        timerTamanho->setSingleShot(true);
        timerTamanho->setInterval(1200);
        connect(timerTamanho, &QTimer::timeout, rotuloTamanho, &QLabel::hide);
    }
    rotuloTamanho->setText(QStringLiteral("%1 × %2").arg(width()).arg(height()));
    // The label must fit its new text before it is centred, since its own size enters the sum: 160
    // wide in a 1200-wide window gives x = 520. It belongs to no layout, so raise() is what keeps
    // it above the content.
    rotuloTamanho->adjustSize();
    rotuloTamanho->move(
        (width() - rotuloTamanho->width()) / 2, (height() - rotuloTamanho->height()) / 2);
    rotuloTamanho->show();
    rotuloTamanho->raise();
    // Each resize starts the 1200 ms again: the label stays during a drag and hides 1.2 seconds
    // after the last change.
    timerTamanho->start();
}
