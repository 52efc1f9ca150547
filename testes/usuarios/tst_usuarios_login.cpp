/*
 * Opens the real modal windows for logging in, creating or changing the access and unlocking,
 * works them as a user would, and checks the messages shown and what ends up stored. The windows
 * block their caller, so a test first hands Modais::quando() a finder and a lambda, and then makes
 * the blocking call. The lambda fills fields, clicks and copies what it saw into local variables;
 * most checks on those come after the call returns. The small helpers find widgets by visible
 * text, so a changed label breaks them. Each test starts from a new session made in init().
 */
#include "ApoioUsuarios.h"
#include "AuthSistema.h"
#include "BloqueioInatividadeTela.h"
#include "Caixas.h"
#include "DbLocal.h"
#include "LoginDialog.h"
#include "Modais.h"
#include "OrvalisUsuarios.h"
#include "Usuarios.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using Modais::quando;

namespace {

// O campo de um formulário pelo rótulo da linha.
QLineEdit* campo(QWidget* dlg, const QString& rotulo)
{
    // The match is on the whole label text, colon included, and the field comes from the label's
    // buddy. The result is null when no label matches or the buddy is not a QLineEdit; the
    // first-use test relies on that null to tell whether the confirmation row exists.
    const auto rotulos = dlg->findChildren<QLabel*>();
    for (QLabel* l : rotulos)
        if (l->text() == rotulo)
            return qobject_cast<QLineEdit*>(l->buddy());
    return nullptr;
}

// Finder for quando(). It gives null while the active modal window is something else, such as a
// message box on top of the dialog. It also serves the change-of-password tests, whose window is a
// LoginDialog too.
QWidget* dialogoLogin()
{
    return qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
}

// Clicks the button instead of calling accept(), so the dialog's own checks run and can refuse to
// close.
void clicarOk(QWidget* dlg)
{
    dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

void cancelar(QWidget* dlg)
{
    dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
}

// Clica OK e devolve "título|texto" da caixa que aparecer (ou vazio se nenhuma).
QString okComCaixa(QWidget* dlg)
{
    // The answer is set up before the click, because a modal box would hold clicarOk() until
    // somebody closed it. An empty title afterwards means that no box came up. A refused blank
    // login, for example, comes back as "Campo obrigatório|Informe o login.".
    QString titulo, texto;
    Modais::responderCaixa(QMessageBox::Ok, &titulo, &texto);
    clicarOk(dlg);
    return titulo.isEmpty() ? QString() : titulo + QLatin1Char('|') + texto;
}

} // namespace

class TstUsuariosLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApoioUsuarios::Sessao> m_sessao;

private Q_SLOTS:
    void init()
    {
        // A failed check in init() makes Qt Test skip the test body, so no test runs on a session
        // that did not open.
        m_sessao = std::make_unique<ApoioUsuarios::Sessao>();
        QVERIFY2(m_sessao->pronta(), qPrintable(m_sessao->erro()));
    }

    void cleanup()
    {
        // A failed check returns from the test early, before its own clean-up line. Without this,
        // the responder would outlive the test while still holding a reference to its local list
        // of titles.
        Caixas::definirRespondedor({});
        m_sessao.reset();
    }

