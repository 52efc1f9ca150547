/*
 * Exercises the user form by itself and inside its dialog: opening, levels, ready-made profiles,
 * saving and leaving. The tests find the controls by object name or by the start of their text,
 * change them as a user would, and compare the form with what Usuarios has stored. An id of 0
 * opens a new user, any other id here an existing one, and the second argument of abrir asks for
 * edit mode. Questions raised by the form are modal, so their answer is armed before the call that
 * brings them up.
 */
#include "ApoioUsuarios.h"
#include "FichaDialog.h"
#include "Modais.h"
#include "OkExigido.h"
#include "UsuarioFicha.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using Modais::botao;

namespace {

// Compares only the start of the text, so the rest of a long label may change. The first match
// wins, and null comes back when there is none; the tests use the result unchecked.
QCheckBox* marca(QWidget* f, const QString& inicio)
{
    const auto caixas = f->findChildren<QCheckBox*>();
    for (QCheckBox* c : caixas)
        if (c->text().startsWith(inicio))
            return c;
    return nullptr;
}

QLineEdit* campo(QWidget* f, const char* nome)
{
    return f->findChild<QLineEdit*>(QString::fromLatin1(nome));
}

// Each screen has a combo box named nivel_ plus its code, for example nivel_vendas. Renaming those
// objects in the form breaks the lookup.
QComboBox* nivel(QWidget* f, const QString& codigo)
{
    return f->findChild<QComboBox*>(QStringLiteral("nivel_") + codigo);
}

// Quantas caixas de nível mostram cada texto.
QMap<QString, int> contarNiveis(QWidget* f)
{
    // operator[] starts a missing text at 0, so the map holds only texts in use and its values add
    // up to the number of screens.
    QMap<QString, int> n;
    for (const Usuarios::Tela& t : Usuarios::telas())
        ++n[nivel(f, t.codigo)->currentText()];
    return n;
}

} // namespace

class TstUsuariosFicha : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApoioUsuarios::Sessao> m_sessao;

    // Creates an active user without a name and with the helper's default password. The
    // permissions go in as given, so a test can store a level the form does not offer.
    qint64 criar(
        const QString& login, bool administrador, const QMap<QString, int>& permissoes = {})
    {
        return ApoioUsuarios::criarUsuario(login, administrador, true, QString(), permissoes);
    }

