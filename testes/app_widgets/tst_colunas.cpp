/*
 * Exercises the code that measures, restores and saves the column widths of a QTableView under a
 * QSettings key derived from its header titles. A test builds a model, hands its view to
 * restaurar() or ajustarAoCarregar(), and judges the outcome by the widths, by the dynamic
 * properties colunasProntas and colunasAgendadas, and by the list read back from QSettings. The
 * model has to be set before the key is asked for, because the titles come from it. Saving after a
 * drag is delayed, so those checks poll with QTRY_COMPARE, except where destroying the view has to
 * write at once.
 */
#include "Colunas.h"

#include "Apoio.h"

#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// Long enough for a column fitted to it to pass 200 pixels, which is the threshold the tests use
// to tell a measured column 0 from an untouched one.
const QString kComprido = QStringLiteral("um texto bem comprido para medir a largura da coluna");

// Modelo com os títulos dados e `linhas` linhas; a primeira coluna leva um texto longo.
QStandardItemModel* modelo(QObject* dono, const QStringList& titulos, int linhas)
{
    // The model is a child of dono, since QTableView::setModel() does not take ownership; it lives
    // until the view goes away, even after another model replaces it.
    auto* m = new QStandardItemModel(linhas, int(titulos.size()), dono);
    m->setHorizontalHeaderLabels(titulos);
    // With linhas at 0 nothing is filled in, yet the columns and titles exist, which is enough to
    // compute a key.
    for (int r = 0; r < linhas; ++r) {
        for (int c = 0; c < titulos.size(); ++c)
            m->setItem(r, c, new QStandardItem(c == 0 ? kComprido : QStringLiteral("x")));
    }
    return m;
}

// Adds the row already filled, so whoever reacts to the insertion finds the long text in column 0.
// The model takes over the items.
void adicionarLinha(QStandardItemModel* m)
{
    QList<QStandardItem*> linha;
    for (int c = 0; c < m->columnCount(); ++c)
        linha << new QStandardItem(c == 0 ? kComprido : QStringLiteral("x"));
    m->appendRow(linha);
}

// Reads the stored list with a new QSettings on each call. A missing key gives an empty list, so a
// polling check simply keeps waiting, and an entry that is not a number becomes 0.
QList<int> guardadas(const QString& chave)
{
    QList<int> r;
    for (const QVariant& v : QSettings().value(chave).toList())
        r << v.toInt();
    return r;
}

// Widths by logical index, so moving a section on screen does not change the order of the result;
// a hidden column counts as 0.
QList<int> larguras(const QTableView& v)
{
    QList<int> r;
    for (int c = 0; c < v.model()->columnCount(); ++c)
        r << v.columnWidth(c);
    return r;
}

} // namespace

// Larguras de coluna lembradas por conjunto de títulos.
class TstColunas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chave();
    void restaurarGuardadas();
    void tamanhoDiferenteIgnorado();
    void mesmosTitulosCompartilham();
    void semLinhasNaoMarca();
    void depoisDeProntoNaoMuda();
    void ajustarAoCarregar();
    void ajustarSemColunasNaoFazNada();
    void apertoDevolveQuandoCresce_data();
    void apertoDevolveQuandoCresce();
    void aosPoucosMedeComoDeUmaVez_data();
    void aosPoucosMedeComoDeUmaVez();
    void aosPoucosTelaFechadaNoMeio();
    void fechadaLogoDepoisDeArrastarGrava();

private:
    // Replaced by init() before each test and released by cleanup(), so no two tests share one.
    std::unique_ptr<Apoio::PastaTeste> m_pasta;
};

void TstColunas::initTestCase()
{
    // A default-constructed QSettings takes its location from these two names, so they are set
    // before the first test reads or writes anything.
    QCoreApplication::setApplicationName("Vindara");
    QCoreApplication::setOrganizationName(QString());
}

void TstColunas::init()
{
    m_pasta = std::make_unique<Apoio::PastaTeste>();
    QVERIFY(m_pasta->valida());
}

void TstColunas::cleanup()
{
    m_pasta.reset();
}

void TstColunas::chave()
{
    QTableView v;
    v.setModel(modelo(&v, {"Nome", "Telefone"}, 0));
    // The expected keys are written out in full, so a change in how they are derived fails here;
    // widths already saved under the old keys would no longer be found.
    QCOMPARE(Colunas::chave(&v), QString("colunas/95602c70548a45f9"));
    v.setModel(modelo(&v, {"Nome", "Situação", "Valor"}, 0));
    QCOMPARE(Colunas::chave(&v), QString("colunas/8cbf340cc42791ab"));
}

