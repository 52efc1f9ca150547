// As fichas de imóvel e de prédio/condomínio como o usuário as encontra,
// abertas num FichaDialog como a lista abre: Enter nos campos, texto longo,
// campo recusado à vista, "Cancelar" do registro novo e o título da janela.
#include "Apoio.h"
#include "ApoioFichas.h"
#include "Caixas.h"
#include "Cep.h"
#include "EnderecoWidget.h"
#include "Escritorio.h"
#include "FichaDialog.h"
#include "ImoveisListaView.h"
#include "ImoveisView.h"
#include "Modais.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

namespace {

// Load the card first and call mostrar after: the dialog's size is worked out from what the card
// holds at that moment.
struct FichaAberta
{
    // The dialog takes the card in as a child widget, which is why the tests find its fields
    // through dialogo, and Qt destroys both together.
    ImoveisView* ficha = new ImoveisView;
    std::unique_ptr<FichaDialog> dialogo;
    // Times the card asked for a person; a stray Enter on that button would raise it.
    int escolhas = 0;

    FichaAberta()
    {
        ficha->modoEmbutido();
        // Takes the place of the window for choosing a person, which would stop the test. The 0
        // means that nobody was chosen. It keeps a pointer to this object, so a FichaAberta must
        // not be moved after it is built.
        ficha->escolherPessoa = [this](QWidget*, const QString&) {
            ++escolhas;
            return qint64(0);
        };
        dialogo = std::make_unique<FichaDialog>(nullptr, ficha, QSize(900, 720));
    }
    bool mostrar()
    {
        dialogo->ajustarAoConteudo(true);
        dialogo->show();
        return QTest::qWaitForWindowExposed(dialogo.get());
    }
    // O bloco de endereço da ficha mostrada.
    EnderecoWidget* endereco() const
    {
        // Only the block on screen counts, so this gives nullptr until mostrar has run.
        for (EnderecoWidget* e : dialogo->findChildren<EnderecoWidget*>()) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }
};

// Repeats the piece and cuts the result at exactly 5000 characters. "Maria de Souza " has 15, so
// 334 copies make 5010 and the last 10 are dropped. The piece must not be empty, or the loop would
// never end.
QString textoComprido(const QString& pedaco)
{
    QString t;
    while (t.size() < 5000)
        t += pedaco;
    return t.left(5000);
}

} // namespace

class TesteImoveisUso : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void enterNosCamposNaoApertaBotao_data();
    void enterNosCamposNaoApertaBotao();
    void enterNoCepBusca();
    void nomeLongoNaoEstouraAFicha_data();
    void nomeLongoNaoEstouraAFicha();
    void donoLongoCortadoNaLista();
    void conferenciaRecusadaMostraOCampo();
    void cancelarRegistroNovoFechaAJanela_data();
    void cancelarRegistroNovoFechaAJanela();
    void cancelarUnidadeNovaVoltaAoPredio();
    void tituloSegueAFicha();

private:
    // Shared by all the tests: started once, then begun and ended again around each one.
    ApoioFichas::Ambiente m_amb;
};

void TesteImoveisUso::initTestCase()
{
    QVERIFY(m_amb.iniciar());
}

void TesteImoveisUso::init()
{
    // Shows the environment's own error text, so a failure to prepare is not mistaken for a
    // failure of the card.
    QVERIFY2(m_amb.comecar(), qPrintable(m_amb.erro()));
    Cep::definirLimite(3000);
}

void TesteImoveisUso::cleanup()
{
    m_amb.terminar();
    // Undoes the limit that init set.
    Cep::definirLimite(0);
}

void TesteImoveisUso::enterNosCamposNaoApertaBotao_data()
{
    QTest::addColumn<QString>("tipoGrupo"); // vazio = ficha de imóvel
    QTest::newRow("imóvel") << QString();
    QTest::newRow("prédio") << "predio";
    QTest::newRow("condomínio (síndico)") << "condominio";
    QTest::newRow("loteamento") << "loteamento";
}

