/*
 * Drives the RepassesView widget through its own table, buttons and labels, and checks the visible
 * text, the enabled buttons and the rows left in the database. Before each test, init() builds a
 * fresh database with the same two contracts, while one simulator serves the whole run as the API.
 * A test normally builds the view, moves it to March 2025 with mes(), selects a row and clicks.
 * Dialogs are answered by a handler set with Modais::quandoAbrir before the click, and message
 * boxes by the responder, which stores their text in m_caixas. Extra rows a test needs must be
 * written before the view reads the month, or be followed by carregar().
 */
#include "Apoio.h"
#include "ApoioRepasses.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "CofreToken.h"
#include "Modais.h"
#include "OkExigido.h"
#include "RelogioDeTeste.h"
#include "Repasses.h"
#include "RepassesView.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QBrush>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace ApoioRepasses;

// A tela dos repasses, pelos seus widgets.
class TstRepassesTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Started once in initTestCase() and shared by all tests, so init() has to clear its recorded
    // requests and its script each time.
    std::unique_ptr<Simulador> m_sim;
    // Message boxes seen so far, each stored as "title|text" by the default responder from init().
    // A test that installs its own responder decides the format itself.
    QStringList m_caixas;

    static QPushButton* botao(QWidget* w, const QString& texto) { return Modais::botao(w, texto); }

    static QTableView* tabela(RepassesView& v) { return v.findChild<QTableView*>(); }

    // Uma célula como a tabela a mostra: texto, dica e cor, lidos do modelo dela.
    struct Celula
    {
        // An index is good only until the model changes. Ask item() for a new one after a reload
        // instead of keeping a Celula.
        QModelIndex i;
        QString text() const { return i.data(Qt::DisplayRole).toString(); }
        QString toolTip() const { return i.data(Qt::ToolTipRole).toString(); }
        QBrush foreground() const { return i.data(Qt::ForegroundRole).value<QBrush>(); }
    };
    static Celula item(RepassesView& v, int linha, int coluna)
    {
        // A row of -1 gives an invalid index, whose text is empty, so a comparison with an
        // expected text fails.
        return {tabela(v)->model()->index(linha, coluna)};
    }

    static int linhaDaTabela(RepassesView& v, qint64 contrato, qint64 pessoa)
    {
        // The position in linhas() is used directly as the table row, so the model has to show the
        // rows in the same order as linhas().
        for (int i = 0; i < v.linhas().size(); ++i)
            if (v.linhas()[i].idContrato == contrato && v.linhas()[i].idPessoa == pessoa)
                return i;
        // Tests that index linhas() with this result rely on the pair being on screen. A contract
        // without an owner is looked up with person 0.
        return -1;
    }

    // Março de 2025 na tela: Ana e Bruno dividem a Casa 1; a Sala 2 não tem dono.
    void mes(RepassesView& v)
    {
        // The view opens on a month that depends on the current date, so the step is worked out
        // from whatever it shows. From 2026-01 it is (2025 - 2026) * 12 + 3 - 1 = -10 months,
        // which lands on 2025-03.
        const QDate atual = QDate::fromString(v.competencia() + "-01", "yyyy-MM-dd");
        v.mudarMes((2025 - atual.year()) * 12 + 3 - atual.month());
        QCOMPARE(v.competencia(), QStringLiteral("2025-03"));
    }

