/*
 * Runs the window through which this computer joins an existing network, either with a request
 * that another computer approves or with the backup password. Both paths end in SyncRede, whose
 * answers come back in callbacks that hold a QPointer and give up when the window is gone. On the
 * first path, pedir() obtains a code, mostrarCodigo() shows it and starts a timer, and consultar()
 * polls on each tick until the request is approved, refused or expired. On both paths accept()
 * comes only after SyncRede reports that the entry was made.
 */
#include "EntrarRedeDialog.h"

#include "BackupCripto.h"
#include "Caixas.h"
#include "SyncRede.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHostInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kTitulo = QStringLiteral("Rede");
const QString kTituloSenha = QStringLiteral("Entrar com a senha do backup");

} // namespace

// Builds the widgets and connects them. They have the window as parent, directly or through a
// layout, so Qt destroys them with it and no destructor is needed.
EntrarRedeDialog::EntrarRedeDialog(QWidget* pai)
    : QDialog(pai)
{
    setWindowTitle(QStringLiteral("Entrar na rede de uma imobiliária"));
    setModal(true);
    setMinimumWidth(460);

    campoIdSistema = new QLineEdit(this);
    campoIdSistema->setObjectName(QStringLiteral("campoIdSistema"));
    campoIdSistema->setPlaceholderText(QStringLiteral("Ex.: ABCD-1234-EF"));
    campoIdSistema->setMaxLength(14);

    campoNome = new QLineEdit(this);
    campoNome->setObjectName(QStringLiteral("campoNome"));
    const QString nome = SyncRede::nomeDoComputador();
    campoNome->setMaxLength(60);
    // The name already registered for the network wins, and the host name is only a suggestion.
    // The limit of 60 was set before, so it also cuts a longer name put in here.
    campoNome->setText(nome.isEmpty() ? QHostInfo::localHostName() : nome);
    campoNome->setPlaceholderText(QStringLiteral("Ex.: Recepção, Vendedor, Notebook"));

    rotuloExplicacao = new QLabel(this);
    rotuloExplicacao->setObjectName(QStringLiteral("rotuloExplicacao"));
    rotuloExplicacao->setTextFormat(Qt::RichText);
    rotuloExplicacao->setWordWrap(true);
    rotuloExplicacao->setText(QStringLiteral(
        "Use quando a imobiliária <b>já usa o Vindara em outro computador</b> e este vai "
        "trabalhar com os <b>mesmos dados</b>.<br><br>1. Digite o <b>ID Sistema</b> (fica na "
        "barra de baixo do Vindara do outro computador) e um nome para este computador.<br>2. "
        "Aparece um <b>código de 6 números</b>.<br>3. No outro computador aparece o pedido: "
        "confira se o código é o mesmo e clique em <b>Permitir</b>."));

    rotuloCodigo = new QLabel(this);
    rotuloCodigo->setObjectName(QStringLiteral("rotuloCodigo"));
    rotuloCodigo->setAlignment(Qt::AlignCenter);
    rotuloCodigo->setStyleSheet(
        QStringLiteral("font-size: 34px; font-weight: 700; letter-spacing: 4px; padding: 10px;"));
    rotuloCodigo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until mostrarCodigo() has something to show. A hidden label takes no room in
    // the layout.
    rotuloCodigo->hide();

    rotuloSituacao = new QLabel(this);
    rotuloSituacao->setObjectName(QStringLiteral("rotuloSituacao"));
    rotuloSituacao->setWordWrap(true);
    rotuloSituacao->setAlignment(Qt::AlignCenter);

    botaoSenha = new QPushButton(
        QStringLiteral("Nenhum computador da rede por perto? Entrar com a senha do backup"), this);
    botaoSenha->setObjectName(QStringLiteral("botaoSenha"));
    botaoSenha->setFlat(true);
    botaoSenha->setCursor(Qt::PointingHandCursor);
    botaoSenha->setStyleSheet(
        QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; border: "
                       "none; background: transparent; }"));

    auto* botoes = new QDialogButtonBox(this);
    botaoPedir
        = botoes->addButton(QStringLiteral("Pedir para entrar"), QDialogButtonBox::AcceptRole);
    botaoPedir->setObjectName(QStringLiteral("botaoPedir"));
    QPushButton* botaoCancelar
        = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);

    timerConsulta = new QTimer(this);
    timerConsulta->setObjectName(QStringLiteral("timerConsulta"));
    // The timer is only prepared here. Ticks begin when mostrarCodigo() starts it, the first one 4
    // seconds later.
    timerConsulta->setInterval(4000);

    auto* formulario = new QFormLayout;
    formulario->addRow(QStringLiteral("ID Sistema:"), campoIdSistema);
    formulario->addRow(QStringLiteral("Nome deste computador:"), campoNome);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rotuloExplicacao);
    layout->addLayout(formulario);
    layout->addWidget(rotuloCodigo);
    layout->addWidget(rotuloSituacao);
    layout->addWidget(botaoSenha, 0, Qt::AlignLeft);
    layout->addWidget(botoes);

    // O "aceito" da caixa de botões não fecha: só a entrada feita aceita.
    connect(botaoPedir, &QPushButton::clicked, this, &EntrarRedeDialog::pedir);
    connect(botaoCancelar, &QPushButton::clicked, this, &EntrarRedeDialog::cancelar);
    connect(botaoSenha, &QPushButton::clicked, this, &EntrarRedeDialog::entrarComSenha);
    connect(timerConsulta, &QTimer::timeout, this, &EntrarRedeDialog::consultar);
}

