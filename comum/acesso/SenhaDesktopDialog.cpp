/*
 * Walks the user through replacing a forgotten password in three pages: ask for an e-mailed code,
 * confirm it, choose login and password. Each step calls the server through chamar, which waits in
 * a local event loop for an answer or a time limit, and the HTTP status picks the page that
 * mostrarPasso shows next. Confirming yields an authorization, kept in m_autorizacao, that the
 * last step sends; the password is stored through a callback only once the server accepts it.
 * m_ocupado blocks repeated clicks and closing while a request is pending.
 */
#include "SenhaDesktopDialog.h"

#include "Caixas.h"
#include "LeituraHttp.h"
#include "OrvalisAcesso.h"
#include "Tons.h"

#include <QApplication>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace OrvalisAcesso {

namespace {

const QString kSolicitar = QStringLiteral("/v1/consultorio/senha/solicitar");
const QString kConfirmar = QStringLiteral("/v1/consultorio/senha/confirmar");
const QString kConcluir = QStringLiteral("/v1/consultorio/senha/concluir");
const QString kTitulo = QStringLiteral("Esqueci minha senha");
const QString kVenceu = QStringLiteral("A confirmação venceu. Peça um código novo.");

int& limiteEspera()
{
    static int ms = 25000;
    return ms;
}

// Rich text is forced, so callers must escape plain values they insert, as is done with
// origemDoEmail and email_mascarado.
QLabel* rotulo(const QString& texto, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    return l;
}

// Auto-default is off so that Return goes to the button chosen with setDefault for the page, not
// to whichever button has the focus.
QPushButton* botaoPrincipal(const QString& texto, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setAutoDefault(false);
    return b;
}

QWidget* linhaDireita(QPushButton* b, QWidget* pai)
{
    auto* w = new QWidget(pai);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    h->addWidget(b);
    return w;
}

} // namespace

int SenhaDesktopDialog::limiteEsperaMs()
{
    return limiteEspera();
}

// Zero or a negative value restores the default of 25000 ms. The limit is shared by the whole
// process.
void SenhaDesktopDialog::definirLimiteEsperaMs(int ms)
{
    limiteEspera() = ms > 0 ? ms : 25000;
}

// Returns false without opening the dialog when a needed callback or the token is missing, and
// loginRedefinido is then left untouched. Otherwise it is written even after a cancel, so callers
// must go by the return value.
bool SenhaDesktopDialog::executar(QWidget* parent, QString* loginRedefinido)
{
    const Configuracao& c = configuracao();
    if (!c.requisitar || !c.definirLoginESenha) {
        Caixas::informar(parent, kTitulo,
            QStringLiteral("Recurso não configurado neste programa. ") + c.textoSuporte);
        return false;
    }
    if (!c.tokenApi || c.tokenApi().isEmpty()) {
        Caixas::informar(parent, kTitulo,
            QStringLiteral("Não dá para enviar o código a partir deste computador: ele não tem "
                           "o token de acesso ao servidor.")
                + QStringLiteral("\n\n") + c.textoSuporte);
        return false;
    }
    SenhaDesktopDialog dlg(parent);
    dlg.exec();
    if (loginRedefinido)
        *loginRedefinido = dlg.loginRedefinido();
    return dlg.concluido();
}