void TstColunas::restaurarGuardadas()
{
    QTableView v;
    v.setModel(modelo(&v, {"A", "B", "C", "D", "E", "F"}, 0));
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QHeaderView* cab = v.horizontalHeader();
    cab->setSectionResizeMode(4, QHeaderView::Fixed);
    cab->setSectionResizeMode(5, QHeaderView::ResizeToContents);
    // Column 5 is left out because ResizeToContents decides its width; that width is noted below
    // instead of being assumed.
    for (int c = 0; c < 5; ++c)
        v.setColumnWidth(c, 60);
    const int largura5 = v.columnWidth(5);
    // One case per column: 150 is applied; 0, -5 and "x" are not usable widths and leave the 60 in
    // place; 222 and 333 are valid numbers but fall on the Fixed and ResizeToContents columns,
    // which keep their own widths.
    QSettings().setValue(Colunas::chave(&v), QVariantList{150, 0, -5, "x", 222, 333});

    Colunas::restaurar(&v);
    QCOMPARE(larguras(v), QList<int>({150, 60, 60, 60, 60, largura5}));
    // Com larguras guardadas a tabela fica pronta mesmo sem linhas.
    QVERIFY(v.property("colunasProntas").toBool());

    // Arrastar uma coluna grava todas, logo depois.
    cab->resizeSection(1, 91);
    // The whole list is rewritten from the real widths, so the -5, "x" and 222 stored above all
    // come back as 60.
    QTRY_COMPARE(guardadas(Colunas::chave(&v)), QList<int>({150, 91, 60, 60, 60, largura5}));
}

void TstColunas::tamanhoDiferenteIgnorado()
{
    QTableView v;
    v.setModel(modelo(&v, {"Nome", "Telefone", "Cidade"}, 3));
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    const QString k = Colunas::chave(&v);
    // Two widths for three columns: the list is discarded as a whole. Had it been applied in part,
    // column 0 would be 40 and not over 200.
    QSettings().setValue(k, QVariantList{40, 40});

    Colunas::restaurar(&v);
    QVERIFY2(v.columnWidth(0) > 200, "a coluna longa não foi ajustada ao conteúdo");
    QVERIFY(v.property("colunasProntas").toBool());

    v.horizontalHeader()->resizeSection(2, 77);
    // The old list has two entries, so a size of three shows that the new one was written before
    // its values are compared.
    QTRY_COMPARE(guardadas(k).size(), 3);
    const QList<int> g = guardadas(k);
    QCOMPARE(g, larguras(v));
    QCOMPARE(g.at(2), 77);
}

void TstColunas::mesmosTitulosCompartilham()
{
    QWidget tela;
    auto* a = new QTableView(&tela);
    a->setModel(modelo(a, {"Nome", "Telefone"}, 2));
    Colunas::restaurar(a);
    QVERIFY(a->property("colunasProntas").toBool());
    a->horizontalHeader()->resizeSection(0, 123);
    a->horizontalHeader()->resizeSection(1, 45);
    QTRY_COMPARE(guardadas(Colunas::chave(a)), QList<int>({123, 45}));

    // Outra tela, mesmos títulos na mesma ordem: mesmas larguras.
    QWidget outra;
    auto* b = new QTableView(&outra);
    // Five rows instead of two: the number of rows plays no part in the key.
    b->setModel(modelo(b, {"Nome", "Telefone"}, 5));
    Colunas::restaurar(b);
    QCOMPARE(larguras(*b), QList<int>({123, 45}));

    // Títulos trocados de ordem: chave nova, ajusta ao conteúdo.
    auto* c = new QTableView(&outra);
    c->setModel(modelo(c, {"Telefone", "Nome"}, 2));
    QVERIFY(Colunas::chave(c) != Colunas::chave(a));
    Colunas::restaurar(c);
    QVERIFY(c->columnWidth(0) > 200);

    // Um título renomeado também.
    auto* d = new QTableView(&outra);
    d->setModel(modelo(d, {"Nome", "Fone"}, 2));
    QVERIFY(Colunas::chave(d) != Colunas::chave(a));
}

