// O diálogo "Vitrine da imobiliária": o domínio, o logotipo, o modelo e o envio ao site.
#include "AnunciosView.h"
#include "Apoio.h"
#include "ApoioAnuncios.h"
#include "ApoioTelasAnuncios.h"
#include "CfgApp.h"
#include "Modais.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"
#include "Respostas.h"
#include "VitrineDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Modais::botao;

// The lookup goes by object name and the callers use the result at once, so the dialog's field has
// to keep this name.
QLineEdit* campoDominio(QWidget* d)
{
    return d->findChild<QLineEdit*>(QStringLiteral("dominio"));
}

} // namespace

// One simulator serves the whole run, while init() gives a new database to each test and to each
// data row. Tests go through the view's button when what matters is what the view does once the
// dialog closes; they build a VitrineDialog directly when the dialog alone is enough.
class TstAnunciosVitrineDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Abre "Vitrine..." na tela, deixa `acao` mexer no diálogo e espera ele fechar.
    bool configurar(AnunciosView& tela, const std::function<void(VitrineDialog*)>& acao)
    {
        bool visto = false;
        // The handler is registered before the click because the click returns only after the
        // dialog has closed. That is also why capturing visto and acao by reference works. The
        // static_cast relies on the window being of the class whose meta object is passed below.
        Modais::quandoAbrir(
            [&](QWidget* w) {
                visto = true;
                acao(static_cast<VitrineDialog*>(w));
            },
            nullptr, 10000, &VitrineDialog::staticMetaObject);
        botao(&tela, QStringLiteral("Vitrine..."))->click();
        // False means that the dialog never came up and acao did not run, so callers wrap this in
        // QVERIFY before looking at what acao collected.
        return visto;
    }