private Q_SLOTS:
    void init()
    {
        m_sessao = std::make_unique<ApoioUsuarios::Sessao>();
        QVERIFY2(m_sessao->pronta(), qPrintable(m_sessao->erro()));
    }

    void cleanup() { m_sessao.reset(); }

    void novoUsuarioAbreEmEdicao()
    {
        UsuarioFicha f;
        f.show();
        // The window must be on screen before abrir, because the focus check further down needs a
        // window that can receive it.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.abrir(0, false);
        // Edit mode was asked for with false, yet a new user opens in it anyway, as there is
        // nothing to view.
        QVERIFY(f.editando());
        QCOMPARE(f.titulo(), QStringLiteral("Novo usuário"));
        // Comparing the whole map proves two things at once: there are 18 screens, and none starts
        // with another level.
        QCOMPARE(contarNiveis(&f), (QMap<QString, int>{{QStringLiteral("Sem acesso"), 18}}));
        QVERIFY(marca(&f, QStringLiteral("Ativo"))->isChecked());
        QVERIFY(!marca(&f, QStringLiteral("Administrador"))->isChecked());
        QVERIFY(!marca(&f, QStringLiteral("Pode publicar"))->isChecked());
        // Focus arrives through the event loop, so this retries for a while instead of checking
        // once.
        QTRY_VERIFY(campo(&f, "login")->hasFocus());
        QVERIFY(campo(&f, "senha")->placeholderText().isEmpty());
        QVERIFY(!botao(&f, QStringLiteral("Salvar"))->isEnabled());
        QVERIFY(!botao(&f, QStringLiteral("Alterar"))->isVisibleTo(&f));
        QVERIFY(botao(&f, QStringLiteral("Cancelar"))->isVisibleTo(&f));
    }

    // Levels and publishing depend on two conditions: the form is being edited and Administrador
    // is unchecked. Both are switched here, and leaving edit mode must turn the levels off even
    // with Administrador unchecked.
    void administradorDesligaOsNiveis()
    {
        UsuarioFicha f;
        f.abrir(0, true);
        QCheckBox* admin = marca(&f, QStringLiteral("Administrador"));
        admin->setChecked(true);
        QVERIFY(!nivel(&f, QStringLiteral("vendas"))->isEnabled());
        QVERIFY(!marca(&f, QStringLiteral("Pode publicar"))->isEnabled());
        admin->setChecked(false);
        QVERIFY(nivel(&f, QStringLiteral("vendas"))->isEnabled());
        QVERIFY(marca(&f, QStringLiteral("Pode publicar"))->isEnabled());
        f.definirEdicao(false);
        QVERIFY(!nivel(&f, QStringLiteral("vendas"))->isEnabled());
        QVERIFY(!admin->isEnabled());
        QVERIFY(campo(&f, "login")->isReadOnly());
    }

    // Each row adds up to the 18 screens: 4 + 14 + 0 for atendente and 17 + 0 + 1 for consulta.
    void perfisProntos_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<int>("soVer");
        QTest::addColumn<int>("alterar");
        QTest::addColumn<int>("semAcesso");
        QTest::newRow("atendente") << "Atendente (altera, não exclui)" << 4 << 14 << 0;
        QTest::newRow("consulta") << "Consulta (só vê)" << 17 << 0 << 1;
    }

    void perfisProntos()
    {
        QFETCH(QString, botao);
        QFETCH(int, soVer);
        QFETCH(int, alterar);
        QFETCH(int, semAcesso);
        UsuarioFicha f;
        f.abrir(0, true);
        // Everything is filled in before the profile is applied, with Ativo unchecked and the
        // other two marks checked. That shows which values the profile resets (Administrador and
        // publishing) and which it must leave alone (Ativo, names and passwords).
        campo(&f, "login")->setText(QStringLiteral("maria"));
        campo(&f, "nome")->setText(QStringLiteral("Maria"));
        campo(&f, "senha")->setText(QStringLiteral("senha-s0"));
        campo(&f, "confirmacao")->setText(QStringLiteral("senha-s0"));
        marca(&f, QStringLiteral("Ativo"))->setChecked(false);
        marca(&f, QStringLiteral("Administrador"))->setChecked(true);
        marca(&f, QStringLiteral("Pode publicar"))->setChecked(true);
        Modais::botao(&f, botao)->click();
        const QMap<QString, int> n = contarNiveis(&f);
        QCOMPARE(n.value(QStringLiteral("Só ver")), soVer);
        QCOMPARE(n.value(QStringLiteral("Alterar")), alterar);
        QCOMPARE(n.value(QStringLiteral("Sem acesso")), semAcesso);
        // Only consulta has a screen without access, and it must be configuracoes.
        if (semAcesso)
            QCOMPARE(nivel(&f, QStringLiteral("configuracoes"))->currentText(),
                QStringLiteral("Sem acesso"));
        QVERIFY(!marca(&f, QStringLiteral("Administrador"))->isChecked());
        QVERIFY(!marca(&f, QStringLiteral("Pode publicar"))->isChecked());
        QVERIFY(!marca(&f, QStringLiteral("Ativo"))->isChecked());
        QCOMPARE(campo(&f, "login")->text(), QStringLiteral("maria"));
        QCOMPARE(campo(&f, "nome")->text(), QStringLiteral("Maria"));
        QCOMPARE(campo(&f, "senha")->text(), QStringLiteral("senha-s0"));
        QCOMPARE(campo(&f, "confirmacao")->text(), QStringLiteral("senha-s0"));
        QVERIFY(f.editando());
        QVERIFY(Modais::botao(&f, QStringLiteral("Salvar"))->isEnabled());
        QVERIFY(nivel(&f, QStringLiteral("vendas"))->isEnabled());
    }

    void salvarNovoNaFicha()
    {
        criar(QStringLiteral("chefe"), true);
        auto* f = new UsuarioFicha;
        FichaDialog dlg(nullptr, f, QSize(720, 760));
        QSignalSpy mudou(f, &UsuarioFicha::mudou);
        f->abrir(0, true);
        dlg.setWindowTitle(f->titulo());
        // The spaces around the login are deliberate: after saving, the field and the stored login
        // must both be "maria".
        campo(f, "login")->setText(QStringLiteral("  maria "));
        campo(f, "senha")->setText(QStringLiteral("senha-s1"));
        campo(f, "confirmacao")->setText(QStringLiteral("senha-s2"));
        QString aviso;
        Modais::responderCaixa(QMessageBox::Ok, nullptr, &aviso);
        botao(f, QStringLiteral("Salvar"))->click();
        QCOMPARE(aviso, QStringLiteral("A senha e a confirmação estão diferentes."));
        // A refused save must not emit mudou or leave edit mode, so the user can correct the
        // confirmation and try again.
        QCOMPARE(mudou.count(), 0);
        QVERIFY(f->editando());

        campo(f, "confirmacao")->setText(QStringLiteral("senha-s1"));
        // The index of the combo box is the stored level: index 2 here is read back as 2 below.
        nivel(f, QStringLiteral("vendas"))->setCurrentIndex(2);
        botao(f, QStringLiteral("Salvar"))->click();
        QCOMPARE(mudou.count(), 1);
        QVERIFY(!f->editando());
        // The title was set by hand before the save, when the user was still new, so the new text
        // proves that the dialog follows the form.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Usuário: maria"));
        QCOMPARE(campo(f, "login")->text(), QStringLiteral("maria"));
        QVERIFY(botao(f, QStringLiteral("Alterar"))->isVisibleTo(f));
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("maria"), QStringLiteral("senha-s1")));
        const QList<Usuarios::Usuario> todos = Usuarios::listar(OkExigido());
        Usuarios::Usuario maria;
        for (const auto& u : todos)
            if (u.login == QLatin1String("maria"))
                maria = u;
        QCOMPARE(maria.permissoes.size(), 18); // todas as telas gravadas
        QCOMPARE(maria.permissoes.value(QStringLiteral("vendas")), 2);
        // value gives 0 for a missing key too, so it is the size of 18 above that proves pessoas
        // was really stored.
        QCOMPARE(maria.permissoes.value(QStringLiteral("pessoas")), 0);
    }

    void existenteSemSenhaMantemEForaDaFaixaViraZero()
    {
        criar(QStringLiteral("chefe"), true);
        // Level 7 has no entry in the combo box, so the form shows index -1. Saving turns it into
        // 0, no access, while the 2 of pessoas passes through unchanged.
        const qint64 id = criar(QStringLiteral("recepcao"), false,
            {{QStringLiteral("vendas"), 7}, {QStringLiteral("pessoas"), 2}});
        UsuarioFicha f;
        f.abrir(id, false);
        QVERIFY(!f.editando());
        QCOMPARE(f.titulo(), QStringLiteral("Usuário: recepcao"));
        QCOMPARE(nivel(&f, QStringLiteral("vendas"))->currentIndex(), -1);
        QCOMPARE(campo(&f, "senha")->placeholderText(),
            QStringLiteral("(em branco = continua a mesma)"));
        QVERIFY(f.podeSair()); // só vendo: nunca pergunta
        botao(&f, QStringLiteral("Alterar"))->click();
        QVERIFY(f.podeSair()); // nada mudou ainda
        campo(&f, "nome")->setText(QStringLiteral("Recepção"));
        // The password fields are left blank, so the save must keep the old password, as the last
        // check confirms.
        QVERIFY(f.salvar());
        const Usuarios::Usuario u = Usuarios::carregar(id, OkExigido(), nullptr);
        QCOMPARE(u.nome, QStringLiteral("Recepção"));
        QCOMPARE(u.permissoes.value(QStringLiteral("vendas")), 0);
        QCOMPARE(u.permissoes.value(QStringLiteral("pessoas")), 2);
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("recepcao"), QStringLiteral("abc-1234")));
    }

    void cancelarDescartaEPodeSairPergunta()
    {
        criar(QStringLiteral("chefe"), true);
        const qint64 id = criar(QStringLiteral("recepcao"), false);
        UsuarioFicha f;
        f.abrir(id, true);
        campo(&f, "nome")->setText(QStringLiteral("Outro"));
        QString pergunta;
        // Cancel in the box means staying on the form, so podeSair gives false. Discard, further
        // down, gives true without saving.
        Modais::responderCaixa(QMessageBox::Cancel, nullptr, &pergunta);
        QVERIFY(!f.podeSair());
        QCOMPARE(pergunta, QStringLiteral("Há mudanças não salvas. Salvar antes de sair?"));
        Modais::responderCaixa(QMessageBox::Discard);
        QVERIFY(f.podeSair());
        // The button puts the stored values back, so the unsaved "Outro" disappears from the field
        // and never reaches the database.
        botao(&f, QStringLiteral("Cancelar"))->click();
        QVERIFY(!f.editando());
        QVERIFY(campo(&f, "nome")->text().isEmpty());
        QVERIFY(Usuarios::carregar(id, OkExigido(), nullptr).nome.isEmpty());
    }

    void cancelarNovoFechaAJanela()
    {
        auto* f = new UsuarioFicha;
        FichaDialog dlg(nullptr, f, QSize(720, 760));
        f->abrir(0, true);
        // The zero timer fires only once exec is running its event loop, so the click finds the
        // dialog open. The second timer ends with 5, which is neither Rejected nor Accepted, so
        // the comparison tells the two endings apart.
        QTimer::singleShot(0, &dlg, [&] { botao(f, QStringLiteral("Cancelar"))->click(); });
        QTimer::singleShot(15000, &dlg, [&] { dlg.done(5); }); // não fechou: falha sem travar
        const int r = dlg.exec();
        QCOMPARE(r, int(QDialog::Rejected));
    }
};

QTEST_MAIN(TstUsuariosFicha)
#include "tst_usuarios_ficha.moc"
