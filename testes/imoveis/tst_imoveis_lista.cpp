// A lista de imóveis do menu dirigida com QTest: grupos abertos e fechados (e
// guardados por usuário), a busca que abre tudo, as contagens no singular e no
// plural, a ordenação, inativar e excluir, e os direitos de cada nível.
#include "Apoio.h"
#include "Caixas.h"
#include "Escritorio.h"
#include "ImoveisListaView.h"
#include "ImoveisView.h"
#include "Loteamentos.h"
#include "Usuarios.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

using Apoio::sql;

// Reads the model's text, not what is painted, so a value the column cuts off still comes back
// whole. An invalid index gives an empty string, so a row that linhaDe did not find shows up as a
// failed comparison.
QString celula(QTableView* t, int r, int c)
{
    return t->model()->index(r, c).data().toString();
}

// Rows come in the order the list shows them and keep their indentation: a unit inside a group
// reads "      Apto 1", with six spaces, and comparisons have to spell them out.
QStringList coluna(QTableView* t, int c)
{
    QStringList r;
    for (int i = 0; i < t->model()->rowCount(); ++i)
        r << celula(t, i, c);
    return r;
}

// Matches the whole label, and finds hidden buttons too, so visibility has to be checked apart.
// Gives nullptr when no button has that text; callers that click the result at once rely on the
// label being there.
QPushButton* botao(QWidget* tela, const QString& texto)
{
    for (QPushButton* b : tela->findChildren<QPushButton*>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

// Trimming lets "Apto 1" match the indented row. The arrow is part of a group's text, so looking
// for "▾ Edifício Sol" also asserts that the group is open. The tests read -1 as "not in the list
// right now".
int linhaDe(QTableView* t, const QString& texto)
{
    for (int i = 0; i < t->model()->rowCount(); ++i)
        if (celula(t, i, 0).trimmed() == texto)
            return i;
    return -1;
}

// The ids of the sample records, filled in by montar so that a test can name a group or unit
// without looking it up.
struct Escritorio
{
    qint64 ana = 0, bia = 0, caio = 0;
    qint64 sol = 0, ipe = 0, pira = 0;
    qint64 apto1 = 0, apto2 = 0, casa = 0, lote1 = 0, galpao = 0;
};

// Edifício Sol (2 aptos), Residencial Ipê (1 casa, alugada), Loteamento
// Pirâmides (1 lote) e um galpão avulso.
bool montar(Escritorio& e)
{
    // People and groups are written first because the units below need their ids.
    Apoio::Escritorio::Gravador g;
    e.ana = g.pessoa(QStringLiteral("Ana"));
    e.bia = g.pessoa(QStringLiteral("Bia"));
    e.caio = g.pessoa(QStringLiteral("Caio"));
    e.sol = g.grupo(QStringLiteral("Edifício Sol"));
    e.ipe = g.grupo(QStringLiteral("Residencial Ipê"), QStringLiteral("condominio"));
    e.pira = g.grupo(QStringLiteral("Loteamento Pirâmides"), QStringLiteral("loteamento"));
    e.apto1 = g.imovel(e.sol, QStringLiteral("Apto 1"), e.ana);
    e.apto2 = g.imovel(e.sol, QStringLiteral("Apto 2"), e.bia);
    e.casa = g.imovel(e.ipe, QStringLiteral("Casa 10"), e.bia);
    // A 0 in the owner's place leaves the lot without an owner.
    e.lote1 = g.imovel(e.pira, QStringLiteral("Lote 1"), 0, QStringLiteral("terreno"));
    // A 0 in the group's place makes the unit a standalone one, listed after the groups.
    e.galpao = g.imovel(0, QStringLiteral("Galpão"));
    // This contract is what makes Casa 10 read "Alugado para Caio", and also what keeps it from
    // being deleted in excluirComMotivoFicaApagado.
    g.contrato(e.casa, e.caio, 150000, QDate(2024, 1, 1));
    // The writes above are checked once, here. The lot's own data goes in only if they all worked,
    // since it needs the id of Lote 1.
    return g.ok()
        && sql(
            QStringLiteral("INSERT INTO lote_dados (id_imovel, quadra, lote) VALUES (?, 'A', '1')"),
            {e.lote1});
}

// O mesmo e mais dois avulsos: Box 2 (de Caio) e Box 10 (de Ana).
bool montarComBoxes(Escritorio& e)
{
    if (!montar(e))
        return false;
    // The names and owners are picked to tell the orders apart. Compared as plain text, "Box 10"
    // would come before "Box 2"; by owner, Ana's Box 10 comes before Caio's Box 2, the reverse of
    // the order by name.
    Apoio::Escritorio::Gravador g;
    g.imovel(0, QStringLiteral("Box 2"), e.caio);
    g.imovel(0, QStringLiteral("Box 10"), e.ana);
    return g.ok();
}

// Ao abrir a ficha no diálogo: olha os botões da tela embutida e fecha.
struct OlharFicha
{
    // The callback keeps a pointer to this object, so it has to live as long as the list may open
    // cards. It replaces any callback set before.
    void instalar(ImoveisListaView& lista)
    {
        // Duas voltas do laço: a trava de permissões esconde os botões num 0 ms.
        lista.aoCriarFicha = [this](ImoveisView* v) {
            // The card is the context of both timers, so if it is destroyed first, neither of them
            // fires on a dead pointer.
            QTimer::singleShot(
                0, v, [this, v] { QTimer::singleShot(0, v, [this, v] { olhar(v); }); });
        };
    }
    // Runs from the event loop while the dialog is open. Closing it at the end lets the click on
    // "Exibir" return, and the test then reads visiveis and titulo.
    void olhar(ImoveisView* v)
    {
        for (const char* b : {"Alterar", "Salvar", "Editar a lista...", "Inativar", "Excluir"}) {
            // A button that does not exist counts as not visible. isHidden looks at the button
            // itself, so one whose parent is not on screen is not taken for hidden.
            QPushButton* p = botao(v, QString::fromUtf8(b));
            visiveis.insert(QString::fromUtf8(b), p && !p->isHidden());
        }
        titulo = v->window()->windowTitle();
        // Closing the modal window ends the dialog; without one, the window that holds the card is
        // closed instead.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        else
            v->window()->close();
    }
    // An absent key reads as false, the same as a hidden button. Check titulo first, to know that
    // olhar really ran.
    QMap<QString, bool> visiveis;
    QString titulo;
};

} // namespace

// Each test opens its own database and declares it before the list, so the list is destroyed while
// the database still exists.
class TesteLista : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Loteamentos::registrarNosCadastros(); }
    // direitosPorNivel leaves a restricted user signed in; signing out before each test keeps
    // those rights from reaching the next one.
    void init() { Usuarios::sair(); }
    // The answering functions capture local variables of the tests by reference, so they must be
    // gone before the next test. QtTest calls this even when a test stops halfway on a failed
    // check.
    void cleanup() { Caixas::definirRespondedor({}); }
    void bancoVazio();
    void contagensNoSingularENoPlural();
    void aberturaPadraoEGuardada();
    void setinhaAbreEFecha();
    void buscaAbreTodosOsGrupos();
    void ordenacaoGuardadaEVaziosNoFim();
    void escolhidoSegueAOrdemEAtualizacao();
    void inativarPelaLista();
    void excluirComMotivoFicaApagado();
    void fichaDaListaSemArvore();
    void direitosPorNivel_data();
    void direitosPorNivel();
    void listaQueNaoLeDiz_data();
    void listaQueNaoLeDiz();
};

