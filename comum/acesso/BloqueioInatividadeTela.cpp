/*
 * Locks the program after a stretch without input and asks for the password of the login in
 * session. Input events seen by the application filter restart a single-shot timer; when it fires,
 * bloquear covers the visible windows with blurred pictures and runs a modal dialog whose result
 * code decides what follows. Accepting lifts the covers and restarts the timer, while code 2
 * closes the main window and quits, or locks again if that window refuses to close. Callbacks come
 * from the shared configuration, and the locked and running flags keep the timer quiet while the
 * dialog is up.
 */
#include "BloqueioInatividadeTela.h"

#include "Caixas.h"
#include "OrvalisAcesso.h"
#include "Relogio.h"
#include "SenhaDesktopDialog.h"
#include "Tons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace OrvalisAcesso {

namespace {

constexpr int kMsPorMinuto = 60000;
constexpr int kPausaSegundos = 30;
constexpr int kTentativasAtePausa = 5;

// Capa sobre uma janela: a imagem dela, borrada e escurecida.
class Ofuscador : public QWidget
{
public:
    // The cover is a child of the window it hides, so it dies with that window and m_janela stays
    // valid for the cover's whole life.
    Ofuscador(QWidget* janela, const QPixmap& imagem)
        : QWidget(janela)
        , m_janela(janela)
        , m_imagem(imagem)
    {
    }
    ~Ofuscador() override = default;

    // The cover sits outside the window's layout, so it has to follow the window's size here and
    // go back above its siblings. Returning false lets the window handle the event as usual.
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (obj == m_janela
            && (ev->type() == QEvent::Resize || ev->type() == QEvent::LayoutRequest)) {
            setGeometry(0, 0, m_janela->width(), m_janela->height());
            raise();
        }
        return false;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!m_imagem.isNull())
            p.drawPixmap(rect(), m_imagem);
        else
            p.fillRect(rect(), QColor(25, 28, 33));
    }

private:
    QWidget* m_janela;
    QPixmap m_imagem;
};