void TesteImoveisUso::enterNosCamposNaoApertaBotao()
{
    QFETCH(QString, tipoGrupo);
    FichaAberta f;
    if (tipoGrupo.isEmpty()) {
        f.ficha->novoImovel(0);
    } else {
        f.ficha->novoGrupo();
        auto* tipo = f.dialogo->findChild<QComboBox*>(QStringLiteral("tipoGrupo"));
        QVERIFY(tipo);
        // Chosen by the stored value and not by the label the user reads, so rewording the options
        // does not affect the test.
        tipo->setCurrentIndex(tipo->findData(tipoGrupo));
    }
    QVERIFY(f.mostrar());
    EnderecoWidget* endereco = f.endereco();
    QVERIFY(endereco);
    // The street is deliberately not the one this CEP would bring, so a search set off by Enter
    // would show up as a lost correction.
    endereco->campoCep()->setText(QStringLiteral("88.010-001"));
    endereco->campoEndereco()->setText(QStringLiteral("Rua corrigida à mão"));
    // Taken after filling in the fields, so any later difference comes from the Enter key.
    const QMap<QString, QString> antes = f.ficha->valoresDaFicha();

    Modais::FechaCaixas janelas; // uma janela aberta pelo Enter seria fechada e contada
    QString falha;
    // The CEP field is passed separately because Enter does start a search there, as
    // enterNoCepBusca checks.
    const int apertados = ApoioFichas::enterEmCadaCampo(
        f.dialogo.get(), endereco->campoCep(),
        [&] {
            // The conditions that have to hold along the way: the search button keeps its resting
            // label, nobody was asked for, and no message or window appeared.
            return endereco->botaoBuscar()->text() == QStringLiteral("Buscar endereço")
                && f.escolhas == 0 && m_amb.caixas().isEmpty() && janelas.vistas.isEmpty();
        },
        &falha);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    // Without a minimum, the test would also pass if no field had received the key.
    QVERIFY(apertados >= 5);
    QCOMPARE(f.escolhas, 0);
    QVERIFY2(m_amb.caixas().isEmpty(), qPrintable(m_amb.caixas().value(0).texto));
    QVERIFY(janelas.vistas.isEmpty());
    QVERIFY(f.dialogo->isVisible());
    QCOMPARE(f.ficha->valoresDaFicha(), antes);
    QCOMPARE(endereco->campoEndereco()->text(), QStringLiteral("Rua corrigida à mão"));
    // Enter must not have saved the new record either.
    QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM imoveis")).toInt(), 0);
    QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM grupos")).toInt(), 0);
    QVERIFY(m_amb.sim()->pedidosEm(QStringLiteral("/cep")).isEmpty());
}

void TesteImoveisUso::enterNoCepBusca()
{
    FichaAberta f;
    f.ficha->novoGrupo();
    QVERIFY(f.mostrar());
    EnderecoWidget* endereco = f.endereco();
    QVERIFY(endereco);
    endereco->campoCep()->setText(QStringLiteral("88010001"));
    QTest::keyClick(endereco->campoCep(), Qt::Key_Return);
    // The answer arrives through the event loop, so the check is repeated until the street appears
    // or time runs out.
    QTRY_COMPARE(endereco->campoEndereco()->text(), QStringLiteral("Rua Felipe Schmidt"));
    // One Enter, one request.
    QCOMPARE(m_amb.sim()->pedidosEm(QStringLiteral("/cep")).size(), 1);
    QVERIFY(m_amb.caixas().isEmpty());
}

void TesteImoveisUso::nomeLongoNaoEstouraAFicha_data()
{
    QTest::addColumn<bool>("grupo");
    QTest::newRow("imóvel") << false;
    QTest::newRow("condomínio") << true;
}