void TesteLista::bancoVazio()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    ImoveisListaView lista;
    QCOMPARE(lista.tabela()->model()->rowCount(), 0);
    // Zero takes the plural on both sides.
    QCOMPARE(lista.findChild<QLabel*>(QStringLiteral("contagemImoveis"))->text(),
        QStringLiteral("0 imóveis · 0 prédios/condomínios"));
    // With no row to act on, the buttons have to be off.
    QVERIFY(!botao(&lista, QStringLiteral("Exibir"))->isEnabled());
    QVERIFY(!botao(&lista, QStringLiteral("Excluir"))->isEnabled());
}

void TesteLista::contagensNoSingularENoPlural()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montar(e));
    ImoveisListaView lista;
    // Created after the list, so the first load is not counted, only the changes from here on.
    QSignalSpy mudou(&lista, &ImoveisListaView::listaMudou);
    // The four units are Apto 1, Apto 2, Casa 10 and Galpão. The three groups count whether open
    // or closed.
    auto* contagem = lista.findChild<QLabel*>(QStringLiteral("contagemImoveis"));
    // O lote do loteamento fechado não entra na conta.
    QCOMPARE(contagem->text(), QStringLiteral("4 imóveis · 3 prédios/condomínios"));
    QTableView* t = lista.tabela();
    // If the group were missing or closed, linhaDe would give -1 and the comparison would fail on
    // an empty text, so these lines check the arrow as well as the count.
    QCOMPARE(
        celula(t, linhaDe(t, QStringLiteral("▾ Edifício Sol")), 5), QStringLiteral("2 unidades"));
    QCOMPARE(
        celula(t, linhaDe(t, QStringLiteral("▾ Residencial Ipê")), 5), QStringLiteral("1 unidade"));
    QCOMPARE(celula(t, linhaDe(t, QStringLiteral("▸ Loteamento Pirâmides")), 5),
        QStringLiteral("1 lote · 1 disponível"));
    QCOMPARE(
        celula(t, linhaDe(t, QStringLiteral("Casa 10")), 5), QStringLiteral("Alugado para Caio"));
    QCOMPARE(celula(t, linhaDe(t, QStringLiteral("Galpão")), 5), QStringLiteral("Disponível"));
    // Só um grupo e um imóvel: singular.
    lista.findChild<QLineEdit*>(QStringLiteral("buscaImoveis"))->setText(QStringLiteral("casa"));
    // "casa" finds Casa 10, and Residencial Ipê stays as the row above it: one of each.
    QCOMPARE(contagem->text(), QStringLiteral("1 imóvel · 1 prédio/condomínio"));
    QVERIFY(mudou.count() >= 1);
}

