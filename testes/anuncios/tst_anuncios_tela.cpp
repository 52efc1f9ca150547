// A tela dos anúncios dirigida pelos widgets, contra o simulador do fornecedor.
#include "AnuncioFicha.h"
#include "AnunciosView.h"
#include "ApoioAnuncios.h"
#include "ApoioTelasAnuncios.h"
#include "AvisoDeDados.h"
#include "ContratosExtensoes.h"
#include "FichaDialog.h"
#include "Imoveis.h"
#include "ImoveisExtensoes.h"
#include "Modais.h"
#include "OkExigido.h"
#include "PermissoesTela.h"
#include "Respostas.h"
#include "Temas.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ApoioTelasAnuncios;

namespace {

using Modais::botao;

// The table is found by its object name, and findChild gives null when no child has it. The
// callers dereference the result at once, so renaming the widget in the view makes these tests
// crash rather than fail.
QTableWidget* lista(QWidget* tela)
{
    return tela->findChild<QTableWidget*>(QStringLiteral("lista"));
}

// Reads the summary label as the user sees it, so the tests compare the exact sentence, count
// included.
QString contagem(QWidget* tela)
{
    return tela->findChild<QLabel*>(QStringLiteral("contagem"))->text();
}

// Texts come out in row order, so comparing the result with a list checks the sorting as well as
// the content. Each cell of the column must hold an item, since the pointer isn't tested.
QStringList coluna(QWidget* tela, int c)
{
    QStringList r;
    for (int i = 0; i < lista(tela)->rowCount(); ++i)
        r << lista(tela)->item(i, c)->text();
    return r;
}

// Os botões ligados, na ordem das duas fileiras.
QString ligados(QWidget* tela)
{
    QStringList r;
    // These seven captions must exist on the screen, enabled or not, because the button is
    // dereferenced without a null test.
    for (const char* t :
        {"Novo anúncio", "Exibir", "Alterar", "Excluir", "Pausar", "Tirar do ar", "Ver no site"})
        if (botao(tela, QString::fromUtf8(t))->isEnabled())
            r << QString::fromUtf8(t);
    // Here a caption that isn't found is skipped: the publishing action shows up as Publicar for a
    // draft or paused ad and as Atualizar no site for a published one.
    for (const char* t : {"Publicar", "Atualizar no site"})
        if (QPushButton* b = botao(tela, QString::fromUtf8(t)); b && b->isEnabled())
            r << QString::fromUtf8(t);
    return r.join(QStringLiteral(", "));
}

} // namespace

// Drives AnunciosView through its buttons, signals and public methods, and checks both what the
// user sees and what reached the simulator. One simulator serves the whole class, while init()
// builds a new database for each test and data row. Anything a test changes in the simulator's
// state must therefore be undone by that test.
class TstAnunciosTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Created in init() and dropped in cleanup(), so a column removed or a table renamed by one
    // test doesn't reach the next.
    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // A resposta de verdade do site, só que com demora.
    void demorar(const QString& metodoECaminho, int ms)
    {
        // toMap() returns a copy, so the map is changed here and stored back. Delays already set
        // for other paths are kept, and the entry stays in the shared simulator until a test
        // removes the key.
        QVariantMap atrasos = m_sim->estado().value(QStringLiteral("anuncios.atrasos")).toMap();
        atrasos.insert(metodoECaminho, ms);
        m_sim->estado().insert(QStringLiteral("anuncios.atrasos"), atrasos);
    }

    // O anúncio 5 no ar, com uma foto, e o imóvel alugado.
    static bool alugadoNoAr(const QTemporaryDir& origem)
    {
        // Steps are joined by &&, so a failure stops the rest and the caller's QVERIFY sees false.
        // The photo comes last because it is attached to ad 5, and an empty result from the import
        // counts as failure.
        Situacao s;
        s.situacao = QStringLiteral("publicado");
        s.servidor = QStringLiteral("no_ar");
        s.enviado = QStringLiteral("2026-03-01 00:00:00");
        return anuncio(5, s) && alugar(5)
            && !Anuncios::importarFoto(
                5, ApoioAnuncios::arquivoDeImagem(origem.path(), "a.png", 800, 600))
                    .isEmpty();
    }

