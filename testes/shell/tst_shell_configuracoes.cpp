/*
 * These tests drive the settings screen through a real MainWindow, going to it by its menu name
 * and working on the widgets it shows. One fills in the new-user dialog and then logs in with what
 * was typed; the other changes the lock minutes, saves and reads the stored row. Each test gets
 * its own database, and the logged-in user is cleared around it because that state lives outside
 * the fixture.
 */
#include "Apoio.h"
#include "MainWindow.h"
#include "MeuCadastroView.h"
#include "Modais.h"
#include "Partida.h"
#include "Usuarios.h"
#include "UsuariosAba.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

using Modais::botao;

// Pela janela principal: a aba dos usuários nas configurações cria um segundo
// usuário que consegue entrar, e os minutos do bloqueio chegam ao acesso.
class TstShellConfiguracoes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Partida::registrarExtensoes(); }
    void init()
    {
        Usuarios::sair();
        banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    }
    void cleanup()
    {
        Modais::cancelarTodos();
        Usuarios::sair();
        banco.reset();
    }

    void segundoUsuarioPelaAbaDasConfiguracoes()
    {
        MainWindow w;
        w.show();
        w.irPara(QStringLiteral("Configurações"));
        auto* tela = qobject_cast<MeuCadastroView*>(w.telaMostrada());
        QVERIFY(tela);
        tela->selecionarSecao(QStringLiteral("Usuários"));
        // The lookup goes by object name as a plain QWidget and the cast checks the real class
        // afterwards, so aba is null both when the name is missing and when the type differs.
        auto* aba
            = dynamic_cast<UsuariosAba*>(tela->findChild<QWidget*>(QStringLiteral("abaUsuarios")));
        QVERIFY(aba);
        QTRY_VERIFY(aba->isVisible());

        bool salvou = false;
        // The handler has to be registered before the button is clicked: the test checks salvou
        // right after click() returns, so the dialog must have been filled in and closed during
        // that call.
        Modais::quando([] { return Modais::janela(QStringLiteral("Novo usuário")); },
            [&salvou](QWidget* d) {
                auto campo = [d](const char* nome) {
                    return d->findChild<QLineEdit*>(QString::fromLatin1(nome));
                };
                campo("login")->setText(QStringLiteral("recepcao"));
                campo("nome")->setText(QStringLiteral("Recepção"));
                campo("senha")->setText(QStringLiteral("s3nha-123"));
                campo("confirmacao")->setText(QStringLiteral("s3nha-123"));
                botao(d, QStringLiteral("Salvar"))->click();
                salvou = true;
                botao(d, QStringLiteral("Fechar"))->click();
            });
        botao(aba, QStringLiteral("Novo usuário"))->click();
        QVERIFY(salvou);
        QVERIFY(Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("s3nha-123")));
        // The same login with another password must fail, which shows that the success above
        // depended on the password.
        QVERIFY(!Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("errada")));
    }

    void minutosDoBloqueioPeloSalvar()
    {
        MainWindow w;
        w.irPara(QStringLiteral("Configurações"));
        auto* tela = qobject_cast<MeuCadastroView*>(w.telaMostrada());
        QVERIFY(tela);
        auto* minutos = tela->findChild<QSpinBox*>(QStringLiteral("minutosBloqueio"));
        QCOMPARE(minutos->value(), 10);
        tela->iniciarEdicao();
        tela->findChild<QLineEdit*>(QStringLiteral("nome"))->setText(QStringLiteral("Imobiliária"));
        minutos->setValue(200); // a caixa para em 120
        QVERIFY(tela->salvar());
        // Reading the table directly shows what was stored, not just what the spin box displays.
        QCOMPARE(
            Apoio::valor("SELECT valor FROM cfg_app WHERE chave = 'bloqueio_minutos'").toString(),
            QStringLiteral("120"));
    }

private:
    std::unique_ptr<Apoio::BancoTeste> banco;
};

QTEST_MAIN(TstShellConfiguracoes)
#include "tst_shell_configuracoes.moc"