void TesteImoveisUso::nomeLongoNaoEstouraAFicha()
{
    QFETCH(bool, grupo);
    Apoio::Escritorio::Gravador g;
    const QString nome = textoComprido(QStringLiteral("Sala comercial do Edifício Central "));
    const qint64 dono = g.pessoa(textoComprido(QStringLiteral("Maria de Souza ")));
    // The short record is of the same kind as the long one, so that only the length of the texts
    // differs.
    const qint64 curto = grupo ? g.grupo(QStringLiteral("Ipê"), QStringLiteral("condominio"))
                               : g.imovel(0, QStringLiteral("Sala 1"), g.pessoa("Ana"));
    const qint64 id = grupo ? g.grupo(nome, QStringLiteral("condominio")) : g.imovel(0, nome, dono);
    QVERIFY(g.ok());
    // A mesma ficha com um nome curto dá a medida.
    QSize medida;
    int larguraDoConteudo = 0;
    // The short one has to come first: its pass only takes the measurements that the second pass
    // is compared with.
    for (const qint64 qual : {curto, id}) {
        FichaAberta f;
        if (grupo)
            f.ficha->abrirGrupo(qual, true);
        else
            f.ficha->abrirImovel(qual, true);
        QVERIFY(f.mostrar());
        const QRect tela = f.dialogo->screen()->availableGeometry();
        // Repeated because the window system may still be placing the window.
        QTRY_VERIFY(tela.contains(f.dialogo->geometry()));
        QScrollArea* rolagem = nullptr;
        for (QScrollArea* a : f.dialogo->findChildren<QScrollArea*>()) {
            if (a->isVisible())
                rolagem = a;
        }
        QVERIFY(rolagem);
        // Both the window's size and the narrowest width the content accepts are kept: a wide
        // content could hide behind a scroll bar in a window of the right size.
        if (qual == curto) {
            medida = f.dialogo->size();
            larguraDoConteudo = rolagem->widget()->minimumSizeHint().width();
            continue;
        }
        // The title keeps the full name; only the space it takes on screen is limited.
        QCOMPARE(f.ficha->titulo(), nome);
        QCOMPARE(f.dialogo->width(), medida.width());
        // Height gets a tolerance of 40 pixels; width gets none.
        QVERIFY2(f.dialogo->height() <= medida.height() + 40,
            qPrintable(QStringLiteral("%1 > %2").arg(f.dialogo->height()).arg(medida.height())));
        QCOMPARE(rolagem->widget()->minimumSizeHint().width(), larguraDoConteudo);
        QString fora;
        // Checks that the long texts did not push the card's buttons outside the window; fora
        // brings the explanation when they are.
        QVERIFY2(
            ApoioFichas::botoesDentro(f.dialogo.get(),
                {QStringLiteral("Salvar"), QStringLiteral("Cancelar"), QStringLiteral("Fechar")},
                &fora),
            qPrintable(fora));
    }
}

void TesteImoveisUso::donoLongoCortadoNaLista()
{
    Apoio::Escritorio::Gravador g;
    const qint64 dono = g.pessoa(textoComprido(QStringLiteral("Maria de Souza ")));
    g.imovel(0, QStringLiteral("Galpão"), dono);
    QVERIFY(g.ok());
    ImoveisListaView l;
    l.resize(1100, 600);
    l.show();
    QVERIFY(QTest::qWaitForWindowExposed(&l));
    auto* tabela = l.findChild<QTableView*>(QStringLiteral("tabelaImoveis"));
    QVERIFY(tabela);
    const QAbstractItemModel* m = tabela->model();
    QTRY_VERIFY(m->rowCount() >= 1);
    QHeaderView* cab = tabela->horizontalHeader();
    // "Situação" (a última) continua dentro da lista; o dono termina em "…".
    QTRY_VERIFY(
        cab->sectionViewportPosition(5) + cab->sectionSize(5) <= tabela->viewport()->width());
    int linha = -1;
    for (int i = 0; i < m->rowCount(); ++i) {
        if (m->index(i, 0).data().toString().contains(QStringLiteral("Galpão")))
            linha = i;
    }
    QVERIFY(linha >= 0);
    // The model still holds the full text; the cut is made only when the cell is drawn.
    const QString donos = m->index(linha, 4).data().toString();
    QVERIFY(donos.startsWith(QStringLiteral("Maria de Souza")));
    // The column is narrower than the text, so the name really has to be cut.
    QVERIFY(cab->sectionSize(4) < tabela->fontMetrics().horizontalAdvance(donos));
}

void TesteImoveisUso::conferenciaRecusadaMostraOCampo()
{
    FichaAberta f;
    f.ficha->novoImovel(0);
    QVERIFY(f.mostrar());
    // At its smallest the form does not fit, so the map field can be scrolled out of sight.
    f.dialogo->resize(f.dialogo->minimumSize());
    auto* identificacao = f.dialogo->findChild<QLineEdit*>(QStringLiteral("identificacao"));
    auto* mapa = f.dialogo->findChild<QLineEdit*>(QStringLiteral("mapa"));
    QVERIFY(identificacao && mapa);
    // With the name filled in, the map is what gets refused.
    identificacao->setText(QStringLiteral("Sala 3"));
    mapa->setText(QStringLiteral("aqui perto"));
    QScrollArea* rolagem = nullptr;
    for (QScrollArea* a : f.dialogo->findChildren<QScrollArea*>()) {
        // Picks the scroll area that really contains the map field, since others may be visible.
        if (a->isVisible() && a->widget() && a->widget()->isAncestorOf(mapa))
            rolagem = a;
    }
    QVERIFY(rolagem);
    rolagem->verticalScrollBar()->setValue(0);
    // Confirms the starting point: were the field already in view, the check after saving would
    // prove nothing.
    QTRY_VERIFY(mapa->visibleRegion().isEmpty()); // o campo está fora da vista
    QVERIFY(!f.ficha->salvar());
    QCOMPARE(m_amb.caixas().size(), 1);
    QVERIFY(m_amb.caixas().first().texto.contains(QStringLiteral("posição no mapa")));
    QTRY_VERIFY(!mapa->visibleRegion().isEmpty());
    // Asks the dialog for its own focus, which does not depend on the window being the active one
    // on the desktop.
    QCOMPARE(f.dialogo->focusWidget(), static_cast<QWidget*>(mapa));
}

