/*
 * Drives the users tab through its own buttons, table and dialogs and compares what it shows with
 * what Usuarios and Atividades then read back. Each test stores its users before it builds the
 * tab, then picks a row by login and clicks. The dialogs are modal, so a click does not return
 * until they close. The reaction to them is therefore armed beforehand with quando or
 * responderCaixa, and the texts it captures are compared after the click. Tests of failing reads
 * rename a table or drop a column, at a moment chosen to break one step and leave the earlier ones
 * working.
 */
#include "ApoioUsuarios.h"
#include "Atividades.h"
#include "DbLocal.h"
#include "FichaDialog.h"
#include "Modais.h"
#include "OkExigido.h"
#include "Temas.h"
#include "Usuarios.h"
#include "UsuariosAba.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>
#include <memory>

using Modais::botao;
using Modais::quando;

namespace {

// Looks the table up by type alone, so it gives the first one below w. It returns null when there
// is none, which is how a test proves that the list was not built at all.
QTableWidget* tabela(QWidget* w)
{
    return w->findChild<QTableWidget*>();
}

// The login is in column 1 and is compared whole and case-sensitively. Each row visited needs an
// item in that column, because the text is read without a null check.
int linhaDoLogin(QTableWidget* t, const QString& login)
{
    for (int i = 0; i < t->rowCount(); ++i)
        if (t->item(i, 1)->text() == login)
            return i;
    return -1;
}

// Selects by login rather than by row number, so tests do not depend on how the list is sorted.
// The login must already be in the table: otherwise linhaDoLogin gives -1 and no user row is
// picked.
void selecionar(QWidget* aba, const QString& login)
{
    QTableWidget* t = tabela(aba);
    t->selectRow(linhaDoLogin(t, login));
}

// Gives null while no modal of that class is active, so quando can use it as its condition.
// inherits also accepts derived classes: "QDialog" matches a QMessageBox too, since that is a
// QDialog.
QWidget* modalDoTipo(const char* classe)
{
    QWidget* w = QApplication::activeModalWidget();
    return w && w->inherits(classe) ? w : nullptr;
}

} // namespace

