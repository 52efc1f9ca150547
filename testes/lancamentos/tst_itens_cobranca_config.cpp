/*
 * Drives the settings page for charge items through its real widgets: it selects rows, clicks
 * buttons and types into dialogs, then checks the table and the database. Each test opens its own
 * test database before building the page. Dialogs and confirmation questions are met by handlers
 * set up before the click, because they are dealt with while the click is still running. The
 * signed-in user is shared state, which cleanup resets after each test.
 */
#include "Apoio.h"
#include "ItensCobrancaPainel.h"
#include "Modais.h"
#include "PermissoesTela.h"
#include "Respostas.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// A página "Itens de cobrança" das configurações, pelos widgets.
namespace {

using Apoio::texto;

// Signs in a user holding a single permission, configuracoes, at the given level. The tests that
// use it call it before the page is built.
void usuario(int nivel)
{
    Usuarios::Usuario u;
    u.id = 9;
    u.login = QStringLiteral("balcao");
    u.permissoes = {{QStringLiteral("configuracoes"), nivel}};
    Usuarios::definirAtual(u);
}

// Gives -1 when no row has that name. It reads column 0 of the rows it passes, so those cells must
// hold an item.
int linhaDoNome(QTableWidget* t, const QString& nome)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == nome)
            return r;
    return -1;
}

// The page is declared first because the other members are looked up inside it as they are
// initialised; they point to its children and live only as long as it does. The third button is
// found by the text "Desativar" and kept as a pointer, since its text later changes to "Reativar".
struct Pagina
{
    ItensCobrancaPainel p{nullptr};
    QTableWidget* tabela = p.findChild<QTableWidget*>(QStringLiteral("itens"));
    QPushButton* novo = Modais::botao(&p, QStringLiteral("Novo item..."));
    QPushButton* alterar = Modais::botao(&p, QStringLiteral("Alterar..."));
    QPushButton* terceiro = Modais::botao(&p, QStringLiteral("Desativar"));
    void escolher(const QString& nome) { tabela->selectRow(linhaDoNome(tabela, nome)); }
};

} // namespace