// A linha da situação e o código mudam a altura: a janela segue o texto
// quebrado na largura atual, sem espremer a explicação.
void EntrarRedeDialog::mostrarSituacao(const QString& texto)
{
    rotuloSituacao->setText(texto);
    // Makes the layout take in the new text and any label just shown or hidden, so that the height
    // asked for next is not the old one.
    layout()->activate();
    resize(width(), layout()->totalHeightForWidth(width()));
}

// Checks the two fields and sends the request. The button goes off before the call, so a second
// click cannot send another request while the first has no answer.
void EntrarRedeDialog::pedir()
{
    // Typing in lower case or with spaces around makes no difference: "abcd-1234-ef " is sent as
    // "ABCD-1234-EF".
    const QString idSistema = campoIdSistema->text().trimmed().toUpper();
    const QString nome = campoNome->text().trimmed();
    // Only the length is checked here: five characters stop, six go on. A wrong ID comes back as a
    // failure of the request.
    if (idSistema.size() < 6) {
        Caixas::informar(this, kTitulo, QStringLiteral("Digite o ID Sistema do outro computador."),
            Caixas::Formato::Simples);
        return;
    }
    if (nome.isEmpty()) {
        Caixas::informar(this, kTitulo,
            QStringLiteral("Dê um nome a este computador (ex.: Vendedor)."),
            Caixas::Formato::Simples);
        return;
    }
    botaoPedir->setEnabled(false);
    mostrarSituacao(QStringLiteral("Mandando o pedido..."));
    // The answer may come after the window was closed and destroyed. The QPointer becomes null
    // then, while a captured "this" would point to freed memory.
    QPointer<EntrarRedeDialog> eu(this);
    SyncRede::instancia()->pedirEntrada(idSistema, nome, [eu](bool ok, const QString& texto) {
        if (!eu)
            return;
        // The text has two meanings: on success it is the code to display, on failure it is the
        // error message.
        if (ok) {
            eu->mostrarCodigo(texto);
            return;
        }
        // The form is made usable again before the box opens, and nothing touches the window after
        // it.
        eu->botaoPedir->setEnabled(true);
        eu->mostrarSituacao(QString());
        Caixas::alertar(eu, kTitulo, texto, Caixas::Formato::Simples);
    });
}

// Changes the window from form to waiting. The fields are locked because the pending request was
// made with that ID and that name; consultar() unlocks them if the request is refused or expires.
void EntrarRedeDialog::mostrarCodigo(const QString& codigo)
{
    campoIdSistema->setEnabled(false);
    campoNome->setEnabled(false);
    botaoPedir->hide();
    rotuloCodigo->setText(codigo);
    // Shown before mostrarSituacao(), which measures the window and has to count this label.
    rotuloCodigo->show();
    mostrarSituacao(QStringLiteral(
        "⏳ Aguardando a aprovação no outro computador...\n(o pedido vale por 15 minutos)"));
    timerConsulta->start();
}