    // With no access stored, the dialog opens in its creation form. The lambda goes through three
    // refusals in the same window (all blank, short password, different confirmation) and then a
    // valid pair.
    void primeiroUsoCriaOAcesso()
    {
        QString titulo, diferentes, semLogin, curta;
        // The flags start at the opposite of the expected values, so a lambda that did not run
        // makes the checks fail.
        bool temConfirmacao = false, redeVisivel = true;
        quando(dialogoLogin, [&](QWidget* d) {
            titulo = d->windowTitle();
            temConfirmacao = campo(d, QStringLiteral("Confirmar senha:")) != nullptr;
            // isVisibleTo() asks whether the button would show along with the dialog, whatever the
            // state of the window itself. The button has to exist, since the result is used
            // without a null check, but it is expected to be hidden.
            redeVisivel = Modais::botao(d,
                QStringLiteral("Este computador vai trabalhar junto com outro?\nEntrar na rede da "
                               "imobiliária"))
                              ->isVisibleTo(d);
            // All fields are blank here, and the message expected is the one about the login,
            // which fixes the order of the checks.
            semLogin = okComCaixa(d);
            campo(d, QStringLiteral("Login:"))->setText(QStringLiteral(" chefe "));
            // Uma senha de um caractere não cria o acesso.
            campo(d, QStringLiteral("Senha:"))->setText(QStringLiteral("1"));
            campo(d, QStringLiteral("Confirmar senha:"))->setText(QStringLiteral("1"));
            curta = okComCaixa(d);
            campo(d, QStringLiteral("Senha:"))->setText(QStringLiteral("senha-s1"));
            campo(d, QStringLiteral("Confirmar senha:"))->setText(QStringLiteral("senha-s2"));
            diferentes = okComCaixa(d);
            campo(d, QStringLiteral("Confirmar senha:"))->setText(QStringLiteral("senha-s1"));
            clicarOk(d);
        });
        // Blocks until the dialog closes, so by the next line the lambda has filled the variables.
        QVERIFY(LoginDialog::entrar(nullptr));
        QCOMPARE(titulo, QStringLiteral("Criar acesso ao sistema"));
        QVERIFY(temConfirmacao);
        QVERIFY(!redeVisivel);
        QCOMPARE(semLogin, QStringLiteral("Campo obrigatório|Informe o login."));
        QCOMPARE(
            diferentes, QStringLiteral("Senhas diferentes|A senha e a confirmação não coincidem."));
        QCOMPARE(curta, QStringLiteral("Senha curta|A senha precisa ter pelo menos 8 caracteres."));
        QVERIFY(!Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("1")));
        // Compared with the number 1 and not used as a condition: these helpers also return -1
        // when the data can't be read, and -1 would count as true.
        QCOMPARE(ApoioUsuarios::acessoCriado(), 1);
        // Fora de rede o acesso já vira o primeiro administrador, com a mesma senha.
        QCOMPARE(ApoioUsuarios::existem(), 1);
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("senha-s1")));
    }

    // Still the creation form, with the confirmation blank as well. The missing password is
    // reported ahead of any complaint about length or confirmation, and the window stays open, so
    // it can then be cancelled with nothing stored.
    void senhaEmBrancoAvisa()
    {
        QString vazio;
        quando(dialogoLogin, [&](QWidget* d) {
            campo(d, QStringLiteral("Login:"))->setText(QStringLiteral("chefe"));
            vazio = okComCaixa(d);
            cancelar(d);
        });
        QVERIFY(!LoginDialog::entrar(nullptr));
        QCOMPARE(vazio, QStringLiteral("Campo obrigatório|Informe a senha."));
        QCOMPARE(ApoioUsuarios::acessoCriado(), 0);
    }

    // Crosses two storage modes (single access or users table) with two mistakes. The wrong
    // password differs from the right one by a single letter, and the four rows must give the same
    // message.
    void loginOuSenhaErradosMesmaMensagem_data()
    {
        QTest::addColumn<bool>("comUsuarios");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("senha");
        QTest::newRow("acesso único, login errado") << false << "outro"
                                                    << "abc-1234";
        QTest::newRow("acesso único, senha errada") << false << "chefe"
                                                    << "abd-1234";
        QTest::newRow("usuários, login errado") << true << "outro"
                                                << "abc-1234";
        QTest::newRow("usuários, senha errada") << true << "chefe"
                                                << "abd-1234";
    }

    void loginOuSenhaErradosMesmaMensagem()
    {
        QFETCH(bool, comUsuarios);
        QFETCH(QString, login);
        QFETCH(QString, senha);
        // Has to come before the access is defined. Otherwise definirLoginESenha() would also
        // create the first administrator and the row would be testing the users table.
        if (!comUsuarios)
            QVERIFY(ApoioUsuarios::naoResponsavel());
        QVERIFY(
            AuthSistema::definirLoginESenha(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        QCOMPARE(ApoioUsuarios::existem(), int(comUsuarios));

        QString titulo, caixa, esqueci;
        bool semConfirmacao = false, esqueciPadrao = true, abertoDepois = false;
        quando(dialogoLogin, [&](QWidget* d) {
            titulo = d->windowTitle();
            // Two line edits in the whole window means login and password, with no confirmation
            // field.
            semConfirmacao = d->findChildren<QLineEdit*>().size() == 2;
            QPushButton* b = Modais::botao(d, QStringLiteral("Esqueci minha senha"));
            // Both properties matter: in a QDialog a push button is autoDefault unless told
            // otherwise, and such a button can take the Enter key. Enter in the password field
            // must not start the password recovery.
            esqueciPadrao = b && (b->isDefault() || b->autoDefault());
            campo(d, QStringLiteral("Login:"))->setText(login);
            campo(d, QStringLiteral("Senha:"))->setText(senha);
            caixa = okComCaixa(d);
            // After the refusal the window is still open and the login typed is kept.
            abertoDepois = d->isVisible() && campo(d, QStringLiteral("Login:"))->text() == login;
            campo(d, QStringLiteral("Login:"))->setText(QStringLiteral("chefe "));
            campo(d, QStringLiteral("Senha:"))->setText(QStringLiteral("abc-1234"));
            clicarOk(d);
        });
        QVERIFY(LoginDialog::entrar(nullptr));
        QCOMPARE(titulo, QStringLiteral("Entrar no Vindara"));
        QVERIFY(semConfirmacao);
        QVERIFY(!esqueciPadrao);
        QCOMPARE(caixa, QStringLiteral("Não foi possível entrar|Login ou senha incorretos."));
        QVERIFY(abertoDepois);
        // With the single access there is no user row behind the login, so the current id stays 0
        // even after a successful entry.
        QCOMPARE(Usuarios::atual().id != 0, comUsuarios);
        bool loginLido = false;
        QCOMPARE(AuthSistema::loginAtual(&loginLido), QStringLiteral("chefe"));
        QVERIFY(loginLido);
    }

    // Depois de uma senha recusada, o que se digita substitui a senha, não se soma
    // a ela: no primeiro acesso (curta, confirmação diferente) e ao entrar.
    void senhaRecusadaFicaMarcada()
    {
        QStringList caixas;
        // Answers the message boxes from code and notes their titles in order, so the keyboard
        // focus of the dialog can be followed from one refusal to the next.
        Caixas::definirRespondedor([&caixas](const Caixas::Pedido& p) {
            caixas << p.titulo;
            return 0;
        });
        // Filled in when the dialog appears. The typing lambda below captures this variable by
        // reference, because it is created before there is a dialog.
        QWidget* dialogo = nullptr;
        // Digita no campo com o foco do diálogo e dá Enter.
        auto digitarEEnter = [&dialogo](const QString& texto) {
            // Types wherever the dialog left the focus, without naming a field, so a focus left in
            // the wrong place shows up as wrong text or a wrong message. Typing replaces selected
            // text and otherwise adds to it.
            QWidget* foco = dialogo->focusWidget();
            QTest::keyClicks(foco, texto);
            QTest::keyClick(foco, Qt::Key_Return);
        };
        quando(dialogoLogin, [&](QWidget* d) {
            dialogo = d;
            // Waits for the focus, which may arrive some events after the window shows up.
            QTRY_COMPARE(d->focusWidget(), campo(d, QStringLiteral("Login:")));
            QTest::keyClicks(campo(d, QStringLiteral("Login:")), QStringLiteral("chefe"));
            QTest::keyClick(campo(d, QStringLiteral("Login:")), Qt::Key_Tab);
            digitarEEnter(QStringLiteral("1234567")); // curta: a senha fica marcada
            digitarEEnter(QStringLiteral("senha-s1")); // a confirmação em branco
            // Had the refused password not been selected, the field would now hold
            // "1234567senha-s1". The Enter just given also raised the second box, since the
            // confirmation was still blank, and moved the focus there.
            QCOMPARE(campo(d, QStringLiteral("Senha:"))->text(), QStringLiteral("senha-s1"));
            digitarEEnter(QStringLiteral("senha-s2")); // diferente: a confirmação fica marcada
            QCOMPARE(d->focusWidget(), campo(d, QStringLiteral("Confirmar senha:")));
            digitarEEnter(QStringLiteral("senha-s1"));
        });
        QVERIFY(LoginDialog::entrar(nullptr));
        QCOMPARE(caixas,
            QStringList({QStringLiteral("Senha curta"), QStringLiteral("Senhas diferentes"),
                QStringLiteral("Senhas diferentes")}));
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("senha-s1")));

        // Logs out and empties the list, so the second half starts with nobody logged in. The
        // access now exists, which makes the same call open the entry form.
        Usuarios::sair();
        caixas.clear();
        quando(dialogoLogin, [&](QWidget* d) {
            dialogo = d;
            QTRY_COMPARE(d->focusWidget(), campo(d, QStringLiteral("Login:")));
            QTest::keyClicks(campo(d, QStringLiteral("Login:")), QStringLiteral("chefe"));
            QTest::keyClick(campo(d, QStringLiteral("Login:")), Qt::Key_Tab);
            digitarEEnter(QStringLiteral("senha-s9"));
            // The focus must be back on the password with its text selected; the right password
            // typed next then gets in, leaving a single box in the list.
            QCOMPARE(d->focusWidget(), campo(d, QStringLiteral("Senha:")));
            digitarEEnter(QStringLiteral("senha-s1"));
        });
        QVERIFY(LoginDialog::entrar(nullptr));
        QCOMPARE(caixas, QStringList{QStringLiteral("Não foi possível entrar")});
        Caixas::definirRespondedor({});
    }

    // A senha curta recusada leva junto a confirmação: a nova, digitada nos dois
    // campos (o da confirmação com um clique, sem marcar nada), entra de primeira.
    void senhaCurtaLimpaAConfirmacao()
    {
        QStringList caixas;
        Caixas::definirRespondedor([&caixas](const Caixas::Pedido& p) {
            caixas << p.titulo;
            return 0;
        });
        quando(dialogoLogin, [&](QWidget* d) {
            QLineEdit* login = campo(d, QStringLiteral("Login:"));
            QLineEdit* senha = campo(d, QStringLiteral("Senha:"));
            QLineEdit* confirmar = campo(d, QStringLiteral("Confirmar senha:"));
            QTRY_COMPARE(d->focusWidget(), login);
            QTest::keyClicks(login, QStringLiteral("chefe"));
            QTest::keyClick(login, Qt::Key_Tab);
            // The same seven characters go in both fields, so they match and length is the one
            // reason left to refuse.
            QTest::keyClicks(senha, QStringLiteral("1234567"));
            QTest::keyClick(senha, Qt::Key_Tab);
            QTest::keyClicks(confirmar, QStringLiteral("1234567"));
            QTest::keyClick(confirmar, Qt::Key_Return);
            QTRY_COMPARE(d->focusWidget(), senha);
            QTest::keyClicks(senha, QStringLiteral("senha-s1"));
            // Tab would select the whole field, and typing would hide any leftover. A click just
            // places the cursor, so an old "1234567" would stay mixed with the new text and raise
            // "Senhas diferentes".
            QTest::mouseClick(confirmar, Qt::LeftButton);
            QTRY_COMPARE(d->focusWidget(), confirmar);
            QTest::keyClicks(confirmar, QStringLiteral("senha-s1"));
            QTest::keyClick(confirmar, Qt::Key_Return);
        });
        QVERIFY(LoginDialog::entrar(nullptr));
        QCOMPARE(caixas, QStringList{QStringLiteral("Senha curta")});
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("senha-s1")));
        Caixas::definirRespondedor({});
    }

    // Defining the access does not log anyone in, and neither does the cancelled dialog: the
    // current id is still 0.
    void cancelarNaoEntra()
    {
        QVERIFY(
            AuthSistema::definirLoginESenha(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        quando(dialogoLogin, [](QWidget* d) { cancelar(d); });
        QVERIFY(!LoginDialog::entrar(nullptr));
        QCOMPARE(Usuarios::atual().id, 0);
    }

    void alterarSoAPropriaSenha()
    {
        ApoioUsuarios::criarUsuario(QStringLiteral("chefe"), true);
        ApoioUsuarios::criarUsuario(QStringLiteral("recepcao"), false);
        QVERIFY(Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("abc-1234")));
        // The hashes are salted, so an identical string later on proves that the password was not
        // written again, not even with the same value.
        const QString hashChefe = ApoioUsuarios::hashDe(QStringLiteral("chefe"));
        const QString hashRecepcao = ApoioUsuarios::hashDe(QStringLiteral("recepcao"));

        QString titulo, preenchido, deOutro, atualErrada;
        QString hashChefeDepois, hashRecepcaoDepois;
        quando(dialogoLogin, [&](QWidget* d) {
            titulo = d->windowTitle();
            preenchido = campo(d, QStringLiteral("Novo login:"))->text();
            campo(d, QStringLiteral("Senha atual:"))->setText(QStringLiteral("abc-1234"));
            // Gives the user's own correct current password but the login of somebody else, which
            // must be refused as a whole.
            campo(d, QStringLiteral("Novo login:"))->setText(QStringLiteral("chefe"));
            campo(d, QStringLiteral("Nova senha:"))->setText(QStringLiteral("tomada-12"));
            campo(d, QStringLiteral("Confirmar nova senha:"))->setText(QStringLiteral("tomada-12"));
            deOutro = okComCaixa(d);
            // Read while the dialog is still open, right after the refusal, because the successful
            // change further down does alter the second hash.
            hashChefeDepois = ApoioUsuarios::hashDe(QStringLiteral("chefe"));
            hashRecepcaoDepois = ApoioUsuarios::hashDe(QStringLiteral("recepcao"));
            campo(d, QStringLiteral("Novo login:"))->setText(QStringLiteral("Recepcao"));
            campo(d, QStringLiteral("Senha atual:"))->setText(QStringLiteral("errada"));
            atualErrada = okComCaixa(d);
            // The new password fields still hold "tomada-12" from the first attempt, so this OK
            // applies that password to the user's own login, accepted in another letter case.
            campo(d, QStringLiteral("Senha atual:"))->setText(QStringLiteral("abc-1234"));
            clicarOk(d);
        });
        QVERIFY(LoginDialog::alterarLoginESenha(nullptr));
        QCOMPARE(titulo, QStringLiteral("Alterar login e senha"));
        QCOMPARE(preenchido, QStringLiteral("recepcao"));
        QVERIFY2(deOutro.startsWith(QStringLiteral("Alterar login e senha|")), qPrintable(deOutro));
        QCOMPARE(hashChefeDepois, hashChefe);
        QCOMPARE(hashRecepcaoDepois, hashRecepcao);
        QCOMPARE(atualErrada, QStringLiteral("Senha atual incorreta|Login ou senha incorretos."));
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("recepcao"), QStringLiteral("tomada-12")));
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        // The stored spelling stays: typing "Recepcao" did not rename the user.
        QCOMPARE(Usuarios::atual().login, QStringLiteral("recepcao"));
    }

    // Without users, the same dialog can change the login too. The spaces around the new login are
    // dropped, and the old pair stops working.
    void alterarOAcessoUnico()
    {
        QVERIFY(ApoioUsuarios::naoResponsavel());
        QVERIFY(
            AuthSistema::definirLoginESenha(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        quando(dialogoLogin, [](QWidget* d) {
            campo(d, QStringLiteral("Senha atual:"))->setText(QStringLiteral("abc-1234"));
            campo(d, QStringLiteral("Novo login:"))->setText(QStringLiteral(" dona "));
            campo(d, QStringLiteral("Nova senha:"))->setText(QStringLiteral("nova-1234"));
            campo(d, QStringLiteral("Confirmar nova senha:"))->setText(QStringLiteral("nova-1234"));
            clicarOk(d);
        });
        QVERIFY(LoginDialog::alterarLoginESenha(nullptr));
        bool loginLido = false;
        QCOMPARE(AuthSistema::loginAtual(&loginLido), QStringLiteral("dona"));
        QVERIFY(loginLido);
        QVERIFY(
            AuthSistema::conferirLoginESenha(QStringLiteral("dona"), QStringLiteral("nova-1234")));
        QVERIFY(
            !AuthSistema::conferirLoginESenha(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
    }

    // Sem ninguém logado, um acesso que não pôde ser lido não deixa o programa aberto.
    void loginNaoLidoAindaBloqueia()
    {
        AuthSistema::configurarModuloAcesso();
        QSqlQuery q;
        // Renaming the table makes reading the access fail while the rest of the database goes on
        // working.
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE cfg_acesso RENAME TO cfg_acesso_fora")));
        auto* bloqueio = OrvalisAcesso::BloqueioInatividade::instancia();
        bool bloqueado = false;
        QString aoAbrir, aoTentar;
        bool continuaAberto = false;
        // This window is found by its object name, since it is not a LoginDialog.
        quando([] { return Modais::janela(QStringLiteral("dialogoBloqueio")); },
            [&](QWidget* d) {
                bloqueado = bloqueio->bloqueado();
                auto* mensagem = d->findChild<QLabel*>(QStringLiteral("mensagem"));
                aoAbrir = mensagem->text();
                d->findChild<QLineEdit*>(QStringLiteral("senha"))->setText(QStringLiteral("x"));
                Modais::botao(d, QStringLiteral("Desbloquear"))->click();
                aoTentar = mensagem->text();
                continuaAberto = d->isVisible();
                // The failed attempt leaves the window open, so the test closes it itself;
                // bloquearAgora() would otherwise not return.
                qobject_cast<QDialog*>(d)->accept();
            });
        bloqueio->bloquearAgora();
        QVERIFY(bloqueado);
        const QString naoLido = QStringLiteral("O login de quem estava usando não pôde ser lido; o "
                                               "programa continua bloqueado. Tente de novo ou "
                                               "feche o Vindara.");
        QCOMPARE(aoAbrir, naoLido);
        QCOMPARE(aoTentar, naoLido);
        QVERIFY(continuaAberto);
        // Starts at true so that the false must come from the call. An empty login alone could
        // also mean that none was set; the flag tells the two cases apart.
        bool lido = true;
        QCOMPARE(AuthSistema::loginAtual(&lido), QString());
        QVERIFY(!lido);
    }
};

// The dialogs are widgets, so this main creates a QApplication.
QTEST_MAIN(TstUsuariosLogin)
#include "tst_usuarios_login.moc"