class TstItensCobrancaConfig : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, including failed ones, so a
    // user level set by one does not reach the next.
    void cleanup()
    {
        Modais::cancelarTodos();
        Usuarios::sair();
    }

    void celulas()
    {
        Apoio::BancoTeste banco;
        Pagina g;
        // A lower bound, so items added to the initial catalogue do not break the test.
        QVERIFY(g.tabela->rowCount() >= 13);
        const int r = linhaDoNome(g.tabela, QStringLiteral("Aluguel"));
        QCOMPARE(g.tabela->item(r, 1)->text(), QStringLiteral("o proprietário"));
        QCOMPARE(g.tabela->item(r, 2)->text(), QStringLiteral("sim"));
        QCOMPARE(g.tabela->item(r, 4)->text(), QStringLiteral("ativo"));
        // The colour name is #rrggbb and leaves out transparency, so the alpha of the background
        // is checked on its own.
        QCOMPARE(
            g.tabela->item(r, 4)->foreground().color().name(), Temas::tomNome(Temas::Tom::Verde));
        QCOMPARE(g.tabela->item(r, 4)->background().color().alpha(), 40);
        // No row has been selected yet, so there is nothing to alter or deactivate.
        QVERIFY(!g.alterar->isEnabled() && !g.terceiro->isEnabled());
    }

    // Sem o catálogo lido, a tabela não diz "nenhum item" nem deixa incluir.
    void leituraQueFalha()
    {
        Apoio::BancoTeste banco;
        usuario(2);
        // The table must be renamed before the page is built, since the page fills its list on
        // creation.
        QVERIFY(Apoio::sql("ALTER TABLE itens_cobranca RENAME TO itens_cobranca_fora"));
        Pagina g;
        QCOMPARE(g.tabela->rowCount(), 1);
        QCOMPARE(g.tabela->item(0, 0)->text(),
            QStringLiteral("Não foi possível ler os itens de cobrança."));
        QVERIFY(!g.novo->isEnabled());
        QVERIFY(!g.alterar->isEnabled() && !g.terceiro->isEnabled());
    }

    void niveis_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<bool>("novoHabilitado");
        QTest::addColumn<bool>("alterarVisivel");
        QTest::addColumn<bool>("terceiroVisivel");
        QTest::addColumn<bool>("duploCliqueAbre");
        // At level 1 the new-item button stays in place but disabled, while the other two are
        // hidden. Level 2 may add and alter; only level 3 also gets the button that deactivates.
        QTest::newRow("1") << 1 << false << false << false << false;
        QTest::newRow("2") << 2 << true << true << false << true;
        QTest::newRow("3") << 3 << true << true << true << true;
    }
    void niveis()
    {
        QFETCH(int, nivel);
        QFETCH(bool, novoHabilitado);
        QFETCH(bool, alterarVisivel);
        QFETCH(bool, terceiroVisivel);
        QFETCH(bool, duploCliqueAbre);
        Apoio::BancoTeste banco;
        usuario(nivel);
        Pagina g;
        // Applied after the page is built, because it acts on widgets that must already exist. The
        // page is then shown, as isVisible is false for any child of a hidden window.
        PermissoesTela::aplicar(&g.p, QStringLiteral("configuracoes"));
        g.p.show();
        QCOMPARE(g.novo->isEnabled(), novoHabilitado);
        QTRY_COMPARE(g.alterar->isVisible(), alterarVisivel);
        QTRY_COMPARE(g.terceiro->isVisible(), terceiroVisivel);
        g.escolher(QStringLiteral("IPTU"));
        // Set up before the signal so that a dialog which opens gets closed. At level 1 none
        // should open, and vista must stay false.
        auto dialogo = Modais::quandoAbrir([](QWidget* w) { w->close(); }, nullptr, 2000);
        emit g.tabela->cellDoubleClicked(linhaDoNome(g.tabela, QStringLiteral("IPTU")), 0);
        QCOMPARE(dialogo->vista, duploCliqueAbre);
    }

    void itemDoSistema()
    {
        Apoio::BancoTeste banco;
        Pagina g;
        for (const QString& nome : QStringList{"Aluguel", "Multa / juros"}) {
            g.escolher(nome);
            QVERIFY(g.alterar->isEnabled());
            QVERIFY(!g.terceiro->isEnabled());
            bool nota = false;
            auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
                // The label exists only to tell the user that this is a system item, so finding it
                // by object name is enough. Escape then leaves the dialog without saving.
                nota = w->findChild<QLabel*>(QStringLiteral("itemDoSistema")) != nullptr;
                QTest::keyClick(w, Qt::Key_Escape);
            });
            QTest::mouseClick(g.alterar, Qt::LeftButton);
            QVERIFY(dialogo->vista);
            QCOMPARE(dialogo->titulo, QStringLiteral("Alterar item de cobrança"));
            QVERIFY(nota);
        }
        // Called directly to get past the disabled button: "Multa / juros" is still selected from
        // the last round, and the page itself must refuse to change it.
        g.p.alternarAtivo();
        QCOMPARE(
            texto("SELECT ativo FROM itens_cobranca WHERE codigo = 'multa'"), QStringLiteral("1"));
    }

    void desativarEReativar()
    {
        Apoio::BancoTeste banco;
        Pagina g;
        g.escolher(QStringLiteral("IPTU"));
        // Kept to check that the reload after the change leaves the same row selected.
        const int linha = g.tabela->currentRow();
        Respostas respostas(1); // Não
        QTest::mouseClick(g.terceiro, Qt::LeftButton);
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().titulo, QStringLiteral("Desativar item"));
        QVERIFY(respostas.pedidos.first().texto.startsWith(QStringLiteral("Desativar \"IPTU\"? ")));
        QCOMPARE(
            texto("SELECT ativo FROM itens_cobranca WHERE codigo = 'iptu'"), QStringLiteral("1"));
        // Answer 0 confirms. The first click was answered with 1 and left the database as it was,
        // so this second click is the one that writes.
        respostas.fila = {0};
        QTest::mouseClick(g.terceiro, Qt::LeftButton);
        QCOMPARE(
            texto("SELECT ativo FROM itens_cobranca WHERE codigo = 'iptu'"), QStringLiteral("0"));
        QCOMPARE(g.tabela->currentRow(), linha);
        QCOMPARE(g.tabela->item(linha, 4)->text(), QStringLiteral("desativado"));
        QCOMPARE(g.tabela->item(linha, 4)->foreground().color().name(),
            Temas::tomNome(Temas::Tom::Ambar));
        QCOMPARE(g.terceiro->text(), QStringLiteral("Reativar"));
        // Reativar não pergunta.
        respostas.pedidos.clear();
        // Same button, now labelled "Reativar". The list of questions was emptied just before, so
        // any entry would come from this click.
        QTest::mouseClick(g.terceiro, Qt::LeftButton);
        QVERIFY(respostas.pedidos.isEmpty());
        QCOMPARE(
            texto("SELECT ativo FROM itens_cobranca WHERE codigo = 'iptu'"), QStringLiteral("1"));
        QCOMPARE(g.tabela->item(linha, 4)->text(), QStringLiteral("ativo"));
    }

    void novoPeloTeclado()
    {
        Apoio::BancoTeste banco;
        Pagina g;
        g.escolher(QStringLiteral("IPTU"));
        const int linha = g.tabela->currentRow();
        const int antes = g.tabela->rowCount();
        // The handler runs inside the click below, so it must be registered first and must end the
        // dialog itself.
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            auto* nome = w->findChild<QLineEdit*>(QStringLiteral("nome"));
            nome->setFocus();
            QTest::keyClicks(nome, QStringLiteral("Taxa de lixo"));
            w->findChild<QComboBox*>(QStringLiteral("ficaCom"))->setCurrentIndex(1);
            // Return in the name field has to save by itself; the Salvar button is never clicked
            // here.
            QTest::keyClick(nome, Qt::Key_Return);
        });
        QTest::mouseClick(g.novo, Qt::LeftButton);
        QVERIFY(dialogo->vista);
        QCOMPARE(dialogo->titulo, QStringLiteral("Novo item de cobrança"));
        QCOMPARE(g.tabela->rowCount(), antes + 1);
        // The row count from before is also the index of the new row, which is expected at the
        // end. The selection must stay on IPTU and not jump to it.
        QCOMPARE(g.tabela->item(antes, 0)->text(), QStringLiteral("Taxa de lixo"));
        QCOMPARE(g.tabela->item(antes, 1)->text(), QStringLiteral("a imobiliária"));
        QCOMPARE(g.tabela->currentRow(), linha);
        QCOMPARE(texto("SELECT COUNT(*) FROM itens_cobranca WHERE nome = 'Taxa de lixo'"),
            QStringLiteral("1"));
    }

    void nomeRepetidoFicaAberto()
    {
        Apoio::BancoTeste banco;
        Pagina g;
        Respostas respostas;
        bool aindaAberto = false;
        QString digitado;
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            auto* nome = w->findChild<QLineEdit*>(QStringLiteral("nome"));
            nome->setText(QStringLiteral("IPTU"));
            QTest::mouseClick(Modais::botao(w, QStringLiteral("Salvar")), Qt::LeftButton);
            // Recorded while the dialog is still alive and checked after it has gone; a QVERIFY in
            // here would return only from the lambda.
            aindaAberto = w->isVisible();
            digitado = nome->text();
            // The refused save leaves the dialog open, so it has to be rejected here for the click
            // that opened it to return.
            static_cast<QDialog*>(w)->reject();
        });
        const int antes = g.tabela->rowCount();
        QTest::mouseClick(g.novo, Qt::LeftButton);
        QVERIFY(dialogo->vista);
        QVERIFY(aindaAberto);
        QCOMPARE(digitado, QStringLiteral("IPTU"));
        QCOMPARE(
            respostas.textos(), QStringList{QStringLiteral("Já existe um item com esse nome.")});
        QCOMPARE(respostas.pedidos.first().titulo, QStringLiteral("Item de cobrança"));
        QCOMPARE(g.tabela->rowCount(), antes);
    }
};

// Widgets need a full QApplication, unlike the tests that run without a GUI.
QTEST_MAIN(TstItensCobrancaConfig)
#include "tst_itens_cobranca_config.moc"