void TesteLista::aberturaPadraoEGuardada()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montar(e));
    {
        // The inner block destroys this first list before the settings are read and the second
        // list is created, so what comes back can only come from what was stored.
        ImoveisListaView lista;
        // Before the user touches anything, the building is open and the loteamento closed.
        QVERIFY(lista.grupoAberto(e.sol, false));
        QVERIFY(!lista.grupoAberto(e.pira, true));
        QTableView* t = lista.tabela();
        QVERIFY(linhaDe(t, QStringLiteral("Apto 1")) >= 0);
        QCOMPARE(linhaDe(t, QStringLiteral("Lote 1")), -1);
        // Each group is moved away from its own default, so that both stored lists get an entry.
        lista.definirGrupoAberto(e.sol, false);
        lista.definirGrupoAberto(e.pira, true);
        QCOMPARE(linhaDe(t, QStringLiteral("Apto 1")), -1);
        QVERIFY(linhaDe(t, QStringLiteral("Lote 1")) >= 0);
        QVERIFY(linhaDe(t, QStringLiteral("▸ Edifício Sol")) >= 0);
    }
    // Groups differ in their default, so closed and open ones are stored under separate keys. Only
    // what was changed goes in: Residencial Ipê was never touched and is in neither.
    QCOMPARE(QSettings().value(QStringLiteral("imoveis/grupos_fechados")).toString(),
        QString::number(e.sol));
    QCOMPARE(QSettings().value(QStringLiteral("imoveis/grupos_abertos")).toString(),
        QString::number(e.pira));
    // Outra vez a tela: lembra.
    ImoveisListaView lista;
    QTableView* t = lista.tabela();
    QCOMPARE(linhaDe(t, QStringLiteral("Apto 1")), -1);
    QVERIFY(linhaDe(t, QStringLiteral("Lote 1")) >= 0);
    // Fechar todos, abrir todos.
    botao(&lista, QStringLiteral("▸ Fechar todos"))->click();
    // With every group closed, only Galpão is left to count.
    QCOMPARE(lista.findChild<QLabel*>(QStringLiteral("contagemImoveis"))->text(),
        QStringLiteral("1 imóvel · 3 prédios/condomínios"));
    botao(&lista, QStringLiteral("▾ Abrir todos"))->click();
    // Now Lote 1 counts too: 2 apartments, 1 house, 1 lot and Galpão make 5.
    QCOMPARE(lista.findChild<QLabel*>(QStringLiteral("contagemImoveis"))->text(),
        QStringLiteral("5 imóveis · 3 prédios/condomínios"));
}