// Each private slot is one test, and slots ending in _data supply the rows for the test of the
// same name. The only state kept between calls is m_sessao, replaced before each test or data row,
// so users and login do not carry over.
class TstUsuariosAba : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApoioUsuarios::Sessao> m_sessao;

    // The password is left at the helper's default, abc-1234, which is why the tests log in with
    // it. A refused save only prints a warning, so a wrong setup shows up later, in the test's own
    // checks.
    qint64 criar(const QString& login, bool administrador, bool ativo = true,
        const QString& nome = QString())
    {
        return ApoioUsuarios::criarUsuario(login, administrador, ativo, nome);
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. When the check fails here,
    // the test body is not run, so the tests can count on an open database and nobody logged in.
    void init()
    {
        m_sessao = std::make_unique<ApoioUsuarios::Sessao>();
        QVERIFY2(m_sessao->pronta(), qPrintable(m_sessao->erro()));
    }

    // Runs even when a check made the test return early, so the logout and the release of the
    // database in the session's destructor still happen. A tab that is local to the test is
    // already gone by then.
    void cleanup() { m_sessao.reset(); }

    // Logs in as a user who is not an administrator. The list and its buttons must be absent, not
    // just hidden, and what is left is the password button and a label pointing to the
    // administrator.
    void quemNaoGerenciaSoTrocaASenha()
    {
        criar(QStringLiteral("chefe"), true);
        criar(QStringLiteral("recepcao"), false);
        QVERIFY(Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("abc-1234")));
        UsuariosAba aba;
        QVERIFY(!tabela(&aba));
        QVERIFY(!botao(&aba, QStringLiteral("Novo usuário")));
        // The tab is never shown, so isVisible would be false for every child. isVisibleTo asks
        // whether the button would appear if the tab were shown.
        QVERIFY(botao(&aba, QStringLiteral("Trocar a minha senha..."))->isVisibleTo(&aba));
        QVERIFY(aba.findChild<QLabel*>()->text().contains(QStringLiteral("<b>administrador</b>")));
    }

    // With nobody logged in the list is still offered. The password button exists, since it is
    // dereferenced here, but stays hidden because there is no current user whose password could
    // change.
    void ninguemLogadoVeAListaSemTrocarSenha()
    {
        criar(QStringLiteral("chefe"), true);
        UsuariosAba aba;
        QVERIFY(tabela(&aba));
        QCOMPARE(tabela(&aba)->rowCount(), 1);
        QVERIFY(!botao(&aba, QStringLiteral("Trocar a minha senha..."))->isVisibleTo(&aba));
        QVERIFY(botao(&aba, QStringLiteral("Novo usuário"))->width() >= 120);
    }

    // Sem a lista lida, a tabela não fica vazia como se não houvesse usuários:
    // diz que não leu, e não há linha a escolher.
    void leituraQueFalha()
    {
        criar(QStringLiteral("chefe"), true, true, QStringLiteral("Chefe"));
        QVERIFY(Usuarios::entrar(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        QSqlQuery q;
        // Renaming the table makes reads of usuarios fail while the connection stays open. It has
        // to come after the login, which needs the table, and before the tab is built, so that its
        // very first read fails.
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE usuarios RENAME TO usuarios_fora")));
        UsuariosAba aba;
        QTableWidget* t = tabela(&aba);
        QCOMPARE(t->rowCount(), 1);
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("Não foi possível ler os usuários."));
        t->selectRow(0);
        // The message takes up a real row, so selecting row 0 is a fair attempt. An id of 0 means
        // no user, and the four buttons that act on a user must stay off.
        QCOMPARE(aba.idSelecionado(), 0);
        for (const char* b : {"Exibir", "Alterar", "Histórico...", "Desativar"})
            QVERIFY(!botao(&aba, QString::fromUtf8(b))->isEnabled());
    }

    // O usuário escolhido que não se lê não abre uma ficha vazia (a de um
    // usuário novo) nem cala: cada botão diz que não leu.
    void usuarioQueNaoSeLe_data()
    {
        // Both columns are QString, so the plain literals are converted as they are streamed in.
        // The message differs by button because each one states what was not done: no form, no
        // history or no change.
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("dito");
        QTest::newRow("exibir") << "Exibir"
                                << "Não foi possível ler o usuário; a ficha não foi aberta.";
        QTest::newRow("alterar") << "Alterar"
                                 << "Não foi possível ler o usuário; a ficha não foi aberta.";
        QTest::newRow("histórico") << "Histórico..."
                                   << "Não foi possível ler o usuário; o histórico não foi aberto.";
        QTest::newRow("desativar") << "Desativar"
                                   << "Não foi possível ler o usuário; nada foi mudado.";
    }
    // Here the list is read and the row selected while the table still exists, and only then is
    // the table renamed. The click thus starts from a valid selection whose user can no longer be
    // loaded.
    void usuarioQueNaoSeLe()
    {
        // This local variable hides the botao function brought in by the using declaration, so the
        // call further down has to be written as Modais::botao.
        QFETCH(QString, botao);
        QFETCH(QString, dito);
        criar(QStringLiteral("chefe"), true);
        criar(QStringLiteral("recepcao"), false);
        UsuariosAba aba;
        selecionar(&aba, QStringLiteral("recepcao"));
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE usuarios RENAME TO usuarios_fora")));
        Modais::FechaCaixas fecha;
        Modais::botao(&aba, botao)->click();
        // Exactly one box must appear: none would mean the button kept silent, and two would mean
        // it went on after the failure. Only the start of the text is compared, so details may
        // follow it.
        QCOMPARE(fecha.vistas.size(), 1);
        QVERIFY2(
            fecha.vistas.first().texto.startsWith(dito), qPrintable(fecha.vistas.first().texto));
        // Counted under the new name, the two users created above are both still there.
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM usuarios_fora")).toInt(), 2);
    }

    void botoesSeguemASelecao()
    {
        criar(QStringLiteral("chefe"), true, true, QStringLiteral("Chefe"));
        criar(QStringLiteral("antigo"), false, false, QStringLiteral("Antigo"));
        criar(QStringLiteral("recepcao"), false, true, QStringLiteral("Recepção"));
        QVERIFY(Usuarios::entrar(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        UsuariosAba aba;
        // The pointer is taken once and kept because this button changes its text. Looking it up
        // by "Desativar" would no longer find it while it reads "Ativar".
        QPushButton* desativar = botao(&aba, QStringLiteral("Desativar"));
        for (const char* b : {"Exibir", "Alterar", "Histórico..."})
            QVERIFY(!botao(&aba, QString::fromUtf8(b))->isEnabled());
        QVERIFY(!desativar->isEnabled());
        QCOMPARE(aba.idSelecionado(), 0);

        selecionar(&aba, QStringLiteral("chefe"));
        QVERIFY(aba.idSelecionado() > 0);
        QVERIFY(botao(&aba, QStringLiteral("Exibir"))->isEnabled());
        QVERIFY(!desativar->isEnabled()); // o próprio usuário
        selecionar(&aba, QStringLiteral("antigo"));
        // antigo was created inactive, so the same button now offers the opposite action. Going on
        // to recepcao, who is active, must turn the text back.
        QVERIFY(desativar->isEnabled());
        QCOMPARE(desativar->text(), QStringLiteral("Ativar"));
        selecionar(&aba, QStringLiteral("recepcao"));
        QCOMPARE(desativar->text(), QStringLiteral("Desativar"));
    }

    // A perfil of -1 means that no profile is applied. The texts show that a profile name needs an
    // exact match: profile 1 alone reads "Atendente", but with publishing added, or with one
    // screen taken out, it reads "Personalizado".
    void colunaDoPerfil_data()
    {
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<int>("perfil");
        QTest::addColumn<bool>("publicar");
        QTest::addColumn<bool>("tirarCodigo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("administrador") << true << -1 << false << false << "★ Administrador";
        QTest::newRow("atendente") << false << 1 << false << false << "Atendente";
        QTest::newRow("consulta") << false << 2 << false << false << "Consulta";
        QTest::newRow("atendente que publica") << false << 1 << true << false << "Personalizado";
        QTest::newRow("atendente sem uma tela") << false << 1 << false << true << "Personalizado";
        QTest::newRow("nada marcado") << false << -1 << false << false << "Personalizado";
    }

    void colunaDoPerfil()
    {
        QFETCH(bool, administrador);
        QFETCH(int, perfil);
        QFETCH(bool, publicar);
        QFETCH(bool, tirarCodigo);
        QFETCH(QString, texto);
        criar(QStringLiteral("chefe"), true, true, QStringLiteral("Chefe"));
        Usuarios::Usuario u;
        u.login = QStringLiteral("alvo");
        // The profile goes in first and the row's own values after it, so they have the last word
        // whatever the profile sets. For "atendente sem uma tela", profile 1 is applied and then
        // the vendas entry is removed from the map.
        if (perfil >= 0)
            u.aplicarPerfil(perfil);
        u.administrador = administrador;
        u.publicar_anuncios = publicar;
        if (tirarCodigo)
            u.permissoes.remove(QStringLiteral("vendas"));
        QVERIFY(Usuarios::salvar(u, QStringLiteral("x-123456")));
        UsuariosAba aba;
        QTableWidget* t = tabela(&aba);
        const int i = linhaDoLogin(t, QStringLiteral("alvo"));
        QCOMPARE(t->item(i, 2)->text(), texto);
        QCOMPARE(t->item(i, 0)->text(), QStringLiteral("alvo")); // sem nome: o login
        QCOMPARE(t->item(i, 3)->text(), QStringLiteral("Ativo"));
    }

    // The names are chosen so that alphabetical order would put Ana first. Zé in row 0 therefore
    // proves that active users come before deactivated ones, regardless of name.
    void desativadoFicaCinzaEPorUltimo()
    {
        criar(QStringLiteral("chefe"), true, true, QStringLiteral("Zé"));
        criar(QStringLiteral("antigo"), false, false, QStringLiteral("Ana"));
        UsuariosAba aba;
        QTableWidget* t = tabela(&aba);
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("Zé"));
        QCOMPARE(t->item(1, 3)->text(), QStringLiteral("Desativado"));
        // The grey has to cover all four columns, not only the one with the status.
        for (int c = 0; c < 4; ++c)
            QCOMPARE(t->item(1, c)->foreground().color(), Temas::tom(Temas::Tom::Cinza));
        QVERIFY(t->columnWidth(0) >= 220 && t->columnWidth(0) <= 360);
    }

    void desativarOUltimoAdministradorRecusado()
    {
        const qint64 id = criar(QStringLiteral("chefe"), true);
        UsuariosAba aba;
        selecionar(&aba, QStringLiteral("chefe"));
        QString pergunta, aviso;
        // Two boxes follow one another here: the question, then the refusal. The answer to the
        // second is armed before Yes is clicked on the first, because the refusal would otherwise
        // wait for someone to close it.
        quando([] { return static_cast<QWidget*>(Modais::caixaAberta()); },
            [&](QWidget* w) {
                auto* c = static_cast<QMessageBox*>(w);
                pergunta = c->text();
                Modais::responderCaixa(QMessageBox::Ok, nullptr, &aviso);
                c->button(QMessageBox::Yes)->click();
            });
        botao(&aba, QStringLiteral("Desativar"))->click();
        QCOMPARE(pergunta,
            QStringLiteral("Desativar \"chefe\"?\n\nEle não entra mais no Vindara, em "
                           "nenhum computador. Dá para ativar de novo depois."));
        QCOMPARE(aviso,
            QStringLiteral("Precisa haver pelo menos um usuário administrador ativo: "
                           "marque outro antes."));
        // The refusal must leave both sides alone: the stored user is still active, and the table
        // still says so.
        QVERIFY(Usuarios::carregar(id, OkExigido(), nullptr).ativo);
        QCOMPARE(tabela(&aba)->item(0, 3)->text(), QStringLiteral("Ativo"));
    }

    // Walks one user through a declined question, a deactivation and a reactivation. Each answer
    // is armed just before its click.
    void desativarEAtivarDeNovo()
    {
        criar(QStringLiteral("chefe"), true);
        const qint64 id = criar(QStringLiteral("recepcao"), false);
        UsuariosAba aba;
        selecionar(&aba, QStringLiteral("recepcao"));
        Modais::responderCaixa(QMessageBox::No);
        botao(&aba, QStringLiteral("Desativar"))->click();
        QVERIFY(Usuarios::carregar(id, OkExigido(), nullptr).ativo);
        Modais::responderCaixa(QMessageBox::Yes);
        botao(&aba, QStringLiteral("Desativar"))->click();
        QVERIFY(!Usuarios::carregar(id, OkExigido(), nullptr).ativo);
        // The selection has to survive the reload of the list, because the next click on "Ativar"
        // acts on it without selecting again.
        QCOMPARE(aba.idSelecionado(), id); // continua selecionado
        QString pergunta;
        Modais::responderCaixa(QMessageBox::Yes, nullptr, &pergunta);
        botao(&aba, QStringLiteral("Ativar"))->click();
        QCOMPARE(pergunta, QStringLiteral("Ativar \"recepcao\" de novo?"));
        QVERIFY(Usuarios::carregar(id, OkExigido(), nullptr).ativo);
        // Deactivating and activating must not touch the password, so the one given at creation
        // still matches.
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("recepcao"), QStringLiteral("abc-1234")));
    }

    void fichaQueSalvaAtualizaALista()
    {
        criar(QStringLiteral("chefe"), true, true, QStringLiteral("Chefe"));
        criar(QStringLiteral("recepcao"), false, true, QStringLiteral("Rê"));
        UsuariosAba aba;
        selecionar(&aba, QStringLiteral("recepcao"));
        QString tituloFicha;
        // The form is recognised by its window title, so this also waits for the right user's
        // form.
        quando([] { return Modais::janela(QStringLiteral("Usuário: recepcao")); },
            [&](QWidget* d) {
                tituloFicha = d->windowTitle();
                d->findChild<QLineEdit*>(QStringLiteral("nome"))
                    ->setText(QStringLiteral("Recepção"));
                // Saving leaves the form open, which is why Fechar is clicked as well. Without it
                // the click on "Alterar" would not return.
                botao(d, QStringLiteral("Salvar"))->click();
                botao(d, QStringLiteral("Fechar"))->click();
            });
        botao(&aba, QStringLiteral("Alterar"))->click();
        QCOMPARE(tituloFicha, QStringLiteral("Usuário: recepcao"));
        QTableWidget* t = tabela(&aba);
        // The row is searched for again because the new name may move it in the list. The check
        // after it wants the current row to be recepcao still, wherever it ended up.
        QCOMPARE(t->item(linhaDoLogin(t, QStringLiteral("recepcao")), 0)->text(),
            QStringLiteral("Recepção"));
        QCOMPARE(t->item(t->currentRow(), 1)->text(), QStringLiteral("recepcao"));
    }

    // Makes three attempts in the same dialog: wrong current password, repetition that differs,
    // and everything right. The first two must leave it open with the fields usable.
    void trocarMinhaSenha()
    {
        criar(QStringLiteral("chefe"), true);
        QVERIFY(Usuarios::entrar(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        UsuariosAba aba;
        QString errada, repeticao;
        bool focoNaAtual = false, aindaAberto = false;
        quando([] { return modalDoTipo("QDialog"); },
            [&](QWidget* d) {
                // The fields are told apart by position only: 0 is the current password, 1 the new
                // one and 2 its repetition. Adding or reordering fields in the dialog breaks these
                // indexes.
                const auto campos = d->findChildren<QLineEdit*>();
                auto* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                campos.at(0)->setText(QStringLiteral("errada"));
                campos.at(1)->setText(QStringLiteral("nova-1234"));
                campos.at(2)->setText(QStringLiteral("nova-1234"));
                Modais::responderCaixa(QMessageBox::Ok, nullptr, &errada);
                ok->click();
                // After the refusal the wrong text must be selected in its own field, ready to be
                // typed over. focusWidget gives the dialog's own focus child, so the check does
                // not need the window to be active.
                focoNaAtual = d->focusWidget() == campos.at(0)
                    && campos.at(0)->selectedText() == QLatin1String("errada");
                aindaAberto = d->isVisible();
                // The current password is corrected while the repetition is made different, so the
                // second message can only be about the repetition.
                campos.at(0)->setText(QStringLiteral("abc-1234"));
                campos.at(2)->setText(QStringLiteral("outra-123"));
                Modais::responderCaixa(QMessageBox::Ok, nullptr, &repeticao);
                ok->click();
                campos.at(2)->setText(QStringLiteral("nova-1234"));
                Modais::responderCaixa(QMessageBox::Ok);
                ok->click();
            });
        botao(&aba, QStringLiteral("Trocar a minha senha..."))->click();
        QCOMPARE(errada, QStringLiteral("A senha atual não confere."));
        QVERIFY(focoNaAtual);
        QVERIFY(aindaAberto);
        QCOMPARE(repeticao, QStringLiteral("A senha nova e a repetição estão diferentes."));
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("nova-1234")));
    }

    void historicoELixeira()
    {
        criar(QStringLiteral("chefe"), true, true, QStringLiteral("Chefe"));
        // Nobody goes through Usuarios::entrar in this test. This call names chefe ahead of the
        // SQL below, and the history is expected to list that SQL's deletion as his.
        Atividades::entrou(QStringLiteral("chefe"), QStringLiteral("chefe"));
        const qint64 idPessoa = DbLocal::novoId(QStringLiteral("pessoas"));
        QSqlQuery q;
        q.prepare(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (?, 'Carla Dias')"));
        q.addBindValue(idPessoa);
        QVERIFY(q.exec());
        // The row is deleted with plain SQL and no Atividades call beside it, yet the history must
        // show it as restorable.
        q.prepare(QStringLiteral("DELETE FROM pessoas WHERE id = ?"));
        q.addBindValue(idPessoa);
        QVERIFY(q.exec());

        UsuariosAba aba;
        // No reaction is armed at this point, so a modal dialog opening here would hold up the
        // test.
        aba.mostrarHistorico(); // nada selecionado: não abre nada
        selecionar(&aba, QStringLiteral("chefe"));

        QString titulo, cabecalho, excluiu;
        int colunas = 0;
        QColor cor;
        quando([] { return modalDoTipo("QDialog"); },
            [&](QWidget* d) {
                titulo = d->windowTitle();
                auto* t = d->findChild<QTableWidget*>();
                colunas = t->columnCount();
                cabecalho = d->findChild<QLabel*>()->text();
                // Finds the deletion by the suffix that marks a line as restorable, not by its
                // position. If none has it, excluiu stays empty and the check after the click
                // fails.
                for (int i = 0; i < t->rowCount(); ++i)
                    if (t->item(i, 1)->text().endsWith(QStringLiteral("  ↩ pode restaurar"))) {
                        excluiu = t->item(i, 1)->text();
                        cor = t->item(i, 1)->foreground().color();
                    }
                d->close();
            });
        botao(&aba, QStringLiteral("Histórico..."))->click();
        QCOMPARE(titulo, QStringLiteral("Histórico: Chefe"));
        QCOMPARE(colunas, 2);
        QVERIFY2(cabecalho.startsWith(QStringLiteral("O que <b>chefe</b> fez no Vindara")),
            qPrintable(cabecalho));
        QVERIFY2(
            cabecalho.contains(QStringLiteral("(as últimas 3 atividades")), qPrintable(cabecalho));
        QVERIFY(!excluiu.isEmpty());
        QCOMPARE(cor, Temas::tom(Temas::Tom::Vermelho));

        // Lixeira: três colunas e a restauração.
        int antes = -1, depois = -1;
        QString pergunta, resposta;
        bool restaurarDesligado = false;
        quando([] { return modalDoTipo("QDialog"); },
            [&](QWidget* d) {
                auto* t = d->findChild<QTableWidget*>();
                colunas = t->columnCount();
                antes = t->rowCount();
                t->selectRow(0);
                QPushButton* restaurar = botao(d, QStringLiteral("Restaurar"));
                // This reaction is armed from inside another one, because the question opens while
                // the trash dialog is still running. It must be in place before restaurar is
                // clicked.
                quando([] { return static_cast<QWidget*>(Modais::caixaAberta()); },
                    [&](QWidget* w) {
                        auto* c = static_cast<QMessageBox*>(w);
                        pergunta = c->text();
                        Modais::responderCaixa(QMessageBox::Ok, &resposta);
                        c->button(QMessageBox::Yes)->click();
                    });
                restaurar->click();
                // Read while the dialog is still open, to prove that the list is refreshed in
                // place: one row before, none after, and with nothing left the button goes off.
                depois = t->rowCount();
                restaurarDesligado = !restaurar->isEnabled();
                d->close();
            });
        botao(&aba, QStringLiteral("Lixeira..."))->click();
        QCOMPARE(colunas, 3);
        QCOMPARE(antes, 1);
        QVERIFY2(pergunta.startsWith(QStringLiteral("Trazer de volta?\n\n")), qPrintable(pergunta));
        QCOMPARE(resposta, QStringLiteral("Restaurar"));
        QCOMPARE(depois, 0);
        QVERIFY(restaurarDesligado);
        // The person is back under the same id, so whatever refers to that id finds the row again.
        QVERIFY(Atividades::existe(QStringLiteral("pessoas"), idPessoa));
        bool restaurou = false;
        bool lido = false;
        // Restoring is itself an activity of the user. lido is checked as well, so that a failed
        // read is not mistaken for a missing entry.
        for (const Atividades::Atividade& a :
            Atividades::doUsuario(QStringLiteral("chefe"), 100, &lido))
            restaurou = restaurou || a.acao == QLatin1String("restaurou");
        QVERIFY(lido);
        QVERIFY(restaurou);
    }

    // Sem as atividades lidas, o histórico e a lixeira não se mostram vazios:
    // dizem que não leram, e nada se restaura.
    void atividadesNaoLidas_data()
    {
        QTest::addColumn<QString>("botaoDaAba");
        QTest::newRow("histórico") << "Histórico...";
        QTest::newRow("lixeira") << "Lixeira...";
    }

    void atividadesNaoLidas()
    {
        QFETCH(QString, botaoDaAba);
        criar(QStringLiteral("chefe"), true, true, QStringLiteral("Chefe"));
        UsuariosAba aba;
        selecionar(&aba, QStringLiteral("chefe"));
        // The column is dropped after the tab is built and the user selected, so only the read
        // made by the dialog fails.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("atividades"), QStringLiteral("rotulo")));
        QString cabecalho, linha;
        // The starting values are ones the checks reject, so the test also fails if the dialog
        // never opens and the reaction never runs.
        int linhas = -1;
        bool restaurarLigado = true;
        quando([] { return modalDoTipo("QDialog"); },
            [&](QWidget* d) {
                auto* t = d->findChild<QTableWidget*>();
                cabecalho = d->findChild<QLabel*>()->text();
                linhas = t->rowCount();
                // The item is tested for null so that an empty table ends in a failed comparison
                // instead of a crash.
                linha = t->item(0, 0) ? t->item(0, 0)->text() : QString();
                t->selectRow(0);
                restaurarLigado = botao(d, QStringLiteral("Restaurar"))->isEnabled();
                d->close();
            });
        botao(&aba, botaoDaAba)->click();
        QVERIFY2(cabecalho.startsWith(QStringLiteral("Não foi possível ler as atividades: ")),
            qPrintable(cabecalho));
        QCOMPARE(linhas, 1);
        QCOMPARE(linha, QStringLiteral("Não foi possível ler as atividades."));
        QVERIFY(!restaurarLigado);
    }
};

// Creates the QApplication that widgets need and runs the slots. The .moc include after it is
// required because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstUsuariosAba)
#include "tst_usuarios_aba.moc"