SenhaDesktopDialog::SenhaDesktopDialog(QWidget* parent)
    : QDialog(parent)
    , m_rede(new QNetworkAccessManager(this))
{
    const Configuracao& c = configuracao();
    setWindowTitle(kTitulo);
    setModal(true);
    setMinimumWidth(420);

    auto* v = new QVBoxLayout(this);
    m_paginas = new QStackedWidget(this);
    m_paginas->setObjectName(QStringLiteral("paginas"));
    v->addWidget(m_paginas);

    // Página 0: pedir o código.
    auto* p0 = new QWidget(m_paginas);
    auto* v0 = new QVBoxLayout(p0);
    v0->setContentsMargins(0, 0, 0, 0);
    v0->addWidget(rotulo(QStringLiteral("Vamos enviar um <b>código de 6 números</b> para o e-mail "
                                        "%1 (o mesmo do cadastro no servidor). Ele vale 10 "
                                        "minutos.")
                             .arg(c.origemDoEmail.toHtmlEscaped()),
        p0));
    v0->addWidget(rotulo(textoIntroducao(), p0));
    auto* enviar = botaoPrincipal(QStringLiteral("Enviar o código"), p0);
    v0->addWidget(linhaDireita(enviar, p0));
    m_paginas->addWidget(p0);

    // Página 1: conferir o código.
    auto* p1 = new QWidget(m_paginas);
    auto* v1 = new QVBoxLayout(p1);
    v1->setContentsMargins(0, 0, 0, 0);
    m_enviado = rotulo(QString(), p1);
    m_enviado->setObjectName(QStringLiteral("enviado"));
    v1->addWidget(m_enviado);
    auto* f1 = new QFormLayout;
    m_codigo = new QLineEdit(p1);
    m_codigo->setObjectName(QStringLiteral("codigo"));
    m_codigo->setInputMask(QStringLiteral("999999;_"));
    m_codigo->setMaxLength(6);
    m_codigo->setPlaceholderText(QStringLiteral("6 números"));
    f1->addRow(QStringLiteral("Código:"), m_codigo);
    v1->addLayout(f1);
    auto* confirmar = botaoPrincipal(QStringLiteral("Confirmar o código"), p1);
    auto* novo = botaoPrincipal(QStringLiteral("Enviar um código novo"), p1);
    auto* h1 = new QHBoxLayout;
    h1->addStretch(1);
    h1->addWidget(novo);
    h1->addWidget(confirmar);
    v1->addLayout(h1);
    m_paginas->addWidget(p1);

    // Página 2: a senha nova.
    auto* p2 = new QWidget(m_paginas);
    auto* v2 = new QVBoxLayout(p2);
    v2->setContentsMargins(0, 0, 0, 0);
    v2->addWidget(rotulo(QStringLiteral("Código confirmado. Defina o login e a <b>nova senha de "
                                        "acesso ao programa</b>."),
        p2));
    v2->addWidget(rotulo(textoIntroducao(), p2));
    auto* f2 = new QFormLayout;
    m_login = new QLineEdit(p2);
    m_login->setObjectName(QStringLiteral("login"));
    // The field stays editable, so the login redefined may differ from the one in session; that is
    // why DialogoSenha::esqueci compares the two before unlocking.
    if (c.loginAtual) {
        bool lido = false;
        const QString atual = c.loginAtual(&lido);
        if (lido)
            m_login->setText(atual);
        else
            m_login->setPlaceholderText(QStringLiteral("O login atual não pôde ser lido"));
    }
    m_senha = new QLineEdit(p2);
    m_senha->setObjectName(QStringLiteral("novaSenha"));
    m_senha->setEchoMode(QLineEdit::Password);
    m_confirmacao = new QLineEdit(p2);
    m_confirmacao->setObjectName(QStringLiteral("confirmacao"));
    m_confirmacao->setEchoMode(QLineEdit::Password);
    f2->addRow(QStringLiteral("Login:"), m_login);
    f2->addRow(QStringLiteral("Nova senha:"), m_senha);
    f2->addRow(QStringLiteral("Confirmar a senha:"), m_confirmacao);
    v2->addLayout(f2);
    auto* redefinir = botaoPrincipal(QStringLiteral("Redefinir a senha"), p2);
    v2->addWidget(linhaDireita(redefinir, p2));
    m_paginas->addWidget(p2);

    m_erro = new QLabel(this);
    m_erro->setObjectName(QStringLiteral("erro"));
    m_erro->setWordWrap(true);
    m_erro->setStyleSheet(QStringLiteral("color: %1;").arg(Tons::tomNome(Tons::Tom::Vermelho)));
    m_erro->hide();
    v->addWidget(m_erro);

    m_cancelar = botaoPrincipal(QStringLiteral("Cancelar"), this);
    v->addWidget(linhaDireita(m_cancelar, this));

    // Enter em qualquer campo da página aperta o botão padrão dela.
    connect(enviar, &QPushButton::clicked, this, &SenhaDesktopDialog::enviarCodigo);
    connect(novo, &QPushButton::clicked, this, &SenhaDesktopDialog::enviarCodigo);
    connect(confirmar, &QPushButton::clicked, this, &SenhaDesktopDialog::confirmarCodigo);
    connect(redefinir, &QPushButton::clicked, this, &SenhaDesktopDialog::redefinirSenha);
    connect(m_cancelar, &QPushButton::clicked, this, &SenhaDesktopDialog::reject);
    // Moves the default button along with the page. The button for a new code is never the
    // default, so Return on page 1 confirms the code.
    connect(
        m_paginas, &QStackedWidget::currentChanged, this, [enviar, confirmar, redefinir](int i) {
            enviar->setDefault(i == 0);
            confirmar->setDefault(i == 1);
            redefinir->setDefault(i == 2);
        });
    // Page 0 is already current when mostrarPasso(0) runs, so currentChanged is not emitted and
    // the first default has to be set by hand.
    enviar->setDefault(true);
    mostrarPasso(0, QString());
}

