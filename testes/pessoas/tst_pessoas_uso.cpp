// A ficha de pessoa como o usuário a encontra, aberta num FichaDialog como a
// lista abre: Enter nos campos, texto longo, "Cancelar" da pessoa nova e o
// título da janela.
#include "Apoio.h"
#include "ApoioFichas.h"
#include "Caixas.h"
#include "CampoAVista.h"
#include "Cep.h"
#include "Escritorio.h"
#include "FichaDialog.h"
#include "Modais.h"
#include "PessoasListaView.h"
#include "PessoasView.h"
#include "TextoCortado.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

namespace {

// A ficha embutida num FichaDialog, do jeito que a lista de pessoas abre.
struct FichaAberta
{
    // Default member initializers run before the constructor body, so the form already exists when
    // the dialog is built around it.
    PessoasView* ficha = new PessoasView(nullptr);
    std::unique_ptr<FichaDialog> dialogo;

    FichaAberta()
    {
        // Embedded mode is switched on before the dialog receives the form.
        ficha->modoEmbutido();
        dialogo = std::make_unique<FichaDialog>(nullptr, ficha, QSize(820, 760));
    }
    // Returns false if the window is not exposed in time, so callers wrap it in QVERIFY. They load
    // the form first, which lets the sizing see the real content.
    bool mostrar()
    {
        dialogo->ajustarAoConteudo(true);
        dialogo->show();
        return QTest::qWaitForWindowExposed(dialogo.get());
    }
    // Searches the whole dialog by objectName and gives null when nothing matches. The tests use
    // the result directly, so the names must match those set in the form.
    QLineEdit* campo(const char* nome) const
    {
        return dialogo->findChild<QLineEdit*>(QString::fromLatin1(nome));
    }
};

// Each repeat has 37 characters: 135 of them make 4995, and the 136th is cut after "Maria". The
// result is exactly 5000 characters with no trailing space.
QString nomeComprido()
{
    QString nome;
    while (nome.size() < 5000)
        nome += QStringLiteral("Maria Aparecida de Souza Albuquerque ");
    return nome.left(5000);
}

} // namespace

class TestePessoasUso : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void enterNosCamposNaoApertaBotao();
    void enterNoCepBusca();
    void nomeLongoNaoEstouraAFicha();
    void nomeLongoCortadoNaLista();
    void cancelarPessoaNovaFechaAJanela();
    void tituloSegueAFicha();

private:
    ApoioFichas::Ambiente m_amb;
};

void TestePessoasUso::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions.
    QVERIFY(m_amb.iniciar());
}

void TestePessoasUso::init()
{
    QVERIFY2(m_amb.comecar(), qPrintable(m_amb.erro()));
    Cep::definirLimite(3000);
}

void TestePessoasUso::cleanup()
{
    m_amb.terminar();
    // Qt Test calls cleanup even after a failed test, so the 3000 set in init does not outlive it.
    Cep::definirLimite(0);
}

void TestePessoasUso::enterNosCamposNaoApertaBotao()
{
    FichaAberta f;
    f.ficha->novaPessoa();
    QVERIFY(f.mostrar());
    // Um CEP completo e a rua corrigida à mão: uma busca fora de hora a trocaria.
    f.campo("campoNome")->setText(QStringLiteral("Ana Souza"));
    f.campo("campoCep")->setText(QStringLiteral("88.010-001"));
    f.campo("campoEndereco")->setText(QStringLiteral("Rua corrigida à mão"));
    // Snapshot of the whole form, compared after the Enter presses to catch a change in any value
    // it covers, not just the address.
    const Pessoas::Valores antes = f.ficha->valoresDoFormulario();
    QPushButton* buscar = Modais::botao(f.dialogo.get(), QStringLiteral("Buscar endereço"));
    QVERIFY(buscar);

    Modais::FechaCaixas janelas; // uma escolha aberta pelo Enter seria fechada e contada
    QString falha;
    // The lambda reads live state through references: the search button must stay enabled with its
    // label unchanged, and no box or window may have appeared. A problem is reported through
    // falha, which stays empty on success.
    const int apertados = ApoioFichas::enterEmCadaCampo(
        f.dialogo.get(), f.campo("campoCep"),
        [&] {
            return buscar->isEnabled() && buscar->text() == QStringLiteral("Buscar endereço")
                && m_amb.caixas().isEmpty() && janelas.vistas.isEmpty();
        },
        &falha);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    // A minimum count keeps the test from passing when hardly any field was exercised.
    QVERIFY(apertados >= 10);
    // value(0) gives a default item for an empty list, so building the message never indexes out
    // of range.
    QVERIFY2(m_amb.caixas().isEmpty(), qPrintable(m_amb.caixas().value(0).texto));
    QVERIFY(janelas.vistas.isEmpty());
    QVERIFY(f.dialogo->isVisible());
    QVERIFY(f.ficha->valoresDoFormulario() == antes);
    QCOMPARE(f.campo("campoEndereco")->text(), QStringLiteral("Rua corrigida à mão"));
    // Zero rows shows that no Enter reached the save path.
    QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM pessoas")).toInt(), 0);
    QVERIFY(m_amb.sim()->pedidosEm(QStringLiteral("/cep")).isEmpty());
}

