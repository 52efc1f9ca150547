/*
 * Drives the contracts list through its widgets against a fresh database per test and compares
 * what the table, buttons and tooltips show with rows written by SQL. Most tests insert their
 * contracts first and only then build the view, since it reads the database on its own. Dialogs
 * are handled from inside: a callback set on the view queues the work on the form and closes it,
 * and the results are checked once the click returns. Logged user, registered references and
 * contract extensions are shared by the whole process, so the tests must leave them as the next
 * one expects.
 */
#include "Apoio.h"
#include "ApoioContratos.h"
#include "CampoValor.h"
#include "ContratosContratoAba.h"
#include "ContratosExtensoes.h"
#include "ContratosListaView.h"
#include "ContratosView.h"
#include "DocumentosEmissao.h"
#include "Temas.h"
#include "Usuarios.h"
#include "Vistorias.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace ApoioContratos;
using Apoio::Escritorio::Pequeno;

// A tela de contratos pelos seus widgets: busca, ordem, cores, contagem, os
// botões pelo contrato escolhido, a exclusão e a ficha no diálogo.
class TesteLista : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void busca_data();
    void busca();
    void ordemPorNumero();
    void ordemPelosValores_data();
    void ordemPelosValores();
    void encerradosCinzaEPrazoVencido();
    void escolhidoSegueAOrdemEAtualizacao();
    void botoesDoEscolhido();
    void exclusaoImpedida_data();
    void exclusaoImpedida();
    void excluiPelaLista();
    void nivelSoVer();
    void novoSalvoFicaEscolhido();
    void semExtensoesRegistradas();

private:
    // Um contrato com id dado, no Casa 2 (de Bruno), com Carla.
    void contrato(qint64 id, qint64 aluguelCentavos, const QString& fim = "2999-12-31");
    QTableView* tabela(ContratosListaView& l)
    {
        return l.findChild<QTableView*>("tabelaContratos");
    }
    static QString celula(QTableView* t, int r, int c)
    {
        return t->model()->index(r, c).data().toString();
    }
    static QColor cor(QTableView* t, int r, int c)
    {
        // The model may give the text colour as a brush or as a plain colour; both are reduced to
        // a QColor so the tests can compare them with the theme tones.
        const QVariant v = t->model()->index(r, c).data(Qt::ForegroundRole);
        return v.typeId() == QMetaType::QBrush ? v.value<QBrush>().color() : v.value<QColor>();
    }
    QList<qint64> ids(ContratosListaView& l);

    std::unique_ptr<Apoio::BancoTeste> banco;
    // Declared after banco, so it is also destroyed before it, the same order cleanup follows.
    std::unique_ptr<ApoioContratos::Caixas> caixas;
    Pequeno esc;
};

// O documento e a vistoria, como a partida registra.
void TesteLista::initTestCase()
{
    DocumentosVindara::registrarNosContratos();
    Vistorias::registrarNosContratos();
}

void TesteLista::init()
{
    // The logged user outlives a test, so each one starts with nobody logged in; otherwise the
    // restricted user of nivelSoVer could change the buttons seen here.
    Usuarios::sair();
    banco = std::make_unique<Apoio::BancoTeste>();
    QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    QString erro;
    QVERIFY2(Apoio::Escritorio::montarPequeno(&esc, &erro), qPrintable(erro));
    caixas = std::make_unique<ApoioContratos::Caixas>();
}

void TesteLista::cleanup()
{
    caixas.reset();
    Referencias::limparRegistros();
    Usuarios::sair();
    banco.reset();
}

// The rent comes in centavos and is stored in reais: 99900 is written as 999.0. A failed check in
// here leaves only this helper, so the calling test still runs on, already marked as failed.
void TesteLista::contrato(qint64 id, qint64 aluguelCentavos, const QString& fim)
{
    QVERIFY(sql("INSERT INTO contratos (id, id_imovel, inicio, fim, valor_aluguel) VALUES (?, ?, "
                "'2025-01-01', ?, ?)",
        {id, esc.imoveis[3], fim, aluguelCentavos / 100.0}));
    QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa) VALUES (?, ?)",
        {id, esc.pessoas[2]}));
}

// Reads the ids from column 0 of the model the table shows, row by row, so the result follows the
// current filter and sort order. Tests use it both for what is listed and for where it is listed.
QList<qint64> TesteLista::ids(ContratosListaView& l)
{
    QList<qint64> r;
    const QAbstractItemModel* m = tabela(l)->model();
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, 0).data(Qt::UserRole).toLongLong();
    return r;
}