void TesteImoveisUso::cancelarRegistroNovoFechaAJanela_data()
{
    QTest::addColumn<bool>("grupo");
    QTest::newRow("imóvel") << false;
    QTest::newRow("prédio") << true;
}

void TesteImoveisUso::cancelarRegistroNovoFechaAJanela()
{
    QFETCH(bool, grupo);
    FichaAberta f;
    if (grupo)
        f.ficha->novoGrupo();
    else
        f.ficha->novoImovel(0);
    QVERIFY(f.mostrar());
    QPushButton* cancelar = Modais::botao(f.dialogo.get(), QStringLiteral("Cancelar"));
    // The button has to be visible, not only exist, for the user to be able to press it.
    QVERIFY(cancelar && cancelar->isVisible());
    cancelar->click();
    QTRY_VERIFY(!f.dialogo->isVisible());
    // Nothing was typed, so the window closes without asking.
    QVERIFY(m_amb.caixas().isEmpty());
}

void TesteImoveisUso::cancelarUnidadeNovaVoltaAoPredio()
{
    Apoio::Escritorio::Gravador g;
    const qint64 ipe = g.grupo(QStringLiteral("Residencial Ipê"), QStringLiteral("condominio"));
    QVERIFY(g.ok());
    FichaAberta f;
    f.ficha->abrirGrupo(ipe, false);
    QVERIFY(f.mostrar());
    auto* unidade = f.dialogo->findChild<QPushButton*>(QStringLiteral("botaoUnidade"));
    QVERIFY(unidade && unidade->isEnabled());
    unidade->click();
    // Confirms that the same window moved on to the new unit; otherwise going back would prove
    // nothing.
    QCOMPARE(f.ficha->tipoMostrado(), int(ImoveisView::Imovel));
    Modais::botao(f.dialogo.get(), QStringLiteral("Cancelar"))->click();
    // A janela aberta para o condomínio continua, com ele.
    QVERIFY(f.dialogo->isVisible());
    // Unlike a record that was new from the start, here "Cancelar" goes back one step, to the
    // record the window was opened for.
    QCOMPARE(f.ficha->tipoMostrado(), int(ImoveisView::Grupo));
    QCOMPARE(f.ficha->idMostrado(), ipe);
    QCOMPARE(f.dialogo->windowTitle(), QStringLiteral("Residencial Ipê"));
}

void TesteImoveisUso::tituloSegueAFicha()
{
    Apoio::Escritorio::Gravador g;
    const qint64 sol = g.grupo(QStringLiteral("Edifício Sol"));
    QVERIFY(g.ok());
    FichaAberta f;
    f.ficha->novoGrupo();
    QVERIFY(f.mostrar());
    // The title is already right when the window opens; the steps below check that it also changes
    // while it is open.
    QCOMPARE(f.dialogo->windowTitle(), f.ficha->titulo());
    // Do prédio, o imóvel novo dentro dele: a janela passa a dizer o que mostra.
    f.ficha->abrirGrupo(sol, false);
    QCOMPARE(f.dialogo->windowTitle(), QStringLiteral("Edifício Sol"));
    f.ficha->novoImovel(sol);
    QCOMPARE(f.dialogo->windowTitle(), f.ficha->titulo());
    // The comparison above would also pass if the card and the window had both stayed on the
    // building's name.
    QVERIFY(f.dialogo->windowTitle() != QStringLiteral("Edifício Sol"));
}

QTEST_MAIN(TesteImoveisUso)
#include "tst_imoveis_uso.moc"