SenhaDesktopDialog::~SenhaDesktopDialog()
{
    // Override cursors form a stack; the one set by definirOcupado would otherwise outlive the
    // dialog.
    if (m_ocupado)
        QApplication::restoreOverrideCursor();
}

// Also reached through Esc and the title-bar close. While busy, chamar is still waiting in its
// local loop, so the dialog has to stay open; a real cancel drops the authorization.
void SenhaDesktopDialog::reject()
{
    if (m_ocupado)
        return;
    m_autorizacao.clear();
    QDialog::reject();
}

// Turns the asynchronous requisitar into a call that waits while the interface keeps processing
// events. Returns the HTTP status, or 0 when time ran out or the requester itself reported 0;
// after a timeout resposta receives an empty object. m_erroDaRede is left ready for
// mensagemDeErro.
int SenhaDesktopDialog::chamar(
    const QString& caminho, const QJsonObject& corpo, QJsonObject* resposta)
{
    const Configuracao& c = configuracao();
    if (!c.requisitar)
        return 0;
    struct Espera
    {
        bool ativa = true;
        bool respondeu = false;
        int status = 0;
        QJsonObject objeto;
        QString erro;
    };
    // Shared with the callback, which may run after this function has returned. The loop lives on
    // the stack, so the callback reaches it through a QPointer that is null by then.
    auto espera = std::make_shared<Espera>();
    QEventLoop laco;
    QPointer<QEventLoop> guarda(&laco);
    c.requisitar(m_rede, caminho, corpo,
        [espera, guarda](int status, const QJsonObject& obj, const QString& erro) {
            // Resposta que chega depois do limite é descartada.
            if (!espera->ativa)
                return;
            espera->ativa = false;
            espera->respondeu = true;
            espera->status = status;
            espera->objeto = obj;
            espera->erro = erro;
            if (guarda)
                guarda->quit();
        });
    // requisitar may answer before it returns. Calling quit on a loop that is not running has no
    // lasting effect, so entering exec after that would wait for the full limit.
    if (!espera->respondeu) {
        QTimer limite;
        limite.setSingleShot(true);
        connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
        limite.start(limiteEspera());
        laco.exec();
    }
    // After a timeout the flag is still true; clearing it makes the callback discard a late
    // answer.
    espera->ativa = false;
    if (resposta)
        *resposta = espera->objeto;
    // Sem resposta no prazo daqui, o pedido foi largado: é o prazo, não a rede.
    m_erroDaRede = espera->respondeu ? espera->erro : LeituraHttp::textoPrazo(limiteEspera());
    return espera->respondeu ? espera->status : 0;
}