void TesteLista::busca_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QList<qint64>>("achados");
    QTest::newRow("12 não acha 120") << "12" << QList<qint64>{12};
    // The part before the dash counts in tens of millions: 1-5 means 1 × 10000000 + 5 = 10000005.
    // The spaces around it check that the search ignores them.
    QTest::newRow("número de outro computador") << " 1-5 " << QList<qint64>{10000005};
    // The expected id is left empty because data rows are built before init fills esc; busca puts
    // the right one in when it sees this text.
    QTest::newRow("pelo locatário, sem caixa") << "NUNES" << QList<qint64>{};
}

void TesteLista::busca()
{
    QFETCH(QString, texto);
    QFETCH(QList<qint64>, achados);
    contrato(12, 100000);
    contrato(120, 100000);
    contrato(10000005, 100000);
    ContratosListaView l(nullptr);
    // Three contracts from the small office plus the three inserted above. It shows that the
    // search really starts from a full list.
    QCOMPARE(tabela(l)->model()->rowCount(), 6);
    QTest::keyClicks(l.findChild<QLineEdit*>("buscaContratos"), texto);
    QList<qint64> vistos = ids(l);
    // Sorted here so that the result does not depend on the order in which the list shows its
    // rows.
    std::sort(vistos.begin(), vistos.end());
    if (texto == "NUNES")
        achados = {esc.contratos[2]};
    QCOMPARE(vistos, achados);
    QCOMPARE(l.findChild<QLabel*>("contagemContratos")->text(),
        achados.size() == 1 ? "1 contrato" : QStringLiteral("%1 contratos").arg(achados.size()));
}

void TesteLista::ordemPorNumero()
{
    contrato(10, 99900);
    contrato(2000, 1000000);
    ContratosListaView l(nullptr);
    QTableView* t = tabela(l);
    // Comparing with a numerically sorted copy covers all the rows, including the office ones,
    // whose ids are not written here.
    t->sortByColumn(0, Qt::AscendingOrder);
    QList<qint64> vistos = ids(l);
    QList<qint64> esperados = vistos;
    std::sort(esperados.begin(), esperados.end());
    QCOMPARE(vistos, esperados);
    QVERIFY(vistos.indexOf(10) < vistos.indexOf(2000));
    // Pelo valor: R$ 999,00 antes de R$ 1.234,56, e R$ 10.000,00 por último.
    t->sortByColumn(3, Qt::AscendingOrder);
    // As text, "R$ 10.000,00" would come before "R$ 999,00". Having contract 10 first and 2000
    // last shows that the column sorts by amount, with the office rents in between.
    vistos = ids(l);
    QCOMPARE(vistos.first(), 10);
    QCOMPARE(vistos.last(), 2000);
    // Em reais, qualquer que seja o local da máquina.
    QCOMPARE(celula(t, 0, 3), QStringLiteral("R$ 999,00"));
}

// Vence pelo dia (5 antes de 10) e Vigência pelas datas (2024 antes de
// 2025), não pelo texto, nos dois sentidos.
void TesteLista::ordemPelosValores_data()
{
    QTest::addColumn<int>("coluna");
    QTest::addColumn<Qt::SortOrder>("ordem");
    QTest::newRow("vence, crescente") << 4 << Qt::AscendingOrder;
    QTest::newRow("vence, decrescente") << 4 << Qt::DescendingOrder;
    QTest::newRow("vigência, crescente") << 5 << Qt::AscendingOrder;
    QTest::newRow("vigência, decrescente") << 5 << Qt::DescendingOrder;
}