void TstColunas::semLinhasNaoMarca()
{
    QTableView v;
    auto* m = modelo(&v, {"Nome", "Telefone"}, 0);
    v.setModel(m);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    const QString k = Colunas::chave(&v);

    Colunas::restaurar(&v);
    // With nothing stored and no rows to measure, the table stays unmarked, so that a later call
    // can still do the work.
    QVERIFY(!v.property("colunasProntas").toBool());
    // Sem gravador ligado ainda.
    v.horizontalHeader()->resizeSection(1, 66);
    QVERIFY(!QSettings().contains(k));

    adicionarLinha(m);
    Colunas::restaurar(&v);
    QVERIFY(v.property("colunasProntas").toBool());
    QVERIFY(v.columnWidth(0) > 200);
    v.horizontalHeader()->resizeSection(1, 67);
    // Only column 1 is compared, as the width of column 0 depends on the font. value(1) gives 0
    // while the list is missing, so the poll goes on.
    QTRY_COMPARE(guardadas(k).value(1), 67);
}

void TstColunas::depoisDeProntoNaoMuda()
{
    QTableView v;
    v.setModel(modelo(&v, {"Nome", "Telefone"}, 1));
    const QString k = Colunas::chave(&v);
    QSettings().setValue(k, QVariantList{111, 112});
    Colunas::restaurar(&v);
    QCOMPARE(larguras(v), QList<int>({111, 112}));

    // Written behind the back of a table that is already ready: the second restaurar() must keep
    // 111 and 112, or a reload would undo what the user sees.
    QSettings().setValue(k, QVariantList{211, 212});
    Colunas::restaurar(&v);
    QCOMPARE(larguras(v), QList<int>({111, 112}));
    Colunas::restaurar(nullptr);
    QTableView semModelo;
    // A null view and a view without a model are accepted; the calls only have to return.
    Colunas::restaurar(&semModelo);
    Colunas::ajustarAoCarregar(&semModelo);
}

void TstColunas::ajustarAoCarregar()
{
    QTableView v;
    auto* m = modelo(&v, {"Nome", "Telefone", "Cidade"}, 0);
    v.setModel(m);
    QHeaderView* cab = v.horizontalHeader();
    // The columns in ResizeToContents are the list to be measured. Column 1 stays out of it, with
    // a width of 50 that must survive to the end.
    cab->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    cab->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    v.setColumnWidth(1, 50);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));

    Colunas::ajustarAoCarregar(&v);
    // The mode changes within the call itself, before any measuring, so the user can drag these
    // columns from then on.
    QCOMPARE(cab->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(cab->sectionResizeMode(1), QHeaderView::Interactive);
    QCOMPARE(cab->sectionResizeMode(2), QHeaderView::Interactive);
    QVERIFY(v.property("colunasAgendadas").toBool());
    // Roda na próxima volta do laço; sem linhas ainda, a tabela não fica pronta.
    QTRY_VERIFY(!v.property("colunasAgendadas").toBool());
    QVERIFY(!v.property("colunasProntas").toBool());

    // Uma rajada de linhas vira uma medição só, na próxima volta do laço.
    for (int i = 0; i < 20; ++i) {
        // The event loop does not run inside this loop, so the measurement scheduled by the first
        // row is still pending at the twentieth.
        adicionarLinha(m);
        QVERIFY(v.property("colunasAgendadas").toBool());
        QVERIFY(!v.property("colunasProntas").toBool());
    }
    QTRY_VERIFY(v.property("colunasProntas").toBool());
    QVERIFY(!v.property("colunasAgendadas").toBool());
    QVERIFY(v.columnWidth(0) > 200);
    // Só as colunas da lista foram medidas.
    QCOMPARE(v.columnWidth(1), 50);

    // Pronta: mudanças no modelo não agendam mais nada.
    adicionarLinha(m);
    QVERIFY(!v.property("colunasAgendadas").toBool());
}

void TstColunas::ajustarSemColunasNaoFazNada()
{
    QTableView v;
    auto* m = modelo(&v, {"Nome", "Telefone"}, 0);
    v.setModel(m);
    v.setColumnWidth(0, 50);
    Colunas::ajustarAoCarregar(&v);
    // No column is in ResizeToContents, so there is nothing to watch. isValid() tells a property
    // that was never set from one set to false.
    QVERIFY(!v.property("colunasAgendadas").isValid());
    adicionarLinha(m);
    QVERIFY(Apoio::esvaziarFila());
    QVERIFY(!v.property("colunasAgendadas").isValid());
    QVERIFY(!v.property("colunasProntas").isValid());
    QCOMPARE(v.columnWidth(0), 50);
}