// Blurs by shrinking forty times and stretching back with smoothing: a 1920x1080 window passes
// through 48x27, which averages the detail away. Returns a null pixmap when the grab fails or is
// at most 10 pixels wide; paintEvent then uses a solid fill.
QPixmap imagemBorrada(QWidget* janela)
{
    QPixmap foto = janela->grab();
    if (foto.isNull() || foto.width() <= 10)
        return {};
    const QSize cheio = foto.size();
    // The floor of 1 matters for a low window: a height of 30 gives 30 / 40 = 0, and scaling to an
    // empty size would produce a null pixmap.
    const QSize reduzido(qMax(1, cheio.width() / 40), qMax(1, cheio.height() / 40));
    QPixmap borrada = foto.scaled(reduzido, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .scaled(cheio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&borrada);
    p.fillRect(borrada.rect(), QColor(0, 0, 0, 140));
    return borrada;
}

// O diálogo que pede a senha; não fecha por Esc nem pelo botão da janela.
class DialogoSenha : public QDialog
{
public:
    DialogoSenha(QWidget* pai, int minutos)
        : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        const Configuracao& c = configuracao();
        setObjectName(QStringLiteral("dialogoBloqueio"));
        setWindowTitle(c.nomePrograma + QStringLiteral(" bloqueado"));
        setWindowModality(Qt::ApplicationModal);
        setFixedWidth(380);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(28, 22, 28, 22);
        v->setSpacing(10);

        auto* titulo = new QLabel(
            QStringLiteral("🔒 ") + c.nomePrograma + QStringLiteral(" bloqueado"), this);
        QFont f = titulo->font();
        f.setWeight(QFont::Bold);
        f.setPointSizeF(f.pointSizeF() + 4);
        titulo->setFont(f);
        titulo->setAlignment(Qt::AlignCenter);
        v->addWidget(titulo);

        // Zero stands for a lock asked for through bloquearAgora. minutos() returns at least 1, so
        // a timed lock cannot pick that text; 1 gives "1 minuto" and 5 gives "5 minutos".
        const QString texto = minutos == 0
            ? QStringLiteral("Programa bloqueado.\nDigite a sua senha para continuar.")
            : QStringLiteral("Bloqueado após %1 minuto%2 sem uso.\nDigite a sua senha para "
                             "continuar.")
                  .arg(minutos)
                  .arg(minutos == 1 ? QString() : QStringLiteral("s"));
        auto* aviso = new QLabel(texto, this);
        aviso->setObjectName(QStringLiteral("textoBloqueio"));
        aviso->setAlignment(Qt::AlignCenter);
        aviso->setWordWrap(true);
        v->addWidget(aviso);

        v->addWidget(new QLabel(QStringLiteral("Login:"), this));
        bool loginLido = false;
        m_login = new QLineEdit(loginDaSessao(&loginLido), this);
        m_login->setObjectName(QStringLiteral("login"));
        m_login->setReadOnly(true);
        v->addWidget(m_login);
        v->addWidget(new QLabel(QStringLiteral("Senha:"), this));
        m_senha = new QLineEdit(this);
        m_senha->setObjectName(QStringLiteral("senha"));
        m_senha->setEchoMode(QLineEdit::Password);
        v->addWidget(m_senha);

        m_mensagem = new QLabel(this);
        m_mensagem->setObjectName(QStringLiteral("mensagem"));
        m_mensagem->setStyleSheet(
            QStringLiteral("color: %1;").arg(Tons::tomNome(Tons::Tom::Vermelho)));
        m_mensagem->setWordWrap(true);
        m_mensagem->setAlignment(Qt::AlignCenter);
        v->addWidget(m_mensagem);
        if (!loginLido)
            m_mensagem->setText(textoLoginNaoLido());

        // Return no campo da senha aperta o botão padrão: uma tentativa só.
        auto* desbloquear = new QPushButton(QStringLiteral("Desbloquear"), this);
        desbloquear->setDefault(true);
        v->addWidget(desbloquear);

        auto* esqueci = new QPushButton(QStringLiteral("Esqueci minha senha"), this);
        esqueci->setAutoDefault(false);
        esqueci->setToolTip(!c.dicaEsqueciSenha.isEmpty()
                ? c.dicaEsqueciSenha
                : QStringLiteral("Redefine a senha de acesso ao programa por um "
                                 "código enviado ao e-mail do cadastro"));
        v->addWidget(esqueci);

        auto* fechar = new QPushButton(QStringLiteral("Fechar o ") + c.nomePrograma, this);
        fechar->setAutoDefault(false);
        fechar->setToolTip(!c.dicaFechar.isEmpty()
                ? c.dicaFechar
                : QStringLiteral("Fecha o %1 (como ao fechar normalmente)").arg(c.nomePrograma));
        v->addWidget(fechar);

        connect(desbloquear, &QPushButton::clicked, this, &DialogoSenha::tentar);
        connect(esqueci, &QPushButton::clicked, this, &DialogoSenha::esqueci);
        connect(fechar, &QPushButton::clicked, this, &DialogoSenha::perguntarFechar);
        m_senha->setFocus();
    }
    ~DialogoSenha() override = default;

    // Swallowing reject leaves accept and done(2) as the ways out, since neither passes through
    // here.
    void reject() override { }

protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }

