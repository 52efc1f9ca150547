// A ficha do anúncio e a grade das fotos, dirigidas pelos widgets.
#include "AnuncioFicha.h"
#include "AnuncioFotosWidget.h"
#include "ApoioAnuncios.h"
#include "ApoioFichas.h"
#include "ApoioTelasAnuncios.h"
#include "CampoValor.h"
#include "FichaDialog.h"
#include "Modais.h"
#include "PermissoesTela.h"
#include "Respostas.h"
#include "Temas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ApoioTelasAnuncios;

namespace {

using Modais::botao;

// Looks through the whole widget tree below w, by object name and type together, and gives null
// when either does not match. The name goes through fromUtf8 because some object names carry
// accents, such as "suítes". Most callers dereference the result at once, so renaming a field in
// the form crashes those tests instead of failing a check.
template <typename T> T* campo(QWidget* w, const char* nome)
{
    return w->findChild<T*>(QString::fromUtf8(nome));
}

// Responde a próxima escolha de arquivos com os nomes dados, da pasta dada.
std::shared_ptr<Modais::Caixa> escolherArquivos(const QString& pasta, const QStringList& nomes)
{
    // Only arms the answer, so it has to be called before the click that opens the dialog: the
    // tests go straight on to check results after click(), which means the dialog is dealt with
    // while the click is still running. The returned object's vista tells whether the dialog ever
    // appeared.
    return Modais::quandoAbrir(
        [pasta, nomes](QWidget* w) {
            // A window of another kind is closed rather than left open, otherwise the click that
            // opened it would never return.
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d) {
                w->close();
                return;
            }
            d->setDirectory(pasta);
            // The name field of Qt's own file dialog takes several files as quoted names separated
            // by spaces: {"x.png", "y.png"} is typed as "x.png" "y.png". The quotes also keep a
            // name containing spaces in one piece.
            QStringList aspas;
            for (const QString& n : nomes)
                aspas << QLatin1Char('"') + n + QLatin1Char('"');
            // fileNameEdit is the object name inside Qt's widget-based dialog. A native system
            // dialog has no such child, so the form must open the Qt one for this to work.
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(aspas.join(u' '));
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so QFileDialog's own version still runs and reads the typed names.
            static_cast<QDialog*>(d)->accept();
        },
        nullptr, 10000, &QFileDialog::staticMetaObject);
}

// Escolhe a pessoa pelo nome no diálogo de escolha de pessoas.
void escolherPessoa(const QString& nome)
{
    // Types the name in the search box and takes row 0 straight away, without waiting. The text
    // must therefore single out one person, and the table must already be filtered when setText
    // returns.
    Modais::quandoAbrir([nome](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("buscaEscolha"))->setText(nome);
        auto* tabela = w->findChild<QTableWidget*>(QStringLiteral("tabelaEscolha"));
        tabela->selectRow(0);
        botao(w, QStringLiteral("Escolher"))->click();
    });
}

// Escolhe o corretor da ficha pelo nome, pelo botão "Escolher...".
void escolherCorretor(AnuncioFicha* f, const QString& nome)
{
    // The answer is armed first because the click opens the dialog and does not return until
    // someone has been chosen.
    escolherPessoa(nome);
    botao(f, QStringLiteral("Escolher..."))->click();
}

// Dois corretores: 12 Bia, CRECI 1234-F; 13 Caio, sem registro.
bool doisCorretores()
{
    // The people go in before their roles, and the && skips the second insert if the first fails.
    // Caio's empty registration lets a test tell "CRECI replaced by an empty one" from "CRECI left
    // alone".
    return Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (12, 'Bia Corretora'), (13, "
                      "'Caio Sem Registro')")
        && Apoio::sql("INSERT INTO pessoa_papeis (id_pessoa, papel, registro) VALUES (12, "
                      "'corretor', '1234-F'), (13, 'corretor', '')");
}

QStringList ordemDaGrade(AnuncioFicha& f)
{
    // Each grid item keeps its photo id under Qt::UserRole, so this gives the order on screen.
    // Comparing it with ordemGravada shows whether the screen and the database agree.
    QStringList r;
    QListWidget* g = f.findChild<AnuncioFotosWidget*>()->grade();
    for (int i = 0; i < g->count(); ++i)
        r << g->item(i)->data(Qt::UserRole).toString();
    return r;
}

QStringList ordemGravada(qint64 id)
{
    // Loads the ad again from the database on each call, so it sees what was really written and
    // not what the form holds in memory.
    QStringList r;
    for (const auto& f : Anuncios::carregar(id).fotos)
        r << f.id;
    return r;
}

} // namespace