void TesteLista::ordemPelosValores()
{
    QFETCH(int, coluna);
    QFETCH(Qt::SortOrder, ordem);
    // 70 começa antes e vence no dia 5; 80 começa depois e vence no dia 10.
    for (const auto& [id, dia, inicio] : {std::tuple(70, 5, QStringLiteral("2024-01-15")),
             std::tuple(80, 10, QStringLiteral("2025-03-01"))}) {
        // Both contracts share property, tenant, rent and end date, so only the due day and the
        // start can decide their order.
        QVERIFY(sql("INSERT INTO contratos (id, id_imovel, inicio, fim, valor_aluguel, "
                    "dia_vencimento) VALUES (?, ?, ?, '2999-12-31', 1000, ?)",
            {id, esc.imoveis[3], inicio, dia}));
        QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa) VALUES (?, ?)",
            {id, esc.pessoas[2]}));
    }
    ContratosListaView l(nullptr);
    QTableView* t = tabela(l);
    t->sortByColumn(coluna, ordem);
    const QList<qint64> vistos = ids(l);
    // The office contracts are in the list as well, so the row of 70 is looked up and not assumed.
    const int r70 = int(vistos.indexOf(70));
    QCOMPARE(celula(t, r70, 4), "dia 5");
    QCOMPARE(celula(t, r70, 5), "15/01/2024 a 31/12/2999");
    // One comparison serves both directions: 70 must come before 80 exactly when the order is
    // ascending. Sorting by text would fail, as "dia 10" comes before "dia 5" and "01/03/2025"
    // before "15/01/2024".
    QCOMPARE(r70 < vistos.indexOf(80), ordem == Qt::AscendingOrder);
}

void TesteLista::encerradosCinzaEPrazoVencido()
{
    contrato(50, 100000); // fim no futuro
    QVERIFY(sql("UPDATE contratos SET situacao = 'encerrado' WHERE id = ?", {esc.contratos[1]}));
    ContratosListaView l(nullptr);
    QTableView* t = tabela(l);
    // A closed contract is left out until the check box is ticked.
    QVERIFY(!ids(l).contains(esc.contratos[1]));
    // The check box is found by type alone, so this relies on it being the first one in the view.
    l.findChild<QCheckBox*>()->setChecked(true);
    QVERIFY(ids(l).contains(esc.contratos[1]));
    for (int r = 0; r < t->model()->rowCount(); ++r) {
        const qint64 id = t->model()->index(r, 0).data(Qt::UserRole).toLongLong();
        const QString situacao = celula(t, r, 6);
        if (id == esc.contratos[1]) {
            QCOMPARE(situacao, "encerrado");
            // A closed contract is grey in all seven columns, 0 to 6; for the others only the
            // colour of the situation column is checked.
            for (int c = 0; c < 7; ++c)
                QCOMPARE(cor(t, r, c), Temas::tom(Temas::Tom::Cinza));
        } else if (id == 50) {
            QCOMPARE(situacao, "ativo");
            QCOMPARE(cor(t, r, 6), Temas::tom(Temas::Tom::Verde));
        } else {
            // Os do escritório pequeno não têm fim gravado: contam como vencidos.
            QCOMPARE(situacao, "prazo vencido");
            QCOMPARE(cor(t, r, 6), Temas::tom(Temas::Tom::Laranja));
        }
    }
}

void TesteLista::botoesDoEscolhido()
{
    QVERIFY(sql("UPDATE contratos SET situacao = 'encerrado' WHERE id = ?", {esc.contratos[1]}));
    ContratosListaView l(nullptr);
    // Without this the closed contract has no row in the list and could not be chosen below.
    l.findChild<QCheckBox*>()->setChecked(true);
    // Nothing is chosen yet: Exibir needs a contract and Novo contrato does not, so their states
    // differ.
    QCOMPARE(estado(&l, "Exibir"), "v-");
    QCOMPARE(estado(&l, "Novo contrato"), "v+");
    QCOMPARE(botao(&l, "Excluir")->toolTip(), "Apaga o contrato (não tem nada ligado a ele).");
    l.selecionarId(esc.contratos[1]);
    QCOMPARE(l.idSelecionado(), esc.contratos[1]);
    QVERIFY(!l.ativoSelecionado());
    QCOMPARE(estado(&l, "Alterar"), "v-");
    // The tooltip has to give the reason for the block, not just the button's usual text.
    QCOMPARE(botao(&l, "Alterar")->toolTip(), "Contrato encerrado: reabra para mudar");
    QCOMPARE(estado(&l, "Reabrir"), "v+");
    // Moving to an active contract must bring Alterar back and offer closing where reopening was
    // offered before.
    l.selecionarId(esc.contratos[0]);
    QCOMPARE(estado(&l, "Alterar"), "v+");
    QCOMPARE(estado(&l, "Encerrar contrato"), "v+");
}