private slots:
    void initTestCase()
    {
        // The expected texts carry Brazilian number formats such as "R$ 900,00" and "50,00%", so
        // the default locale is fixed instead of taken from the machine.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }

    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // Points the API at the simulator. It must be set before a test sends a statement, so that
        // the request is recorded there.
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        // The token is the fixed text "tk" handed over by the first function; the second one drops
        // whatever it is given.
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(), [] { return QStringLiteral("tk"); },
            [](const QString&) {});
        m_sim->limparPedidos();
        m_sim->limparRoteiro();
        m_caixas.clear();
        // Every box is answered at once with 0 and logged, so no test waits for a person and the
        // texts can be checked afterwards.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p.titulo + "|" + p.texto;
            return 0;
        });
        // A bare PDF header stands for the statement, so these tests need no real conversion.
        Repasses::definirConversorPdf([](const QString&) { return QByteArray("%PDF-1.4"); });
        // With no user set, the view lets everything be changed: the button tests rely on this,
        // and only the double click test sets a user.
        Usuarios::sair();
        // Only Ana has an e-mail and a phone, which is why the tests that send a statement use
        // person 10.
        QVERIFY(pessoa(10, "Ana", "ana@exemplo.com.br", "48999990000"));
        QVERIFY(pessoa(11, "Bruno"));
        QVERIFY(imovel(1, "Casa 1"));
        QVERIFY(imovel(2, "Sala 2"));
        // Each owner has half of Casa 1. Of the 1000.00 rent, 500.00 falls to each, and less the
        // 10% fee that leaves 450.00, the figure that comes back in several tests.
        QVERIFY(dono(1, 10, "50"));
        QVERIFY(dono(1, 11, "50"));
        QVERIFY(contrato(5, 1, "10"));
        QVERIFY(contrato(6, 2, "10"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "1000.00", "2025-03-05"));
        QVERIFY(lancamento(6, "aluguel", "2025-03", "500.00", "2025-03-05"));
    }

    void cleanup()
    {
        // Undoes everything global a test may have changed: the clock, pending dialog handlers,
        // the responder, the PDF converter and the user. Without it a handler left unused, as when
        // no dialog opens, could answer a dialog of the next test.
        RelogioDeTeste::soltar();
        Modais::cancelarTodos();
        Caixas::definirRespondedor({});
        Repasses::definirConversorPdf({});
        Usuarios::sair();
        m_banco.reset();
    }

    void mesPadrao_data()
    {
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<QDate>("mes");
        // The turn is between day 15 and day 16: up to the 15th the previous month is proposed,
        // from the 16th the current one. In January the previous month is December of the year
        // before.
        QTest::newRow("dia 15") << QDate(2025, 5, 15) << QDate(2025, 4, 1);
        QTest::newRow("dia 16") << QDate(2025, 5, 16) << QDate(2025, 5, 1);
        QTest::newRow("janeiro") << QDate(2026, 1, 10) << QDate(2025, 12, 1);
    }

    void mesPadrao()
    {
        QFETCH(QDate, hoje);
        QFETCH(QDate, mes);
        QCOMPARE(RepassesView::mesPadrao(hoje), mes);
    }

    void mesVazio()
    {
        RepassesView v(nullptr);
        const QDate atual = QDate::fromString(v.competencia() + "-01", "yyyy-MM-dd");
        // January 2026 has no entries in the data from init(), so this is the empty month.
        v.mudarMes((2026 - atual.year()) * 12 + 1 - atual.month());
        QCOMPARE(tabela(v)->model()->rowCount(), 0);
        QLabel* totais = nullptr;
        for (QLabel* l : v.findChildren<QLabel*>())
            if (l->text().startsWith("Nada recebido"))
                totais = l;
        QVERIFY(totais);
        QCOMPARE(
            totais->text(), QStringLiteral("Nada recebido dos inquilinos em janeiro de 2026."));
        // These buttons act on a selected row, and an empty month has none. The month's
        // commissions do not depend on a row, so that button stays on.
        for (const char* b : {"Descontos...", "Repassar...", "Desfazer", "Extrato (PDF)...",
                 "Avisar o proprietário"})
            QVERIFY(!botao(&v, b)->isEnabled());
        QVERIFY(botao(&v, "Comissões do mês...")->isEnabled());
    }

    // Sem os donos lidos, o mês não aparece com as linhas "sem proprietário";
    // sem os itens de cobrança, não aparece com a taxa das marcas padrão (o
    // item do escritório que entra na base ficaria de fora).
    void mesQueNaoSeLeMostraOErro_data()
    {
        QTest::addColumn<QString>("fora");
        QTest::addColumn<QString>("motivo");
        // The empty reason makes the test look for the general message alone; the other case also
        // demands the prefix that tells which reading failed.
        QTest::newRow("donos") << "imovel_proprietarios"
                               << "";
        QTest::newRow("itens de cobrança") << "itens_cobranca"
                                           << "os itens de cobrança: ";
    }
    void mesQueNaoSeLeMostraOErro()
    {
        QFETCH(QString, fora);
        QFETCH(QString, motivo);
        // Adds an office item that counts in the fee base, with a charge in the month, so that the
        // charge items really matter to the result.
        QVERIFY(itemNaBaseDaTaxa("vistoria", "Taxa de vistoria"));
        QVERIFY(lancamento(5, "vistoria", "2025-03", "200.00", "2025-03-06"));
        // The table is dropped after the data is in and before the view is built, so the first
        // reading of the month already fails.
        QVERIFY(Apoio::sql(QStringLiteral("DROP TABLE ") + fora));
        // Depois do prazo de qualquer cópia do catálogo já guardada.
        RelogioDeTeste::fixar(QDateTime::currentDateTime().addSecs(60));
        RepassesView v(nullptr);
        mes(v);
        QCOMPARE(tabela(v)->model()->rowCount(), 0);
        QLabel* totais = nullptr;
        for (QLabel* l : v.findChildren<QLabel*>())
            if (l->text().contains("Não foi possível ler os repasses do mês: " + motivo))
                totais = l;
        QVERIFY(totais);
        // The message must carry the cause too: the name of the dropped table has to appear in it.
        QVERIFY(totais->text().contains(fora));
        for (const char* b : {"Descontos...", "Repassar...", "Desfazer"})
            QVERIFY(!botao(&v, b)->isEnabled());
    }

    void botoesPelaLinha()
    {
        RepassesView v(nullptr);
        mes(v);
        // Three rows: contract 5 once for Ana and once for Bruno, and contract 6 once with no
        // owner.
        QCOMPARE(tabela(v)->model()->rowCount(), 3);
        // Sem dono: só os descontos.
        tabela(v)->selectRow(linhaDaTabela(v, 6, 0));
        QCOMPARE(item(v, linhaDaTabela(v, 6, 0), 7).text(),
            QStringLiteral("Sem proprietário no imóvel"));
        QVERIFY(botao(&v, "Descontos...")->isEnabled());
        QVERIFY(!botao(&v, "Repassar...")->isEnabled());
        QVERIFY(!botao(&v, "Extrato (PDF)...")->isEnabled());
        const int ana = linhaDaTabela(v, 5, 10);
        tabela(v)->selectRow(ana);
        QVERIFY(botao(&v, "Repassar...")->isEnabled());
        QVERIFY(!botao(&v, "Desfazer")->isEnabled());
        QVERIFY(!botao(&v, "Avisar o proprietário")->isEnabled());
        QCOMPARE(item(v, ana, 0).toolTip(), QStringLiteral("A parte dele(a) no imóvel: 50,00%"));
        QCOMPARE(item(v, ana, 7).text(), QStringLiteral("A repassar"));

        // Repassar pelo diálogo; a pergunta depois fica em "Agora não".
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            // Only the text is kept here, without the title, so the checks below can look at how
            // the message starts.
            m_caixas << p.texto;
            return 2;
        });
        // Registered before the click, because the dialog is opened by the click and needs its
        // answer ready.
        Modais::quandoAbrir(
            [](QWidget* w) { Modais::botao(w, QStringLiteral("Marcar como repassado"))->click(); });
        botao(&v, "Repassar...")->click();
        // The row is looked up again on each try, since the reload replaces the rows. An idRepasse
        // above zero means the repasse has been recorded.
        QTRY_VERIFY(v.linhas()[linhaDaTabela(v, 5, 10)].idRepasse > 0);
        QVERIFY(m_caixas.last().startsWith("✅ Marcado como repassado."));
        // Uma frase inteira, que os botões respondem, não um texto que acaba em dois-pontos.
        QVERIFY2(QRegularExpression(QStringLiteral("\n\nQuer mandar agora o extrato do mês "
                                                   "para [^\n:]+\\?$"))
                     .match(m_caixas.last())
                     .hasMatch(),
            qPrintable(m_caixas.last()));
        // A seleção volta na mesma linha depois da recarga.
        QCOMPARE(v.linhaSelecionada(), linhaDaTabela(v, 5, 10));
        // Once recorded, the row swaps its actions: it can be undone and announced to the owner,
        // but not marked a second time.
        QVERIFY(!botao(&v, "Repassar...")->isEnabled());
        QVERIFY(botao(&v, "Desfazer")->isEnabled());
        QVERIFY(botao(&v, "Avisar o proprietário")->isEnabled());
        QVERIFY(item(v, v.linhaSelecionada(), 7).text().startsWith("✅ Repassado em "));
        QVERIFY(item(v, v.linhaSelecionada(), 7).text().endsWith(" (PIX)"));
    }

    void totaisDoMes()
    {
        RepassesView v(nullptr);
        mes(v);
        QLabel* totais = nullptr;
        for (QLabel* l : v.findChildren<QLabel*>())
            if (l->text().startsWith("<b>A repassar:</b>"))
                totais = l;
        QVERIFY(totais);
        // Ana e Bruno (450,00 cada) a repassar; a sala sem dono fica fora.
        QCOMPARE(totais->text(),
            QStringLiteral("<b>A repassar:</b> R$ 900,00 (2 repasses) &nbsp;·&nbsp; <b>Já "
                           "repassado:</b> R$ 0,00 &nbsp;·&nbsp; <b>Taxas de administração do "
                           "mês:</b> R$ 150,00"));
        // No view is involved in this marking, so the totals change only after carregar(). The
        // same label is read again, so it must outlive the reload.
        const QList<Repasses::Linha> l = Repasses::linhasDoContrato("2025-03", 5, OkExigido());
        QVERIFY(Repasses::marcarRepassado("2025-03", l[0], QDate(2025, 4, 2), "pix", ""));
        v.carregar();
        // With one of the two 450.00 shares paid, the count drops to one and the word turns
        // singular.
        QVERIFY(totais->text().contains("R$ 450,00 (1 repasse) &nbsp;"));
        QVERIFY(totais->text().contains("<b>Já repassado:</b> R$ 450,00"));
    }

    void situacaoNoLimiteDeUmCentavo_data()
    {
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<QString>("cor");
        // The calculated share is 450.00. An equal recorded value shows green with no tooltip; one
        // cent less is enough for the other colour, a tooltip and the difference in the text.
        QTest::newRow("igual") << "450.00"
                               << "#2f9e44";
        QTest::newRow("um centavo") << "449.99"
                                    << "#b08900";
    }

    void situacaoNoLimiteDeUmCentavo()
    {
        QFETCH(QString, gravado);
        QFETCH(QString, cor);
        // Written straight to the table so that the recorded value can differ from the calculated
        // one, which marcarRepassado would not give for this row.
        QVERIFY(Apoio::sql("INSERT INTO repasses (competencia, id_contrato, id_pessoa, valor, "
                           "repassado_em) VALUES ('2025-03', 5, 10, ?, '2025-04-02')",
            {gravado}));
        RepassesView v(nullptr);
        mes(v);
        const Celula s = item(v, linhaDaTabela(v, 5, 10), 7);
        // The view adapts its colours to the theme, so the expected colour goes through the same
        // Temas::legivel before the comparison.
        QCOMPARE(s.foreground().color().name(), Temas::legivel(QColor(cor)).name());
        QCOMPARE(s.toolTip().isEmpty(), cor == "#2f9e44");
        if (cor != "#2f9e44")
            QVERIFY(s.text().endsWith(" · ⚠ diferença de R$ 0,01"));
    }

    void descontosTravadosPeloOutroDono()
    {
        // Which owner comes first in the list is not assumed: the first is marked, and the other
        // is picked by comparing its id with 10.
        const QList<Repasses::Linha> l = Repasses::linhasDoContrato("2025-03", 5, OkExigido());
        QVERIFY(Repasses::marcarRepassado("2025-03", l[0], QDate(2025, 4, 2), "pix", ""));
        RepassesView v(nullptr);
        mes(v);
        // A linha do dono que ainda não repassou também abre travada.
        const int outro = linhaDaTabela(v, 5, l[0].idPessoa == 10 ? 11 : 10);
        tabela(v)->selectRow(outro);
        // Both start at the opposite of what is expected, so a dialog that never opens makes the
        // test fail.
        bool travado = false, incluirLigado = true;
        Modais::quandoAbrir([&](QWidget* w) {
            travado = w->findChild<QLabel*>("avisoTravado") != nullptr;
            incluirLigado = Modais::botao(w, "Incluir")->isEnabled();
            static_cast<QDialog*>(w)->reject();
        });
        botao(&v, "Descontos...")->click();
        QVERIFY(travado);
        QVERIFY(!incluirLigado);
    }

    void descontosMostramAIntermediacao()
    {
        QVERIFY(Apoio::sql("UPDATE contratos SET intermediacao_valor = '2500.00' WHERE id = 5"));
        RepassesView v(nullptr);
        mes(v);
        const int linha = linhaDaTabela(v, 5, 10);
        // The row carries the owner's share in cents: half of 2500.00 is 1250.00, that is 125000.
        // The dialog below shows the contract's full 2.500,00 instead.
        QCOMPARE(v.linhas()[linha].intermediacao, qint64(125000));
        tabela(v)->selectRow(linha);
        QStringList vistas;
        bool selecionavel = true;
        Modais::quandoAbrir([&](QWidget* w) {
            auto* t = w->findChild<QTableWidget*>();
            for (int i = 0; i < t->rowCount(); ++i)
                vistas << t->item(i, 1)->text() + "|" + t->item(i, 2)->text();
            // The last row is the intermediação, which comes from the contract and not from the
            // discounts table, so it must not be selectable. An empty list leaves the flag true
            // and fails the test.
            if (t->rowCount() > 0)
                selecionavel = t->item(t->rowCount() - 1, 0)->flags() & Qt::ItemIsSelectable;
            static_cast<QDialog*>(w)->reject();
        });
        botao(&v, "Descontos...")->click();
        // O que a linha conta como desconto está na lista: a intermediação do contrato.
        QCOMPARE(vistas, QStringList{QStringLiteral("Intermediação|R$ 2.500,00")});
        QVERIFY(!selecionavel);
    }

    void descontoIncluidoPeloDialogo()
    {
        RepassesView v(nullptr);
        mes(v);
        tabela(v)->selectRow(linhaDaTabela(v, 5, 10));
        Modais::quandoAbrir([](QWidget* w) {
            auto* tipo = w->findChild<QComboBox*>();
            auto* desc = w->findChild<QLineEdit*>("descricao");
            // The suggested description follows the chosen type while the user has typed nothing,
            // and it is emptied again for the first type.
            tipo->setCurrentIndex(1); // iptu
            QCOMPARE(desc->text(), QStringLiteral("IPTU 03/2025"));
            tipo->setCurrentIndex(2);
            QCOMPARE(desc->text(), QStringLiteral("Condomínio 03/2025"));
            tipo->setCurrentIndex(0);
            QVERIFY(desc->text().isEmpty());
            desc->setText("Chuveiro");
            tipo->setCurrentIndex(1);
            QCOMPARE(desc->text(), QStringLiteral("Chuveiro")); // o digitado fica
            // The field reads digits as cents: "3000" is 30.00, stored below as 30.
            QTest::keyClicks(w->findChild<CampoValor*>(), "3000");
            Modais::botao(w, "Incluir")->click();
            static_cast<QDialog*>(w)->reject();
        });
        botao(&v, "Descontos...")->click();
        // The typed text and the chosen type are saved independently, so "Chuveiro" stays with
        // type iptu.
        QCOMPARE(Apoio::texto("SELECT descricao, valor, tipo FROM repasse_descontos"),
            QStringLiteral("Chuveiro|30|iptu"));
        // The discount belongs to the contract and is split by share: half of 30.00 is 15.00, or
        // 1500 cents, on Ana's row.
        QCOMPARE(v.linhas()[linhaDaTabela(v, 5, 10)].descontos, qint64(1500));
    }

    void avisarJuntaOsDoisResultados()
    {
        // Turns WhatsApp off on Ana's record, so one channel succeeds and the other is skipped
        // with a reason.
        QVERIFY(Apoio::sql("UPDATE pessoas SET avisar_whats = 0 WHERE id = 10"));
        const QList<Repasses::Linha> l = Repasses::linhasDoContrato("2025-03", 5, OkExigido());
        for (const Repasses::Linha& x : l)
            if (x.idPessoa == 10)
                QVERIFY(Repasses::marcarRepassado("2025-03", x, QDate(2025, 4, 2), "pix", ""));
        RepassesView v(nullptr);
        mes(v);
        v.mandarExtrato(10);
        // The e-mail goes over the network, so the box comes later. Both outcomes must arrive
        // together in that single box.
        QTRY_COMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas[0],
            QStringLiteral("Avisar o proprietário|✅ Extrato enviado por e-mail para "
                           "ana@exemplo.com.br.\n\nAna não recebe avisos pelo WhatsApp (ficha da "
                           "pessoa): o WhatsApp não foi."));
    }

    void telaFechadaAntesDaRespostaNaoMandaNemMostra()
    {
        const QList<Repasses::Linha> l = Repasses::linhasDoContrato("2025-03", 5, OkExigido());
        for (const Repasses::Linha& x : l)
            if (x.idPessoa == 10)
                QVERIFY(Repasses::marcarRepassado("2025-03", x, QDate(2025, 4, 2), "pix", ""));
        {
            // The inner block destroys the view right after the sending starts, so the reply finds
            // no screen.
            RepassesView v(nullptr);
            mes(v);
            v.mandarExtrato(10);
        }
        // A resposta do e-mail chega e é tratada (o pedido de rede some).
        QTRY_COMPARE(m_sim->pedidosEm("/v1/avisos/email").size(), 1);
        // The two checks below look for things that must not happen, so they mean something only
        // after the reply has been handled and its object is gone.
        QTRY_VERIFY(QCoreApplication::instance()->findChildren<QNetworkReply*>().isEmpty());
        QCOMPARE(m_sim->pedidosEm("/v1/avisos/whatsapp").size(), 0);
        QVERIFY(m_caixas.isEmpty());
    }

    void duploCliqueSoParaQuemAltera_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<bool>("abre");
        QTest::newRow("alterar") << 2 << true;
        QTest::newRow("só ver") << 1 << false;
    }

    void duploCliqueSoParaQuemAltera()
    {
        QFETCH(int, nivel);
        QFETCH(bool, abre);
        Usuarios::Usuario u;
        u.id = 7;
        u.login = "quem";
        // Level 2 may change repasses and level 1 may only see them. The user is set before the
        // view is built.
        u.permissoes.insert("repasses", nivel);
        Usuarios::definirAtual(u);
        RepassesView v(nullptr);
        mes(v);
        const auto caixa
            = Modais::quandoAbrir([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        // O sinal da tabela, como o duplo clique o dá.
        emit tabela(v)->doubleClicked(item(v, linhaDaTabela(v, 5, 10), 1).i);
        // The handler reports whether a dialog came up. It is rejected at once, so neither case
        // may leave a recorded repasse.
        QCOMPARE(caixa->vista, abre);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM repasses").toInt(), 0);
    }
};

QTEST_MAIN(TstRepassesTela)
#include "tst_repasses_tela.moc"