private:
    QString loginDaSessao(bool* ok) const
    {
        const Configuracao& c = configuracao();
        *ok = true;
        return c.loginAtual ? c.loginAtual(ok) : QString();
    }

    static QString textoLoginNaoLido()
    {
        return QStringLiteral("O login de quem estava usando não pôde ser lido; o programa "
                              "continua bloqueado. Tente de novo ou feche o %1.")
            .arg(configuracao().nomePrograma);
    }

    // Checks run in order: pause, login reading, same login, password. Attempts made during the
    // pause or with an unreadable login return early, so they neither reach the password check nor
    // count as failures.
    void tentar()
    {
        const Configuracao& c = configuracao();
        const QDateTime agora = BloqueioInatividade::agora();
        if (m_pausaAte.isValid() && m_pausaAte > agora) {
            // The division rounds up, so 29001 ms shows 30 seconds and the last millisecond still
            // shows 1 rather than 0.
            const qint64 ms = agora.msecsTo(m_pausaAte);
            m_mensagem->setText(
                QStringLiteral("Muitas tentativas. Aguarde %1 segundos.").arg((ms + 999) / 1000));
            return;
        }
        bool lido = false;
        const QString atual = loginDaSessao(&lido);
        if (!lido) {
            m_mensagem->setText(textoLoginNaoLido());
            return;
        }
        // Lido agora, depois de uma leitura que falhou ao bloquear.
        if (m_login->text().isEmpty())
            m_login->setText(atual);
        const QString login = m_login->text().trimmed();
        QString mensagem;
        if (login.compare(atual, Qt::CaseInsensitive) != 0) {
            mensagem = QStringLiteral("Só quem estava usando desbloqueia (") + atual
                + QStringLiteral("). Outra pessoa: feche o ") + c.nomePrograma
                + QStringLiteral(" e entre com o seu login.");
        } else if (c.conferirLoginESenha) {
            const QString senha = m_senha->text();
            if (c.conferirLoginESenha(m_login->text(), senha, &mensagem)) {
                m_senha->clear();
                accept();
                return;
            }
        }
        m_senha->clear();
        m_senha->setFocus();
        ++m_falhas;
        // A pause does not reset m_falhas, so the remainder triggers one at failures 5, 10, 15 and
        // so on. The prefix test tells the other-login message written above from text set by
        // conferirLoginESenha, which gives way to the generic one; changing that wording means
        // changing this test too.
        if (m_falhas % kTentativasAtePausa != 0) {
            m_mensagem->setText(mensagem.startsWith(QStringLiteral("Só quem"))
                    ? mensagem
                    : QStringLiteral("Senha incorreta."));
        } else {
            m_pausaAte = agora.addSecs(kPausaSegundos);
            m_mensagem->setText(QStringLiteral("Senha incorreta. Muitas tentativas: aguarde %1 "
                                               "segundos.")
                                    .arg(kPausaSegundos));
        }
    }

    void esqueci()
    {
        QString redefinido;
        if (!SenhaDesktopDialog::executar(this, &redefinido))
            return;
        // Só destrava quando a senha redefinida é a de quem estava usando.
        bool lido = false;
        const QString atual = loginDaSessao(&lido);
        // An empty session login must not match an empty redefinido, hence the isEmpty test.
        if (lido && !atual.isEmpty()
            && redefinido.trimmed().compare(atual, Qt::CaseInsensitive) == 0) {
            accept();
            return;
        }
        m_mensagem->setText(QStringLiteral("A senha redefinida é de outro login. Só quem estava "
                                           "usando desbloqueia (")
            + atual + QStringLiteral(")."));
    }

    // Result 2 differs from QDialog::Accepted, which is 1, and tells bloquear to close the
    // program. A refused confirmation leaves the dialog open.
    void perguntarFechar()
    {
        const QString nome = configuracao().nomePrograma;
        if (Caixas::confirmar(this, QStringLiteral("Fechar o ") + nome,
                QStringLiteral("Fechar o %1 agora?\n\nO que não tiver sido salvo nas janelas "
                               "abertas será perdido.")
                    .arg(nome)))
            done(2);
    }

    QDateTime m_pausaAte;
    int m_falhas = 0;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_senha = nullptr;
    QLabel* m_mensagem = nullptr;
};

} // namespace

BloqueioInatividade* BloqueioInatividade::instancia()
{
    static BloqueioInatividade* unica = new BloqueioInatividade;
    return unica;
}

BloqueioInatividade::BloqueioInatividade()
    : m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("temporizadorInatividade"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &BloqueioInatividade::bloquear);
}

BloqueioInatividade::~BloqueioInatividade() = default;

QDateTime BloqueioInatividade::agora()
{
    return Relogio::agora();
}

void BloqueioInatividade::instalar(QWidget* janelaPrincipal)
{
    m_janela = janelaPrincipal;
    qApp->installEventFilter(this);
    aplicarConfiguracao();
}