void TesteLista::setinhaAbreEFecha()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montar(e));
    ImoveisListaView lista;
    // The click needs real positions, so the list has to be laid out and on screen before
    // visualRect is asked.
    lista.resize(900, 500);
    lista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lista));
    QTableView* t = lista.tabela();
    const int linha = linhaDe(t, QStringLiteral("▾ Edifício Sol"));
    // From here to the end of the function this name hides the helper celula.
    const QRect celula = t->visualRect(t->model()->index(linha, 0));
    // Eight pixels from the left edge of the cell falls on the arrow.
    const QPoint naSetinha(celula.left() + 8, celula.center().y());
    // The simulated click does not move the real cursor, so the cursor is put on the same spot
    // first.
    QCursor::setPos(t->viewport()->mapToGlobal(naSetinha));
    // Reads the position back, because some platforms ignore setPos. There the rest of the test
    // would prove nothing, so it ends here.
    if (!Apoio::exigir(t->viewport()->mapFromGlobal(QCursor::pos()) == naSetinha,
            QStringLiteral("uma plataforma que move o cursor (QCursor::setPos)")))
        return;
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, naSetinha);
    QCOMPARE(linhaDe(t, QStringLiteral("Apto 1")), -1);
    QVERIFY(!lista.grupoAberto(e.sol, false));
    // Clicar no nome, longe da setinha, não fecha nem abre.
    const int linhaSol = linhaDe(t, QStringLiteral("▸ Edifício Sol"));
    // The row was looked up again under its new arrow and its rectangle has to be asked again too,
    // since closing the group changed the rows.
    const QRect c2 = t->visualRect(t->model()->index(linhaSol, 0));
    const QPoint noNome(c2.left() + 60, c2.center().y());
    QCursor::setPos(t->viewport()->mapToGlobal(noNome));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, noNome);
    // The group was already closed by the first click; had this one counted as a click on the
    // arrow, it would be open again.
    QVERIFY(!lista.grupoAberto(e.sol, false));
}

void TesteLista::buscaAbreTodosOsGrupos()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montar(e));
    ImoveisListaView lista;
    // Closed by hand, so the search has to override the user's own choice and not just a default.
    lista.definirGrupoAberto(e.sol, false);
    QTableView* t = lista.tabela();
    auto* busca = lista.findChild<QLineEdit*>(QStringLiteral("buscaImoveis"));
    // Pelo dono: acha o apto dentro do prédio fechado, que aparece aberto.
    busca->setText(QStringLiteral("ANA"));
    // Capitals do not matter, and Apto 2 stays out because it is Bia's. Comparing the whole column
    // also proves that no other group appears.
    QCOMPARE(coluna(t, 0),
        (QStringList{QStringLiteral("▾ Edifício Sol"), QStringLiteral("      Apto 1")}));
    // Pelo nome do grupo: todos os imóveis dele.
    busca->setText(QStringLiteral("sol"));
    // The group's row and its two apartments, although neither apartment has "sol" in its own
    // name.
    QCOMPARE(coluna(t, 0).size(), 3);
    // Pelo loteamento (fechado por padrão): o lote aparece.
    busca->setText(QStringLiteral("pirâmides"));
    QCOMPARE(coluna(t, 0),
        (QStringList{QStringLiteral("▾ Loteamento Pirâmides"), QStringLiteral("      Lote 1")}));
    // Acento conta: "piramides" não acha.
    busca->setText(QStringLiteral("piramides"));
    QCOMPARE(t->model()->rowCount(), 0);
    busca->clear();
    // The opening done by the search is only for show and does not replace what the user chose.
    QCOMPARE(linhaDe(t, QStringLiteral("Apto 1")), -1); // fechado de novo
}

