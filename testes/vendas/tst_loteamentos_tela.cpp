/*
 * Drives the subdivision screen as a user would, by clicking buttons, changing filters, choosing
 * rows and emitting the map's signals, then checks the table, summary, map and database. Every
 * test starts from a new database and a new recorder of message boxes, and works on the group held
 * in m_g. Helpers write lots, plans and outlines behind the screen's back, so a view that is
 * already open must be reloaded, by carregarLoteamentos or the dadosRecebidos signal, before it
 * shows them. Modal windows are answered by handlers that have to be armed before the action that
 * opens them.
 */
#include "Anuncios.h"
#include "Apoio.h"
#include "ApoioLoteamentos.h"
#include "AvisoDeDados.h"
#include "Caixas.h"
#include "FichaLote.h"
#include "ImagensHostis.h"
#include "ImoveisExtensoes.h"
#include "Loteamentos.h"
#include "LoteamentosAcoes.h"
#include "LoteamentosView.h"
#include "MapaLotesWidget.h"
#include "Modais.h"
#include "OkExigido.h"
#include "Temas.h"
#include "Texto.h"
#include "Usuarios.h"
#include "Vendas.h"
#include "Vistorias.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// A tela do loteamento pelos botões, filtros e sinais do mapa; a janela da
// planta e os botões da ficha do grupo.
class TstLoteamentosTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Keeps the title and text of each message box in vistas, in order, and answers with resposta.
    // The list grows through a whole test, so counts such as 1, 2 and 3 are running totals.
    std::unique_ptr<ApoioLoteamentos::CaixasRespondidas> m_c;
    // Id of "Jardim das Flores", set by init for each test. "Aldeia" is created beside it, so a
    // view has to be pointed at this group with fixarLoteamento.
    qint64 m_g = 0;

    // Saves a lot of 300 m² in the current group and returns its id. The optional ajustar edits
    // the struct before it is saved, so a test states just the fields it cares about.
    qint64 lote(const QString& quadra, const QString& numero,
        const std::function<void(Loteamentos::Lote&)>& ajustar = {})
    {
        return ApoioLoteamentos::lote(m_g, quadra, numero, 300, ajustar);
    }

    // QVERIFY2 returns from the function it stands in. If the save fails here the test is marked
    // as failed, but the calling test still runs on; the same holds for the other void helpers.
    static void planta(qint64 g, QSize tamanho = QSize(400, 300))
    {
        QImage i(tamanho, QImage::Format_RGB32);
        i.fill(Qt::white);
        QString erro;
        QVERIFY2(Loteamentos::gravarPlanta(g, i, &erro), qPrintable(erro));
    }

    // Escolhe o arquivo em "Planta..." e devolve o texto da única caixa que a tela mostrou.
    QString porNaPlanta(const QString& arquivo)
    {
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        // The choice of file is armed first because click() runs the button's slot at once, and
        // the dialog would otherwise open with nothing to answer it.
        auto escolhido = Modais::escolherArquivo(arquivo);
        Modais::botao(&v, "Planta...")->click();
        // The filler text matches none of the messages the callers expect, so a missing or extra
        // box fails their comparison.
        if (!escolhido->vista || m_c->vistas.size() != 1)
            return QStringLiteral("(nenhuma caixa, ou mais de uma)");
        return m_c->vistas.first().texto;
    }

    // Stores a square outline with sides of 10, starting at x on the horizontal axis. With x = 20
    // the corners are (20,0), (30,0), (30,10) and (20,10), so outlines at 0 and 20 do not touch.
    static void contorno(qint64 idImovel, double x)
    {
        QVERIFY(Apoio::sql("INSERT INTO lote_contorno (id_imovel, pontos) VALUES (?, ?)",
            {idImovel, QStringLiteral("[[%1,0],[%2,0],[%2,10],[%1,10]]").arg(x).arg(x + 10)}));
    }

    // Reads the rows now in the table, so the result follows the active filters. The tests use
    // columns 0 block, 1 number, 3 slope, 4 price, 5 situation and 6 place on the map.
    static QStringList coluna(LoteamentosView& v, int c)
    {
        auto* t = v.findChild<QTableWidget*>("tabelaLotes");
        QStringList r;
        for (int i = 0; i < t->rowCount(); ++i)
            r << t->item(i, c)->text();
        return r;
    }

    // Joins block and number of each listed row, as in "A-10", to compare content and order in one
    // go.
    static QStringList rotulos(LoteamentosView& v)
    {
        QStringList r;
        const QStringList q = coluna(v, 0);
        const QStringList n = coluna(v, 1);
        for (int i = 0; i < q.size(); ++i)
            r << q.at(i) + "-" + n.at(i);
        return r;
    }

    // Looks the chosen id up in the view's full list instead of the table, and gives an empty
    // string when no lot is chosen.
    static QString selecionado(LoteamentosView& v)
    {
        for (const Loteamentos::Lote& l : v.lotes())
            if (l.idImovel == v.loteSelecionado())
                return l.quadra + "-" + l.lote;
        return {};
    }

    // Finds the entry by its stored data and not by its visible text. An unknown value makes
    // findData return -1, which would leave the combo box with no entry chosen instead of failing
    // here.
    static void filtrar(LoteamentosView& v, const char* nome, const QVariant& valor)
    {
        auto* c = v.findChild<QComboBox*>(QString::fromLatin1(nome));
        c->setCurrentIndex(c->findData(valor));
    }

    // Works on visible rows, so a lot that the current filter leaves out fails the check. The
    // filter has to be set before the row is chosen.
    static void selecionar(LoteamentosView& v, const QString& rotulo)
    {
        const int r = rotulos(v).indexOf(rotulo);
        QVERIFY2(r >= 0, qPrintable(rotulo));
        v.findChild<QTableWidget*>("tabelaLotes")->selectRow(r);
    }

    QString aviso(LoteamentosView& v) { return v.findChild<QLabel*>("avisoMarcar")->text(); }

    // Sete lotes de todas as situações: A-1 marcado, A-2 reservado para a Ana,
    // A-10 vendido à mão ao Bruno, B-1 vendido (venda concluída), B-2 em
    // negociação, C-1 com a reserva vencida, C-2 indisponível.
    void loteamentoCompleto()
    {
        Apoio::sql("INSERT INTO crm_interessados (id, nome) VALUES (50, 'Ana'), (51, 'Bruno')");
        // Dates are taken relative to today, so the reservation of A-2 stays in force and that of
        // C-1 stays expired whenever the test runs.
        const QDate reserva = QDate::currentDate().addDays(10);
        // Prices are whole cents: 12000000 is 120,000.00. A-10 and B-1 are the two sold lots, and
        // their 10000000 and 20000000 make up the 30000000 sold in the summary.
        lote("A", "1", [](Loteamentos::Lote& l) {
            l.mapaX = 0.5;
            l.mapaY = 0.5;
            l.declividadePct = 5;
            l.valor = 12000000;
        });
        lote("A", "2", [&](Loteamentos::Lote& l) {
            l.situacao = QStringLiteral("reservado");
            l.reservadoAte = reserva;
            l.idInteressado = 50;
        });
        lote("A", "10", [](Loteamentos::Lote& l) {
            l.situacao = QStringLiteral("vendido");
            l.idInteressado = 51;
            l.valor = 10000000;
        });
        // The lot carries no sold status of its own; its situation has to come from the finished
        // sale. B-2 likewise counts as under negotiation just because of its proposal.
        ApoioLoteamentos::venda(900,
            lote("B", "1", [](Loteamentos::Lote& l) { l.valor = 20000000; }),
            QStringLiteral("concluida"));
        ApoioLoteamentos::venda(901, lote("B", "2"), QStringLiteral("proposta"));
        // Still stored as reserved, but until yesterday, so the screen must list it as available.
        lote("C", "1", [](Loteamentos::Lote& l) {
            l.situacao = QStringLiteral("reservado");
            l.reservadoAte = QDate::currentDate().addDays(-1);
        });
        lote("C", "2", [](Loteamentos::Lote& l) {
            l.situacao = QStringLiteral("indisponivel");
            l.areaTerrenoM2 = 450.5;
        });
    }