private slots:
    void initTestCase()
    {
        // Started once for the class. If this check fails, Qt Test runs none of the test
        // functions, so the others can use m_sim without testing it.
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }

    void init()
    {
        // The order matters: the database must be open before apontar() receives it with the
        // simulator, and the storefront and property 5 are written only after that. Every test can
        // count on property 5 being there, with no ad yet.
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        ApoioAnuncios::apontar(*m_banco, *m_sim);
        QVERIFY(ApoioAnuncios::vitrinePronta());
        QVERIFY(ApoioAnuncios::imovel(5, QStringLiteral("apartamento"), QStringLiteral("Centro"),
            QStringLiteral("Florianópolis"), QStringLiteral("88010-001")));
    }

    void cleanup()
    {
        // Runs after a failed test too, so a modal handler still waiting or a user set by niveis()
        // doesn't leak into the next one.
        Modais::cancelarTodos();
        Usuarios::sair();
        m_banco.reset();
        // Views local to the test are already destroyed here, so a cursor still in place means
        // that some operation set it and never restored it.
        QVERIFY(!QApplication::overrideCursor());
    }

    // The rows fix which message wins when several conditions hold at once, together with its
    // colour and whether the ad counts as on air.
    void situacaoNaLista_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<bool>("portal");
        QTest::addColumn<QString>("enviado");
        QTest::addColumn<bool>("alugado");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("cor");
        QTest::addColumn<int>("noAr");
        // Two sending times around the ad's last change: with the first the line says it changed,
        // with the second it doesn't.
        const QString antes = QStringLiteral("2025-12-01 10:00:00");
        const QString depois = QStringLiteral("2026-02-01 10:00:00");
        QTest::newRow("rascunho") << "rascunho"
                                  << "" << false << "" << false << "Rascunho (só aqui)"
                                  << "" << 0;
        // The ad is published, on the portal and rented, yet the text shows none of that: the
        // removal by the team overrides it all and the count stays at 0.
        QTest::newRow("retirado pela equipe")
            << "publicado"
            << "retirado_equipe" << true << depois << true << "Retirado pela equipe"
            << "#d64545" << 0;
        QTest::newRow("pausado") << "pausado"
                                 << "pausado" << false << depois << false << "Pausado"
                                 << "#b08900" << 0;
        // Both conditions hold here, an old sending time and a rented property, and only the
        // change is shown. The row "já alugado" differs just in the sending time and gets the
        // rental text.
        QTest::newRow("mudou vence já alugado")
            << "publicado"
            << "no_ar" << false << antes << true << "No ar · vitrine · mudou, atualize"
            << "#b08900" << 1;
        QTest::newRow("nunca enviado conta como mudou")
            << "publicado"
            << "no_ar" << true << "" << false << "No ar · vitrine e portal · mudou, atualize"
            << "#b08900" << 1;
        QTest::newRow("já alugado")
            << "publicado"
            << "no_ar" << false << depois << true << "No ar · vitrine · já alugado!"
            << "#b08900" << 1;
        QTest::newRow("no ar") << "publicado"
                               << "no_ar" << true << depois << false << "No ar · vitrine e portal"
                               << "#2f9e44" << 1;
        // A contagem diz o que as linhas dizem: a linha "No ar" conta como no ar.
        QTest::newRow("publicado, com outro estado no servidor")
            << "publicado"
            << "publicado" << false << depois << false << "No ar · vitrine"
            << "#2f9e44" << 1;
    }
    // Stores one ad in the state given by the row, then opens the screen, which must show it
    // without any refresh.
    void situacaoNaLista()
    {
        QFETCH(QString, situacao);
        QFETCH(QString, servidor);
        QFETCH(bool, portal);
        QFETCH(QString, enviado);
        QFETCH(bool, alugado);
        QFETCH(QString, texto);
        QFETCH(QString, cor);
        QFETCH(int, noAr);
        Situacao s;
        s.situacao = situacao;
        s.servidor = servidor;
        s.noPortal = portal;
        s.enviado = enviado;
        QVERIFY(anuncio(5, s));
        if (alugado)
            QVERIFY(alugar(5));
        AnunciosView tela(nullptr);
        QCOMPARE(lista(&tela)->rowCount(), 1);
        const QTableWidgetItem* item = lista(&tela)->item(0, 5);
        QCOMPARE(item->text(), texto);
        // A cell with no colour of its own has a NoBrush foreground, which is turned into an empty
        // string to match an empty cor. Otherwise the expected colour goes through Temas::legivel
        // first, so the test follows the theme's adjustment instead of the raw hex value.
        QCOMPARE(item->foreground().style() == Qt::NoBrush ? QString()
                                                           : item->foreground().color().name(),
            cor.isEmpty() ? cor : Temas::legivel(QColor(cor)).name());
        QCOMPARE(lista(&tela)->item(0, 4)->text(),
            alugado ? QStringLiteral("Alugado") : QStringLiteral("Vago"));
        // The first column carries the property's id in UserRole, whatever text it displays.
        QCOMPARE(lista(&tela)->item(0, 0)->data(Qt::UserRole).toLongLong(), 5);
        QCOMPARE(contagem(&tela), QStringLiteral("1 anúncio(s), %1 no ar.").arg(noAr));
    }

    // Dados que chegam de outro computador aparecem na lista sem fazer nada.
    void dadosDaRede()
    {
        AnunciosView tela(nullptr);
        QCOMPARE(lista(&tela)->rowCount(), 0);
        QVERIFY(anuncio(5, Situacao()));
        // The list is compared right after the emit, with no event loop in between, so the view
        // has to reload while the signal is being handled.
        emit AvisoDeDados::instancia()->dadosRecebidos();
        QCOMPARE(coluna(&tela, 1), QStringList{QStringLiteral("Apartamento no Centro")});
    }

    void semAnuncioEOImovelQueSumiu()
    {
        QVERIFY(anuncio(77, Situacao())); // imóvel que não está mais no cadastro
        // The ad for 77 is stored, but it is neither listed nor counted, so the screen shows the
        // same text and buttons as with no ads at all.
        AnunciosView tela(nullptr);
        QCOMPARE(lista(&tela)->rowCount(), 0);
        QCOMPARE(contagem(&tela), QStringLiteral("Nenhum anúncio ainda: clique em Novo anúncio."));
        QCOMPARE(ligados(&tela), QStringLiteral("Novo anúncio"));
    }

    // Excluir is offered only for the draft, Pausar only for the published ad, and Tirar do ar for
    // both published and paused. Ver no site appears in the one row with a url and readable
    // photos.
    void botoesPelaSelecao_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fotosLidas");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("rascunho") << "rascunho"
                                  << "" << true
                                  << "Novo anúncio, Exibir, Alterar, Excluir, Publicar";
        QTest::newRow("publicado")
            << "publicado"
            << "https://vitrine.example/i/1" << true
            << "Novo anúncio, Exibir, Alterar, Pausar, Tirar do ar, Ver no site, Atualizar no site";
        QTest::newRow("pausado") << "pausado"
                                 << "" << true
                                 << "Novo anúncio, Exibir, Alterar, Tirar do ar, Publicar";
        // Lido em parte: só se abre a ficha, que diz o que não leu.
        QTest::newRow("publicado sem as fotos lidas")
            << "publicado"
            << "https://vitrine.example/i/1" << false << "Novo anúncio, Exibir, Alterar";
        QTest::newRow("rascunho sem as fotos lidas")
            << "rascunho"
            << "" << false << "Novo anúncio, Exibir, Alterar";
    }
    void botoesPelaSelecao()
    {
        QFETCH(QString, situacao);
        QFETCH(QString, url);
        QFETCH(bool, fotosLidas);
        QFETCH(QString, esperado);
        Situacao s;
        s.situacao = situacao;
        s.url = url;
        s.enviado = QStringLiteral("2026-03-01 00:00:00");
        QVERIFY(anuncio(5, s));
        // Dropping the column before the view is built makes the photos unreadable while the ad's
        // own row still loads. The line can therefore be selected, but the actions that change or
        // publish the ad stay off.
        if (!fotosLidas)
            QVERIFY(Apoio::tirarColuna(QStringLiteral("anuncio_fotos"), QStringLiteral("capa")));
        AnunciosView tela(nullptr);
        // Opening the screen selects nothing: the id is 0 and the publishing button is disabled
        // until a row is chosen.
        QCOMPARE(tela.idSelecionado(), 0);
        QVERIFY(!botao(&tela, QStringLiteral("Publicar"))->isEnabled());
        tela.selecionarId(5);
        QCOMPARE(tela.idSelecionado(), 5);
        QCOMPARE(ligados(&tela), esperado);
        // Depois de atualizar, a mesma linha continua escolhida.
        tela.atualizar();
        QCOMPARE(tela.idSelecionado(), 5);
        QCOMPARE(ligados(&tela), esperado);
    }

    // The expected titles are in list order, the most recently changed first. Spaces at the ends
    // and letter case are ignored, but accents count: "sao" finds nothing and "são" finds São
    // José.
    void busca_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("titulos");
        QTest::newRow("só espaços") << "   " << QStringList{"Casa em São José", "Sala no Centro"};
        QTest::newRow("título sem caixa") << "  CENTRO " << QStringList{"Sala no Centro"};
        QTest::newRow("acento conta") << "sao" << QStringList{};
        QTest::newRow("com acento") << "são" << QStringList{"Casa em São José"};
        QTest::newRow("código") << "a-10" << QStringList{"Casa em São José"};
        // Neither title nor code contains this text, so both ads are found through their
        // property's description.
        QTest::newRow("descrição do imóvel")
            << "rua a" << QStringList{"Casa em São José", "Sala no Centro"};
    }
    void busca()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, titulos);
        QVERIFY(ApoioAnuncios::imovel(6));
        Situacao s;
        s.titulo = QStringLiteral("Sala no Centro");
        s.alterado = QStringLiteral("2026-01-01 10:00:00");
        QVERIFY(anuncio(5, s));
        s.titulo = QStringLiteral("Casa em São José");
        s.codigo = QStringLiteral("A-1001");
        s.alterado = QStringLiteral("2026-02-01 10:00:00"); // mudado por último: primeiro
        QVERIFY(anuncio(6, s));
        AnunciosView tela(nullptr);
        // Selected before typing, to see what the filter does to an existing selection.
        tela.selecionarId(5);
        tela.findChild<QLineEdit*>(QStringLiteral("busca"))->setText(texto);
        QCOMPARE(coluna(&tela, 1), titulos);
        // The selection survives while its row is still listed and falls to 0 once it is filtered
        // out. With "são" only ad 6 remains, so the id becomes 0 even though a row is visible.
        QCOMPARE(tela.idSelecionado(), titulos.contains(QStringLiteral("Sala no Centro")) ? 5 : 0);
        // A search with no result leaves the screen just like an empty list, with only Novo
        // anúncio enabled.
        if (titulos.isEmpty()) {
            QCOMPARE(
                contagem(&tela), QStringLiteral("Nenhum anúncio ainda: clique em Novo anúncio."));
            QCOMPARE(ligados(&tela), QStringLiteral("Novo anúncio"));
        }
    }

    // Publicar (ou atualizar) um imóvel alugado pergunta antes; pausar não.
    void perguntaDoAlugado()
    {
        // Declared first so that the folder holding the photo's source file outlives the view.
        QTemporaryDir origem;
        QVERIFY(alugadoNoAr(origem));
        AnunciosView tela(nullptr);
        tela.selecionarId(5);
        Respostas respostas;
        // Answers are queued before the click, because the question is asked and answered inside
        // click(), which is why the next line can already count it.
        respostas.fila = {1}; // Não
        botao(&tela, QStringLiteral("Atualizar no site"))->click();
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().titulo, QStringLiteral("Publicar"));
        QCOMPARE(respostas.pedidos.first().texto,
            QStringLiteral("Este imóvel está alugado (Alugado para Ana Inquilina).\n\nPublicar "
                           "mesmo assim (ex.: o contrato termina em breve)?"));
        // Answering Não must stop before anything starts: the screen isn't busy and the simulator
        // received no request for the ad.
        QVERIFY(!tela.estaOcupado());
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/anuncios/5")).isEmpty());

        botao(&tela, QStringLiteral("Pausar"))->click();
        QVERIFY(tela.estaOcupado());
        // The only new message is the result of the pause, so the total goes from 1 to 2 with no
        // rental question. It depends on the network reply, hence the wait with the event loop
        // running.
        QTRY_COMPARE_WITH_TIMEOUT(respostas.pedidos.size(), 2, 30000);
        QCOMPARE(respostas.pedidos.at(1).titulo, QStringLiteral("Anúncios"));
        QVERIFY2(respostas.pedidos.at(1).icone == QMessageBox::Information,
            qPrintable(respostas.pedidos.at(1).texto));
        QVERIFY(!tela.estaOcupado());
        QVERIFY(!m_sim->pedidosEm(QStringLiteral("/v1/anuncios/5")).isEmpty());
        QCOMPARE(tela.idSelecionado(), 5);
    }

    // A tela já aberta, o banco que deixa de ler os contratos não vira "vago":
    // a publicação avisa e não vai.
    void locacaoQueNaoLeNaoPublica()
    {
        QTemporaryDir origem;
        QVERIFY(alugadoNoAr(origem));
        AnunciosView tela(nullptr);
        tela.selecionarId(5);
        // Renamed only after the view is open and the row selected, so the failure happens when
        // the click reads the rental, not when the list loads.
        QVERIFY(Apoio::sql("ALTER TABLE contrato_pessoas RENAME TO contrato_pessoas_fora"));
        Respostas respostas;
        botao(&tela, QStringLiteral("Atualizar no site"))->click();
        QCOMPARE(respostas.pedidos.size(), 1);
        QVERIFY2(avisoDaLocacaoNaoLida(respostas.pedidos.first()),
            qPrintable(respostas.pedidos.first().texto));
        QVERIFY(!tela.estaOcupado());
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/anuncios/5")).isEmpty());
    }

    void cursorEquilibrado()
    {
        Situacao s;
        s.situacao = QStringLiteral("publicado");
        QVERIFY(anuncio(5, s));
        AnunciosView tela(nullptr);
        tela.selecionarId(5);
        // The scripted 500 makes both the send and the check fail, so the error path is the one
        // that has to restore the cursor and the buttons.
        m_sim->roteirizar(
            QStringLiteral("/v1/anuncios"), Simulador::Resposta::json({{"erro", "x"}}, 500), -1);
        Respostas respostas;
        // Two operations are started back to back so that they overlap. Qt keeps override cursors
        // on a stack, and one restore too few would leave the busy cursor after both have ended.
        tela.enviar(QStringLiteral("pausado"));
        tela.conferirNoSite(true);
        QVERIFY(tela.estaOcupado());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QVERIFY(!botao(&tela, QStringLiteral("Tirar do ar"))->isEnabled());
        // Two messages mean that both operations have ended. Only then must the screen be free,
        // the cursor gone and Tirar do ar enabled again, since the failed pause left the ad
        // published.
        QTRY_COMPARE_WITH_TIMEOUT(respostas.pedidos.size(), 2, 30000);
        QVERIFY(!tela.estaOcupado());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(botao(&tela, QStringLiteral("Tirar do ar"))->isEnabled());
        for (const auto& p : respostas.pedidos)
            QCOMPARE(p.icone, QMessageBox::Warning);
        m_sim->limparRoteiro();
    }

    // A resposta que chega com a tela já fechada não faz nada.
    void respostaDepoisDaTela()
    {
        Situacao s;
        s.situacao = QStringLiteral("publicado");
        QVERIFY(anuncio(5, s));
        // Two seconds keep the PUT unanswered while the view is deleted below.
        demorar(QStringLiteral("PUT /v1/anuncios/5"), 2000);
        Respostas respostas;
        // Allocated on the heap so the test chooses the moment of destruction, in the middle of
        // the requests.
        auto* tela = new AnunciosView(nullptr);
        tela->selecionarId(5);
        tela->enviar(QStringLiteral("pausado"));
        tela->conferirNoSite(true);
        QVERIFY(QApplication::overrideCursor());
        delete tela;
        // With the view gone nobody handles the replies, so its destruction must itself release
        // the cursor.
        QVERIFY(!QApplication::overrideCursor());
        bool depois = false;
        // A zero timer marks one turn of the event loop, enough to deliver what the deletion left
        // queued without waiting out the two seconds.
        QTimer::singleShot(0, this, [&depois] { depois = true; });
        QTRY_VERIFY(depois);
        QVERIFY(respostas.pedidos.isEmpty());
        // The simulator outlives this test, so the delay would slow later requests to the same
        // path.
        m_sim->estado().remove(QStringLiteral("anuncios.atrasos"));
    }

    void excluir()
    {
        QVERIFY(ApoioAnuncios::imovel(6));
        QVERIFY(anuncio(5, Situacao()));
        Situacao publicado;
        publicado.situacao = QStringLiteral("publicado");
        QVERIFY(anuncio(6, publicado));
        AnunciosView tela(nullptr);
        Respostas respostas;
        tela.selecionarId(6);
        tela.excluir(); // o botão está desligado; a função recusa do mesmo jeito
        // The direct call raises two messages, and the one checked is the second, the refusal. The
        // ad is still listed afterwards, as the row count below shows.
        QCOMPARE(respostas.pedidos.size(), 2);
        QCOMPARE(respostas.pedidos.at(1).titulo, QStringLiteral("Excluir"));
        QCOMPARE(respostas.pedidos.at(1).texto,
            QStringLiteral("O anúncio está no site: use Tirar do ar antes de excluir."));
        tela.selecionarId(5);
        botao(&tela, QStringLiteral("Excluir"))->click();
        // The draft needs a single message, the confirmation, which makes three in all. No answer
        // was queued, and the deletion goes ahead.
        QCOMPARE(respostas.pedidos.size(), 3);
        QVERIFY(respostas.pedidos.at(2).texto.startsWith(QStringLiteral("Apagar o anúncio de ")));
        // Only ad 6 is left, and the selection is cleared instead of moving to it.
        QCOMPARE(coluna(&tela, 0).size(), 1);
        QCOMPARE(tela.idSelecionado(), 0);
        QVERIFY(!Anuncios::carregar(5).existe);
    }

    void niveis_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<bool>("publicar");
        QTest::addColumn<QStringList>("escondidos");
        // Buttons tied to the right to publish. They disappear together, both at level 1 and for a
        // level 3 user without that right.
        const QStringList publicacao{"Publicar", "Pausar", "Tirar do ar", "Vitrine..."};
        QTest::newRow("nível 1") << 1 << true
                                 << (QStringList{"Novo anúncio", "Alterar", "Excluir"}
                                        + publicacao);
        QTest::newRow("nível 2") << 2 << true << QStringList{"Excluir"};
        QTest::newRow("nível 3 sem publicar") << 3 << false << publicacao;
        QTest::newRow("nível 3") << 3 << true << QStringList{};
    }
    void niveis()
    {
        QFETCH(int, nivel);
        QFETCH(bool, publicar);
        QFETCH(QStringList, escondidos);
        // The current user is set before the view is built and the permissions are applied, since
        // what gets hidden depends on it.
        Usuarios::definirAtual(usuario(nivel, publicar));
        AnunciosView tela(nullptr);
        PermissoesTela::aplicar(&tela, QStringLiteral("anuncios"));
        // Child widgets that were never shown can also report isHidden(). Showing the window first
        // leaves that flag only on the buttons hidden on purpose.
        tela.show();
        QStringList vistos;
        for (QPushButton* b : tela.findChildren<QPushButton*>())
            if (b->isHidden())
                vistos << b->text();
        // findChildren follows the widget tree, not the order of the table above, so both lists
        // are sorted before comparing.
        vistos.sort();
        escondidos.sort();
        QCOMPARE(vistos, escondidos);
        // Looking and checking stay available at all the levels tested.
        for (const char* t : {"Exibir", "Ver no site", "Conferir no site"})
            QVERIFY(!botao(&tela, QString::fromUtf8(t))->isHidden());
    }

    void linhaDaVitrine()
    {
        {
            // The inner block destroys this view before the settings are written. The second view
            // is built afterwards and shows the new values.
            AnunciosView tela(nullptr);
            QVERIFY(tela.findChild<QLabel*>(QStringLiteral("rotuloVitrine"))
                        ->text()
                        .contains(QStringLiteral("criada no site ao publicar o primeiro")));
        }
        QVERIFY(CfgApp::gravar(
            QStringLiteral("anuncio_url_vitrine"), QStringLiteral("https://vitrine.example/sol")));
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_portal"), QStringLiteral("0")));
        AnunciosView tela(nullptr);
        auto* rotulo = tela.findChild<QLabel*>(QStringLiteral("rotuloVitrine"));
        QCOMPARE(rotulo->text(),
            QStringLiteral("Sua vitrine: <a href=\"https://vitrine.example/sol\">"
                           "https://vitrine.example/sol</a> · fora do portal por cidade"));
        // Collects the addresses the screen asks to open. Two links are activated below and only
        // the https one may be in the list: the file: address is ignored.
        Navegador navegador;
        emit rotulo->linkActivated(QStringLiteral("https://vitrine.example/sol"));
        emit rotulo->linkActivated(QStringLiteral("file:///etc/passwd"));
        QCOMPARE(
            navegador.abertos, QList<QUrl>{QUrl(QStringLiteral("https://vitrine.example/sol"))});
    }

    void verEConferir()
    {
        Situacao s;
        s.situacao = QStringLiteral("publicado");
        s.url = QStringLiteral("https://vitrine.example/i/5");
        QVERIFY(anuncio(5, s));
        // Changes the shared simulator's state, so the key is removed at the end of the test.
        m_sim->estado().insert(QStringLiteral("anuncios.cliente_liberado"), false);
        AnunciosView tela(nullptr);
        tela.selecionarId(5);
        Navegador navegador;
        botao(&tela, QStringLiteral("Ver no site"))->click();
        QCOMPARE(navegador.abertos, QList<QUrl>{QUrl(s.url)});
        Respostas respostas;
        botao(&tela, QStringLiteral("Conferir no site"))->click();
        // The result arrives over the network, so the message is awaited. The browser's address
        // above could be compared right after the click.
        QTRY_COMPARE_WITH_TIMEOUT(respostas.pedidos.size(), 1, 30000);
        QCOMPARE(respostas.pedidos.first().icone, QMessageBox::Information);
        QVERIFY(respostas.pedidos.first().texto.startsWith(QStringLiteral("Conferido. Os anúncios "
                                                                          "estão na sua vitrine")));
        m_sim->estado().remove(QStringLiteral("anuncios.cliente_liberado"));
    }

    // Depois de gravar o imóvel ou um contrato novo, o anúncio que não se lê não
    // fica calado como se não estivesse no ar: nada vai ao site, e a pessoa sabe.
    void aposGravarQueNaoLe_data()
    {
        QTest::addColumn<bool>("contrato");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("imóvel salvo")
            << false
            << "O imóvel foi salvo, mas não foi possível ler o anúncio dele: se estiver "
               "no site, ele NÃO foi atualizado";
        QTest::newRow("contrato novo")
            << true
            << "O contrato foi salvo, mas não foi possível ler o anúncio do imóvel: se "
               "estiver no site, pause-o pelo menu Anúncios.";
    }
    void aposGravarQueNaoLe()
    {
        QFETCH(bool, contrato);
        QFETCH(QString, aviso);
        Situacao s;
        s.situacao = QStringLiteral("publicado");
        s.servidor = QStringLiteral("no_ar");
        s.enviado = QStringLiteral("2026-03-01 00:00:00");
        QVERIFY(anuncio(5, s));
        QStringList envios;
        // Replaces the real sending: it records the requested situation and reports success at
        // once, without the network. It holds envios by reference, so it must not stay registered
        // after this test ends.
        const Anuncios::Envio envio = [&envios](QNetworkAccessManager*, qint64,
                                          const QString& situacao, Anuncios::Resposta r) {
            envios << situacao;
            r(true, QString());
        };
        Anuncios::registrarNosCadastros(envio);
        Anuncios::registrarNosContratos(envio);
        // The ad is stored first and the column dropped afterwards, so a published ad exists but
        // can't be read. That is the case in which silence would mislead the user.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("anuncios"), QStringLiteral("url")));
        QWidget pai;
        Respostas respostas;
        if (contrato)
            ContratosExtensoes::aposGravar(&pai, 1, 5, true);
        else
            ImoveisExtensoes::aposGravarImovel(&pai, 5);
        // Registering with no argument puts the default sending back. It comes before the checks
        // because a failing QVERIFY returns at once and would leave the lambda pointing at a dead
        // list.
        Anuncios::registrarNosCadastros();
        Anuncios::registrarNosContratos();
        QVERIFY(envios.isEmpty());
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().icone, QMessageBox::Warning);
        QVERIFY2(respostas.pedidos.first().texto.startsWith(aviso),
            qPrintable(respostas.pedidos.first().texto));
    }

    // O endereço que não se lê não abre nada, e a tela diz por quê.
    void verNoSiteQueNaoLe()
    {
        Situacao s;
        s.situacao = QStringLiteral("publicado");
        s.url = QStringLiteral("https://vitrine.example/i/5");
        QVERIFY(anuncio(5, s));
        AnunciosView tela(nullptr);
        tela.selecionarId(5);
        // The button was enabled from what the list had already read. The column is dropped next,
        // so the click shows that the address is read again at that moment instead of being taken
        // from the screen.
        QVERIFY(botao(&tela, QStringLiteral("Ver no site"))->isEnabled());
        QVERIFY(Apoio::tirarColuna(QStringLiteral("anuncios"), QStringLiteral("url")));
        Navegador navegador;
        Respostas respostas;
        botao(&tela, QStringLiteral("Ver no site"))->click();
        QVERIFY(navegador.abertos.isEmpty());
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().icone, QMessageBox::Warning);
        QVERIFY2(respostas.pedidos.first().texto.startsWith(QStringLiteral(
                     "Não foi possível ler o endereço do anúncio no site; nada foi aberto.")),
            qPrintable(respostas.pedidos.first().texto));
    }

    // "Novo anúncio": cancelar a escolha não faz nada; imóvel com anúncio abre o dele
    // só para ver; imóvel sem anúncio abre o novo pronto para alterar.
    void novoAnuncio_data()
    {
        // Index of the row picked in the property chooser. Property 5 is the only one registered,
        // so 0 selects it.
        QTest::addColumn<int>("linha"); // -1: cancela a escolha
        QTest::addColumn<bool>("jaTem");
        QTest::addColumn<bool>("lido"); // false: a linha do anúncio não se lê
        QTest::newRow("cancelar") << -1 << false << true;
        QTest::newRow("já tem anúncio") << 0 << true << true;
        QTest::newRow("sem anúncio") << 0 << false << true;
        // Sem saber se já tem, não abre uma ficha nova sobre o anúncio gravado.
        QTest::newRow("anúncio que não se lê") << 0 << true << false;
    }
    void novoAnuncio()
    {
        QFETCH(int, linha);
        QFETCH(bool, jaTem);
        QFETCH(bool, lido);
        // The ad has to be stored while the table is still whole, so the column is dropped only
        // after this.
        if (jaTem)
            QVERIFY(anuncio(5, Situacao()));
        if (!lido)
            QVERIFY(Apoio::tirarColuna(QStringLiteral("anuncios"), QStringLiteral("url")));
        AnunciosView tela(nullptr);
        Respostas respostas;
        bool abriuFicha = false, editando = false;
        // Registered before the click on Novo anúncio, because that click stays inside the modal
        // dialog until it closes. For the same reason the variables captured by reference are
        // still alive when the handler runs.
        Modais::quandoAbrir([&](QWidget* w) {
            auto* tabela = w->findChild<QTableWidget*>();
            if (linha < 0 || !tabela) {
                static_cast<QDialog*>(w)->reject();
                return;
            }
            tabela->selectRow(linha);
            // The second handler must be in place before Escolher is clicked, since that click may
            // open the ficha and not return until it is closed.
            Modais::quandoAbrir(
                [&](QWidget* ficha) {
                    abriuFicha = true;
                    auto* f = ficha->findChild<AnuncioFicha*>();
                    // The edit state is noted as the ficha opened, and only then is editing turned
                    // off to close it. The other order would always record false.
                    editando = f && f->editando();
                    if (f)
                        f->definirEdicao(false);
                    static_cast<QDialog*>(ficha)->reject();
                },
                w, 10000, &FichaDialog::staticMetaObject);
            botao(w, QStringLiteral("Escolher"))->click();
        });
        botao(&tela, QStringLiteral("Novo anúncio"))->click();
        // For a cancelled choice linha is -1 and no ficha opens. For the unreadable ad linha is 0
        // but lido is false, so none opens either. Editing further requires that there was no ad
        // before.
        QCOMPARE(abriuFicha, linha >= 0 && lido);
        QCOMPARE(editando, linha >= 0 && !jaTem && lido);
        if (lido)
            QCOMPARE(respostas.textos(),
                jaTem ? QStringList{QStringLiteral(
                    "Este imóvel já tem anúncio: abro o anúncio dele.")}
                      : QStringList{});
        else {
            QCOMPARE(respostas.pedidos.size(), 1);
            QCOMPARE(respostas.pedidos.first().icone, QMessageBox::Warning);
            QVERIFY2(respostas.pedidos.first().texto.startsWith(
                         QStringLiteral("Não foi possível ler o anúncio deste imóvel nem ver se "
                                        "ele já tem um; nenhuma ficha foi aberta.")),
                qPrintable(respostas.pedidos.first().texto));
        }
        // Opening a new ficha and rejecting it must not leave a row behind. The query doesn't use
        // the dropped column, so it works in the unreadable case too.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM anuncios WHERE id_imovel = 5").toInt(),
            jaTem ? 1 : 0);
    }

    void exibirAbreAFicha()
    {
        QVERIFY(anuncio(5, Situacao()));
        AnunciosView tela(nullptr);
        tela.selecionarId(5);
        QString titulo;
        // Set up before the double click, which opens a modal window and returns only once the
        // handler has closed it. By then titulo is filled in.
        Modais::quando([] { return QApplication::activeModalWidget(); },
            [&titulo](QWidget* w) {
                titulo = w->windowTitle();
                static_cast<QDialog*>(w)->reject();
            });
        // The table's signal is emitted directly, as if row 0 had been double-clicked on its
        // title.
        emit lista(&tela)->cellDoubleClicked(0, 1);
        QCOMPARE(titulo, QStringLiteral("Anúncio · ") + Imoveis::descricao(5, OkExigido()));
        QCOMPARE(tela.idSelecionado(), 5);
    }
};

// Creates the QApplication that the widgets need and runs the private slots. The .moc include
// below is required because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstAnunciosTela)
#include "tst_anuncios_tela.moc"