// Asks once for the state of the pending request. No identifier is passed, because SyncRede keeps
// the request itself. Waiting and failure leave the timer running; the other states stop it.
void EntrarRedeDialog::consultar()
{
    // Uma consulta por vez: um serviço lento não é perguntado duas vezes.
    if (consultando)
        return;
    consultando = true;
    QPointer<EntrarRedeDialog> eu(this);
    SyncRede::instancia()->consultarPedido(
        [eu](SyncRede::EstadoPedido estado, const QString& mensagem) {
            if (!eu)
                return;
            // Released before anything else is done with the answer. If it stayed on, the next
            // ticks would all return at the top and polling would end.
            eu->consultando = false;
            switch (estado) {
            case SyncRede::Aguardando:
                // An empty message keeps the text already on screen, with the 15-minute notice.
                if (!mensagem.isEmpty())
                    eu->mostrarSituacao(QStringLiteral("⏳ ") + mensagem);
                break;
            case SyncRede::Aprovado:
                // Stopped before the box opens, so that no tick asks again while the user reads
                // the message.
                eu->timerConsulta->stop();
                Caixas::informar(eu, kTitulo, mensagem, Caixas::Formato::Simples);
                // The window may be destroyed while the box is open, so the pointer is tested
                // again.
                if (eu)
                    eu->accept();
                break;
            // Refused and expired both return the window to the form, with the fields still filled
            // in, so that a new request can be made.
            case SyncRede::Recusado:
            case SyncRede::Expirado:
                eu->timerConsulta->stop();
                Caixas::alertar(eu, kTitulo, mensagem, Caixas::Formato::Simples);
                if (!eu)
                    return;
                eu->rotuloCodigo->hide();
                eu->campoIdSistema->setEnabled(true);
                eu->campoNome->setEnabled(true);
                eu->botaoPedir->show();
                // Showing the button is not enough: pedir() had also disabled it.
                eu->botaoPedir->setEnabled(true);
                eu->mostrarSituacao(QString());
                break;
            // A failed query does not end the request. The code stays on screen and the next tick
            // asks again.
            case SyncRede::Falha:
                eu->mostrarSituacao(
                    QStringLiteral("⚠ ") + mensagem + QStringLiteral("\n(tentando de novo...)"));
                break;
            }
        });
}

void EntrarRedeDialog::cancelar()
{
    // Só este computador esquece o pedido; o serviço não fica sabendo.
    timerConsulta->stop();
    SyncRede::limparPedido();
    reject();
}

// Enters without anyone's approval. It asks first whether the responsible computer was lost, then
// for the secret, and giving up at the second question leaves everything as it was.
void EntrarRedeDialog::entrarComSenha()
{
    const QString idSistema = campoIdSistema->text().trimmed().toUpper();
    const QString nome = campoNome->text().trimmed();
    if (idSistema.size() <= 5 || nome.isEmpty()) {
        Caixas::informar(this, kTitulo,
            QStringLiteral("Digite antes o ID Sistema e o nome deste computador."),
            Caixas::Formato::Simples);
        return;
    }
    QPointer<EntrarRedeDialog> eu(this);
    // The result is the index of the chosen button, so only "Sim", the first one, makes this
    // computer take over the responsibility.
    const bool assumir
        = Caixas::mostrar(this,
              {QMessageBox::Question, kTituloSenha,
                  QStringLiteral(
                      "O computador RESPONSÁVEL da rede foi perdido (roubado, quebrado)?\n\nSim: "
                      "este passa a ser o responsável na hora (e daqui você tira o perdido da "
                      "rede).\nNão: este só entra na rede."),
                  {QStringLiteral("Sim"), QStringLiteral("Não")},
                  {QMessageBox::Yes, QMessageBox::No}, 1, 1})
        == 0;
    if (!eu)
        return;
    bool ok = false;
    const QString digitado = QInputDialog::getText(this, kTituloSenha,
        QStringLiteral(
            "Senha do backup na nuvem da imobiliária\n(ou a chave da folha de recuperação):"),
        QLineEdit::Password, QString(), &ok);
    // Cancelling leaves ok false; a text made only of spaces is treated in the same way.
    if (!eu || !ok || digitado.trimmed().isEmpty())
        return;
    // A chave da folha vale sem os espaços de fora; a senha vale como foi digitada.
    const bool porSenha = BackupCripto::lerChaveRecuperacao(digitado).size() != 32;
    // lerChaveRecuperacao() decides the kind of secret: a result of size 32 means the sheet's key,
    // and any other size, empty included, means a password. porSenha goes along so that SyncRede
    // knows which one it received.
    const QString segredo = porSenha ? digitado : digitado.trimmed();
    // A situação vem antes da chamada: uma resposta que volta na hora a desfaz.
    if (rotuloSituacao->text().isEmpty()) {
        botaoSenha->setEnabled(false);
        botaoPedir->setEnabled(false);
        mostrarSituacao(QStringLiteral("Entrando com a senha do backup..."));
    }
    SyncRede::instancia()->entrarComSenha(
        idSistema, nome, porSenha, segredo, assumir, [eu](bool certo, const QString& mensagem) {
            if (!eu)
                return;
            // Success and failure both clear the notice and give the buttons back, so after an
            // error the user can correct the data or use the other path.
            eu->mostrarSituacao(QString());
            eu->botaoSenha->setEnabled(true);
            eu->botaoPedir->setEnabled(true);
            if (certo) {
                Caixas::informar(eu, kTitulo, mensagem, Caixas::Formato::Simples);
                if (eu)
                    eu->accept();
            } else {
                Caixas::alertar(eu, kTitulo, mensagem, Caixas::Formato::Simples);
            }
        });
}