// Each test gets a new database holding property 5, a new network manager and a new image folder
// from init, while the simulator is started once and serves them all. A test that changes the
// simulator's replies or delays therefore puts them back before it ends. Two helpers prepare the
// ground: comFotos saves an ad with photos and publicado marks it as being on the site. Then abrir
// builds the form, the test clicks its widgets, and the result is read from the database, the
// boxes shown and the requests received.
class TstAnunciosFicha : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // The forms receive this as a raw pointer and the test keeps ownership, so a form has to be
    // destroyed before the manager is.
    std::unique_ptr<QNetworkAccessManager> m_rede;
    // Holds the images a test "picks" from disk.
    std::unique_ptr<QTemporaryDir> m_origem;

    QString foto(const QString& nome, int lado, QColor cor)
    {
        // Images are 4:3 with lado as the longer side: 400 gives 400 x 300 and 1600 gives 1600 x
        // 1200. The longer side is what the small-photo warning measures.
        return ApoioAnuncios::arquivoDeImagem(m_origem->path(), nome, lado, lado * 3 / 4, cor);
    }
    // Um anúncio gravado com `n` fotos de cores diferentes.
    QStringList comFotos(int n)
    {
        // No ad exists yet at this point, so carregar returns a draft for property 5, which is
        // then completed and saved before the photos are attached to it. The rent is in centavos:
        // 150000 is 1500.00.
        Anuncios::Anuncio a = Anuncios::carregar(5);
        a.titulo = QStringLiteral("Apartamento no Centro");
        a.valor_aluguel = 150000;
        // An empty list makes the callers' check on the number of photos fail at the setup, not
        // later at some unrelated line.
        if (!Anuncios::salvar(a))
            return {};
        QStringList ids;
        // The hue grows by 17 per photo and fromHsv accepts up to 359. The largest set used here
        // has 19 photos and ends at 18 * 17 = 306; from the 23rd photo on (22 * 17 = 374) the
        // colour would be invalid.
        for (int i = 0; i < n; ++i)
            ids << Anuncios::importarFoto(
                5, foto(QStringLiteral("f%1.png").arg(i), 400, QColor::fromHsv(i * 17, 200, 200)));
        return ids;
    }
    bool publicado(const QString& enviado = QStringLiteral("2020-01-01 00:00:00"))
    {
        // Writes the published state straight into the table, with no request to the simulator. An
        // UPDATE that matches no row changes nothing, so the ad must have been saved by comFotos
        // first. The old sending date makes edits done by the test count as later than the last
        // upload.
        return Apoio::sql(QStringLiteral("UPDATE anuncios SET situacao = 'publicado', codigo = "
                                         "'A-1', situacao_servidor = 'no_ar', enviado_em = ? "
                                         "WHERE id_imovel = 5"),
            {enviado});
    }
    std::unique_ptr<AnuncioFicha> abrir(
        bool editar, const QString& tela = QStringLiteral("anuncios"))
    {
        // The form has no parent, so the unique_ptr is its only owner. It is never shown either,
        // which is why the tests ask isHidden() and not isVisible(): a child of an unshown window
        // is never visible, but isHidden() still tells whether it was hidden on purpose.
        auto f = std::make_unique<AnuncioFicha>(m_rede.get(), nullptr);
        PermissoesTela::aplicar(f.get(), tela);
        f->carregar(5, editar);
        return f;
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs this once before the first test, and a failure here skips all the others.
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }

    void init()
    {
        // Runs again for every test and every data row. The database is opened first, then the
        // program is pointed at it and at the simulator, and only then can the showcase settings
        // and the property be written.
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        ApoioAnuncios::apontar(*m_banco, *m_sim);
        QVERIFY(ApoioAnuncios::vitrinePronta());
        // Property 5 is the id that the helpers and tests use literally. It has no ad yet, so a
        // test that does not call comFotos starts with a new ad.
        QVERIFY(ApoioAnuncios::imovel(5, QStringLiteral("apartamento"), QStringLiteral("Centro"),
            QStringLiteral("Florianópolis"), QStringLiteral("88010-001")));
        m_rede = std::make_unique<QNetworkAccessManager>();
        m_origem = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // Runs after failed tests too. An answer armed for a dialog that never opened, as in
        // tituloVazio, must not be left waiting to answer a dialog of the next test.
        Modais::cancelarTodos();
        // The logged-in user is global state; without this, the restricted user of one test would
        // decide which buttons the next one sees.
        Usuarios::sair();
        // May already be null, as after respostaDepoisDaFicha; resetting an empty pointer does
        // nothing.
        m_rede.reset();
        m_origem.reset();
        m_banco.reset();
        // The override cursor belongs to the whole application, so a wait cursor left by a form
        // that did not restore it is caught in the very test that caused it.
        QVERIFY(!QApplication::overrideCursor());
    }

    void modos()
    {
        auto f = abrir(false);
        // Seventeen widgets that must follow the editing mode: fifteen fields and the two broker
        // buttons. The description is left out because it follows a different rule, checked below.
        const QList<QWidget*> campos
            = {campo<QLineEdit>(f.get(), "titulo"), campo<QComboBox>(f.get(), "tipo"),
                campo<QComboBox>(f.get(), "finalidade"), campo<CampoValor>(f.get(), "aluguel"),
                campo<CampoValor>(f.get(), "condominio"), campo<CampoValor>(f.get(), "iptu"),
                campo<QSpinBox>(f.get(), "quartos"), campo<QSpinBox>(f.get(), "suítes"),
                campo<QSpinBox>(f.get(), "banheiros"), campo<QSpinBox>(f.get(), "vagas"),
                campo<QDoubleSpinBox>(f.get(), "area"), campo<QComboBox>(f.get(), "negocio"),
                campo<CampoValor>(f.get(), "venda"), campo<QLineEdit>(f.get(), "pacote"),
                campo<QLineEdit>(f.get(), "creci"), botao(f.get(), QStringLiteral("Escolher...")),
                botao(f.get(), QStringLiteral("Sem corretor"))};
        QStringList marcas;
        for (QCheckBox* c : f->findChildren<QCheckBox*>())
            marcas << c->text();
        // The totals are fixed on purpose: 17 listed widgets plus 4 check boxes make 21. A new
        // check box in the form breaks this count until it is taken into account here.
        QCOMPARE(marcas.size(), 4);
        QCOMPARE(campos.size() + marcas.size(), 21);
        for (const bool editar : {false, true}) {
            f->definirEdicao(editar);
            // The null test comes first so that a renamed field fails with "?" as its message
            // instead of crashing.
            for (QWidget* w : campos)
                QVERIFY2(w && w->isEnabled() == editar, w ? qPrintable(w->objectName()) : "?");
            for (QCheckBox* c : f->findChildren<QCheckBox*>())
                QCOMPARE(c->isEnabled(), editar);
            auto* d = campo<QPlainTextEdit>(f.get(), "descricao");
            // The description becomes read-only instead of disabled, because a disabled text box
            // could not be scrolled or have its text selected while the ad is only being viewed.
            QVERIFY(d->isEnabled());
            QCOMPARE(d->isReadOnly(), !editar);
            QCOMPARE(botao(f.get(), QStringLiteral("Alterar"))->isHidden(), editar);
            QCOMPARE(botao(f.get(), QStringLiteral("Salvar"))->isHidden(), !editar);
            QCOMPARE(botao(f.get(), QStringLiteral("Cancelar"))->isHidden(), !editar);
        }
        QVERIFY(
            campo<QLabel>(f.get(), "situacao")->text().startsWith(QStringLiteral("Anúncio novo")));
        // Holds because the property created in init has nothing filled in beyond rooms and area.
        // Extra data in that helper would change the sentence.
        QVERIFY(campo<QLabel>(f.get(), "resumo")
                    ->text()
                    .contains(QStringLiteral("nada além dos cômodos e da área.")));
        // The test never types an area, so 55.5 comes from the property's record and must survive
        // both mode changes without rounding.
        QCOMPARE(campo<QDoubleSpinBox>(f.get(), "area")->value(), 55.5);
    }

    // Enter em cada campo não salva, não publica e não abre nada.
    void enterNosCampos()
    {
        // A plain pointer here, unlike in abrir, because the form is placed inside the dialog. The
        // dialog matters to the test: Enter in a QDialog presses its default button, and that is
        // how a field could save by accident.
        auto* ficha = new AnuncioFicha(m_rede.get(), nullptr);
        FichaDialog dialogo(nullptr, ficha, QSize(900, 820));
        ficha->carregar(5, true);
        campo<QLineEdit>(ficha, "titulo")->setText(QStringLiteral("Apartamento com sacada"));
        dialogo.show();
        // Key presses need a window that is really on screen, so the test waits for it before
        // starting.
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        Respostas respostas;
        Modais::FechaCaixas janelas;
        QString falha;
        const int apertados = ApoioFichas::enterEmCadaCampo(
            &dialogo, nullptr,
            [&] {
                // The state that must hold while Enter goes from field to field: no message box,
                // no other window, no ad in the database, still editing and the dialog still open.
                // The title is filled in beforehand so that an accidental save would succeed and
                // be noticed.
                return respostas.pedidos.isEmpty() && janelas.vistas.isEmpty()
                    && !Anuncios::carregar(5).existe && ficha->editando() && dialogo.isVisible();
            },
            &falha);
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
        // Guards against an empty success: if the walk found no fields to press Enter in, there
        // would be no failure to report either.
        QVERIFY(apertados >= 5);
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/anuncios")).isEmpty());
    }

    void niveisNaFicha_data()
    {
        // The permission to publish is separate from the level: the level 3 row may change
        // everything and still loses the button that sends to the site. The lists hold button
        // texts, so rewording a button means changing them here.
        QTest::addColumn<int>("nivel");
        QTest::addColumn<bool>("publicar");
        QTest::addColumn<QStringList>("escondidos");
        QTest::newRow("nível 1") << 1 << false
                                 << QStringList{"Alterar", "Baixar as fotos do site", "Escolher...",
                                        "Atualizar no site", "Pôr fotos...", "Salvar",
                                        "Sem corretor", "Tirar a foto", "Usar como capa"};
        QTest::newRow("nível 2") << 2 << true << QStringList{"Tirar a foto"};
        QTest::newRow("nível 3 sem publicar") << 3 << false << QStringList{"Atualizar no site"};
    }
    void niveisNaFicha()
    {
        QFETCH(int, nivel);
        QFETCH(bool, publicar);
        QFETCH(QStringList, escondidos);
        // The ad gets a photo, a broker and the published state so that the form has its own
        // reason to show every button. Whatever is hidden afterwards is hidden by permission.
        QCOMPARE(comFotos(1).size(), 1);
        // Com corretor e no site: a ficha mesma mostraria todos os botões ao alterar.
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (12, 'Bia Corretora')"));
        // No WHERE is needed, since the new database holds a single ad.
        QVERIFY(Apoio::sql("UPDATE anuncios SET id_corretor = 12"));
        QVERIFY(publicado());
        // The user is set before the form is built and the permissions applied, so both already
        // work with the right level.
        Usuarios::definirAtual(usuario(nivel, publicar));
        auto* ficha = new AnuncioFicha(m_rede.get(), nullptr);
        FichaDialog dialogo(nullptr, ficha, QSize(900, 820));
        PermissoesTela::aplicar(ficha, QStringLiteral("anuncios"));
        ficha->carregar(5, true);
        dialogo.show();
        // Despite its name, this gathers the buttons that are hidden. "Alterar" is skipped because
        // the form hides it itself while editing, whatever the level. Sorting removes the
        // dependence on the order in which the buttons were created, and joining gives one string
        // that reads well when the comparison fails.
        const auto vistos = [ficha] {
            QStringList r;
            for (QPushButton* b : ficha->findChildren<QPushButton*>())
                if (b->isHidden() && b->text() != QLatin1String("Alterar"))
                    r << b->text();
            r.sort();
            return r.join(u'|');
        };
        // Matches the exception made in the lambda: level 1 lists "Alterar", which is never
        // collected, so the nine names of that row become eight.
        escondidos.removeAll(QStringLiteral("Alterar"));
        escondidos.sort();
        // A trava esconde de novo, no laço de eventos, o que a ficha mostrar.
        QTRY_COMPARE(vistos(), escondidos.join(u'|'));
        // Leaving the editing mode stays possible at every level, even when nothing can be saved.
        QVERIFY(!botao(ficha, QStringLiteral("Cancelar"))->isHidden());
    }

    void negocio_data()
    {
        // The first column is the data stored in the combo item, not the text on screen; the other
        // two say which prices should appear.
        QTest::addColumn<QString>("negocio");
        QTest::addColumn<bool>("aluguel");
        QTest::addColumn<bool>("venda");
        QTest::newRow("venda") << "venda" << false << true;
        QTest::newRow("aluguel") << "aluguel" << true << false;
        QTest::newRow("os dois") << "aluguel_venda" << true << true;
    }
    void negocio()
    {
        QFETCH(QString, negocio);
        QFETCH(bool, aluguel);
        QFETCH(bool, venda);
        auto f = abrir(true);
        auto* c = campo<QComboBox>(f.get(), "negocio");
        // If the value is not in the list, findData gives -1 and the combo is left with no
        // selection, so the visibility checks below would run on an empty choice.
        c->setCurrentIndex(c->findData(negocio));
        QCOMPARE(campo<CampoValor>(f.get(), "aluguel")->isHidden(), !aluguel);
        QCOMPARE(campo<CampoValor>(f.get(), "venda")->isHidden(), !venda);
        // The package field goes with the sale price: hidden for "aluguel", shown for "venda" and
        // "aluguel_venda". The condominium fee does not depend on the choice.
        QCOMPARE(campo<QLineEdit>(f.get(), "pacote")->isHidden(), !venda);
        QVERIFY(!campo<CampoValor>(f.get(), "condominio")->isHidden());
    }

    void corretor()
    {
        QVERIFY(doisCorretores());
        auto f = abrir(true);
        auto* creci = campo<QLineEdit>(f.get(), "creci");
        auto* nome = campo<QLabel>(f.get(), "corretor");
        // Without a broker the form says who the contact is and hides the CRECI, which would have
        // nobody to belong to.
        QCOMPARE(nome->text(), QStringLiteral("(nenhum: o contato é a imobiliária)"));
        QVERIFY(creci->isHidden());
        escolherCorretor(f.get(), QStringLiteral("Bia"));
        // Choosing a broker copies the registration from the person's record into the field, where
        // it can still be edited for this ad.
        QCOMPARE(creci->text(), QStringLiteral("1234-F"));
        QVERIFY(!creci->isHidden());
        QVERIFY(nome->text().contains(QStringLiteral("Bia Corretora")));
        // A mesma pessoa de novo: o CRECI digitado fica.
        creci->setText(QStringLiteral("9999-J"));
        escolherCorretor(f.get(), QStringLiteral("Bia"));
        QCOMPARE(creci->text(), QStringLiteral("9999-J"));
        // Outra pessoa: o registro dela, mesmo vazio.
        escolherCorretor(f.get(), QStringLiteral("Caio"));
        // If the old text were kept when the new registration is empty, Caio would appear with
        // Bia's 9999-J.
        QCOMPARE(creci->text(), QString());
        QCOMPARE(f->anuncioDaFicha().id_corretor, 13);
        // Sem corretor: o CRECI não vai.
        escolherCorretor(f.get(), QStringLiteral("Bia"));
        botao(f.get(), QStringLiteral("Sem corretor"))->click();
        QVERIFY(creci->isHidden());
        // anuncioDaFicha gives the ad as the form has it now, without saving. Id 0 means no
        // broker, and the CRECI leaves together with the broker.
        QCOMPARE(f->anuncioDaFicha().id_corretor, 0);
        QCOMPARE(f->anuncioDaFicha().corretor_creci, QString());
    }

    // O CRECI que não se lê do cadastro: a ficha diz isso e fica com o corretor e o
    // CRECI que tinha, em vez de pôr outro corretor com o CRECI em branco.
    void creciQueNaoLe_data()
    {
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<QString>("digitado");
        // The two cases that need the register: a different person, and the same person once the
        // field has been emptied. With the same person and a filled field the typed text stays, as
        // the test corretor shows.
        QTest::newRow("outro corretor") << "Caio"
                                        << "1234-F";
        QTest::newRow("o mesmo, com o CRECI apagado") << "Bia"
                                                      << "";
    }
    void creciQueNaoLe()
    {
        QFETCH(QString, escolhido);
        QFETCH(QString, digitado);
        QVERIFY(doisCorretores());
        auto f = abrir(true);
        auto* creci = campo<QLineEdit>(f.get(), "creci");
        auto* nome = campo<QLabel>(f.get(), "corretor");
        escolherCorretor(f.get(), QStringLiteral("Bia"));
        QCOMPARE(creci->text(), QStringLiteral("1234-F"));
        const QString antes = nome->text();
        creci->setText(digitado);
        // The column goes away only after Bia was chosen normally, so the first reading works and
        // the second fails. Removed earlier, the form would have no previous broker to keep.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("pessoa_papeis"), QStringLiteral("registro")));
        Respostas respostas;
        escolherCorretor(f.get(), escolhido);
        // Nothing may change halfway: the field, the name on screen and the ad the form would save
        // all stay with Bia, id 12, and with the text that was typed.
        QCOMPARE(creci->text(), digitado);
        QCOMPARE(nome->text(), antes);
        QCOMPARE(f->anuncioDaFicha().id_corretor, 12);
        QCOMPARE(f->anuncioDaFicha().corretor_creci, digitado);
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().icone, QMessageBox::Warning);
        // Only the start is compared, which leaves room for the reason of the failure after it.
        QVERIFY2(respostas.pedidos.first().texto.startsWith(
                     QStringLiteral("Não foi possível ler o CRECI do corretor no cadastro; o "
                                    "corretor e o CRECI do anúncio ficaram como estavam.")),
            qPrintable(respostas.pedidos.first().texto));
    }

    void tituloVazio()
    {
        auto f = abrir(true);
        Respostas respostas;
        // Three spaces, not an empty text: a title made only of blanks has to be refused as well.
        campo<QLineEdit>(f.get(), "titulo")->setText(QStringLiteral("   "));
        botao(f.get(), QStringLiteral("Salvar"))->click();
        QCOMPARE(respostas.textos(), QStringList{QStringLiteral("Escreva o título do anúncio.")});
        QVERIFY(f->editando());
        QVERIFY(!Anuncios::carregar(5).existe);

        // "Pôr fotos..." num anúncio novo sem título: salva calado, não abre arquivo.
        f->definirEdicao(false);
        // Armed only to prove that it is not used: vista staying false means the file dialog never
        // opened.
        auto arquivos = Modais::escolherArquivo(QString(), nullptr);
        botao(f.get(), QStringLiteral("Pôr fotos..."))->click();
        // Still the single box from the first attempt. The silent save refuses without a second
        // message and takes the form back to editing, where the title can be filled in.
        QCOMPARE(respostas.pedidos.size(), 1);
        QVERIFY(f->editando());
        QVERIFY(!arquivos->vista);
        QVERIFY(!Anuncios::carregar(5).existe);
    }

    void porFotosNoAnuncioNovoSalvaAntes()
    {
        auto f = abrir(true);
        campo<QLineEdit>(f.get(), "titulo")->setText(QStringLiteral("Apartamento 2 quartos"));
        // 1600 is above the 1280 pixels the program recommends; a smaller image would enter but
        // bring up a report, and the check for no boxes would fail.
        foto("grande.png", 1600, Qt::red);
        auto arquivos = escolherArquivos(m_origem->path(), {"grande.png"});
        Respostas respostas;
        QSignalSpy mudou(f.get(), &AnuncioFicha::mudou);
        botao(f.get(), QStringLiteral("Pôr fotos..."))->click();
        QVERIFY(arquivos->vista);
        QVERIFY(respostas.pedidos.isEmpty()); // entrou inteira: nenhum relatório
        // Photos belong to a saved ad, so the button first saves the new one with the typed title
        // and then imports the file.
        QCOMPARE(Anuncios::carregar(5).titulo, QStringLiteral("Apartamento 2 quartos"));
        QCOMPARE(Anuncios::carregar(5).fotos.size(), 1);
        QVERIFY(f->editando()); // a gravação calada não tira do modo de alterar
        // One signal for the silent save and one for the photo that came in.
        QCOMPARE(mudou.count(), 2);
    }

    void salvarEAtualizar_data()
    {
        QTest::addColumn<bool>("podePublicar");
        QTest::newRow("quem pode publicar") << true;
        QTest::newRow("quem não pode") << false;
    }
    void salvarEAtualizar()
    {
        QFETCH(bool, podePublicar);
        QCOMPARE(comFotos(1).size(), 1);
        QVERIFY(publicado());
        Usuarios::definirAtual(usuario(3, podePublicar));
        auto f = abrir(true);
        campo<QLineEdit>(f.get(), "titulo")->setText(QStringLiteral("Apartamento reformado"));
        Respostas respostas;
        botao(f.get(), QStringLiteral("Salvar"))->click();
        // Editing ends as soon as the ad is saved locally, before the site has answered.
        QVERIFY(!f->editando());
        if (podePublicar) {
            // With permission the form is busy until the reply comes, and the single message
            // appears only then, hence the wait of up to 30 seconds. Without permission the
            // message is already there when the click returns.
            QVERIFY(f->ocupado());
            QTRY_COMPARE_WITH_TIMEOUT(respostas.pedidos.size(), 1, 30000);
            QCOMPARE(
                respostas.textos(), QStringList{QStringLiteral("Salvo e atualizado no site.")});
            QVERIFY(!campo<QLabel>(f.get(), "situacao")->text().contains(QStringLiteral("Mudou")));
        } else {
            QCOMPARE(respostas.pedidos.size(), 1);
            QCOMPARE(respostas.pedidos.first().titulo, QStringLiteral("Anúncio"));
            QVERIFY(respostas.pedidos.first().texto.startsWith(QStringLiteral("Salvo aqui.")));
            // The expected text goes through Temas::legivelNoHtml, so the check uses the colour
            // that function returns and not the one written here.
            QVERIFY(campo<QLabel>(f.get(), "situacao")
                        ->text()
                        .contains(Temas::legivelNoHtml(
                            QStringLiteral("<span style='color:#b08900'>Mudou depois de "
                                           "publicado"))));
            // Being unable to publish means that no request leaves at all, not that the server
            // refuses one.
            QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/anuncios/5")).isEmpty());
        }
        QCOMPARE(Anuncios::carregar(5).titulo, QStringLiteral("Apartamento reformado"));
    }

    void falhasDoSite_data()
    {
        QTest::addColumn<bool>("jaPublicado");
        QTest::newRow("primeira publicação") << false;
        QTest::newRow("atualização") << true;
    }
    void falhasDoSite()
    {
        QFETCH(bool, jaPublicado);
        QCOMPARE(comFotos(1).size(), 1);
        if (jaPublicado)
            QVERIFY(publicado());
        // The error reply is set up before the form opens, so the very first request already finds
        // it.
        m_sim->roteirizar(QStringLiteral("/v1/anuncios/5"),
            Simulador::Resposta::json({{"erro", "erro_interno"}}, 500), -1);
        auto f = abrir(true);
        campo<QLineEdit>(f.get(), "titulo")->setText(QStringLiteral("Outro título"));
        Respostas respostas;
        QSignalSpy mudou(f.get(), &AnuncioFicha::mudou);
        // An ad already on the site is sent again by saving; one that never went up needs the
        // "Publicar" button. Both paths save locally before contacting the site.
        if (jaPublicado)
            botao(f.get(), QStringLiteral("Salvar"))->click();
        else
            botao(f.get(), QStringLiteral("Publicar"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(respostas.pedidos.size(), 1, 30000);
        const Caixas::Pedido p = respostas.pedidos.first();
        QCOMPARE(p.icone, QMessageBox::Warning);
        const QString prefixo = QStringLiteral("Salvo aqui, mas o site NÃO foi atualizado");
        // The "saved here, but the site was not updated" opening is only right for an ad that is
        // already on the site. For a first publication the test asks for some other non-empty
        // text.
        QCOMPARE(p.texto.startsWith(prefixo), jaPublicado);
        QVERIFY(!p.texto.isEmpty());
        // The site's failure does not undo the local save.
        QCOMPARE(Anuncios::carregar(5).titulo, QStringLiteral("Outro título"));
        QCOMPARE(mudou.count(), 2); // a gravação e a resposta
        QVERIFY(!f->ocupado());
        // The simulator is shared by all the tests, so a leftover error 500 would break the next
        // one that publishes.
        m_sim->limparRoteiro();
    }

    void podeSair_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("sai");
        QTest::addColumn<bool>("gravou");
        // The number is the position of the answer among the box's buttons: 0 is Salvar, 1 is
        // Descartar and 2 is Cancelar. Changing the order of the buttons means changing these
        // rows.
        QTest::newRow("Salvar") << 0 << true << true;
        QTest::newRow("Descartar") << 1 << true << false;
        QTest::newRow("Cancelar") << 2 << false << false;
    }
    void podeSair()
    {
        QFETCH(int, resposta);
        QFETCH(bool, sai);
        QFETCH(bool, gravou);
        // Zero photos still saves the ad, with a rent of 150000, which is the value expected later
        // when the change is not kept.
        QCOMPARE(comFotos(0).size(), 0);
        auto f = abrir(false);
        Respostas respostas;
        // The question appears only when both conditions hold, editing and having changes; these
        // first calls take each one away in turn.
        QVERIFY(f->podeSair()); // vendo: nem pergunta
        f->definirEdicao(true);
        QVERIFY(!f->temMudancas());
        QVERIFY(f->podeSair()); // sem mudanças
        QVERIFY(respostas.pedidos.isEmpty());
        // Um centavo muda; a área lida de volta não.
        campo<CampoValor>(f.get(), "aluguel")->setCentavos(150001);
        QVERIFY(f->temMudancas());
        respostas.fila = {resposta};
        QCOMPARE(f->podeSair(), sai);
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().texto,
            QStringLiteral("O anúncio tem mudanças que não foram salvas."));
        QCOMPARE(
            respostas.pedidos.first().botoes, (QStringList{"Salvar", "Descartar", "Cancelar"}));
        // One centavo tells the outcomes apart: 150001 only after Salvar, 150000 after Descartar
        // or Cancelar. Editing goes on only after Cancelar.
        QCOMPARE(Anuncios::carregar(5).valor_aluguel, gravou ? 150001 : 150000);
        QCOMPARE(f->editando(), resposta == 2);
    }

    void novoSemGravarECancelar()
    {
        auto f = abrir(true);
        Respostas respostas;
        respostas.fila = {2};
        // No field was touched, yet the form asks: a new ad that was never saved would be lost by
        // leaving.
        QVERIFY(!f->podeSair());
        QCOMPARE(
            respostas.textos(), QStringList{QStringLiteral("O anúncio novo ainda não foi salvo.")});
        QSignalSpy terminou(f.get(), &TelaBase::terminou);
        botao(f.get(), QStringLiteral("Cancelar"))->click();
        // With no saved version to go back to, cancelling a new ad ends the screen instead of
        // returning to viewing. After that podeSair lets it go.
        QCOMPARE(terminou.count(), 1);
        QVERIFY(f->podeSair());
    }

    // O anúncio novo que não leu o último contrato não é salvo com o aluguel em
    // zero: a ficha diz o que não leu e Salvar recusa.
    void anuncioLidoEmParteNaoSalva()
    {
        QVERIFY(Apoio::sql("INSERT INTO contratos (id, id_imovel, valor_aluguel, situacao) "
                           "VALUES (1, 5, 1800, 'encerrado')"));
        // Renaming the table makes the query fail, which is different from finding no contract. A
        // contract with a rent of 1800 is there, so showing zero would be wrong.
        QVERIFY(Apoio::sql("ALTER TABLE contratos RENAME TO contratos_fora"));
        Respostas respostas;
        auto f = abrir(true);
        const QString situacao = campo<QLabel>(f.get(), "situacao")->text();
        QVERIFY2(situacao.startsWith(QStringLiteral("<b>Não foi possível ler o anúncio "
                                                    "inteiro</b> (o último contrato do imóvel: ")),
            qPrintable(situacao));
        // Calls salvar directly, so the refusal is proved in the method itself and does not depend
        // on a button being disabled.
        QVERIFY(!f->salvar(true));
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().icone, QMessageBox::Warning);
        QVERIFY2(respostas.pedidos.first().texto.startsWith(
                     QStringLiteral("Não foi possível ler o anúncio inteiro; nada foi salvo.")),
            qPrintable(respostas.pedidos.first().texto));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM anuncios").toInt(), 0);
    }

    // O resto do cadastro que não se lê: a ficha diz isso, não "nada além".
    void resumoQueNaoLe()
    {
        // Gives the property two living rooms, something the summary should mention. If the failed
        // reading passed for an empty one, the form would claim there is nothing more.
        QVERIFY(Apoio::sql("UPDATE imoveis SET salas = 2 WHERE id = 5"));
        QVERIFY(Apoio::tirarColuna(QStringLiteral("imoveis"), QStringLiteral("obra_pct")));
        auto f = abrir(false);
        const QString resumo = campo<QLabel>(f.get(), "resumo")->text();
        QVERIFY2(resumo.contains(
                     QStringLiteral("(não foi possível ler o resto do cadastro do imóvel): ")),
            qPrintable(resumo));
        QVERIFY2(!resumo.contains(QStringLiteral("nada além")), qPrintable(resumo));
    }

    // As fotos que não se leem: a grade diz isso, e nada se grava nem se
    // publica daqui.
    void fotosQueNaoLeem()
    {
        QCOMPARE(comFotos(1).size(), 1);
        QVERIFY(publicado());
        // The photo and the published state are written before the column is removed, since both
        // need the table whole.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("anuncio_fotos"), QStringLiteral("capa")));
        auto f = abrir(false);
        const QString rotulo = campo<QLabel>(f.get(), "rotuloFotos")->text();
        QVERIFY2(rotulo.startsWith(QStringLiteral(
                     "Não foi possível ler o anúncio inteiro (as fotos do anúncio: ")),
            qPrintable(rotulo));
        // These buttons are disabled, not hidden, and each one would write to the ad or send it
        // based on a photo list that was not read.
        for (const char* b :
            {"Alterar", "Atualizar no site", "Pôr fotos...", "Baixar as fotos do site"})
            QVERIFY2(!botao(f.get(), QString::fromUtf8(b))->isEnabled(), b);
    }

    // Sem ler os contratos, a ficha diz que não leu a locação e não publica sem
    // a pergunta do alugado.
    void locacaoQueNaoLe()
    {
        QCOMPARE(comFotos(1).size(), 1);
        QVERIFY(alugar(5));
        // The lease exists, but without this table it cannot be read. The form must neither claim
        // the property is free nor stay quiet about it.
        QVERIFY(Apoio::sql("ALTER TABLE contrato_pessoas RENAME TO contrato_pessoas_fora"));
        Respostas respostas;
        auto f = abrir(false);
        const QString cabecalho = campo<QLabel>(f.get(), "cabecalho")->text();
        QVERIFY2(cabecalho.endsWith(QStringLiteral(" · (não foi possível ler se está alugado)")),
            qPrintable(cabecalho));
        botao(f.get(), QStringLiteral("Publicar"))->click();
        // One box about the lease appears and the publication stops there: the form is not busy
        // and the simulator received nothing for this ad.
        QCOMPARE(respostas.pedidos.size(), 1);
        QVERIFY2(avisoDaLocacaoNaoLida(respostas.pedidos.first()),
            qPrintable(respostas.pedidos.first().texto));
        QVERIFY(!f->ocupado());
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/anuncios/5")).isEmpty());
    }

    // A resposta que chega depois de a ficha fechar não mexe em nada.
    void respostaDepoisDaFicha()
    {
        QCOMPARE(comFotos(1).size(), 1);
        // Holding the reply for 2000 ms guarantees that the request is still open when the form is
        // destroyed a few lines below.
        QVariantMap atrasos{{QStringLiteral("PUT /v1/anuncios/5"), 2000}};
        m_sim->estado().insert(QStringLiteral("anuncios.atrasos"), atrasos);
        Respostas respostas;
        auto f = abrir(false);
        botao(f.get(), QStringLiteral("Publicar"))->click();
        QVERIFY(f->ocupado());
        QVERIFY(QApplication::overrideCursor());
        f.reset();
        // The destructor has to give back the wait cursor, since the reply that would normally do
        // so no longer finds a form.
        QVERIFY(!QApplication::overrideCursor());
        // Destroying the manager also ends the open request, and whatever it signals on the way
        // out must not reach the deleted form.
        m_rede.reset();
        bool depois = false;
        // A zero timer fires on a turn of the event loop, so events already queued are delivered
        // before the check. The test does not sit through the two seconds.
        QTimer::singleShot(0, this, [&depois] { depois = true; });
        QTRY_VERIFY(depois);
        QVERIFY(respostas.pedidos.isEmpty());
        m_sim->estado().remove(QStringLiteral("anuncios.atrasos"));
    }

    void limiteDeFotos()
    {
        // Nineteen photos leave exactly one place below the limit of 20.
        QCOMPARE(comFotos(19).size(), 19);
        auto f = abrir(false);
        QVERIFY(botao(f.get(), QStringLiteral("Pôr fotos..."))->isEnabled());
        // Every file is already on this computer, so there is nothing to download.
        QVERIFY(!botao(f.get(), QStringLiteral("Baixar as fotos do site"))->isEnabled());
        foto("x.png", 1400, Qt::darkCyan);
        foto("y.png", 1400, Qt::darkMagenta);
        foto("z.png", 1400, Qt::darkYellow);
        auto arquivos = escolherArquivos(m_origem->path(), {"x.png", "y.png", "z.png"});
        Respostas respostas;
        botao(f.get(), QStringLiteral("Pôr fotos..."))->click();
        QVERIFY(arquivos->vista);
        QCOMPARE(Anuncios::carregar(5).fotos.size(), 20);
        QCOMPARE(respostas.pedidos.size(), 1);
        const QString texto = respostas.pedidos.first().texto;
        // The files are taken in the order given: x.png fills the last place, and y.png and z.png
        // are refused one by one, each with its reason.
        QVERIFY2(texto.startsWith(QStringLiteral("1 foto(s) entraram.\n\nNão entraram:\ny.png: ")),
            qPrintable(texto));
        // Two line breaks after "entraram.", one after "Não entraram:" and one between the two
        // files make 4. A fifth would mean an extra section, such as the one for small photos,
        // which 1400-pixel images must not cause.
        QCOMPARE(texto.count(QLatin1Char('\n')), 4);
        QVERIFY(texto.contains(QStringLiteral("\nz.png: ")));
        QVERIFY(!botao(f.get(), QStringLiteral("Pôr fotos..."))->isEnabled());
        QVERIFY(campo<QLabel>(f.get(), "rotuloFotos")
                    ->text()
                    .startsWith(QStringLiteral("20 de 20 fotos.")));
    }

    void arquivoQueFalta()
    {
        const QStringList ids = comFotos(3);
        // Only the file goes; the photo's row stays in the database, as when the photo was added
        // on another computer.
        QVERIFY(QFile::remove(Anuncios::caminhoFoto(5, ids.at(1), false)));
        auto f = abrir(false);
        QListWidget* g = f->findChild<AnuncioFotosWidget*>()->grade();
        // The photo without a file keeps its place in the grid, with an explanation and no
        // picture, so positions still match the recorded order.
        QCOMPARE(g->count(), 3);
        QCOMPARE(g->item(1)->toolTip(),
            QStringLiteral("O arquivo desta foto não está neste computador"));
        QVERIFY(g->item(1)->icon().isNull());
        QVERIFY(!g->item(0)->icon().isNull());
        QCOMPARE(g->item(0)->text(), QStringLiteral("★ capa"));
        QCOMPARE(campo<QLabel>(f.get(), "rotuloFotos")->text(),
            QStringLiteral("3 de 20 fotos. Arraste para mudar a ordem; a capa é a primeira que "
                           "aparece na vitrine. 1 foto(s) sem o arquivo neste computador: use "
                           "\"Baixar as fotos do site\"."));
    }

    void arrastarETirarACapa()
    {
        const QStringList ids = comFotos(3);
        auto f = abrir(false);
        QListWidget* g = f->findChild<AnuncioFotosWidget*>()->grade();
        QCOMPARE(g->dragDropMode(), QAbstractItemView::InternalMove);
        QSignalSpy mudou(f.get(), &AnuncioFicha::mudou);
        // Moves the row in the model, which is what a drag ends up doing: row 2 goes to the top
        // and [0, 1, 2] becomes [2, 0, 1].
        QVERIFY(g->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
        const QStringList nova{ids.at(2), ids.at(0), ids.at(1)};
        QCOMPARE(ordemGravada(5), nova);
        QCOMPARE(ordemDaGrade(*f), nova);
        QCOMPARE(mudou.count(), 1);
        QCOMPARE(g->item(1)->text(), QStringLiteral("★ capa")); // a capa ficou com a foto dela
        QVERIFY(Anuncios::carregar(5).fotos.at(1).capa);

        // Tirar a capa: a primeira que sobra vira a capa.
        g->setCurrentRow(1);
        Respostas respostas;
        botao(f.get(), QStringLiteral("Tirar a foto"))->click();
        QCOMPARE(respostas.textos(), QStringList{QStringLiteral("Tirar a foto do anúncio?")});
        // Row 1 was photo 0, the cover, so photos 2 and 1 remain and photo 2, now first, takes
        // over as cover.
        QCOMPARE(ordemGravada(5), (QStringList{ids.at(2), ids.at(1)}));
        QVERIFY(Anuncios::carregar(5).fotos.at(0).capa);
        QCOMPARE(g->item(0)->text(), QStringLiteral("★ capa"));
        QCOMPARE(g->item(1)->text(), QString());

        // Choosing another cover moves the mark without changing the order: the cover can be in
        // any position.
        g->setCurrentRow(1);
        botao(f.get(), QStringLiteral("Usar como capa"))->click();
        QVERIFY(Anuncios::carregar(5).fotos.at(1).capa);
        QVERIFY(!Anuncios::carregar(5).fotos.at(0).capa);
        QCOMPARE(g->item(1)->text(), QStringLiteral("★ capa"));
    }

    // Uma foto saiu depois que a grade foi cheia (outro computador): o arrasto grava a
    // ordem das que ficaram e a grade volta ao que está gravado; com uma foto nova
    // que a grade não tem, nada é gravado.
    void arrastoSobreFotosVelhas()
    {
        const QStringList ids = comFotos(3);
        auto f = abrir(false);
        QListWidget* g = f->findChild<AnuncioFotosWidget*>()->grade();
        // Deletes the photo straight from the table, so the grid still shows three photos while
        // the database has two.
        QVERIFY(Apoio::sql("DELETE FROM anuncio_fotos WHERE id = ?", {ids.at(1)}));
        QSignalSpy mudou(f.get(), &AnuncioFicha::mudou);
        QVERIFY(g->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
        // The grid sends [2, 0, 1]; photo 1 no longer exists, so [2, 0] is recorded and the grid
        // is filled again to match.
        QCOMPARE(ordemGravada(5), (QStringList{ids.at(2), ids.at(0)}));
        QCOMPARE(ordemDaGrade(*f), ordemGravada(5));
        QCOMPARE(mudou.count(), 1);

        // Imported without going through the form, so the grid shows two photos and the database
        // has three.
        const QString nova = Anuncios::importarFoto(5, foto("nova.png", 400, Qt::magenta));
        QVERIFY(!nova.isEmpty());
        QVERIFY(g->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0));
        // Saving the grid's [0, 2] would leave the new photo without a place, so the move is
        // dropped. The grid is reloaded, now with all three, and no change is signalled: the count
        // stays at 1.
        QCOMPARE(ordemGravada(5), (QStringList{ids.at(2), ids.at(0), nova}));
        QCOMPARE(ordemDaGrade(*f), ordemGravada(5));
        QCOMPARE(mudou.count(), 1);
    }

    void relatorioMisto()
    {
        QCOMPARE(comFotos(0).size(), 0);
        // A text file with an image extension, so the refusal has to come from its contents and
        // not from its name.
        QFile ruim(m_origem->path() + QStringLiteral("/ruim.jpg"));
        QVERIFY(ruim.open(QIODevice::WriteOnly));
        ruim.write("não é imagem");
        ruim.close();
        foto("mil.png", 1000, Qt::red);
        foto("dois_mil.png", 2000, Qt::green);
        auto arquivos = escolherArquivos(m_origem->path(), {"ruim.jpg", "mil.png", "dois_mil.png"});
        auto f = abrir(false);
        Respostas respostas;
        botao(f.get(), QStringLiteral("Pôr fotos..."))->click();
        QCOMPARE(respostas.pedidos.size(), 1);
        const QString texto = respostas.pedidos.first().texto;
        QCOMPARE(respostas.pedidos.first().titulo, QStringLiteral("Fotos"));
        // The three sections in one message: mil.png and dois_mil.png entered, ruim.jpg did not,
        // and mil.png is named again because 1000 is below 1280. A small photo is warned about but
        // still counts as accepted.
        QVERIFY2(
            texto.startsWith(QStringLiteral("2 foto(s) entraram.\n\nNão entraram:\nruim.jpg: ")),
            qPrintable(texto));
        QVERIFY(texto.endsWith(QStringLiteral("\n\nEstas fotos entraram, mas são pequenas e ficam "
                                              "sem nitidez na página do anúncio e no topo da "
                                              "vitrine (o bom é ter pelo menos 1280 pixels no "
                                              "lado maior, como sai do celular):\nmil.png (1000 "
                                              "pixels)")));
        QCOMPARE(Anuncios::carregar(5).fotos.size(), 2);
    }

    // Quem só vê não arrasta, e um arrasto que chegue assim mesmo não grava.
    void soVerNaoArrasta()
    {
        const QStringList ids = comFotos(2);
        QVERIFY(publicado());
        // Read after publicado has finished with the row, to compare at the end.
        const QString alterado = Anuncios::carregar(5).alterado_em;
        Usuarios::definirAtual(usuario(1, false));
        auto f = abrir(false);
        QListWidget* g = f->findChild<AnuncioFotosWidget*>()->grade();
        QCOMPARE(g->dragDropMode(), QAbstractItemView::NoDragDrop);
        QVERIFY(botao(f.get(), QStringLiteral("Pôr fotos..."))->isHidden());
        QVERIFY(botao(f.get(), QStringLiteral("Tirar a foto"))->isHidden());
        // Moving through the model gets past the disabled dragging, so it reaches the code that
        // saves the order. That code must check the permission itself.
        QVERIFY(g->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0));
        QCOMPARE(ordemGravada(5), ids);
        QCOMPARE(ordemDaGrade(*f), ids);
        // An unchanged date means the refused drag did not touch the ad, so it does not start to
        // look changed since it was published.
        QCOMPARE(Anuncios::carregar(5).alterado_em, alterado);
    }

    // Uma gravação de fotos que falha aparece, e a grade volta ao que está gravado.
    void gravacaoQueFalha_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::newRow("ordem") << "ordem";
        QTest::newRow("capa") << "capa";
        QTest::newRow("tirar") << "tirar";
    }
    void gravacaoQueFalha()
    {
        QFETCH(QString, acao);
        const QStringList ids = comFotos(2);
        auto f = abrir(false);
        QListWidget* g = f->findChild<AnuncioFotosWidget*>()->grade();
        // Created after the photos are saved and the form is open, so only the action under test
        // meets them. Changing the order or the cover updates the ad's row and hits the first
        // trigger; removing a photo hits the second.
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE UPDATE ON anuncios BEGIN SELECT "
                           "RAISE(ABORT, 'anúncio travado'); END"));
        QVERIFY(Apoio::sql("CREATE TRIGGER trava_fotos BEFORE DELETE ON anuncio_fotos BEGIN "
                           "SELECT RAISE(ABORT, 'foto travada'); END"));
        Respostas respostas;
        if (acao == QLatin1String("ordem")) {
            QVERIFY(g->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0));
        } else {
            g->setCurrentRow(1);
            botao(f.get(),
                acao == QLatin1String("capa") ? QStringLiteral("Usar como capa")
                                              : QStringLiteral("Tirar a foto"))
                ->click();
        }
        // The last box, not the first, because removing a photo asks for confirmation before
        // trying.
        const Caixas::Pedido aviso = respostas.pedidos.last();
        QCOMPARE(aviso.titulo, QStringLiteral("Fotos"));
        QCOMPARE(aviso.icone, QMessageBox::Warning);
        QVERIFY2(aviso.texto.contains(acao == QLatin1String("tirar")
                         ? QStringLiteral("foto travada")
                         : QStringLiteral("anúncio travado")),
            qPrintable(aviso.texto));
        // Neither side may keep half of the change: the recorded order, the grid and the cover
        // mark must all be as they were before the action.
        QCOMPARE(ordemGravada(5), ids);
        QCOMPARE(ordemDaGrade(*f), ids);
        QCOMPARE(g->item(0)->text(), QStringLiteral("★ capa"));
    }
};

// Creates the QApplication the widgets need and runs the tests. The .moc file has to be included
// here because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TstAnunciosFicha)
#include "tst_anuncios_ficha.moc"