void TesteLista::ordenacaoGuardadaEVaziosNoFim()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montarComBoxes(e));
    {
        // This list is destroyed at the end of the block, before the stored order is read.
        ImoveisListaView lista;
        // Avulsos pelo nome, números como números.
        QStringList soltos = coluna(lista.tabela(), 0)
                                 .mid(coluna(lista.tabela(), 0).indexOf(QStringLiteral("Box 2")));
        QCOMPARE(soltos,
            (QStringList{
                QStringLiteral("Box 2"), QStringLiteral("Box 10"), QStringLiteral("Galpão")}));
        // Choosing another column starts in ascending order; choosing the same one again reverses
        // it.
        lista.ordenarPorColuna(4); // proprietários
        // Standalone units come after the groups, so the last three rows are the two boxes and
        // Galpão, whatever the order.
        soltos = coluna(lista.tabela(), 4).mid(coluna(lista.tabela(), 4).size() - 3);
        QCOMPARE(soltos, (QStringList{QStringLiteral("Ana"), QStringLiteral("Caio"), QString()}));
        lista.ordenarPorColuna(4);
        QVERIFY(lista.decrescente());
        soltos = coluna(lista.tabela(), 4).mid(coluna(lista.tabela(), 4).size() - 3);
        // Only the filled values are reversed. Simply turning the list around would put the empty
        // owner first.
        QCOMPARE(soltos, (QStringList{QStringLiteral("Caio"), QStringLiteral("Ana"), QString()}));
        // Moving to a new column goes back to ascending, even coming from a descending one.
        lista.ordenarPorColuna(1);
        QVERIFY(!lista.decrescente());
        // Twice on the same column leaves it descending: the state expected from the settings and
        // from the next list.
        lista.ordenarPorColuna(5);
        lista.ordenarPorColuna(5);
    }
    QCOMPARE(QSettings().value(QStringLiteral("imoveis/ordem_coluna")).toInt(), 5);
    QCOMPARE(QSettings().value(QStringLiteral("imoveis/ordem_decrescente")).toBool(), true);
    ImoveisListaView lista;
    QCOMPARE(lista.colunaOrdem(), 5);
    QVERIFY(lista.decrescente());
}

// O escolhido acompanha a sua linha quando a ordem muda, e a ordem e o
// escolhido voltam depois de ler de novo.
void TesteLista::escolhidoSegueAOrdemEAtualizacao()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montarComBoxes(e));
    ImoveisListaView lista;
    QTableView* t = lista.tabela();
    // The flag says that the id is a unit's. Groups and units live in separate tables, so a number
    // alone would not tell which one is meant.
    lista.selecionar(false, e.galpao);
    const auto soltos = [t] {
        const QStringList c = coluna(t, 0);
        return c.mid(c.size() - 3);
    };
    QCOMPARE(soltos(), (QStringList{"Box 2", "Box 10", "Galpão"}));
    // The list starts ordered by this column in ascending order, so a single call is enough to
    // reverse it.
    lista.ordenarPorColuna(0); // decrescente
    QCOMPARE(soltos(), (QStringList{"Galpão", "Box 10", "Box 2"}));
    // Os grupos também se invertem, cada um com os seus imóveis embaixo.
    QVERIFY(linhaDe(t, "▾ Residencial Ipê") < linhaDe(t, "▾ Edifício Sol"));
    // The group and its house move together; sorting all rows as equals would separate them.
    QCOMPARE(linhaDe(t, "Casa 10"), linhaDe(t, "▾ Residencial Ipê") + 1);
    // The list's own idea of what is chosen, the table's current row and the highlighted row are
    // separate things, and a reorder could leave them pointing at different records.
    QCOMPARE(lista.selecionado().id, e.galpao);
    QCOMPARE(t->currentIndex().row(), linhaDe(t, "Galpão"));
    QVERIFY(t->selectionModel()->isRowSelected(linhaDe(t, "Galpão")));
    lista.ordenarPorColuna(4); // proprietários: Ana, Caio e o galpão sem dono por último
    // Ana owns Box 10 and Caio owns Box 2, so the boxes swap places compared with the order by
    // name.
    QCOMPARE(soltos(), (QStringList{"Box 10", "Box 2", "Galpão"}));
    QCOMPARE(lista.selecionado().id, e.galpao);
    QCOMPARE(t->currentIndex().row(), linhaDe(t, "Galpão"));
    QCOMPARE(botao(&lista, QStringLiteral("Exibir"))->isEnabled(), true);
    lista.ordenarPorColuna(4);
    // Taken after the user's sort, so the reload has to bring back this order, row by row, and not
    // only the same records.
    const QStringList antes = coluna(t, 0);
    lista.atualizar();
    QCOMPARE(coluna(t, 0), antes);
    QCOMPARE(lista.selecionado().id, e.galpao);
    QCOMPARE(t->currentIndex().row(), linhaDe(t, "Galpão"));
}