// A missing callback, zero or a negative value gives 10; larger values are capped, so 500 gives
// 120. The product with kMsPorMinuto thus stays at or below 7200000 and fits an int.
int BloqueioInatividade::minutos() const
{
    const Configuracao& c = configuracao();
    if (!c.minutosBloqueio)
        return 10;
    const int m = c.minutosBloqueio();
    if (m <= 0)
        return 10;
    return qMin(m, 120);
}

// Has to run again for changed settings to take effect. A missing bloqueioLigado counts as on.
// During a lock the timer is not started here; bloquear starts it at its end if m_rodando is true.
void BloqueioInatividade::aplicarConfiguracao()
{
    m_timer->setInterval(minutos() * kMsPorMinuto);
    const Configuracao& c = configuracao();
    if (c.bloqueioLigado && !c.bloqueioLigado()) {
        m_rodando = false;
        m_timer->stop();
        return;
    }
    m_rodando = true;
    if (!m_bloqueado)
        m_timer->start();
}

// Restarting a single-shot timer begins the whole interval again, so it fires only after a full
// stretch with none of these events. The events are observed, not consumed.
bool BloqueioInatividade::eventFilter(QObject* obj, QEvent* ev)
{
    switch (ev->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        if (m_rodando && !m_bloqueado)
            m_timer->start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(obj, ev);
}

// bloquear does not return until the dialog closes, so the flag spans exactly this lock and the
// next timed one shows its minutes again.
void BloqueioInatividade::bloquearAgora()
{
    if (m_bloqueado)
        return;
    m_imediato = true;
    bloquear();
    m_imediato = false;
}

void BloqueioInatividade::bloquear()
{
    const Configuracao& c = configuracao();
    if (m_bloqueado || !c.loginAtual || !c.conferirLoginESenha)
        return;
    // Sem acesso configurado não há o que bloquear; um login que não foi lido,
    // porém, bloqueia: a falha não abre o programa.
    bool lido = false;
    // lido starts false, so a callback that leaves it alone counts as a failed reading. A login
    // that was read and is empty cancels the lock.
    const QString login = c.loginAtual(&lido);
    if (!lido)
        qWarning().noquote() << "[Acesso] o login não foi lido; o programa bloqueia mesmo assim.";
    else if (login.isEmpty())
        return;
    // Set before the dialog spins its event loop, so a second call returns at the top and
    // eventFilter leaves the timer stopped.
    m_bloqueado = true;
    m_timer->stop();
    if (c.aoBloquear)
        c.aoBloquear();

    // QPointer because a window destroyed during the lock takes its child cover with it;
    // tirarCapas then skips the null entry.
    QList<QPointer<QWidget>> capas;
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget* w : janelas) {
        if (!w->isVisible())
            continue;
        auto* capa = new Ofuscador(w, imagemBorrada(w));
        capa->setObjectName(QStringLiteral("capaBloqueio"));
        capa->setGeometry(0, 0, w->width(), w->height());
        w->installEventFilter(capa);
        capa->raise();
        capa->show();
        capas.append(capa);
    }

    const int mins = m_imediato ? 0 : minutos();
    int resultado = 0;
    {
        // The inner scope destroys the dialog before the main window is asked to close and before
        // the covers go.
        DialogoSenha dlg(m_janela, mins);
        resultado = dlg.exec();
    }
    auto tirarCapas = [&capas] {
        for (const QPointer<QWidget>& capa : capas)
            if (capa)
                capa->deleteLater();
    };

    if (resultado == 2 && m_janela) {
        // Cleared first, because the bloquear scheduled below would otherwise return at its own
        // guard.
        m_bloqueado = false;
        // close may destroy the window, hence the local QPointer. Both quitting and locking again
        // wait for a later event loop turn, once this function has returned.
        QPointer<QWidget> janela = m_janela;
        const bool fechou = janela->close();
        tirarCapas();
        if (fechou)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        else if (janela)
            QTimer::singleShot(0, this, &BloqueioInatividade::bloquear);
        return;
    }
    tirarCapas();
    m_bloqueado = false;
    if (m_rodando)
        m_timer->start();
}

} // namespace OrvalisAcesso