// O escolhido acompanha a linha quando a ordem muda e volta depois de reler.
void TesteLista::escolhidoSegueAOrdemEAtualizacao()
{
    contrato(10, 99900);
    contrato(2000, 1000000);
    ContratosListaView l(nullptr);
    QTableView* t = tabela(l);
    l.selecionarId(10);
    QCOMPARE(l.idSelecionado(), 10);
    // Starts with descending so that the row really moves when the order turns to ascending. The
    // id and the current row are checked apart, because one could be right while the highlight
    // stayed on another line.
    for (const Qt::SortOrder ordem : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        t->sortByColumn(0, ordem);
        const QList<qint64> vistos = ids(l);
        QCOMPARE(vistos.indexOf(10) < vistos.indexOf(2000), ordem == Qt::AscendingOrder);
        QCOMPARE(l.idSelecionado(), 10);
        QCOMPARE(t->currentIndex().row(), vistos.indexOf(10));
    }
    t->sortByColumn(3, Qt::DescendingOrder);
    // Reloading must keep the sort as well as the choice: 2000 has the highest rent and is still
    // first, while 10 stays chosen on its new row.
    l.carregar();
    QCOMPARE(ids(l).first(), 2000);
    QCOMPARE(l.idSelecionado(), 10);
    QCOMPARE(t->currentIndex().row(), ids(l).indexOf(10));
    QCOMPARE(estado(&l, "Exibir"), "v+");
}

void TesteLista::exclusaoImpedida_data()
{
    QTest::addColumn<QString>("preparo");
    QTest::addColumn<QString>("dica");
    // A cancelled entry still counts as an entry, so it blocks the deletion like any other. The
    // row that this update changes for contract 77 is inserted by exclusaoImpedida.
    QTest::newRow("lançamento cancelado")
        << "UPDATE lancamentos SET situacao = 'cancelado'"
        << "Não dá para excluir: já tem aluguéis lançados. Use \"Encerrar contrato\" (nada se "
           "perde).";
    QTest::newRow("documento") << "INSERT INTO documentos_emitidos (contexto, id_registro, "
                                  "nome_arquivo) VALUES ('contrato', 77, 'c.pdf')"
                               << "Não dá para excluir: tem documentos emitidos. Use \"Encerrar "
                                  "contrato\" (nada se perde).";
    QTest::newRow("vistoria") << "INSERT INTO vistorias (id_contrato) VALUES (77)"
                              << "Não dá para excluir: tem vistorias. Use \"Encerrar contrato\" "
                                 "(nada se perde).";
    // With the table gone the count cannot run. The deletion is then refused, with a tooltip of
    // its own, instead of taking the failure as zero inspections.
    QTest::newRow("contagem que não roda")
        << "DROP TABLE vistorias"
        << "Não dá para excluir: não foi possível verificar se o contrato tem vistorias.";
}

void TesteLista::exclusaoImpedida()
{
    QFETCH(QString, preparo);
    QFETCH(QString, dica);
    contrato(77, 100000);
    // The entry must exist before preparo runs, or the update would leave contract 77 without any
    // entry and nothing would block it.
    if (preparo.contains("lancamentos"))
        QVERIFY(sql("INSERT INTO lancamentos (id, id_contrato, id_pessoa, competencia, tipo, "
                    "valor) VALUES (901, 77, ?, '2025-01', 'aluguel', 10)",
            {esc.pessoas[2]}));
    QVERIFY(sql(preparo));
    ContratosListaView l(nullptr);
    l.selecionarId(77);
    QCOMPARE(l.idSelecionado(), 77);
    QCOMPARE(estado(&l, "Excluir"), "v-");
    QCOMPARE(botao(&l, "Excluir")->toolTip(), dica);
}

void TesteLista::excluiPelaLista()
{
    contrato(77, 100000);
    ContratosListaView l(nullptr);
    l.selecionarId(77);
    QCOMPARE(estado(&l, "Excluir"), "v+");
    // The answer is queued before the click because the question is asked and answered while click
    // is still running.
    caixas->fila = {0}; // Sim
    botao(&l, "Excluir")->click();
    QVERIFY2(
        caixas->ultimo().startsWith("Apagar o contrato nº 77 ("), qPrintable(caixas->ultimo()));
    // The row must leave the list without a reload by the test, and the tenant links must go
    // together with the contract.
    QVERIFY(!ids(l).contains(77));
    QCOMPARE(texto("SELECT COUNT(*) FROM contratos WHERE id = 77"), "0");
    QCOMPARE(texto("SELECT COUNT(*) FROM contrato_pessoas WHERE id_contrato = 77"), "0");
}