void TesteLista::inativarPelaLista()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montar(e));
    ImoveisListaView lista;
    int perguntas = 0;
    // Answers the message boxes so that none waits for a person. Only questions are counted; a
    // plain notice does not pass for a confirmation.
    Caixas::definirRespondedor([&perguntas](const Caixas::Pedido& p) {
        if (p.icone == QMessageBox::Question)
            ++perguntas;
        return 0; // Sim
    });
    QTableView* t = lista.tabela();
    t->selectRow(linhaDe(t, QStringLiteral("Galpão")));
    QCOMPARE(botao(&lista, QStringLiteral("Inativar"))->toolTip(),
        QStringLiteral("Tira da lista sem apagar nada (dá para reativar depois)"));
    botao(&lista, QStringLiteral("Inativar"))->click();
    QCOMPARE(perguntas, 1);
    QCOMPARE(linhaDe(t, QStringLiteral("Galpão")), -1);
    // Ticking the list's checkbox brings the inactive units back into view.
    lista.findChild<QCheckBox*>()->setChecked(true);
    const int linha = linhaDe(t, QStringLiteral("Galpão"));
    QVERIFY(linha >= 0);
    QCOMPARE(celula(t, linha, 5), QStringLiteral("inativo"));
    // The row came back with the box and has to be selected before "Reativar" can act on it.
    t->selectRow(linha);
    QVERIFY(botao(&lista, QStringLiteral("Reativar")));
    botao(&lista, QStringLiteral("Reativar"))->click();
    // Still one: inactivating asks first, reactivating does not.
    QCOMPARE(perguntas, 1);
    QCOMPARE(celula(t, linhaDe(t, QStringLiteral("Galpão")), 5), QStringLiteral("Disponível"));
    QCOMPARE(lista.selecionado().id, e.galpao); // a mesma linha continua escolhida
}

void TesteLista::excluirComMotivoFicaApagado()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montar(e));
    ImoveisListaView lista;
    Caixas::definirRespondedor([](const Caixas::Pedido&) { return 0; }); // Sim
    QTableView* t = lista.tabela();
    t->selectRow(linhaDe(t, QStringLiteral("Casa 10")));
    // The same button is kept through the whole test; its state and tooltip follow the selected
    // row.
    QPushButton* excluir = botao(&lista, QStringLiteral("Excluir"));
    QVERIFY(!excluir->isEnabled());
    QCOMPARE(excluir->toolTip(),
        QStringLiteral("Não dá para excluir: já teve contrato de locação. Use \"Inativar\" (sai da "
                       "lista e nada se perde)."));
    t->selectRow(linhaDe(t, QStringLiteral("▾ Edifício Sol")));
    // A group with two apartments in it cannot be deleted from here either.
    QVERIFY(!excluir->isEnabled());
    t->selectRow(linhaDe(t, QStringLiteral("Galpão")));
    QVERIFY(excluir->isEnabled());
    QCOMPARE(excluir->toolTip(), QStringLiteral("Apaga o imóvel (não tem nada ligado a ele)."));
    excluir->click();
    QCOMPARE(linhaDe(t, QStringLiteral("Galpão")), -1);
    // Leaving the list is not enough, since an inactive unit leaves it too. The table itself has
    // to have lost the record.
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE identificacao = 'Galpão'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

// A ficha que a lista cria, no diálogo ou escondida para inativar, não monta
// a árvore de todos os imóveis, que nela não aparece.
void TesteLista::fichaDaListaSemArvore()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montar(e));
    ImoveisListaView lista;
    OlharFicha olhar;
    olhar.instalar(lista);
    QList<int> arvores;
    // The callback that instalar set is copied into this one before being replaced, so both run.
    // Calling instalar after this would discard the counting.
    lista.aoCriarFicha = [&arvores, abrir = lista.aoCriarFicha](ImoveisView* v) {
        auto* arvore = v->findChild<QTreeWidget*>(QStringLiteral("arvoreImoveis"));
        // -1 would mean that there is no tree at all, which is different from a tree left empty.
        arvores << (arvore ? arvore->topLevelItemCount() : -1);
        // The card made just to inactivate is never shown, so it is not handed to the function
        // that looks at the buttons and closes the window.
        if (!v->isHidden())
            abrir(v);
    };
    Caixas::definirRespondedor([](const Caixas::Pedido&) { return 0; }); // Sim
    QTableView* t = lista.tabela();
    t->selectRow(linhaDe(t, QStringLiteral("Apto 1")));
    botao(&lista, QStringLiteral("Exibir"))->click();
    QCOMPARE(olhar.titulo, QStringLiteral("Apto 1 - Edifício Sol"));
    botao(&lista, QStringLiteral("Inativar"))->click();
    QCOMPARE(linhaDe(t, QStringLiteral("Apto 1")), -1);
    // Two cards, one from "Exibir" and one from "Inativar", both with an empty tree.
    QCOMPARE(arvores, (QList<int>{0, 0}));
}