// Counterpart of the previous test: in the CEP field, Enter must start the search. The address
// arrives asynchronously, hence the retrying comparison before the other checks.
void TestePessoasUso::enterNoCepBusca()
{
    FichaAberta f;
    f.ficha->novaPessoa();
    QVERIFY(f.mostrar());
    QLineEdit* cep = f.campo("campoCep");
    CampoAVista::focar(cep);
    cep->setText(QStringLiteral("88.010-001"));
    QTest::keyClick(cep, Qt::Key_Return);
    QTRY_COMPARE(f.campo("campoEndereco")->text(), QStringLiteral("Rua Felipe Schmidt"));
    QCOMPARE(f.campo("campoCidade")->text(), QStringLiteral("Florianópolis"));
    // Exactly one request: an Enter handled twice would fill in the same address but count 2 here.
    QCOMPARE(m_amb.sim()->pedidosEm(QStringLiteral("/cep")).size(), 1);
    QVERIFY(m_amb.caixas().isEmpty());
}

void TestePessoasUso::nomeLongoNaoEstouraAFicha()
{
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.pessoa(nomeComprido());
    QVERIFY(g.ok());
    FichaAberta f;
    f.ficha->abrirPessoa(id, true);
    QVERIFY(f.mostrar());
    QCOMPARE(f.campo("campoNome")->text().size(), 5000);
    const QRect tela = f.dialogo->screen()->availableGeometry();
    // Espera os ajustes agendados (0 ms) do diálogo acabarem.
    QTRY_VERIFY(tela.contains(f.dialogo->geometry()));
    // Fitting on the screen is not enough, since a dialog as wide as the screen would pass that.
    // On a 1920-pixel width the limit is 1728.
    QVERIFY2(f.dialogo->width() <= 9 * tela.width() / 10,
        qPrintable(QString::number(f.dialogo->width())));
    QString fora;
    QVERIFY2(ApoioFichas::botoesDentro(f.dialogo.get(),
                 {QStringLiteral("Salvar"), QStringLiteral("Cancelar"), QStringLiteral("Fechar")},
                 &fora),
        qPrintable(fora));
    // Com a ficha inteira na largura, os botões ficam à vista, não só dentro.
    QVERIFY(!Modais::botao(f.dialogo.get(), QStringLiteral("Salvar"))->visibleRegion().isEmpty());
    // A visible horizontal bar would mean the long name had pushed the content wider than its
    // area.
    for (QScrollArea* area : f.dialogo->findChildren<QScrollArea*>())
        QVERIFY(!area->horizontalScrollBar()->isVisible());
    // O título corta e guarda o nome inteiro.
    QCOMPARE(f.ficha->titulo(), nomeComprido());
}