private slots:
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }

    // Qt runs this before each data row as well, so what one row stores is not there for the next.
    // The database is opened first because apontar() needs both it and the simulator.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        ApoioAnuncios::apontar(*m_banco, *m_sim);
        QVERIFY(ApoioAnuncios::vitrinePronta());
    }

    // Qt also runs this after a failed test, so a dialog left open by an early return is dealt
    // with before the database goes away. The cursor check catches a busy cursor that was set and
    // not restored, which would otherwise carry over to the next test.
    void cleanup()
    {
        Modais::cancelarTodos();
        m_banco.reset();
        QVERIFY(!QApplication::overrideCursor());
    }

    void dominio_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("normal");
        QTest::newRow("vazio") << "   "
                               << "";
        QTest::newRow("com esquema, www e maiúsculas") << "HTTPS://www.Imobiliaria-Sol.example/"
                                                       << "imobiliaria-sol.example";
    }
    // Antes da primeira publicação: grava aqui e não manda nada.
    void dominio()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, normal);
        AnunciosView tela(nullptr);
        // Cleared after the view is built, so the check on /v1/anuncios/config sees only requests
        // made from here on.
        m_sim->limparPedidos();
        Respostas respostas;
        QString noCampo;
        QVERIFY(configurar(tela, [&](VitrineDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("nome"))->setText(QStringLiteral("Imob Sol"));
            campoDominio(d)->setText(digitado);
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
            // Read after the click and inside the handler, while the dialog still exists: saving
            // writes the normalized domain back into the field, and the same form must then be
            // found in the configuration.
            noCampo = campoDominio(d)->text();
        }));
        QCOMPARE(noCampo, normal);
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_dominio")), normal);
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_nome")), QStringLiteral("Imob Sol"));
        QVERIFY(respostas.pedidos.isEmpty());
        QVERIFY(!tela.estaOcupado());
        // No anuncio_slug was stored, so saving stays local. The same click in salvarManda(), with
        // a slug stored, does reach this path.
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/anuncios/config")).isEmpty());
        QVERIFY(tela.findChild<QLabel*>(QStringLiteral("rotuloVitrine"))
                    ->text()
                    .contains(QStringLiteral("criada no site ao publicar")));
    }

    void dominioRecusado()
    {
        // Shown directly rather than through the view's button, so the click on Save returns to
        // the test and the dialog's state can be examined afterwards.
        VitrineDialog d(nullptr);
        d.show();
        Respostas respostas;
        campoDominio(&d)->setText(QStringLiteral("  isto não é domínio  "));
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().titulo, QStringLiteral("Domínio próprio"));
        // The message quotes the text without the blanks typed around it.
        QCOMPARE(respostas.pedidos.first().texto,
            QStringLiteral("\"isto não é domínio\" não parece um domínio (ex.: "
                           "imobiliariasol.example), ou é um endereço do próprio Vindara. Confira, "
                           "ou deixe em branco."));
        // Visibility is what proves the dialog stayed open, since result() is 0 both for a dialog
        // not yet finished and for QDialog::Rejected. focusWidget() gives the child that holds the
        // focus within this window, even if the window is not the active one.
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), 0);
        QCOMPARE(d.focusWidget(), campoDominio(&d));
        QCOMPARE(campoDominio(&d)->placeholderText(),
            QStringLiteral("opcional, ex.: imobiliariasol.example"));
    }

    // Com a vitrine já no site, o Salvar manda logo, com a tela ocupada até a resposta.
    void salvarManda()
    {
        // A stored slug is what makes the showcase count as already on the site, so this has to be
        // written before the view and the dialog are used.
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_slug"), QStringLiteral("imob-sol")));
        AnunciosView tela(nullptr);
        Respostas respostas;
        QVERIFY(configurar(tela, [](VitrineDialog* d) {
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        }));
        // Checked before anything runs the event loop again, while the reply is still pending. The
        // QTRY below then spins the loop until the result message arrives, and by that time the
        // view must be free again.
        QVERIFY(tela.estaOcupado());
        QTRY_COMPARE_WITH_TIMEOUT(respostas.pedidos.size(), 1, 30000);
        QCOMPARE(respostas.pedidos.first().titulo, QStringLiteral("Vitrine"));
        QVERIFY(!tela.estaOcupado());
        QVERIFY(!m_sim->pedidosEm(QStringLiteral("/v1/anuncios/config")).isEmpty());
    }

    void logotipoFicaNoCancelar()
    {
        // The logo is kept in a column of meu_cadastro, so the row must exist for the dialog to
        // have somewhere to store it.
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (id) VALUES (1)"));
        QTemporaryDir pasta;
        const QString png = ApoioAnuncios::arquivoDeImagem(pasta.path(), "logo.png", 400, 200);
        AnunciosView tela(nullptr);
        Respostas respostas;
        bool comImagem = false;
        QVERIFY(configurar(tela, [&](VitrineDialog* d) {
            auto* logo = d->findChild<QLabel*>(QStringLiteral("logotipo"));
            QCOMPARE(logo->text(), QStringLiteral("sem logotipo"));
            // The answer to the file dialog is prepared first, because escolherLogotipo() asks for
            // the file and carries on with it in the same call.
            Modais::escolherArquivo(png, d);
            d->escolherLogotipo();
            comImagem = !logo->pixmap().isNull();
            // Leaving by reject() is the point of the test: the logo is stored at the moment it is
            // chosen, so cancelling does not undo it.
            d->reject();
        }));
        QVERIFY2(respostas.pedidos.isEmpty(), qPrintable(respostas.textos().join(u'|')));
        QVERIFY(comImagem);
        QVERIFY(ModelosDocumento::logotipo(OkExigido()).startsWith(QStringLiteral("data:")));
        // A second dialog has only the database to take the image from, which proves it was stored
        // and not just shown. Removing it also takes effect at once, without Save.
        VitrineDialog d(nullptr);
        auto* logo = d.findChild<QLabel*>(QStringLiteral("logotipo"));
        QVERIFY(!logo->pixmap().isNull());
        d.tirarLogotipo();
        QCOMPARE(logo->text(), QStringLiteral("sem logotipo"));
        QVERIFY(ModelosDocumento::logotipo(OkExigido()).isEmpty());
    }

    // Um logotipo que não se lê não é "sem logotipo": a janela diz que não o
    // leu, e o Salvar não apaga o que está no site.
    void logotipoQueNaoLe()
    {
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (id) VALUES (1)"));
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_slug"), QStringLiteral("imob-sol")));
        // With the row in place but the column gone, reading the logo fails instead of finding
        // none. The rest of the showcase can still be read and sent, which separates the two
        // outcomes.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), QStringLiteral("logotipo")));
        AnunciosView tela(nullptr);
        Respostas respostas;
        QString noRotulo;
        QVERIFY(configurar(tela, [&](VitrineDialog* d) {
            // Copied before Save, because the label cannot be relied on once the dialog has
            // closed.
            noRotulo = d->findChild<QLabel*>(QStringLiteral("logotipo"))->text();
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        }));
        QCOMPARE(noRotulo, QStringLiteral("não foi possível ler o logotipo"));
        QTRY_COMPARE_WITH_TIMEOUT(respostas.pedidos.size(), 1, 30000);
        QCOMPARE(respostas.pedidos.first().texto,
            QStringLiteral("A vitrine foi atualizada no site, mas o logotipo não foi: Não foi "
                           "possível ler o logotipo do escritório."));
        // The showcase itself went out, but there must be no request at all for the logo: sending
        // an empty one could wipe the image on the site.
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/anuncios/config/logotipo")).isEmpty());
    }

    // A vitrine guardada que não se lê, ao abrir o diálogo ou ao salvar: a tela
    // diz, o diálogo não abre com os padrões nem os grava por cima, e o que
    // estava guardado fica.
    void vitrineQueNaoLe_data()
    {
        // The value in "dito" is only the start of the message, compared with startsWith(), so
        // further detail may follow it.
        QTest::addColumn<bool>("aoAbrir");
        QTest::addColumn<QString>("dito");
        QTest::newRow("ao abrir") << true
                                  << "Não consegui ler a vitrine guardada:\nfalta uma tabela";
        QTest::newRow("ao salvar")
            << false << "Não consegui ler a vitrine guardada; nada foi gravado:\nfalta uma tabela";
    }
    void vitrineQueNaoLe()
    {
        QFETCH(bool, aoAbrir);
        QFETCH(QString, dito);
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (id, nome) VALUES (1, 'Nome do Cadastro')"));
        // These values let an overwrite show up at the end. The stored name, for instance, differs
        // from the one in meu_cadastro, so a save that fell back on the latter would fail the
        // comparison.
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_nome"), QStringLiteral("Imob Sol")));
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_portal"), QStringLiteral("0")));
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_modelo"), QStringLiteral("terracota")));
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_slug"), QStringLiteral("imob-sol")));
        // Hidden before the view is built, so the label has to report the failure too. In the
        // other row the table is still there and the label must not complain.
        if (aoAbrir)
            QVERIFY(Apoio::esconderConfiguracao());
        AnunciosView tela(nullptr);
        tela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tela));
        const QString rotulo = tela.findChild<QLabel*>(QStringLiteral("rotuloVitrine"))->text();
        QCOMPARE(rotulo.startsWith(QStringLiteral("Não foi possível ler a vitrine: ")), aoAbrir);
        Respostas respostas;
        // Aberto, o diálogo é salvo como veio: antes, a tabela volta (se já
        // estava fora) ou sai (se ainda estava no lugar).
        bool aberto = false;
        Modais::quandoAbrir(
            [&](QWidget* w) {
                aberto = true;
                // In the "ao abrir" row this runs only if the dialog wrongly opens; the table is
                // then put back so that a save of default values could land and be caught below.
                // In the "ao salvar" row the table goes away between a good read and the save.
                if (aoAbrir)
                    Apoio::devolverConfiguracao();
                else
                    Apoio::esconderConfiguracao();
                w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
            },
            nullptr, 10000, &VitrineDialog::staticMetaObject);
        botao(&tela, QStringLiteral("Vitrine..."))->click();
        QCOMPARE(aberto, !aoAbrir);
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().titulo, QStringLiteral("Vitrine"));
        QVERIFY2(respostas.pedidos.first().texto.startsWith(dito),
            qPrintable(respostas.pedidos.first().texto));
        QVERIFY(!tela.estaOcupado());

        // In both rows the table is hidden at this point, so it has to come back before the stored
        // values can be read.
        QVERIFY(Apoio::devolverConfiguracao());
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_nome")), QStringLiteral("Imob Sol"));
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_portal")), QStringLiteral("0"));
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_modelo")), QStringLiteral("terracota"));
        // A slug is stored, so a normal save would have sent a request; the failed read must stop
        // that as well.
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/anuncios/config")).isEmpty());
    }

    void linhasDoEndereco_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("dominioUrl");
        QTest::addColumn<QString>("texto");
        // A domain address without a showcase address produces no line: the second depends on the
        // first.
        QTest::newRow("sem vitrine") << ""
                                     << "https://imobsol.example"
                                     << "";
        QTest::newRow("só a vitrine") << "https://vitrine.example/sol"
                                      << ""
                                      << "Endereço da vitrine: https://vitrine.example/sol";
        QTest::newRow("com o domínio")
            << "https://vitrine.example/sol"
            << "https://imobsol.example"
            << "Endereço da vitrine: https://vitrine.example/sol\nNo domínio próprio: "
               "https://imobsol.example";
    }
    void linhasDoEndereco()
    {
        QFETCH(QString, url);
        QFETCH(QString, dominioUrl);
        QFETCH(QString, texto);
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_url_vitrine"), url));
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_dominio_url"), dominioUrl));
        VitrineDialog d(nullptr);
        auto* rotulo = d.findChild<QLabel*>(QStringLiteral("enderecos"));
        // The label may be missing altogether when there is nothing to show, which counts here as
        // empty text.
        QCOMPARE(rotulo ? rotulo->text() : QString(), texto);
    }

    void modelo()
    {
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_modelos_versao"), QStringLiteral("vd")));
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_modelo"), QStringLiteral("sumiu")));
        VitrineDialog d(nullptr);
        auto* resumo = d.findChild<QLabel*>(QStringLiteral("resumoModelo"));
        // Código que o catálogo não tem: mostra o primeiro e guarda o código como está.
        QCOMPARE(resumo->text(),
            QStringLiteral("<b>Clássico</b><br>Azul-marinho e dourado, cartões em grade"));
        // The size check also covers a preview that was never set, since a null pixmap measures 0
        // by 0.
        QCOMPARE(
            d.findChild<QLabel*>(QStringLiteral("previaModelo"))->pixmap().size(), QSize(144, 102));
        // Registered before escolherModelo(), which returns only after the picker has closed.
        // Cancelling must keep the unknown code rather than swap it for the first model on
        // display.
        Modais::quandoAbrir([](QWidget* w) { static_cast<QDialog*>(w)->reject(); }, &d);
        d.escolherModelo();
        QCOMPARE(d.modeloEscolhido(), QStringLiteral("sumiu"));
        Modais::quandoAbrir(
            [](QWidget* w) {
                auto* lista = w->findChild<QListWidget*>(QStringLiteral("modelos"));
                // Rows count from zero, so this is the third model, which the checks below expect
                // to be "terracota".
                lista->setCurrentRow(2);
                botao(w, QStringLiteral("Usar este modelo"))->click();
            },
            &d);
        d.escolherModelo();
        QCOMPARE(d.modeloEscolhido(), QStringLiteral("terracota"));
        QCOMPARE(resumo->text(),
            QStringLiteral("<b>Terracota</b><br>Tons de barro, lista com foto grande"));
        // The choice must also reach the data the dialog hands over, not only its summary.
        QCOMPARE(d.vitrine().modelo, QStringLiteral("terracota"));
    }
};

// The widgets need a QApplication, which this macro creates. The class is declared in a .cpp, so
// its moc output has to be included after it.
QTEST_MAIN(TstAnunciosVitrineDialog)
#include "tst_anuncios_vitrine_dialog.moc"
