/*
 * Shows one dialog in three modes: create the first access, log in, or change login and password.
 * The mode is fixed at construction and decides which fields exist, so the other methods may only
 * touch fields of their mode. entrar picks the mode from the stored access and repeats with a new
 * dialog whenever joining the network changes the situation. aceitar validates the input, and the
 * paths that store credentials, recover data or join the network first pass through
 * liberarEscrita. Credentials are checked and saved by AuthSistema, never here.
 */
#include "LoginDialog.h"

#include "AuthSistema.h"
#include "BackupNuvem.h"
#include "Caixas.h"
#include "EntrarRedeDialog.h"
#include "MeuCadastroView.h"
#include "OrvalisUsuarios.h"
#include "RecuperacaoDialog.h"
#include "SenhaDesktopDialog.h"
#include "SyncRede.h"
#include "Usuarios.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::function<bool()>& antesDeGravar()
{
    // One function shared by the whole program, created on first use, so it can be set before any
    // dialog exists.
    static std::function<bool()> f;
    return f;
}

QLineEdit* campoSenha(QWidget* pai)
{
    auto* c = new QLineEdit(pai);
    c->setEchoMode(QLineEdit::Password);
    return c;
}

// Mesma regra da coluna login (COLLATE NOCASE): só A a Z sem caixa.
bool mesmoLogin(const QString& a, const QString& b)
{
    // The comparison goes character by character, so different lengths can be refused at once.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a.at(i), y = b.at(i);
        // Adding 32 turns an ASCII capital into its small letter: 'A' is 65 and 'a' is 97. "ANA"
        // matches "ana", but "JOSÉ" doesn't match "josé", because É is outside the range and is
        // compared as it is.
        if (x.unicode() >= 'A' && x.unicode() <= 'Z')
            x = QChar(x.unicode() + 32);
        if (y.unicode() >= 'A' && y.unicode() <= 'Z')
            y = QChar(y.unicode() + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Fields that a mode doesn't use are not created: m_senhaAtual exists only when changing the
// login, m_confirmacao in every mode but Entrar, and m_recuperar and m_rede only when creating
// access.
LoginDialog::LoginDialog(Modo modo, QWidget* parent)
    : QDialog(parent)
    , m_modo(modo)
{
    setModal(true);
    setMinimumWidth(340);
    switch (modo) {
    case CriarAcesso:
        setWindowTitle(QStringLiteral("Criar acesso ao sistema"));
        break;
    case Entrar:
        setWindowTitle(QStringLiteral("Entrar no Vindara"));
        break;
    case AlterarLoginESenha:
        setWindowTitle(QStringLiteral("Alterar login e senha"));
        break;
    }
    auto* v = new QVBoxLayout(this);

    if (modo == CriarAcesso) {
        auto* primeira
            = new QLabel(QStringLiteral("É a primeira vez que o sistema é usado."), this);
        primeira->setWordWrap(true);
        v->addWidget(primeira);
        m_recuperar = new QPushButton(
            QStringLiteral("Já usava o Vindara em outro computador?\nRecuperar os meus dados"),
            this);
        // Buttons in a QDialog are auto-default, so Enter in a text field could press this one
        // instead of OK. The same is done for the other side buttons.
        m_recuperar->setAutoDefault(false);
        m_recuperar->setToolTip(QStringLiteral("Para quem tinha o backup na nuvem ativado: use o "
                                               "ID Sistema e a senha de backup\n(ou a "
                                               "chave da folha de recuperação)."));
        v->addWidget(m_recuperar);
        m_rede = new QPushButton(
            QStringLiteral("Este computador vai trabalhar junto com outro?\nEntrar "
                           "na rede da imobiliária"),
            this);
        m_rede->setAutoDefault(false);
        m_rede->setToolTip(QStringLiteral(
            "O outro computador aprova o pedido (com um código de 6 números) e este fica com os "
            "mesmos dados.\nDepois, crie aqui o login e a senha deste computador."));
        // The button is created even when the network isn't offered, just hidden, so entrarNaRede
        // can use m_rede without testing it.
        m_rede->setVisible(SyncRede::redeDisponivel());
        v->addWidget(m_rede);
        auto* ou = new QLabel(
            QStringLiteral("ou cadastre um login e uma senha novos, para proteger o acesso:"),
            this);
        ou->setStyleSheet(QStringLiteral("color: palette(mid);"));
        v->addWidget(ou);
        connect(m_recuperar, &QPushButton::clicked, this, &LoginDialog::recuperarDados);
        connect(m_rede, &QPushButton::clicked, this, &LoginDialog::entrarNaRede);
    }

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    if (modo == AlterarLoginESenha) {
        m_senhaAtual = campoSenha(this);
        m_senhaAtual->setObjectName(QStringLiteral("senhaAtual"));
        form->addRow(QStringLiteral("Senha atual:"), m_senhaAtual);
    }
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("login"));
    if (modo == AlterarLoginESenha) {
        bool lido = false;
        // Only fills in the field. aceitar reads the current login again before changing anything,
        // so a failure here doesn't block the dialog.
        const QString atual = AuthSistema::loginAtual(&lido);
        if (lido)
            m_login->setText(atual);
        else
            m_login->setPlaceholderText(QStringLiteral("O login atual não pôde ser lido"));
        form->addRow(QStringLiteral("Novo login:"), m_login);
    } else {
        form->addRow(QStringLiteral("Login:"), m_login);
    }
    m_senha = campoSenha(this);
    m_senha->setObjectName(QStringLiteral("senha"));
    form->addRow(
        modo == AlterarLoginESenha ? QStringLiteral("Nova senha:") : QStringLiteral("Senha:"),
        m_senha);
    if (modo != Entrar) {
        m_confirmacao = campoSenha(this);
        m_confirmacao->setObjectName(QStringLiteral("confirmacao"));
        form->addRow(modo == AlterarLoginESenha ? QStringLiteral("Confirmar nova senha:")
                                                : QStringLiteral("Confirmar senha:"),
            m_confirmacao);
    }
    v->addLayout(form);

    if (modo == Entrar) {
        auto* esqueci = new QPushButton(QStringLiteral("Esqueci minha senha"), this);
        esqueci->setAutoDefault(false);
        v->addWidget(esqueci);
        connect(esqueci, &QPushButton::clicked, this, &LoginDialog::esqueciSenha);
    }

    auto* caixa = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    v->addWidget(caixa);
    // OK goes to aceitar and not straight to accept, so the dialog closes with Accepted only after
    // the checks and the write succeed.
    connect(caixa, &QDialogButtonBox::accepted, this, &LoginDialog::aceitar);
    connect(caixa, &QDialogButtonBox::rejected, this, &QDialog::reject);
    (modo == AlterarLoginESenha ? m_senhaAtual : m_login)->setFocus();
}

// Leaves the dialog open and puts the user back on the field to correct.
void LoginDialog::refazer(QLineEdit* campo)
{
    // A senha recusada fica marcada: a próxima tecla a substitui, não se soma a ela.
    campo->setFocus(Qt::OtherFocusReason);
    campo->selectAll();
}

// Every refusal returns with the dialog still open, except a refused liberarEscrita, which has
// already closed it. Input is checked first, then permission to write, then the current password,
// and the write comes last.
void LoginDialog::aceitar()
{
    // The login is trimmed but the password is not: spaces typed in a password are part of it.
    const QString login = m_login->text().trimmed();
    const QString senha = m_senha->text();
    if (login.isEmpty()) {
        Caixas::alertar(
            this, QStringLiteral("Campo obrigatório"), QStringLiteral("Informe o login."));
        return;
    }
    if (senha.isEmpty()) {
        Caixas::alertar(
            this, QStringLiteral("Campo obrigatório"), QStringLiteral("Informe a senha."));
        return;
    }
    QString erro;
    // Logging in ends inside this block, before the rules for new passwords, so an existing
    // password that wouldn't pass them today can still be used.
    if (m_modo == Entrar) {
        if (AuthSistema::conferirLoginESenha(login, senha, &erro)) {
            accept();
            return;
        }
        Caixas::alertar(this, QStringLiteral("Não foi possível entrar"), erro);
        refazer(m_senha);
        return;
    }
    if (const QString curta = OrvalisUsuarios::conferirSenhaNova(senha); !curta.isEmpty()) {
        Caixas::alertar(this, QStringLiteral("Senha curta"), curta);
        // A confirmação era da senha recusada: vazia, a nova é digitada nela inteira.
        m_confirmacao->clear();
        refazer(m_senha);
        return;
    }
    // Only here is the confirmation compared, after the password itself was accepted, so the user
    // isn't asked to fix the confirmation of a password that would be refused anyway.
    if (m_confirmacao->text() != senha) {
        Caixas::alertar(this, QStringLiteral("Senhas diferentes"),
            QStringLiteral("A senha e a confirmação não coincidem."));
        refazer(m_confirmacao);
        return;
    }
    if (!liberarEscrita())
        return;
    // The login that will receive the new password: the typed one, unless users exist, when it is
    // replaced below by the current one.
    QString destino = login;
    if (m_modo == AlterarLoginESenha) {
        bool lido = false;
        // Read again instead of taken from the field, which the user may have edited. The current
        // password has to be checked against this login, not against the new one.
        const QString atual = AuthSistema::loginAtual(&lido);
        if (!lido) {
            Caixas::alertar(this, QStringLiteral("Alterar login e senha"),
                QStringLiteral("Não foi possível ler o login atual; nada foi alterado. Tente de "
                               "novo."));
            return;
        }
        bool usuariosLidos = false;
        QString erroUsuarios;
        const bool comUsuarios = Usuarios::existem(&usuariosLidos, &erroUsuarios);
        if (!usuariosLidos) {
            Caixas::alertar(this, QStringLiteral("Alterar login e senha"),
                QStringLiteral("Não foi possível ler os usuários; nada foi alterado.\n\n")
                    + erroUsuarios);
            return;
        }
        // Com usuários cadastrados, aqui só se troca a própria senha; a de outro
        // usuário é trocada na ficha dele, por quem gerencia usuários.
        if (comUsuarios) {
            // Case doesn't matter here: with "ana" logged in, typing "ANA" is accepted as the same
            // person.
            if (!mesmoLogin(login, atual)) {
                Caixas::alertar(this, QStringLiteral("Alterar login e senha"),
                    QStringLiteral(
                        "Aqui você troca só a sua própria senha (login \"%1\").\nA senha "
                        "de outro usuário é trocada na ficha dele, em Configurações → %2, "
                        "por um administrador.")
                        .arg(atual, MeuCadastroView::secaoUsuarios()));
                return;
            }
            // The login goes on as it is stored, not as it was typed, so "ANA" doesn't replace
            // "ana".
            destino = atual;
        }
        // Without users, the login can change too: going from "maria" to "loja", the current
        // password is checked for "maria" and the new one is then saved under "loja".
        if (!AuthSistema::conferirLoginESenha(atual, m_senhaAtual->text(), &erro)) {
            Caixas::alertar(this, QStringLiteral("Senha atual incorreta"), erro);
            refazer(m_senhaAtual);
            return;
        }
    }
    if (!AuthSistema::definirLoginESenha(destino, senha, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Erro"),
            QStringLiteral("Não foi possível salvar:\n") + erro);
        return;
    }
    accept();
}

void LoginDialog::esqueciSenha()
{
    OrvalisAcesso::SenhaDesktopDialog::executar(this);
}

// Sets the function that liberarEscrita consults before anything is written; it returns false to
// refuse. A new call replaces the earlier one.
void LoginDialog::definirAntesDeGravar(std::function<bool()> liberar)
{
    antesDeGravar() = std::move(liberar);
}

bool LoginDialog::liberarEscrita()
{
    // The first pair of parentheses fetches the stored function, the second runs it. With none
    // set, writing is allowed.
    if (!antesDeGravar() || antesDeGravar()())
        return true;
    // Closes the dialog on refusal, so callers just return without showing or changing anything
    // else.
    reject();
    return false;
}

void LoginDialog::recuperarDados()
{
    if (!liberarEscrita())
        return;
    RecuperacaoDialog dlg(0, this);
    dlg.exec();
    // Uma restauração feita: o programa já está reiniciando em outro processo.
    if (BackupNuvem::reiniciando())
        reject();
}

// Ends in one of three ways. If the network brought users, or they couldn't be read, the dialog
// closes asking to be shown again. If there are none yet, it stays open to create the login of
// this computer.
void LoginDialog::entrarNaRede()
{
    if (!liberarEscrita())
        return;
    EntrarRedeDialog dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    bool lidos = false;
    QString erro;
    const bool comUsuarios = Usuarios::existem(&lidos, &erro);
    if (!lidos) {
        Caixas::alertar(this, QStringLiteral("Rede"),
            QStringLiteral("Este computador entrou na rede, mas não foi possível ler os usuários "
                           "dele:\n\n")
                + erro);
        // entrar then works out the mode again. Staying here would let the user create an access
        // without knowing whether users already exist.
        done(kMostrarDeNovo);
        return;
    }
    if (comUsuarios) {
        Caixas::informar(this, QStringLiteral("Rede"),
            QStringLiteral("Pronto. Agora entre com o seu login e a sua senha "
                           "do Vindara (os mesmos dos outros computadores)."));
        done(kMostrarDeNovo);
        return;
    }
    // Both buttons are switched off once the computer is in the network, so neither recovering
    // data nor joining again can be started from this dialog.
    m_recuperar->setEnabled(false);
    m_rede->setEnabled(false);
    m_rede->setText(
        QStringLiteral("✅ Este computador já está na rede\nAgora crie o login e a senha dele"));
}

// Returns true only when the user got in or created the access; cancelling gives false.
bool LoginDialog::entrar(QWidget* parent)
{
    Usuarios::criarPrimeiroAdministrador();
    int resultado = QDialog::Rejected;
    do {
        // Sem os usuários lidos, nada de criar outro acesso: a tela de entrar diz
        // o que não foi lido, e o Recuperar dados continua à mão.
        bool lido = false;
        // acessoCriado runs first and sets lido, which the right side of the || then reads, so the
        // order of the two operands matters.
        const Modo modo = AuthSistema::acessoCriado(&lido) || !lido ? Entrar : CriarAcesso;
        // A new dialog on each round, because the fields are built for one mode: after joining a
        // network that has users, CriarAcesso gives way to Entrar.
        LoginDialog dlg(modo, parent);
        resultado = dlg.exec();
    } while (resultado == kMostrarDeNovo);
    return resultado == QDialog::Accepted;
}

bool LoginDialog::alterarLoginESenha(QWidget* parent)
{
    LoginDialog dlg(AlterarLoginESenha, parent);
    return dlg.exec() == QDialog::Accepted;
}