void TstColunas::apertoDevolveQuandoCresce_data()
{
    QTest::addColumn<int>("estreita"); // a largura da janela ao abrir
    // 260 takes the branch below 400 that demands narrower columns; 900 skips it and only checks
    // that the widths stay whole after growing.
    QTest::newRow("abre estreita e cresce") << 260;
    QTest::newRow("abre já larga") << 900;
}

// Nome e imóvel cedem numa tabela estreita; quando ela cresce, voltam inteiros
// (não é a última coluna, esticada, que fica com o lugar), e o que se lembra é a
// largura inteira.
void TstColunas::apertoDevolveQuandoCresce()
{
    QFETCH(int, estreita);
    QTableView v;
    v.horizontalHeader()->setStretchLastSection(true);
    auto* m = modelo(&v, {"Quem paga", "Imóvel", "Valor"}, 3);
    for (int r = 0; r < 3; ++r)
        m->setItem(r, 1, new QStandardItem(QStringLiteral("Apartamento 1201 do Edifício Aurora")));
    v.setModel(m);
    v.resize(estreita, 200);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    Colunas::restaurar(&v);
    // Taken before caberNaLargura() squeezes anything; these are the widths that must come back
    // and be saved.
    const QList<int> inteiras = {v.columnWidth(0), v.columnWidth(1)};
    Colunas::caberNaLargura(&v, {0, 1});
    if (estreita < 400) {
        QVERIFY(v.columnWidth(0) < inteiras.at(0));
        QVERIFY(v.columnWidth(1) < inteiras.at(1));
    }
    v.resize(1200, 200);
    QTRY_COMPARE(v.columnWidth(0), inteiras.at(0));
    QTRY_COMPARE(v.columnWidth(1), inteiras.at(1));
    Colunas::salvarLarguras(&v, Colunas::chave(&v));
    // The third column is left out because it stretches with the window, so its width says nothing
    // about its content.
    QCOMPARE(guardadas(Colunas::chave(&v)).mid(0, 2), inteiras);
}

void TstColunas::aosPoucosMedeComoDeUmaVez_data()
{
    QTest::addColumn<bool>("esticaAUltima");
    QTest::addColumn<int>("escondida"); // -1: nenhuma
    QTest::addColumn<bool>("trocaDeLugar"); // a última para o começo
    QTest::addColumn<int>("limite"); // caracteres; 0: sem limite
    QTest::addColumn<int>("linhas");
    // One call fewer than the visible columns: four columns give 3, and hiding one gives 2. The
    // number of rows does not matter, so 1500 rows still give 3.
    QTest::addColumn<int>("vezes"); // chamadas entre uma coluna e a seguinte
    QTest::newRow("simples") << false << -1 << false << 0 << 5 << 3;
    QTest::newRow("a última estica") << true << -1 << false << 0 << 5 << 3;
    QTest::newRow("uma escondida") << true << 1 << false << 0 << 5 << 2;
    QTest::newRow("a última na frente") << true << -1 << true << 0 << 5 << 3;
    QTest::newRow("com limite") << true << -1 << false << 12 << 5 << 3;
    QTest::newRow("mais de mil linhas") << true << -1 << false << 0 << 1500 << 3;
}