void TesteLista::nivelSoVer()
{
    Usuarios::Usuario u;
    u.id = 4;
    u.login = "balcao";
    // Level 1 on contracts is the view-only level this test is about: the form opens, but the
    // buttons that change data stay hidden.
    u.permissoes = {{"contratos", 1}};
    // Set before the list is built, so that list and form are both created under this user.
    Usuarios::definirAtual(u);
    ContratosListaView l(nullptr);
    QMap<QString, bool> visiveis;
    QString titulo;
    QSize tamanho;
    // Duas voltas do laço: as permissões escondem os botões num 0 ms.
    l.aoAbrirFicha = [&](ContratosView* v) {
        QTimer::singleShot(0, v, [&, v] {
            QTimer::singleShot(0, v, [&, v] {
                // isHidden tells whether the button itself was hidden; isVisible would also be
                // false for a button whose parent is not on screen. The answers are copied out
                // because the form is closed right after.
                for (const char* b : {"Alterar", "Salvar", "Cancelar", "Documento...", "Excluir"})
                    visiveis.insert(b, !botao(v, b)->isHidden());
                titulo = v->window()->windowTitle();
                tamanho = v->window()->size();
                v->window()->close();
            });
        });
    };
    l.selecionarId(esc.contratos[0]);
    botao(&l, "Exibir")->click();
    // This check also guards the next ones: a missing key in visiveis reads as false, so they
    // would pass if the callback had never run. The title is filled only by that callback.
    QVERIFY(titulo.startsWith(QStringLiteral("Contrato nº %1 — ").arg(esc.contratos[0])));
    QVERIFY(!visiveis.value("Alterar"));
    QVERIFY(!visiveis.value("Salvar"));
    QVERIFY(!visiveis.value("Excluir"));
}

void TesteLista::novoSalvoFicaEscolhido()
{
    ContratosListaView l(nullptr);
    qint64 salvo = 0;
    l.aoAbrirFicha = [&](ContratosView* v) {
        // The callback only queues the work, so the form is filled after the view has finished
        // opening it. With v as context, the timer is dropped if the form is destroyed first.
        QTimer::singleShot(0, v, [&, v] {
            ContratosContratoAba* aba = v->abaContrato();
            aba->mostrarImovel(esc.imoveis[3]);
            aba->preencherPessoas(aba->locatarios(), {esc.pessoas[3]});
            aba->aluguel()->setValor(1800);
            // If saving fails, salvo stays 0 and the check after the click shows the text of the
            // last message box. The window is closed in both cases, so the click can return.
            if (v->salvar())
                salvo = v->idContrato();
            v->window()->close();
        });
    };
    botao(&l, "Novo contrato")->click();
    QVERIFY2(salvo > 0, qPrintable(caixas->ultimo()));
    // The list must have reloaded and chosen the new contract by itself; the test does not call
    // carregar or selecionarId before this.
    QCOMPARE(l.idSelecionado(), salvo);
    QVERIFY(ids(l).contains(salvo));

    // Fechar sem salvar não recarrega nem muda a escolha.
    l.aoAbrirFicha
        = [](ContratosView* v) { QTimer::singleShot(0, v, [v] { v->window()->close(); }); };
    l.selecionarId(esc.contratos[0]);
    botao(&l, "Novo contrato")->click();
    QCOMPARE(l.idSelecionado(), esc.contratos[0]);
}

// Sem nada registrado a lista tem só os botões dos contratos.
void TesteLista::semExtensoesRegistradas()
{
    // Must come before the view is built, since the buttons under test are those it gets at
    // construction.
    ContratosExtensoes::limparRegistros();
    ContratosListaView l(nullptr);
    // Registers the extensions again at once, before any check can leave the test early, so the
    // next tests find them. The list above was already built without them.
    initTestCase();
    QStringList textos;
    for (QPushButton* b : l.findChildren<QPushButton*>())
        textos << b->text();
    // Sorted so that only the set of buttons counts, not their place in the window.
    textos.sort();
    QCOMPARE(textos,
        QStringList({"Alterar", "Encerrar contrato", "Excluir", "Exibir", "Novo contrato",
            "Reajustes..."}));
    l.selecionarId(esc.contratos[0]);
    QCOMPARE(estado(&l, "Exibir"), "v+");
}

QTEST_MAIN(TesteLista)
#include "tst_contratos_lista.moc"