void SenhaDesktopDialog::enviarCodigo()
{
    if (m_ocupado)
        return;
    QJsonObject r;
    definirOcupado(true);
    const int st = chamar(kSolicitar, QJsonObject(), &r);
    // Freed before mostrarPasso, because a field inside the disabled pages cannot take the focus.
    definirOcupado(false);
    if (st == 200) {
        // An authorization from an earlier round is forgotten, so the last step cannot run until
        // the new code is confirmed.
        m_autorizacao.clear();
        m_enviado->setText(
            QStringLiteral("Enviamos um código para <b>%1</b>.<br>Digite-o abaixo "
                           "(vale 10 minutos; são 5 tentativas).")
                .arg(r.value(QStringLiteral("email_mascarado")).toString().toHtmlEscaped()));
        mostrarPasso(1, QString());
        return;
    }
    mostrarPasso(0,
        mensagemDeErro(st, r,
            QStringLiteral("Não foi possível enviar o código (erro %1). "
                           "Tente de novo.")
                .arg(st)));
}

void SenhaDesktopDialog::confirmarCodigo()
{
    if (m_ocupado)
        return;
    const QString codigo = m_codigo->text().trimmed();
    // The input mask already limits typing to digits, but a half-filled field gives a shorter
    // text: three digits have size 3 and are refused without a server call.
    if (codigo.size() != 6 || codigo.contains(QLatin1Char('_'))
        || codigo.contains(QLatin1Char(' '))) {
        m_erro->setText(QStringLiteral("Digite os 6 números do código."));
        m_erro->show();
        return;
    }
    QJsonObject r;
    definirOcupado(true);
    const int st = chamar(kConfirmar, QJsonObject{{QStringLiteral("codigo"), codigo}}, &r);
    definirOcupado(false);
    const QString autorizacao = r.value(QStringLiteral("autorizacao")).toString();
    // A 200 without an authorization counts as a failure, since redefinirSenha would have nothing
    // to send.
    if (st == 200 && !autorizacao.isEmpty()) {
        m_autorizacao = autorizacao;
        mostrarPasso(2, QString());
        return;
    }
    const QString m = mensagemDeErro(
        st, r, QStringLiteral("Não foi possível confirmar o código (erro %1).").arg(st));
    // Status 404, 410 and a 429 marked tentativas_esgotadas go back to page 0 for a new code.
    // Other failures, such as a timeout (0) or a plain 429, stay on page 1 for another try.
    const bool esgotou = st == 429
        && r.value(QStringLiteral("erro")).toString() == QLatin1String("tentativas_esgotadas");
    if (st == 404 || st == 410 || esgotou)
        mostrarPasso(0, m);
    else
        mostrarPasso(1, m);
}