void TesteLista::direitosPorNivel_data()
{
    QTest::addColumn<int>("nivel");
    QTest::addColumn<bool>("alterar");
    QTest::addColumn<bool>("editarLista");
    QTest::newRow("só ver") << 1 << false << false;
    QTest::newRow("mudar") << 2 << true << true;
    QTest::newRow("tudo") << 3 << true << true;
}

void TesteLista::direitosPorNivel()
{
    QFETCH(int, nivel);
    QFETCH(bool, alterar);
    QFETCH(bool, editarLista);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montar(e));
    Usuarios::Usuario u;
    u.id = 4;
    u.login = QStringLiteral("balcao");
    u.permissoes = {{QStringLiteral("imoveis"), nivel}};
    // The user is set before the list exists, so the list and the card are built with these rights
    // already in force.
    Usuarios::definirAtual(u);
    ImoveisListaView lista;
    OlharFicha olhar;
    olhar.instalar(lista);
    QTableView* t = lista.tabela();
    t->selectRow(linhaDe(t, QStringLiteral("Apto 1")));
    botao(&lista, QStringLiteral("Exibir"))->click();
    // Comes first because it proves that the card was looked at. Otherwise the first level, which
    // expects every button hidden, would pass with an empty map.
    QCOMPARE(olhar.titulo, QStringLiteral("Apto 1 - Edifício Sol"));
    QCOMPARE(olhar.visiveis.value(QStringLiteral("Alterar")), alterar);
    QCOMPARE(olhar.visiveis.value(QStringLiteral("Salvar")), alterar);
    QCOMPARE(olhar.visiveis.value(QStringLiteral("Editar a lista...")), editarLista);
    // Embutida, a ficha nunca mostra Inativar e Excluir.
    QVERIFY(!olhar.visiveis.value(QStringLiteral("Inativar")));
    QVERIFY(!olhar.visiveis.value(QStringLiteral("Excluir")));
}

void TesteLista::listaQueNaoLeDiz_data()
{
    QTest::addColumn<QString>("tabela");
    // Cada uma das leituras da lista: nenhuma vira uma lista curta ou errada.
    for (const char* t : {"contratos", "imovel_proprietarios", "grupos", "imoveis"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TesteLista::listaQueNaoLeDiz()
{
    QFETCH(QString, tabela);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Escritorio e;
    QVERIFY(montar(e));
    QStringList avisos;
    Caixas::definirRespondedor([&avisos](const Caixas::Pedido& p) {
        avisos << p.texto;
        return 0;
    });
    ImoveisListaView lista;
    // Proves that the list reads well, and without warnings, before the table is taken away.
    QVERIFY(lista.tabela()->model()->rowCount() > 0);
    QVERIFY(avisos.isEmpty());
    QSqlQuery q;
    // Renaming makes every query on that table fail without touching the data. Both %1 are filled
    // with the same name.
    QVERIFY(q.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
    lista.atualizar();
    // Rows from the earlier read must not stay on screen as if they were current.
    QCOMPARE(lista.tabela()->model()->rowCount(), 0);
    // One failed reload gives one warning, not one for each read.
    QCOMPARE(avisos.size(), 1);
    // Only the opening sentence is fixed; the text after the line break is free to vary.
    QVERIFY2(
        avisos.first().startsWith(QStringLiteral("Não foi possível ler a lista de imóveis:\n")),
        qPrintable(avisos.first()));
}

QTEST_MAIN(TesteLista)
#include "tst_imoveis_lista.moc"