// Uma coluna de cada vez, com a janela rodando entre elas, dá as mesmas
// larguras de medir todas de uma vez; a última, quando estica até a borda,
// fica esticada (de uma vez, ela só estica na próxima mudança de tamanho).
void TstColunas::aosPoucosMedeComoDeUmaVez()
{
    QFETCH(bool, esticaAUltima);
    QFETCH(int, escondida);
    QFETCH(bool, trocaDeLugar);
    QFETCH(int, limite);
    QFETCH(int, linhas);
    QFETCH(int, vezes);
    // Index 0 holds the widths measured all at once and index 1 those measured column by column.
    QList<int> medidas[2];
    int esticada = -1;
    for (int aosPoucos = 0; aosPoucos < 2; ++aosPoucos) {
        // Without this, widths saved in the first round could be restored in the second, and
        // nothing would be measured.
        QSettings().clear();
        QTableView v;
        QHeaderView* cab = v.horizontalHeader();
        cab->setStretchLastSection(esticaAUltima);
        auto* m = modelo(&v, {"Nome", "Situação", "Valor", "Obs"}, linhas);
        // The widest text of column 2 is in the last row and that of column 3 in the first, so
        // both ends of the model matter when the two ways are compared.
        m->setItem(linhas - 1, 2, new QStandardItem(QStringLiteral("R$ 1.234.567,89")));
        m->setItem(0, 3, new QStandardItem(kComprido));
        v.setModel(m);
        if (escondida >= 0)
            v.setColumnHidden(escondida, true);
        if (trocaDeLugar)
            cab->moveSection(3, 0);
        if (limite > 0)
            Colunas::limitarAoMedir(&v, limite);
        v.resize(900, 300);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        int chamadas = 0;
        if (aosPoucos) {
            // Returning true asks for the next column; processing events in between lets the
            // window repaint and lay itself out in the middle of the work.
            QVERIFY(Colunas::restaurar(&v, {}, [&] {
                ++chamadas;
                QCoreApplication::processEvents();
                return true;
            }));
        } else {
            QVERIFY(Colunas::restaurar(&v));
        }
        QCoreApplication::processEvents();
        QVERIFY(v.property("colunasProntas").toBool());
        QCOMPARE(chamadas, aosPoucos ? vezes : 0);
        medidas[aosPoucos] = larguras(v);
        // Stretching follows the visual order. After moveSection(3, 0) the order is 3, 0, 1, 2, so
        // the stretched column is logical 2 and not 3.
        if (esticaAUltima)
            esticada = cab->logicalIndex(cab->count() - 1);
        if (aosPoucos && esticada >= 0)
            QVERIFY2(
                cab->length() >= v.viewport()->width(), qPrintable(QString::number(cab->length())));
    }
    if (esticada >= 0) {
        // The stretched column may be wider in the gradual round, so it only has to be no
        // narrower; it is then removed from both lists, and the rest must match exactly.
        QVERIFY(medidas[1].at(esticada) >= medidas[0].at(esticada));
        medidas[0].removeAt(esticada);
        medidas[1].removeAt(esticada);
    }
    QCOMPARE(medidas[1], medidas[0]);
}

// A tela fechada entre uma coluna e outra: nada mais é medido nem marcado, e a
// próxima carga mede tudo.
void TstColunas::aosPoucosTelaFechadaNoMeio()
{
    QTableView v;
    v.setModel(modelo(&v, {"Nome", "Situação", "Valor"}, 3));
    const QList<int> antes = larguras(v);
    int chamadas = 0;
    // Returning false after the first column stops the work, and restaurar() reports that by
    // returning false as well.
    QVERIFY(!Colunas::restaurar(&v, {}, [&] {
        ++chamadas;
        return false;
    }));
    QCOMPARE(chamadas, 1);
    QVERIFY(!v.property("colunasProntas").toBool());
    // The column measured before the stop keeps its new width; the others stay as they were.
    QVERIFY(v.columnWidth(0) > antes.at(0));
    QCOMPARE(larguras(v).mid(1), antes.mid(1));
    QVERIFY(Colunas::restaurar(&v, {}, [] { return true; }));
    QVERIFY(v.property("colunasProntas").toBool());
}

// As larguras vão para o disco um pouco depois da última mudança; a tabela
// fechada antes disso grava as da última.
void TstColunas::fechadaLogoDepoisDeArrastarGrava()
{
    auto v = std::make_unique<QTableView>();
    v->setModel(modelo(v.get(), {"Nome", "Telefone"}, 2));
    // Taken now because the view no longer exists when the stored list is read.
    const QString k = Colunas::chave(v.get());
    QVERIFY(Colunas::restaurar(v.get()));
    // Six changes in a row, from 40 to 90, with no event loop between them, so the delayed save
    // has not had its turn when the view is destroyed.
    for (int w = 40; w <= 90; w += 10)
        v->horizontalHeader()->resizeSection(1, w);
    v.reset();
    // A plain QCOMPARE: the write must have happened inside the destructor, with no waiting.
    QCOMPARE(guardadas(k).value(1), 90);
}

QTEST_MAIN(TstColunas)
#include "tst_colunas.moc"