void TestePessoasUso::nomeLongoCortadoNaLista()
{
    // Installed on the application, the filter sees events for every widget, including the tooltip
    // event sent below. qApp is its parent, so it stays active for the tests that follow.
    qApp->installEventFilter(new TextoCortado(qApp));
    Apoio::Escritorio::Gravador g;
    g.pessoa(nomeComprido());
    QVERIFY(g.ok());
    PessoasListaView l(nullptr);
    l.resize(1000, 600);
    l.show();
    QVERIFY(QTest::qWaitForWindowExposed(&l));
    auto* tabela = l.findChild<QTableView*>(QStringLiteral("tabelaPessoas"));
    QVERIFY(tabela);
    QTRY_COMPARE(tabela->model()->rowCount(), 1);
    const QModelIndex nome = tabela->model()->index(0, 0);
    // Forty characters cover one full repeat plus "Mar". Comparing a prefix leaves room for the
    // cell to hold more than the name.
    QVERIFY(nome.data().toString().startsWith(nomeComprido().trimmed().left(40)));
    // Todas as colunas cabem na largura da lista.
    QHeaderView* cab = tabela->horizontalHeader();
    const int ultima = tabela->model()->columnCount() - 1;
    // Left edge plus width gives the right edge of the last column: 800 + 180 = 980 fits in a
    // viewport of 1000. Retried because the layout may settle after the rows arrive.
    QTRY_VERIFY(cab->sectionViewportPosition(ultima) + cab->sectionSize(ultima)
        <= tabela->viewport()->width());
    const QRect celula = tabela->visualRect(nome);
    // Confirms the premise of the tooltip check: the text really is wider than its cell.
    QVERIFY(celula.width() < tabela->fontMetrics().horizontalAdvance(nome.data().toString()));
    // A dica traz o nome inteiro.
    QHelpEvent dica(
        QEvent::ToolTip, celula.center(), tabela->viewport()->mapToGlobal(celula.center()));
    // sendEvent delivers synchronously, so the event can live on the stack. The position is in
    // viewport coordinates, as item views expect for tooltips.
    QApplication::sendEvent(tabela->viewport(), &dica);
    QTRY_VERIFY(QToolTip::text().startsWith(nome.data().toString()));
    QToolTip::hideText();
}

void TestePessoasUso::cancelarPessoaNovaFechaAJanela()
{
    FichaAberta f;
    f.ficha->novaPessoa();
    QVERIFY(f.mostrar());
    QPushButton* cancelar = Modais::botao(f.dialogo.get(), QStringLiteral("Cancelar"));
    QVERIFY(cancelar && cancelar->isVisible());
    cancelar->click();
    QTRY_VERIFY(!f.dialogo->isVisible());
    // Hidden is not enough: the result must also tell the caller that nothing was accepted.
    QCOMPARE(f.dialogo->result(), int(QDialog::Rejected));
    QVERIFY(m_amb.caixas().isEmpty());

    // Pessoa já gravada: "Cancelar" desfaz e a janela continua com ela.
    Apoio::Escritorio::Gravador g;
    const qint64 id = g.pessoa(QStringLiteral("Bia Lima"));
    QVERIFY(g.ok());
    FichaAberta outra;
    outra.ficha->abrirPessoa(id, true);
    QVERIFY(outra.mostrar());
    outra.campo("campoNome")->setText(QStringLiteral("Bia Lima Souza"));
    // click() runs directly connected slots before returning, so the restored name and the open
    // window are checked without waiting.
    Modais::botao(outra.dialogo.get(), QStringLiteral("Cancelar"))->click();
    QVERIFY(outra.dialogo->isVisible());
    QCOMPARE(outra.campo("campoNome")->text(), QStringLiteral("Bia Lima"));
}

void TestePessoasUso::tituloSegueAFicha()
{
    FichaAberta f;
    f.ficha->novaPessoa();
    QVERIFY(f.mostrar());
    QCOMPARE(f.dialogo->windowTitle(), QStringLiteral("Nova pessoa"));
    f.campo("campoNome")->setText(QStringLiteral("Caio Prado"));
    // The title is compared straight after saving, with no retry, so it must be updated by the
    // time salvar() returns.
    QVERIFY(f.ficha->salvar());
    QCOMPARE(f.dialogo->windowTitle(), QStringLiteral("Caio Prado"));
}

// Generates main() with a QApplication, needed for widgets. The .moc include comes after the class
// because its Q_OBJECT sits in a .cpp file.
QTEST_MAIN(TestePessoasUso)
#include "tst_pessoas_uso.moc"