void SenhaDesktopDialog::redefinirSenha()
{
    if (m_ocupado)
        return;
    const QString login = m_login->text().trimmed();
    const QString senha = m_senha->text();
    auto erroAqui = [this](const QString& t) {
        m_erro->setText(t);
        m_erro->show();
    };
    // Local checks come first, so a typing mistake costs no request and leaves the authorization
    // intact.
    if (login.isEmpty())
        return erroAqui(QStringLiteral("Informe o login."));
    if (senha.isEmpty())
        return erroAqui(QStringLiteral("Informe a nova senha."));
    if (senha != m_confirmacao->text())
        return erroAqui(QStringLiteral("A senha e a confirmação não coincidem."));
    if (m_autorizacao.isEmpty())
        return mostrarPasso(0, kVenceu);

    QJsonObject r;
    definirOcupado(true);
    const int st
        = chamar(kConcluir, QJsonObject{{QStringLiteral("autorizacao"), m_autorizacao}}, &r);
    definirOcupado(false);
    const Configuracao& c = configuracao();
    if (st == 200) {
        QString erro;
        const bool gravou = c.definirLoginESenha && c.definirLoginESenha(login, senha, &erro);
        // The authorization is dropped whatever the result of the local write, so a failed write
        // sends the user to page 0 for a new code.
        m_autorizacao.clear();
        if (!gravou) {
            mostrarPasso(0,
                QStringLiteral("O servidor confirmou, mas não foi possível gravar a "
                               "senha neste computador:\n")
                    + erro + QStringLiteral("\n\nPeça um código novo e tente de novo."));
            return;
        }
        m_senha->clear();
        m_confirmacao->clear();
        m_concluido = true;
        m_loginRedefinido = login;
        QString texto
            = QStringLiteral("A senha de acesso ao %1 foi redefinida.").arg(c.nomePrograma);
        if (!c.avisoAposRedefinir.isEmpty())
            texto += QStringLiteral("\n\n") + c.avisoAposRedefinir;
        Caixas::informar(this, QStringLiteral("Senha redefinida"), texto);
        accept();
        return;
    }
    // A 401 discards the authorization and restarts from page 0. The remaining failures keep both
    // the page and the authorization, so the same button can try again.
    if (st == 401) {
        m_autorizacao.clear();
        mostrarPasso(0, mensagemDeErro(st, r, kVenceu));
        return;
    }
    erroAqui(mensagemDeErro(
        st, r, QStringLiteral("Não foi possível concluir (erro %1). Tente de novo.").arg(st)));
}

// An empty erro hides the label. Going to page 1 clears the code, so a refused one must be typed
// again in full; adjustSize then fits the window to the page and the message.
void SenhaDesktopDialog::mostrarPasso(int pagina, const QString& erro)
{
    m_paginas->setCurrentIndex(pagina);
    m_erro->setText(erro);
    m_erro->setVisible(!erro.isEmpty());
    if (pagina == 1) {
        m_codigo->clear();
        m_codigo->setFocus();
    } else if (pagina == 2) {
        m_senha->setFocus();
    }
    adjustSize();
}

void SenhaDesktopDialog::definirOcupado(bool ocupado)
{
    // Skipping equal values keeps setOverrideCursor and restoreOverrideCursor in pairs. Only the
    // pages are disabled below: Cancelar stays clickable, but reject ignores it while busy.
    if (ocupado == m_ocupado)
        return;
    m_ocupado = ocupado;
    m_paginas->setEnabled(!ocupado);
    if (ocupado)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// A configured introduction goes in as it is, markup included, while the default text escapes the
// program name.
QString SenhaDesktopDialog::textoIntroducao() const
{
    const Configuracao& c = configuracao();
    if (!c.introducaoRedefinicao.isEmpty())
        return c.introducaoRedefinicao;
    return QStringLiteral("Isto redefine a senha de <b>acesso ao %1</b> neste computador. Os seus "
                          "dados não mudam.")
        .arg(c.nomePrograma.toHtmlEscaped());
}

// Order of choice: network text for status 0, then the server's own mensagem, then the support
// text for a 404 without one, then padrao. Status 0 relies on m_erroDaRede from the last chamar,
// so call this before making another request.
QString SenhaDesktopDialog::mensagemDeErro(
    int status, const QJsonObject& resposta, const QString& padrao) const
{
    if (status == 0)
        return LeituraHttp::textoDaFalha(
            status, m_erroDaRede, QStringLiteral("o servidor do ") + configuracao().nomePrograma);
    const QString m = resposta.value(QStringLiteral("mensagem")).toString().trimmed();
    if (!m.isEmpty())
        return m;
    if (status == 404)
        return QStringLiteral("O servidor do %1 ainda não tem a redefinição da senha. ")
                   .arg(configuracao().nomePrograma)
            + configuracao().textoSuporte;
    return padrao;
}

} // namespace OrvalisAcesso