private slots:
    // Runs once for the whole class, while init and cleanup run around every test and every data
    // row.
    void initTestCase()
    {
        Vendas::registrarExtensoes();
        Loteamentos::registrarNosCadastros();
    }

    // The database comes first, since the groups below are written to it. The current user is set
    // back to a default one, so that the limited user of quemSoVe cannot carry over.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        Usuarios::definirAtual(Usuarios::Usuario());
        m_c = std::make_unique<ApoioLoteamentos::CaixasRespondidas>();
        QString erro;
        // Um outro loteamento antes no nome: a tela começa nele, a janela troca.
        QVERIFY(Loteamentos::criar(QStringLiteral("Aldeia"), {}, {}, {}, &erro) > 0);
        m_g = Loteamentos::criar(
            QStringLiteral("Jardim das Flores"), QStringLiteral("Campinas"), "SP", {}, &erro);
        QVERIFY2(m_g > 0, qPrintable(erro));
    }

    // Qt calls this after a failed test too, so handlers that were armed but never used are
    // cancelled here before they can answer a window of the next test. The database goes last,
    // after everything else has been put back.
    void cleanup()
    {
        Modais::cancelarTodos();
        m_c.reset();
        Usuarios::definirAtual(Usuarios::Usuario());
        m_banco.reset();
    }

    void listaEResumo()
    {
        loteamentoCompleto();
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        QCOMPARE(v.loteamentoAtual(), m_g);
        QCOMPARE(v.findChild<QLabel*>("tituloTela")->text(),
            QStringLiteral("Jardim das Flores (Campinas)"));
        // Numbers are ordered by value, not as text, otherwise A-10 would come before A-2.
        QCOMPARE(rotulos(v), QStringList({"A-1", "A-2", "A-10", "B-1", "B-2", "C-1", "C-2"}));
        QCOMPARE(coluna(v, 5),
            QStringList({"● Disponível", "● Reservado", "● Vendido", "● Vendido", "● Em negociação",
                "● Disponível", "● Indisponível"}));
        // The slope follows the locale's decimal sign, with one decimal. A lot with no slope or no
        // price shows a dash instead of zero.
        QCOMPARE(coluna(v, 3).first(), QLocale().toString(5.0, 'f', 1) + "%");
        QCOMPARE(coluna(v, 3).at(1), QStringLiteral("—"));
        QCOMPARE(coluna(v, 4).at(1), QStringLiteral("—"));
        QCOMPARE(coluna(v, 4).first(), Texto::dinheiro(12000000));
        QCOMPARE(coluna(v, 6), QStringList({"✓", "—", "—", "—", "—", "—", "—"}));
        auto* t = v.findChild<QTableWidget*>("tabelaLotes");
        // The tooltip explains the situation where a person is known: the end of the reservation
        // and the holder, or the buyer. B-1 was sold through a sale record with no interested
        // person on the lot, so it has none.
        QCOMPARE(t->item(1, 5)->toolTip(),
            "Reservado até " + QDate::currentDate().addDays(10).toString("dd/MM/yyyy")
                + " para Ana");
        QCOMPARE(t->item(2, 5)->toolTip(), QStringLiteral("Comprador: Bruno"));
        QCOMPARE(t->item(3, 5)->toolTip(), QString());
        QCOMPARE(t->item(2, 5)->foreground().color(), Temas::legivel(QColor(0xd64545)));

        // The counts add up to the 7 lots: A-1 and C-1 available, A-2 reserved, B-2 under
        // negotiation, A-10 and B-1 sold, C-2 unavailable. The area is six lots of 300 plus 450.5,
        // or 2250.5 m². Situations with no lots are still listed, with 0.
        const QString resumo
            = QStringLiteral("<b>7 lotes</b> (%1): <span style='color:#2f9e44'>●</span> 2 "
                             "disponível · <span style='color:#b08900'>●</span> 1 reservado · "
                             "<span style='color:#e8590c'>●</span> 0 aguardando resposta · "
                             "<span style='color:#1c7ed6'>●</span> 1 em negociação · <span "
                             "style='color:#d64545'>●</span> 2 vendido · <span "
                             "style='color:#868e96'>●</span> 1 indisponível<br>Vendido: <b>%2</b>")
                  .arg(Loteamentos::textoArea(6 * 300 + 450.5), Texto::dinheiro(30000000));
        auto* rotulo = v.findChild<QLabel*>("resumoLotes");
        QCOMPARE(rotulo->text(), resumo);

        // Os filtros escondem linhas; o resumo conta o loteamento inteiro.
        filtrar(v, "filtroSituacao", QStringLiteral("vendido"));
        QCOMPARE(rotulos(v), QStringList({"A-10", "B-1"}));
        filtrar(v, "filtroQuadra", QStringLiteral("B"));
        // The two filters are combined: A-10 is sold but in another block, and B-2 is in the block
        // but not sold.
        QCOMPARE(rotulos(v), QStringList({"B-1"}));
        QCOMPARE(rotulo->text(), resumo);
        filtrar(v, "filtroSituacao", QStringLiteral("disponivel"));
        // Block B has one sold lot and one under negotiation, so nothing is left. Clearing the
        // block filter alone brings back the available lots of the other blocks.
        QCOMPARE(rotulos(v), QStringList());
        filtrar(v, "filtroQuadra", QString());
        QCOMPARE(rotulos(v), QStringList({"A-1", "C-1"}));
        // No row has been chosen, so there is no lot for the button to open.
        QVERIFY(!Modais::botao(&v, "Abrir lote")->isEnabled());
        // Sem planta nem desenho não há o que marcar.
        QVERIFY(!Modais::botao(&v, "Marcar na planta")->isEnabled());
    }

    void semLugarNoMapa()
    {
        loteamentoCompleto();
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        filtrar(v, "filtroSituacao", QStringLiteral("#sem_marca"));
        // A-1 is the one lot with a mark, so it is the one left out.
        QCOMPARE(rotulos(v), QStringList({"A-2", "A-10", "B-1", "B-2", "C-1", "C-2"}));
        // Sem planta e sem desenho, o resumo não fala de marcas.
        QVERIFY(!v.findChild<QLabel*>("resumoLotes")->text().contains("sem marca"));

        planta(m_g);
        // Both are copied from the full list, which the active filter does not shorten: A-2 is at
        // index 1 although it is the first row shown. The copies stay valid through the reload
        // below.
        const Loteamentos::Lote a2 = v.lotes().at(1);
        const Loteamentos::Lote a10 = v.lotes().at(2);
        contorno(a2.idImovel, 0);
        contorno(a10.idImovel, 20);
        // The plan and the outlines were written straight to the database, so the open view needs
        // this reload to find them.
        v.carregarLoteamentos(m_g);
        // Com o desenho à vista, "sem marca" é sem contorno.
        auto* desenho = v.findChild<QCheckBox*>();
        QVERIFY(desenho->isChecked());
        QVERIFY(!desenho->isHidden());
        // The filter is still the one chosen before the reload. A-1 appears although it has a
        // mark, because it has no outline, while A-2 and A-10 drop out.
        QCOMPARE(rotulos(v), QStringList({"A-1", "B-1", "B-2", "C-1", "C-2"}));
        filtrar(v, "filtroSituacao", QString());
        QCOMPARE(coluna(v, 6), QStringList({"—", "✓", "✓", "—", "—", "—", "—"}));
        // Two of the seven lots have an outline, which leaves five. With the plan in view one lot
        // has a mark, so the count below becomes six.
        QVERIFY2(v.findChild<QLabel*>("resumoLotes")
                     ->text()
                     .endsWith("<br>5 lote(s) sem contorno no desenho (para eles, desmarque "
                               "\"Desenho dos lotes\" e use a marca na imagem)."),
            qPrintable(v.findChild<QLabel*>("resumoLotes")->text()));
        QVERIFY(Modais::botao(&v, "Limpar o desenho...")->isEnabled());

        // Com a planta à vista, a marca.
        desenho->setChecked(false);
        QCOMPARE(coluna(v, 6), QStringList({"✓", "—", "—", "—", "—", "—", "—"}));
        QVERIFY(v.findChild<QLabel*>("resumoLotes")
                    ->text()
                    .endsWith("<br>6 lote(s) ainda sem marca na planta (\"Marcar na planta\")."));
        QVERIFY(Modais::botao(&v, "Marcar na planta")->isEnabled());
    }

    void lotesQueNaoLeem()
    {
        lote("A", "1");
        // Renaming the table makes the query fail for real, so the screen has to tell a failed
        // read from a subdivision without lots.
        QVERIFY(Apoio::sql("ALTER TABLE lote_dados RENAME TO lote_fora"));
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        QCOMPARE(v.findChild<QTableWidget*>("tabelaLotes")->rowCount(), 0);
        QVERIFY(v.findChild<QLabel*>("resumoLotes")
                    ->text()
                    .startsWith("Não foi possível ler os lotes do loteamento."));
        QVERIFY(Apoio::sql("ALTER TABLE lote_fora RENAME TO lote_dados"));
        // The same open view must recover on the next data signal, once the table is back under
        // its name.
        emit AvisoDeDados::instancia()->dadosRecebidos();
        QCOMPARE(rotulos(v), QStringList({"A-1"}));
    }

    // Cada leitura que falha é dita no resumo, em vez de uma tela mais vazia.
    void leiturasQueFalhamNoResumo_data()
    {
        // Each row takes away one table and gives the message that must open the summary. The list
        // of subdivisions depends on the plan table too, which is why losing that table is
        // reported as a failure of the list.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("dito");
        QTest::newRow("a lista") << "loteamento_planta"
                                 << "Não foi possível ler a lista dos loteamentos.";
        QTest::newRow("o desenho") << "lote_contorno"
                                   << "Não foi possível ler o desenho dos lotes.";
        QTest::newRow("os interessados") << "crm_interessados"
                                         << "Não foi possível ler os nomes dos interessados.";
    }

    void leiturasQueFalhamNoResumo()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, dito);
        lote("A", "1");
        // Gives the lot an interested person, so that there is a name to look up when that table
        // is the missing one.
        QVERIFY(Apoio::sql("UPDATE lote_dados SET id_interessado = 7"));
        // The one argument fills both places of %1, giving for example "ALTER TABLE lote_contorno
        // RENAME TO lote_contorno_fora".
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        const QString t = v.findChild<QLabel*>("resumoLotes")->text();
        // The text is already captured, so the table gets its name back before the checks, which
        // would return early on a failure.
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1_fora RENAME TO %1").arg(tabela)));
        QVERIFY2(t.startsWith(dito), qPrintable(t));
        QVERIFY2(
            t.contains(QStringLiteral(" Tente de novo (feche e abra a planta).")), qPrintable(t));
    }

    // A planta que não se lê não passa por "sem planta": o resumo diz que não leu.
    void plantaQueNaoLe()
    {
        lote("A", "1");
        QImage imagem(200, 100, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        QString erro;
        QVERIFY2(Loteamentos::gravarPlanta(m_g, imagem, &erro), qPrintable(erro));
        LoteamentosView v;
        // Just the image column is renamed, and after the view was built. The rest of the table
        // can still be read, so the failure is limited to the plan and the lots must still be
        // listed.
        QVERIFY(Apoio::sql("ALTER TABLE loteamento_planta RENAME COLUMN imagem_b64 TO b64_fora"));
        v.fixarLoteamento(m_g);
        QCOMPARE(rotulos(v), QStringList({"A-1"}));
        const QString t = v.findChild<QLabel*>("resumoLotes")->text();
        QVERIFY2(t.startsWith(QStringLiteral("Não foi possível ler a planta do loteamento.")),
            qPrintable(t));
        QVERIFY(Apoio::sql("ALTER TABLE loteamento_planta RENAME COLUMN b64_fora TO imagem_b64"));
    }

    void filtroDeQuadras()
    {
        // Saved out of order and with block B twice, so neither insertion order nor repeated
        // blocks can give the expected entries by chance.
        lote("B", "1");
        lote("10", "1");
        lote("A", "3");
        lote("B", "2");
        // Um imóvel do grupo sem dados de lote: sem quadra.
        QVERIFY(Apoio::sql("INSERT INTO imoveis (id, id_grupo, identificacao, tipo, ativo) VALUES "
                           "(7000, ?, 'Chácara', 'terreno', 1)",
            {m_g}));
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        auto* q = v.findChild<QComboBox*>("filtroQuadra");
        QStringList entradas;
        for (int i = 0; i < q->count(); ++i)
            entradas << q->itemText(i);
        // Na ordem dos lotes (quadras curtas antes), cada uma uma vez, sem a vazia.
        QCOMPARE(entradas, QStringList({"Todas as quadras", "Quadra A", "Quadra B", "Quadra 10"}));
        filtrar(v, "filtroQuadra", QStringLiteral("10"));
        QCOMPARE(rotulos(v), QStringList({"10-1"}));
        // A quadra some: o filtro volta para todas.
        QVERIFY(Apoio::sql("UPDATE imoveis SET ativo = 0 WHERE id IN (SELECT id_imovel FROM "
                           "lote_dados WHERE quadra = '10')"));
        emit AvisoDeDados::instancia()->dadosRecebidos();
        QCOMPARE(q->currentIndex(), 0);
        // Five lots less the one in block 10: A-3, B-1, B-2 and the property without a block,
        // which is listed even though the filter has no entry for it.
        QCOMPARE(rotulos(v).size(), 4);
    }

    void recargaDaRedeGuardaASelecao()
    {
        loteamentoCompleto();
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        selecionar(v, "B-2");
        QVERIFY(Modais::botao(&v, "Abrir lote")->isEnabled());
        // The price is stored as decimal text in units, while the screen counts cents: '5000.00'
        // must be shown as dinheiro(500000). Row 4 is B-2, the fifth lot of the full list.
        QVERIFY(Apoio::sql("UPDATE lote_dados SET valor = '5000.00' WHERE quadra = 'B' AND lote "
                           "= '2'"));
        emit AvisoDeDados::instancia()->dadosRecebidos();
        QCOMPARE(selecionado(v), QStringLiteral("B-2"));
        QCOMPARE(coluna(v, 4).at(4), Texto::dinheiro(500000));
        // The map must keep the same lot chosen as the table, and must still hold all seven lots
        // after the reload.
        QCOMPARE(v.mapa()->selecionado(), v.loteSelecionado());
        QCOMPARE(v.mapa()->lotes().size(), 7);
    }

    void marcarNaPlanta()
    {
        planta(m_g);
        for (const char* n : {"1", "2", "3"})
            lote("A", n);
        lote("B", "1");
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        // Marking is possible here because there is a plan and no outlines; a drawing in view
        // would disable the button.
        QPushButton* marcar = Modais::botao(&v, "Marcar na planta");
        QVERIFY(marcar->isEnabled());
        marcar->click();
        QVERIFY(v.modoMarcar());
        QVERIFY(v.mapa()->modoMarcar());
        QVERIFY(!v.findChild<QLabel*>("avisoMarcar")->isHidden());
        // Sem linha escolhida, vai para o primeiro sem marca.
        QCOMPARE(selecionado(v), QStringLiteral("A-1"));
        QCOMPARE(aviso(v),
            QStringLiteral("📍 Clique na planta onde fica: <b>Quadra A - Lote 1</b>. Clique em "
                           "\"Marcar na planta\" de novo para parar."));
        // Emitting the signal gives the fractions directly, so this test needs neither a visible
        // window nor pixel positions. The saved mark then moves the choice on to the next lot
        // without one.
        emit v.mapa()->pontoClicado(0.2, 0.3);
        const Loteamentos::Lote a1 = v.lotes().first();
        QCOMPARE(a1.mapaX, 0.2);
        QCOMPARE(a1.mapaY, 0.3);
        QCOMPARE(selecionado(v), QStringLiteral("A-2"));

        // Voltar a um marcado avisa que o clique muda o lugar.
        selecionar(v, "A-1");
        QVERIFY(aviso(v).contains("</b> (já marcado: o clique muda o lugar). Clique"));
        emit v.mapa()->pontoClicado(0.25, 0.35);
        // The next lot is the next one without a mark, which here is also the next row.
        QCOMPARE(selecionado(v), QStringLiteral("A-2"));
        QCOMPARE(v.lotes().first().mapaX, 0.25);

        // O próximo escondido pelo filtro: nenhuma linha, e o clique seguinte pede o lote.
        filtrar(v, "filtroQuadra", QStringLiteral("A"));
        QVERIFY(v.modoMarcar());
        selecionar(v, "A-3");
        emit v.mapa()->pontoClicado(0.5, 0.5);
        // The search goes forward from A-3 and reaches B-1, which the block filter hides. It does
        // not fall back to A-2, although that lot is visible and still unmarked, so nothing is
        // chosen and the next click has no lot to place.
        QCOMPARE(v.loteSelecionado(), 0);
        emit v.mapa()->pontoClicado(0.6, 0.6);
        QCOMPARE(aviso(v), QStringLiteral("📍 Escolha primeiro o lote na lista."));

        // Com "sem marca", o marcado sai da lista e o próximo fica escolhido.
        filtrar(v, "filtroQuadra", QString());
        filtrar(v, "filtroSituacao", QStringLiteral("#sem_marca"));
        // A-1 and A-3 are marked by now. The click at (0.6, 0.6) with no lot chosen left B-1
        // unmarked.
        QCOMPARE(rotulos(v), QStringList({"A-2", "B-1"}));
        selecionar(v, "A-2");
        emit v.mapa()->pontoClicado(0.1, 0.1);
        QCOMPARE(rotulos(v), QStringList({"B-1"}));
        QCOMPARE(selecionado(v), QStringLiteral("B-1"));
        // O último sem marca: fica nele.
        filtrar(v, "filtroSituacao", QString());
        selecionar(v, "B-1");
        emit v.mapa()->pontoClicado(0.9, 0.9);
        QCOMPARE(selecionado(v), QStringLiteral("B-1"));
        // A recarga da rede não tira do modo de marcar.
        emit AvisoDeDados::instancia()->dadosRecebidos();
        QVERIFY(v.modoMarcar());

        marcar->click();
        QVERIFY(!v.modoMarcar());
        QVERIFY(!v.mapa()->modoMarcar());
        QVERIFY(v.findChild<QLabel*>("avisoMarcar")->isHidden());
        // Todos marcados e nada escolhido: entrar não escolhe nenhum.
        v.findChild<QTableWidget*>("tabelaLotes")->clearSelection();
        marcar->click();
        QVERIFY(v.modoMarcar());
        // Entering the mode picks the first lot without a mark, and none is left by now, so the
        // choice stays empty.
        QCOMPARE(v.loteSelecionado(), 0);
        // Trocar o desenho/planta sai do modo.
        v.findChild<QCheckBox*>()->setChecked(false);
        // Qt signals a check box only when its state changes, so the box has to be checked up to
        // this point for the switch to end the mode.
        QVERIFY(!v.modoMarcar());
        QVERIFY(!marcar->isChecked());
    }

    void mapaSegueATela()
    {
        planta(m_g, QSize(400, 300));
        const qint64 a1 = lote("A", "1", [](Loteamentos::Lote& l) {
            l.mapaX = 0.25;
            l.mapaY = 0.25;
        });
        const qint64 a2 = lote("A", "2", [](Loteamentos::Lote& l) {
            l.mapaX = 0.75;
            l.mapaY = 0.75;
        });
        const qint64 a3 = lote("A", "3");
        // A single outline is enough for the screen to start with the drawing instead of the plan.
        contorno(a1, 0);
        LoteamentosView v;
        // Scale and centring depend on the real size of the widget, so the window must be sized
        // and exposed before anything is measured.
        v.resize(1200, 800);
        v.fixarLoteamento(m_g);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        MapaLotesWidget* mapa = v.mapa();
        // The map fits its content some time after it is shown, so the test waits for that instead
        // of checking at once.
        QTRY_VERIFY(mapa->ajustado());
        // Aberta a tela, a planta inteira cabe no mapa e fica no meio.
        const QRectF caixa(mapa->paraTela(mapa->caixaDoConteudo().topLeft()),
            mapa->paraTela(mapa->caixaDoConteudo().bottomRight()));
        QVERIFY2(qAbs(caixa.center().x() - mapa->width() / 2.0) < 1
                && qAbs(caixa.center().y() - mapa->height() / 2.0) < 1,
            qPrintable(QStringLiteral("%1 %2 no mapa %3 x %4")
                           .arg(caixa.center().x())
                           .arg(caixa.center().y())
                           .arg(mapa->width())
                           .arg(mapa->height())));
        // O desenho à vista, mesmo com a planta: não se marca.
        QVERIFY(mapa->usaDesenho());
        QPushButton* marcar = Modais::botao(&v, "Marcar na planta");
        QVERIFY(!marcar->isEnabled());
        auto* desenho = v.findChild<QCheckBox*>();
        QVERIFY(desenho->isVisibleTo(&v));
        desenho->setChecked(false);
        QVERIFY(!mapa->usaDesenho());
        QVERIFY(marcar->isEnabled());
        QTRY_VERIFY(mapa->ajustado());
        // The scale at which the whole plan fits is kept as the reference for the zoom checks that
        // follow.
        const double ajuste = mapa->escalaDeAjuste();

        // Fora do modo de marcar, escolher a linha aproxima e centra o lote.
        selecionar(v, "A-2");
        QCOMPARE(mapa->selecionado(), a2);
        // Choosing a row must zoom in to at least three times the fitting scale; the small margin
        // absorbs rounding. The mark at (0.75, 0.75) must then lie within one pixel of the middle
        // of the map.
        QVERIFY(mapa->escala() >= 3 * ajuste - 1e-9);
        const QPointF centro = mapa->marcaNaTela(0.75, 0.75);
        QVERIFY(qAbs(centro.x() - mapa->width() / 2.0) < 1);
        QVERIFY(qAbs(centro.y() - mapa->height() / 2.0) < 1);

        // Um clique no marcador abre a ficha do lote.
        Modais::botao(&v, "Ver a planta inteira")->click();
        // Back at the fitting scale, the mark of A-1 at (0.25, 0.25) is on screen again, which the
        // mouse click below needs.
        QCOMPARE(mapa->escala(), ajuste);
        // Armed before the click, since the lot's window opens while the click is being handled
        // and the handler has to close it for the test to go on.
        auto ficha = Modais::quandoAbrir([](QWidget* w) { Modais::botao(w, "Fechar")->click(); },
            nullptr, 5000, &FichaLote::staticMetaObject);
        QTest::mouseClick(mapa, Qt::LeftButton, {}, mapa->marcaNaTela(0.25, 0.25).toPoint());
        QVERIFY(ficha->vista);
        QCOMPARE(ficha->titulo, QStringLiteral("Quadra A - Lote 1"));
        QCOMPARE(selecionado(v), QStringLiteral("A-1"));

        // No modo de marcar a vista fica; o clique na planta marca o lote escolhido.
        selecionar(v, "A-2");
        // Scale and offset are recorded before the mode starts, to show that choosing another row
        // while marking moves neither.
        const double escala = mapa->escala();
        const QPointF deslocamento = mapa->deslocamento();
        marcar->click();
        QVERIFY(v.modoMarcar());
        selecionar(v, "A-3");
        QCOMPARE(mapa->selecionado(), a3);
        QCOMPARE(mapa->escala(), escala);
        QCOMPARE(mapa->deslocamento(), deslocamento);
        // Turning the position into whole pixels loses a little, so the expected mark is worked
        // out from the rounded point with fracaoNaPlanta, not taken as exactly 0.5 and 0.4.
        const QPoint onde = mapa->marcaNaTela(0.5, 0.4).toPoint();
        const QPointF esperado = mapa->fracaoNaPlanta(onde);
        QTest::mouseClick(mapa, Qt::LeftButton, {}, onde);
        const Loteamentos::Lote marcado = Loteamentos::carregarLote(a3, OkExigido());
        QVERIFY(qAbs(marcado.mapaX - esperado.x()) < 1e-9);
        QVERIFY(qAbs(marcado.mapaY - esperado.y()) < 1e-9);
        // Um clique fora da imagem não marca nada.
        QTest::mouseClick(mapa, Qt::LeftButton, {}, mapa->marcaNaTela(1.2, 0.5).toPoint());
        // A-3 was the last lot without a mark, so it stays chosen. A click accepted at 1.2, a
        // fifth of the width beyond the right edge, would therefore have changed this value.
        QCOMPARE(Loteamentos::carregarLote(a3, OkExigido()).mapaX, marcado.mapaX);
        // Esc no mapa sai do modo de marcar; fora dele a tecla segue para a janela.
        QTest::keyClick(mapa, Qt::Key_Escape);
        QVERIFY(!v.modoMarcar());
        QVERIFY(!marcar->isChecked());
        QVERIFY(v.findChild<QLabel*>("avisoMarcar")->isHidden());
    }

    void plantaDoPdf_data()
    {
        QTest::addColumn<QSizeF>("pontos");
        QTest::addColumn<QSize>("pixels");
        // The longer side is drawn at 4000 pixels. For 600 x 800 points the factor is 4000 / 800 =
        // 5, which gives 3000 x 4000.
        QTest::newRow("600 x 800") << QSizeF(600, 800) << QSize(3000, 4000);
        // Here the factor is 4000 / 792, about 5.05. The width comes to 3090.9 and is cut to 3090,
        // not rounded up, and the height ends one pixel short at 3999.
        QTest::newRow("carta") << QSizeF(612, 792) << QSize(3090, 3999);
    }

    void plantaDoPdf()
    {
        QFETCH(QSizeF, pontos);
        // The extension is in capitals, so the file must be recognised as a PDF whatever the case
        // of its name.
        const QString arquivo = m_banco->pasta().raiz() + "/planta.PDF";
        {
            // The inner block ends the painter and then the writer, in that order, so the file is
            // complete on disk before the screen opens it.
            QPdfWriter pdf(arquivo);
            pdf.setPageSize(QPageSize(pontos, QPageSize::Point));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p(&pdf);
            p.drawText(QPointF(100, 100), QStringLiteral("Quadra A"));
            pdf.newPage();
            p.drawText(QPointF(100, 100), QStringLiteral("outra página"));
        }
        // The lot is marked before any plan exists, so the import below can be checked for leaving
        // old marks alone.
        lote("A", "1", [](Loteamentos::Lote& l) {
            l.mapaX = 0.4;
            l.mapaY = 0.6;
        });
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        QVERIFY(!Modais::botao(&v, "Marcar na planta")->isEnabled());
        auto escolhido = Modais::escolherArquivo(arquivo);
        Modais::botao(&v, "Planta...")->click();
        QVERIFY(escolhido->vista);
        QCOMPARE(escolhido->titulo, QStringLiteral("Planta do loteamento"));
        // A successful import shows exactly one box, with the help on how to move around the plan.
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().titulo, QStringLiteral("Planta"));
        QVERIFY(m_c->vistas.first().texto.startsWith("Planta guardada. A rodinha do mouse"));
        QTEST(Loteamentos::planta(m_g, OkExigido()).size(), "pixels");
        QVERIFY(Modais::botao(&v, "Marcar na planta")->isEnabled());
        // As marcas ficam onde estavam.
        QCOMPARE(v.lotes().first().mapaX, 0.4);
    }

    void plantaQueNaoAbre_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("mensagem");
        // Both files get the same useless content, so the message depends on the extension: one
        // text for PDF, another that suggests JPG or PNG.
        QTest::newRow("pdf") << "estragado.pdf"
                             << "Não consegui abrir este PDF.";
        QTest::newRow("imagem") << "estragada.png"
                                << "Não consegui abrir este arquivo. Tente uma imagem JPG ou PNG.";
    }

    void plantaQueNaoAbre()
    {
        QFETCH(QString, nome);
        const QString arquivo = m_banco->pasta().raiz() + "/" + nome;
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("isto não é planta");
        f.close();
        // A plan is already stored, because a failed import must leave the old one in place. Its
        // 200 x 100 size is how the last check recognises it.
        planta(m_g, QSize(200, 100));
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        auto escolhido = Modais::escolherArquivo(arquivo);
        Modais::botao(&v, "Planta...")->click();
        QVERIFY(escolhido->vista);
        QCOMPARE(m_c->vistas.size(), 1);
        QTEST(m_c->vistas.first().texto, "mensagem");
        QCOMPARE(Loteamentos::planta(m_g, OkExigido()).size(), QSize(200, 100));
    }

    // Pôr a planta não mexe no limite de memória do leitor de imagens do
    // programa inteiro: depois dela, uma foto que diz ter 16000 x 16000 pixels
    // continua recusada pelo cabeçalho, no anúncio e na vistoria.
    void plantaNaoAbreAPortaParaFotosEnormes()
    {
        // The limit is a static setting of QImageReader, shared by the whole process, so the
        // import must leave it at the value it had before.
        const int limite = QImageReader::allocationLimit();
        const QString arquivo = m_banco->pasta().raiz() + "/planta.jpg";
        QImage grande(1200, 800, QImage::Format_RGB32);
        grande.fill(Qt::white);
        QVERIFY(grande.save(arquivo, "JPEG"));
        QVERIFY(porNaPlanta(arquivo).startsWith("Planta guardada."));
        QCOMPARE(QImageReader::allocationLimit(), limite);

        const QByteArray bomba = ImagensHostis::jpegQueDizTer(16000, 16000);
        // The file is under 1 KB yet its header declares 16000 x 16000, which is 256 megapixels.
        // The refusal must quote that size, read from the header.
        QVERIFY(!bomba.isEmpty() && bomba.size() < 1024);
        const QString foto = m_banco->pasta().raiz() + "/foto.jpg";
        QVERIFY(ImagensHostis::gravar(foto, bomba));
        const QString recusa = QStringLiteral(
            "A imagem é grande demais (16000 × 16000 pixels; o limite é 10000 pixels de lado e "
            "32 megapixels). Use uma imagem menor.");
        QString erro;
        QVERIFY(Anuncios::importarFoto(lote("A", "1"), foto, &erro).isEmpty());
        QCOMPARE(erro, recusa);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM anuncio_fotos").toInt(), 0);
        // Cleared so that the text left by the first refusal cannot satisfy the second comparison.
        erro.clear();
        QVERIFY(Vistorias::adicionarFoto(1, 10, foto, &erro).isEmpty());
        QCOMPARE(erro, recusa);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM vistoria_fotos").toInt(), 0);
    }

    // Uma planta maior que o que o leitor decodifica inteiro é lida já reduzida
    // e guardada com 4000 pixels; uma de lado além do limite, recusada com o motivo.
    void plantaGrande_data()
    {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QSize>("tamanho");
        QTest::addColumn<QSize>("guardada");
        QTest::addColumn<QString>("mensagem");
        // At 8400 x 4200 the image has about 35.3 million pixels, or 141 million bytes at four a
        // pixel. The longer side goes to 4000, so the height becomes 4200 x 4000 / 8400 = 2000.
        QTest::newRow("jpeg") << "jpg" << QSize(8400, 4200) << QSize(4000, 2000) << QString();
        QTest::newRow("png") << "png" << QSize(8400, 4200) << QSize(4000, 2000) << QString();
        // One pixel over the side limit but only about 0.3 megapixels in all, so the side alone
        // causes the refusal. The expected 200 x 100 is the plan stored beforehand, which must
        // remain.
        QTest::newRow("lado demais")
            << "png" << QSize(30001, 10) << QSize(200, 100)
            << "A imagem é grande demais (30001 × 10 pixels; o limite é 30000 pixels de lado e 600 "
               "megapixels). Use uma imagem menor. Se for o caso, use o PDF da planta.";
    }

    void plantaGrande()
    {
        QFETCH(QString, formato);
        QFETCH(QSize, tamanho);
        planta(m_g, QSize(200, 100));
        const QString arquivo = m_banco->pasta().raiz() + "/planta." + formato;
        {
            // The block frees the large image before the import starts, so the two are not in
            // memory together.
            QImage grande(tamanho, QImage::Format_RGB32);
            grande.fill(Qt::white);
            QVERIFY(grande.save(arquivo));
        }
        const QString texto = porNaPlanta(arquivo);
        QFETCH(QString, mensagem);
        // An empty message in the data row stands for a successful import; otherwise the box must
        // show exactly the given refusal.
        if (mensagem.isEmpty())
            QVERIFY(texto.startsWith("Planta guardada."));
        else
            QCOMPARE(texto, mensagem);
        QTEST(Loteamentos::planta(m_g, OkExigido()).size(), "guardada");
    }

    void girarAPlanta()
    {
        const qint64 id = lote("A", "1", [](Loteamentos::Lote& l) {
            l.mapaX = 0.25;
            l.mapaY = 0.1;
        });
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        // Sem planta e sem desenho: nada, sem aviso.
        Modais::botao(&v, "Girar a planta")->click();
        QVERIFY(m_c->vistas.isEmpty());
        // With nothing to turn, the mark must stay where it was.
        QCOMPARE(Loteamentos::carregarLote(id, OkExigido()).mapaX, 0.25);

        planta(m_g, QSize(400, 300));
        v.carregarLoteamentos(m_g);
        Modais::botao(&v, "Girar a planta")->click();
        QVERIFY(m_c->vistas.isEmpty());
        // One turn swaps 400 x 300 to 300 x 400 and moves the mark from (0.25, 0.1) to (1 - 0.1,
        // 0.25) = (0.9, 0.25).
        QCOMPARE(Loteamentos::planta(m_g, OkExigido()).size(), QSize(300, 400));
        QVERIFY(qAbs(v.lotes().first().mapaX - 0.9) < 1e-9);
        QVERIFY(qAbs(v.lotes().first().mapaY - 0.25) < 1e-9);

        // Só o desenho: o erro do modelo num aviso.
        Apoio::sql("DELETE FROM loteamento_planta WHERE id_grupo = ?", {m_g});
        // With an outline but no plan the button goes as far as the model, which refuses, whereas
        // with neither it returned in silence.
        contorno(id, 0);
        v.carregarLoteamentos(m_g);
        Modais::botao(&v, "Girar a planta")->click();
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().titulo, QStringLiteral("Planta"));
        QCOMPARE(m_c->vistas.first().texto, QStringLiteral("O loteamento ainda não tem planta."));
    }

    void quemSoVe()
    {
        planta(m_g);
        lote("A", "1");
        Usuarios::Usuario u;
        u.id = 3;
        u.login = QStringLiteral("consulta");
        // Level 1 on properties lets the user look but not change. The user is set before the view
        // is built, so the buttons are laid out for that user from the start.
        u.permissoes.insert(QStringLiteral("imoveis"), 1);
        Usuarios::definirAtual(u);
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        for (const char* t : {"Desenho (DWG ou DXF)...", "Limpar o desenho...", "Importar lotes...",
                 "Novo lote", "Marcar na planta", "Girar a planta"})
            QVERIFY2(Modais::botao(&v, t)->isHidden(), t);
        for (const char* t : {"Planta...", "Abrir lote", "Ver a planta inteira"})
            QVERIFY2(!Modais::botao(&v, t)->isHidden(), t);
        // Armed only to prove that it is not used: the refusal has to come before the file dialog,
        // so vista must still be false after the click.
        auto nenhum = Modais::escolherArquivo({});
        Modais::botao(&v, "Planta...")->click();
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().texto,
            QStringLiteral("O seu usuário pode só ver os imóveis (e os loteamentos)."));
        QVERIFY(!nenhum->vista);
        // Called directly, past the hidden buttons, to show that the methods check the permission
        // themselves. Each attempt adds one box, for a running total of 2 and then 3.
        v.definirModoMarcar(true);
        QVERIFY(!v.modoMarcar());
        QVERIFY(!Modais::botao(&v, "Marcar na planta")->isChecked());
        QCOMPARE(m_c->vistas.size(), 2);
        v.girarPlanta();
        QCOMPARE(m_c->vistas.size(), 3);
        // A turn would have left 300 x 400, so the unchanged size shows that nothing was saved.
        QCOMPARE(Loteamentos::planta(m_g, OkExigido()).size(), QSize(400, 300));
        // The file choice was never used and is dropped here, before it can answer some later
        // dialog.
        Modais::cancelarTodos();
    }

    void janelaDaPlanta()
    {
        lote("A", "1");
        QString titulo;
        QString tituloTela;
        qint64 atual = 0;
        bool fecharNaFileira = false;
        // The handler only copies what it sees into local variables. The window is gone by the
        // time abrirPlanta returns, and a check failing inside the lambda would return from the
        // lambda, not from the test.
        auto vista = Modais::quandoAbrir([&](QWidget* w) {
            titulo = w->windowTitle();
            auto* v = w->findChild<LoteamentosView*>();
            atual = v->loteamentoAtual();
            tituloTela = v->findChild<QLabel*>("tituloTela")->text();
            QPushButton* fechar = Modais::botao(w, "Fechar");
            QPushButton* girar = Modais::botao(w, "Girar a planta");
            // The close button must share the row of the screen's own buttons: same parent, almost
            // the same height and a width of 170. The null tests come first, so a missing button
            // gives false instead of a crash.
            fecharNaFileira = fechar && girar && fechar->width() == 170
                && fechar->parentWidget() == girar->parentWidget()
                && qAbs(fechar->y() - girar->y()) < 5;
            // Fora do modo de marcar, Esc fecha a janela, como em todo diálogo.
            QTest::keyClick(v->mapa(), Qt::Key_Escape);
        });
        LoteamentosAcoes::abrirPlanta(nullptr, m_g);
        QVERIFY(vista->vista);
        QCOMPARE(titulo, QStringLiteral("Planta e lotes - Jardim das Flores"));
        QCOMPARE(atual, m_g);
        QCOMPARE(tituloTela, QStringLiteral("Jardim das Flores (Campinas)"));
        QVERIFY(fecharNaFileira);

        // Um grupo que não é loteamento em uso: a tela fica vazia.
        LoteamentosView v;
        QVERIFY(v.loteamentoAtual() > 0); // o primeiro da lista
        // The group is switched off and the list reloaded first, so fixarLoteamento is asked for
        // an id that is no longer offered. It must end with no subdivision at all, not stay on the
        // one shown before.
        QVERIFY(Apoio::sql("UPDATE grupos SET ativo = 0 WHERE id = ?", {m_g}));
        v.carregarLoteamentos(0);
        v.fixarLoteamento(m_g);
        QCOMPARE(v.loteamentoAtual(), 0);
        QCOMPARE(v.findChild<QTableWidget*>("tabelaLotes")->rowCount(), 0);
        QCOMPARE(v.findChild<QLabel*>("resumoLotes")->text(), QString());
        QVERIFY(!Modais::botao(&v, "Novo lote")->isEnabled());
        QVERIFY(!Modais::botao(&v, "Planta...")->isEnabled());
    }

    void fichaPelaTelaEPeloMapa()
    {
        lote("A", "1");
        const qint64 a2 = lote("A", "2");
        LoteamentosView v;
        v.fixarLoteamento(m_g);
        // "Novo lote": a ficha nova grava e a lista relê.
        auto nova = Modais::quandoAbrir(
            [](QWidget* w) {
                // Block, number and area are filled in before saving. The new lot then shows up in
                // its sorted place, as B-5 after the A lots.
                w->findChild<QLineEdit*>("quadra")->setText(QStringLiteral("B"));
                w->findChild<QLineEdit*>("numeroLote")->setText(QStringLiteral("5"));
                w->findChild<QDoubleSpinBox*>("area")->setValue(250);
                Modais::botao(w, "Salvar")->click();
            },
            nullptr, 5000, &FichaLote::staticMetaObject);
        Modais::botao(&v, "Novo lote")->click();
        QVERIFY(nova->vista);
        QCOMPARE(nova->titulo, QStringLiteral("Novo lote"));
        QCOMPARE(rotulos(v), QStringList({"A-1", "A-2", "B-5"}));

        // Um clique no mapa escolhe a linha e abre a ficha; fechada sem mudar, nada relê.
        auto aberta = Modais::quandoAbrir([](QWidget* w) { Modais::botao(w, "Fechar")->click(); },
            nullptr, 5000, &FichaLote::staticMetaObject);
        // The signal carries the lot's id, and nothing was chosen in the table before it, so the
        // selection checked below comes from the map.
        emit v.mapa()->loteClicado(a2);
        QVERIFY(aberta->vista);
        QCOMPARE(aberta->titulo, QStringLiteral("Quadra A - Lote 2"));
        QCOMPARE(selecionado(v), QStringLiteral("A-2"));

        // Gravar na ficha aberta pela lista relê com o lote escolhido.
        auto mudada = Modais::quandoAbrir(
            [](QWidget* w) {
                // An existing lot opens for reading, so "Alterar" has to be clicked before the
                // field is filled in and saved.
                Modais::botao(w, "Alterar")->click();
                w->findChild<QLineEdit*>("caracteristicas")->setText(QStringLiteral("esquina"));
                Modais::botao(w, "Salvar")->click();
            },
            nullptr, 5000, &FichaLote::staticMetaObject);
        Modais::botao(&v, "Abrir lote")->click();
        QVERIFY(mudada->vista);
        QCOMPARE(selecionado(v), QStringLiteral("A-2"));
        QCOMPARE(v.lotes().at(1).caracteristicas, QStringLiteral("esquina"));
    }

    void cadastroAbreOLoteNaFicha()
    {
        const qint64 id = lote("A", "4");
        // A property with no group, kept for the last check as the case that the lot window must
        // not take over.
        QVERIFY(Apoio::sql("INSERT INTO imoveis (id, identificacao, tipo) VALUES (7100, 'Casa', "
                           "'casa')"));
        // Um lote do loteamento abre na ficha do lote, já para editar quando pedido.
        bool editando = false;
        auto ficha = Modais::quandoAbrir(
            [&](QWidget* w) {
                auto* f = qobject_cast<FichaLote*>(w);
                // Read before saving, to confirm that the window opened ready to edit. For that
                // reason this handler does not click "Alterar" first.
                editando = f->editando();
                w->findChild<QLineEdit*>("caracteristicas")->setText(QStringLiteral("plano"));
                Modais::botao(w, "Salvar")->click();
            },
            nullptr, 5000, &FichaLote::staticMetaObject);
        bool mudou = false;
        // Returning true means the lot window dealt with the request, and mudou then tells the
        // caller whether something was saved.
        QVERIFY(ImoveisExtensoes::abrirDeOutroJeito(nullptr, id, 0, true, &mudou));
        QVERIFY(ficha->vista);
        QVERIFY(editando);
        QVERIFY(mudou);
        QCOMPARE(
            Loteamentos::carregarLote(id, OkExigido()).caracteristicas, QStringLiteral("plano"));
        // Um lote novo do grupo abre a ficha nova; fechada, nada mudou.
        auto nova = Modais::quandoAbrir([](QWidget* w) { Modais::botao(w, "Fechar")->click(); },
            nullptr, 5000, &FichaLote::staticMetaObject);
        // Id 0 together with a group asks for a new lot. The flag is still true from the call
        // above, so the check below also shows that the function resets it.
        QVERIFY(ImoveisExtensoes::abrirDeOutroJeito(nullptr, 0, m_g, false, &mudou));
        QVERIFY(nova->vista);
        QCOMPARE(nova->titulo, QStringLiteral("Novo lote"));
        QVERIFY(!mudou);
        // Outro imóvel segue para a ficha de imóvel.
        QVERIFY(!ImoveisExtensoes::abrirDeOutroJeito(nullptr, 7100, 0, false, &mudou));
    }

    void fichaDoGrupoAbreAPlantaELimpa()
    {
        const qint64 id = lote("A", "1");
        ImoveisExtensoes::PainelDoGrupo* painel = nullptr;
        // The owner widget is declared in the test and outlives every use of the panel created
        // inside it.
        QWidget dono;
        for (const ImoveisExtensoes::Painel& p : ImoveisExtensoes::paineisDoGrupo())
            if (p.titulo == QLatin1String("Lotes"))
                painel = p.criar(&dono);
        QVERIFY(painel);
        // The panel learns its group through atualizar, so the state must be passed in before its
        // buttons are used. It is unlocked and in editing here, and the clear button is expected
        // to be enabled.
        ImoveisExtensoes::EstadoDoGrupo e;
        e.idGrupo = m_g;
        e.tipo = QStringLiteral("loteamento");
        e.travado = false;
        e.editando = true;
        painel->atualizar(e);

        auto janela = Modais::quandoAbrir([](QWidget* w) { Modais::botao(w, "Fechar")->click(); });
        Modais::botao(painel, "Planta e lotes...")->click();
        QVERIFY(janela->vista);
        QCOMPARE(janela->titulo, QStringLiteral("Planta e lotes - Jardim das Flores"));

        // Set before the click because the confirmation is answered while the click is being
        // handled. With this answer the clearing goes ahead, and two boxes are recorded: the
        // question and then the result.
        m_c->resposta = 0;
        QPushButton* limpar = Modais::botao(painel, "Limpar tudo...");
        QVERIFY(limpar->isEnabled());
        limpar->click();
        QCOMPARE(m_c->vistas.size(), 2);
        QCOMPARE(m_c->vistas.first().titulo, QStringLiteral("Limpar tudo"));
        QVERIFY(m_c->vistas.last().texto.startsWith("✅ Pronto: 1 lote(s) apagado(s)."));
        // Loading a lot that is gone gives an empty one with id 0, which confirms the deletion in
        // the database and not just in the message.
        QVERIFY(Loteamentos::carregarLote(id, OkExigido()).idImovel == 0);
    }
};

// The macro supplies main and the application object that widgets need. The moc include after it
// is required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TstLoteamentosTela)
#include "tst_loteamentos_tela.moc"
