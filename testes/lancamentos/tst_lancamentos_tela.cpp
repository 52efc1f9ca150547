/*
 * Drives the monthly entries screen through its own widgets: the month list with its sums, the
 * generation of a month from contracts and the dialog for a single entry. Each test opens its own
 * Apoio::BancoTeste, builds a LancamentosView on it and then clicks or types, checking both the
 * screen and the rows in the database. Modal dialogs run inside the click that opens them, so
 * their handlers and the Respostas that answer questions are set up beforehand. Work in other
 * threads is paused through the SegundoPlano hooks, with atomics shared between the hook and
 * timers in the window's thread. cleanup() undoes the process-wide state that tests leave behind,
 * such as the current user and the network variable.
 */
#include "Apoio.h"
#include "CampoValor.h"
#include "Escritorio.h"
#include "Imoveis.h"
#include "ItensCobranca.h"
#include "LancamentosView.h"
#include "Modais.h"
#include "OkExigido.h"
#include "PermissoesTela.h"
#include "PortaoDaRede.h"
#include "RelogioDeTeste.h"
#include "Respostas.h"
#include "SegundoPlano.h"
#include "TabelaTeste.h"
#include "Temas.h"
#include "Transacao.h"
#include "Usuarios.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

// A tela "Lançamentos do mês", o "Gerar o mês" e o lançamento avulso, pelos widgets.
namespace {

using Apoio::sql;
using Apoio::texto;

// Gives the current month in the form stored in competencia, for example 2025-03. The fixture is
// built around today because the screen opens on the current month.
QString mesDeHoje()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
}

// Gives a date relative to today: 0 is today, -1 yesterday, 1 tomorrow. Near the end or start of a
// month the date may fall in a neighbouring month, which does no harm because the month of an
// entry comes from competencia and not from its due date.
QString dia(int deslocamento)
{
    return QDate::currentDate().addDays(deslocamento).toString(QStringLiteral("yyyy-MM-dd"));
}

// No mês de hoje: 1 Ana, em aberto, vence hoje, 1.000,00 (Apto 1); 2 Bruno,
// venceu ontem, 900,00; 3 Caio, pago 1.230,00 de 1.200,00; 4 Dora, cancelado;
// 5 Eva, sem vencimento, 10,00; 6 Ana, amanhã, 1.234.567,89. No mês anterior: 7.
bool lancar(qint64 id, const QString& competencia, qint64 pessoa, qint64 imovel,
    const QString& tipo, const QString& descricao, const QString& valor, const QString& pago,
    const QString& vencimento, const QString& situacao)
{
    // Amounts and dates go in as text in the form the table stores, and an empty due date is
    // passed as an empty string. The bound values are in the same order as the parameters.
    return sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, tipo, descricao, "
               "valor, valor_pago, vencimento, situacao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, competencia, pessoa, imovel, tipo, descricao, valor, pago, vencimento, situacao});
}

bool montar()
{
    const QString m = mesDeHoje();
    // addMonths moves to the last valid day when the target month is shorter, so 31 March gives 28
    // or 29 February and not a date in March.
    const QString antes = QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM"));
    // The amounts make the sums easy to tell apart. Open entries add up to 1000.00 + 900.00 +
    // 10.00 + 1234567.89 = 1236477.89, and the paid one counts as 1200.00 in the total but as
    // 1230.00 in what was received. Person 6, with the long name, appears just in the previous
    // month.
    return sql("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'bruno'), (3, 'Caio'), "
               "(4, 'Dora'), (5, 'Eva'), (6, 'Zé com um nome comprido de verdade para a coluna')")
        && sql("INSERT INTO imoveis (id, identificacao, endereco, nr) VALUES (10, 'Apto 1', 'Rua "
               "A', '5')")
        && lancar(1, m, 1, 10, "aluguel", "Aluguel", "1000.00", "0", dia(0), "aberto")
        && lancar(2, m, 2, 0, "iptu", "IPTU", "900.00", "0", dia(-1), "aberto")
        && lancar(3, m, 3, 0, "agua", "Água", "1200.00", "1230.00", dia(0), "pago")
        && lancar(4, m, 4, 0, "luz", "Luz", "500.00", "0", dia(0), "cancelado")
        && lancar(5, m, 5, 0, "extra", "Sem data", "10.00", "0", "", "aberto")
        && lancar(6, m, 1, 0, "extra", "Grande", "1234567.89", "0", dia(1), "aberto")
        && lancar(7, antes, 6, 0, "extra", "Antes", "1.00", "0", dia(0), "aberto");
}

// Um contrato ativo (Casa A, da Olga, com a Tina), de um ano atrás: um aluguel a gerar.
bool umContratoDaOlga()
{
    // The rent is in centavos, so 150000 stands for R$ 1.500,00. The contract starts a year ago,
    // so the current month is inside it.
    Apoio::Escritorio::Gravador g;
    const qint64 dono = g.pessoa(QStringLiteral("Olga"));
    g.contrato(g.imovel(0, QStringLiteral("Casa A"), dono), g.pessoa(QStringLiteral("Tina")),
        150000, QDate::currentDate().addYears(-1));
    // The caller gets just a bool, so the reason is printed here; otherwise a failed QVERIFY would
    // say no more than false.
    if (!g.ok())
        qWarning().noquote() << g.erro();
    return g.ok();
}

using Apoio::idsDaTabela;
using Apoio::linhaDoId;

// Logs in a user who has a level for the "lancamentos" screen and no entry for others. The login
// is process-wide, and cleanup() ends it with Usuarios::sair().
void usuario(int nivel)
{
    Usuarios::Usuario u;
    u.id = 9;
    u.login = QStringLiteral("balcao");
    u.permissoes = {{QStringLiteral("lancamentos"), nivel}};
    Usuarios::definirAtual(u);
}

QPushButton* botao(QWidget* w, const QString& texto)
{
    return Modais::botao(w, texto);
}

using Apoio::textoDaCelula;

// A lista da geração do mês e a marca de lançar de uma linha dela.
QTableView* candidatos(QWidget* dialogo)
{
    // Returns null when the widget holds no such list. geracaoAberta() relies on that to tell the
    // generation dialog from other windows.
    return dialogo->findChild<QTableView*>(QStringLiteral("candidatos"));
}

bool marcada(const QTableView* t, int linha)
{
    // The mark is kept in column 0 of the model as a check state, so it can be read without
    // drawing the row.
    return t->model()->index(linha, 0).data(Qt::CheckStateRole).value<Qt::CheckState>()
        == Qt::Checked;
}

// Changes the mark through the model with CheckStateRole, as a click on the box would, so the
// totals and the button that depend on it can react.
void marcar(QTableView* t, int linha, bool sim)
{
    t->model()->setData(
        t->model()->index(linha, 0), sim ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// O diálogo da geração à vista, com a lista; nulo sem ele.
QWidget* geracaoAberta()
{
    // Looks for the list and not for the title, because message boxes of the generation also carry
    // the title "Gerar o mês".
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && candidatos(w))
            return w;
    return nullptr;
}

// As duas linhas das medidas que vão até o fim ou são canceladas no meio.
void ateOFimOuCancelado()
{
    // Shared by the two _data slots that call it, so both measured tests get the same column and
    // the same pair of rows.
    QTest::addColumn<bool>("cancelar");
    QTest::newRow("até o fim") << false;
    QTest::newRow("cancelado") << true;
}

} // namespace

// The slots run one after another in a single process and share its globals: current user,
// environment, clock and background hooks. A test that sets one of them must restore it or leave
// it to cleanup().
class TstLancamentosTela : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // Runs after each test row, even one that stopped at a failed check. A user, a network role or
    // a finish hook left behind would change what the next test sees; a leftover hook could also
    // refer to local variables that are gone.
    void cleanup()
    {
        Modais::cancelarTodos();
        Usuarios::sair();
        qunsetenv("VINDARA_TESTE_REDE");
        SegundoPlano::definirAoTerminar({});
    }

    void somasECores()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        QCOMPARE(v.competenciaAtual(), mesDeHoje());
        auto* t = v.findChild<QTableView*>(QStringLiteral("tabela"));
        // Six rows: the cancelled entry is listed, and entry 7 is left out because it belongs to
        // the previous month.
        QCOMPARE(t->model()->rowCount(), 6);
        struct Esperado
        {
            qint64 id;
            QString rotulo;
            QString cor;
        };
        // A cancelled entry has no colour of its own and takes the palette's disabled text colour,
        // so the expected name is read from the view.
        const QColor desabilitado = v.palette().color(QPalette::Disabled, QPalette::Text);
        // The boundary cases are here: an entry due today is still just open, one due yesterday is
        // late, and one with no due date counts as late.
        for (const Esperado& e :
            {Esperado{1, "em aberto", "#b08900"}, Esperado{2, "⚠ em atraso", "#d64545"},
                Esperado{3, "✅ pago", "#2f9e44"}, Esperado{4, "cancelado", desabilitado.name()},
                Esperado{5, "⚠ em atraso", "#d64545"}}) {
            const int r = linhaDoId(t, e.id);
            QVERIFY(r >= 0);
            QCOMPARE(Apoio::textoDaCelula(t, r, 6), e.rotulo);
            // A cor da situação no tom dela, legível no fundo do tema.
            QCOMPARE(Apoio::corDaCelula(t, r, 6),
                e.rotulo == QLatin1String("cancelado")
                    ? e.cor
                    : Temas::legivel(QColor(e.cor), QGuiApplication::palette()).name());
        }
        const int r = linhaDoId(t, 1);
        QCOMPARE(Apoio::textoDaCelula(t, r, 1), Imoveis::descricao(10, OkExigido()));
        QVERIFY(!Apoio::textoDaCelula(t, r, 1).isEmpty());
        QCOMPARE(Apoio::textoDaCelula(t, r, 2), QStringLiteral("Aluguel"));
        QCOMPARE(Apoio::textoDaCelula(t, r, 5), QStringLiteral("R$ 1.000,00"));
        // Amounts are right-aligned so that their digits line up from row to row.
        QCOMPARE(Apoio::alinhamentoDaCelula(t, r, 5), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(Apoio::textoDaCelula(t, linhaDoId(t, 6), 5), QStringLiteral("R$ 1.234.567,89"));
        // The cancelled entry stays out of the summary, which leaves five. Total: 1236477.89 open
        // + 1200.00 original value of the paid one = 1237677.89. Received is what was really paid,
        // 1230.00, and late is 900.00 + 10.00 = 910.00, which is part of the open sum and not
        // added to it.
        auto* resumo = v.findChild<QLabel*>(QStringLiteral("resumo"));
        const QString mes
            = QLocale().toString(QDate::currentDate(), QStringLiteral("MMMM 'de' yyyy"));
        // As cores do resumo, legíveis no fundo do tema.
        QCOMPARE(resumo->text(),
            Temas::legivelNoHtml(
                QStringLiteral(
                    "<b>%1</b>: 5 lançamento(s), total <b>R$ 1.237.677,89</b> · recebido "
                    "<span style='color:#2f9e44'>R$ 1.230,00</span> · em aberto <span "
                    "style='color:#b08900'>R$ 1.236.477,89</span> (<span "
                    "style='color:#d64545'>R$ 910,00 em atraso</span>)")
                    .arg(mes),
                resumo->palette()));
    }

    // Sem ler o mês (ou os imóveis dele), o resumo diz que não leu, em vez de
    // "Nada lançado".
    void mesQueNaoFoiLido_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::newRow("lançamentos") << "lancamentos";
        QTest::newRow("pessoas") << "pessoas";
        QTest::newRow("imóveis") << "imoveis";
    }
    void mesQueNaoFoiLido()
    {
        QFETCH(QString, tabela);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // arg() replaces both uses of %1, giving for example "ALTER TABLE pessoas RENAME TO
        // pessoas_fora". The rename comes before the view is built because its constructor already
        // loads the month.
        QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        LancamentosView v(nullptr);
        auto* resumo = v.findChild<QLabel*>(QStringLiteral("resumo"));
        QVERIFY2(resumo->text().startsWith(
                     QStringLiteral("Não foi possível ler os lançamentos do mês: ")),
            qPrintable(resumo->text()));
        QVERIFY(!resumo->text().contains(QStringLiteral("Nada lançado")));
        // No amount may appear either: a sum of zero would look like a real result when in fact
        // nothing was read.
        QVERIFY(!resumo->text().contains(QStringLiteral("R$")));
        QCOMPARE(v.findChild<QTableView*>(QStringLiteral("tabela"))->model()->rowCount(), 0);
    }

    void mesSemNadaESoCancelados()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // With all entries cancelled, the summary says that nothing was entered while the table
        // still lists the six rows. The summary and the list follow different rules.
        QVERIFY(sql("UPDATE lancamentos SET situacao = 'cancelado'"));
        LancamentosView v(nullptr);
        auto* resumo = v.findChild<QLabel*>(QStringLiteral("resumo"));
        QVERIFY(resumo->text().startsWith(QStringLiteral("Nada lançado em <b>")));
        QCOMPARE(v.findChild<QTableView*>(QStringLiteral("tabela"))->model()->rowCount(), 6);
    }

    // From January one step back lands in December of the year before, and from December one step
    // forward in January of the next. The third row makes sure that the year stays put inside a
    // year.
    void setasAtravessamOAno_data()
    {
        QTest::addColumn<int>("mes");
        QTest::addColumn<int>("passo");
        QTest::addColumn<QString>("competencia");
        QTest::newRow("janeiro para trás") << 1 << -1 << "2024-12";
        QTest::newRow("dezembro para frente") << 12 << 1 << "2026-01";
        QTest::newRow("no meio") << 6 << 1 << "2025-07";
    }
    void setasAtravessamOAno()
    {
        QFETCH(int, mes);
        QFETCH(int, passo);
        QFETCH(QString, competencia);
        Apoio::BancoTeste banco;
        LancamentosView v(nullptr);
        v.findChild<QSpinBox*>(QStringLiteral("ano"))->setValue(2025);
        // The combo box counts from 0, so month 1 is index 0.
        v.findChild<QComboBox*>(QStringLiteral("mes"))->setCurrentIndex(mes - 1);
        QTest::mouseClick(v.findChild<QPushButton*>(passo < 0 ? QStringLiteral("mesAnterior")
                                                              : QStringLiteral("proximoMes")),
            Qt::LeftButton);
        QCOMPARE(v.competenciaAtual(), competencia);
    }

    void ordenaPorNumeroEData()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        auto* t = v.findChild<QTableView*>(QStringLiteral("tabela"));
        t->sortByColumn(5, Qt::AscendingOrder);
        // By number the values run 10, 500, 900, 1000, 1200, 1234567.89. Sorted as text, "R$
        // 1.000,00" would come before "R$ 10,00", so this order shows that the sort does not use
        // the displayed text.
        QCOMPARE(idsDaTabela(t), (QList<qint64>{5, 4, 2, 1, 3, 6}));
        // Entries 1, 3 and 4 are all due today and their order among themselves is not checked;
        // just the first two rows and the last one are.
        t->sortByColumn(4, Qt::AscendingOrder);
        QCOMPARE(idsDaTabela(t).first(), qint64(5)); // sem data primeiro
        QCOMPARE(idsDaTabela(t).at(1), qint64(2)); // ontem
        QCOMPARE(idsDaTabela(t).last(), qint64(6)); // amanhã
        // A ordem do usuário fica depois de recarregar.
        v.carregar();
        QCOMPARE(idsDaTabela(t).last(), qint64(6));
    }

    // O mês é lido numa thread com a sua conexão: com a leitura segurada no
    // fim, a janela atende, e o mês anterior pedido nesse meio é o que a tela
    // mostra quando tudo acaba.
    void leOMesComAJanelaRodando()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        auto* t = v.findChild<QTableView*>(QStringLiteral("tabela"));
        QCOMPARE(t->model()->rowCount(), 6);
        // The flags are written in one thread and read in the other, so they are atomic. segurando
        // says that the reader is being held, and atendeu that the window has handled an event
        // meanwhile.
        std::atomic_bool segurando{false}, atendeu{false};
        std::atomic_int leituras{0};
        // This hook runs in the reading thread when a read ends. The first read waits here until
        // the window has responded, for at most 10 seconds so that a blocked window fails the test
        // instead of hanging it. The second read finds atendeu already set and passes straight
        // through.
        SegundoPlano::definirAoTerminar([&] {
            ++leituras;
            segurando = true;
            QElapsedTimer espera;
            espera.start();
            while (!atendeu && espera.elapsed() < 10000)
                QThread::msleep(1);
            segurando = false;
        });
        QTimer relogio;
        connect(&relogio, &QTimer::timeout, &v, [&] {
            // Acts just once, and just while the reader is held. A click before that would not
            // prove that the window stays alive during a read.
            if (!segurando || atendeu)
                return;
            atendeu = true;
            QTest::mouseClick(
                v.findChild<QPushButton*>(QStringLiteral("mesAnterior")), Qt::LeftButton);
        });
        relogio.start(1);
        v.carregar();
        relogio.stop();
        SegundoPlano::definirAoTerminar({});
        QVERIFY(atendeu);
        // One read for carregar() and one for the previous month asked for in the middle.
        QCOMPARE(leituras.load(), 2);
        // Entry 7 is the only one of the previous month. Seeing it proves that the result of the
        // first, overtaken read did not end up on the screen.
        QCOMPARE(idsDaTabela(t), (QList<qint64>{7}));
    }

    // A primeira medida das colunas, sem larguras guardadas, deixa a janela
    // rodar entre uma coluna e a seguinte.
    void primeiraMedidaComAJanelaRodando()
    {
        Apoio::BancoTeste banco;
        // O mês ainda vazio: só os títulos foram medidos.
        LancamentosView v(nullptr);
        // The rows are inserted after the view was built, so the first real measuring of the
        // columns happens in the carregar() call below and not in the constructor.
        QVERIFY(montar());
        QVERIFY(sql("UPDATE pessoas SET nome = 'Ana Maria de Albuquerque e Vasconcelos' "
                    "WHERE id = 1"));
        QVERIFY(sql("UPDATE lancamentos SET descricao = 'Conserto do telhado e da calha dos "
                    "fundos' WHERE id = 1"));
        auto* t = v.findChild<QTableView*>(QStringLiteral("tabela"));
        const QString rodou = QStringLiteral("rodou");
        QStringList passos;
        // Keeps a log of what happened in order: a column number for each resize and the word
        // "rodou" for a turn of the event loop.
        connect(t->horizontalHeader(), &QHeaderView::sectionResized, &v,
            [&](int coluna, int, int) { passos << QString::number(coluna); });
        QTimer relogio;
        connect(&relogio, &QTimer::timeout, &v, [&] {
            // Repeated turns in a row are logged once, which keeps the failure message short and
            // loses nothing: what matters is whether a turn lies between two columns.
            if (passos.isEmpty() || passos.last() != rodou)
                passos << rodou;
        });
        // A timer with interval 0 fires on each pass of the event loop, so it shows up in the log
        // whenever the measuring gives way.
        relogio.start(0);
        v.carregar();
        relogio.stop();
        QCOMPARE(t->model()->rowCount(), 6);
        const qsizetype quemPaga = passos.indexOf(QStringLiteral("0"));
        const qsizetype descricao = passos.indexOf(QStringLiteral("3"), quemPaga);
        QVERIFY2(quemPaga >= 0 && descricao > quemPaga, qPrintable(passos.join(' ')));
        // Columns 0 and 3 hold the long payer name and the long description, so both must be
        // resized. Somewhere between the two entries the log has to show that the loop ran.
        QVERIFY2(passos.mid(quemPaga, descricao - quemPaga).contains(rodou),
            qPrintable(passos.join(' ')));
    }

    void botoesPelaLinha()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        auto* t = v.findChild<QTableView*>(QStringLiteral("tabela"));
        QPushButton* alterar = botao(&v, QStringLiteral("Alterar..."));
        QPushButton* cancelar = botao(&v, QStringLiteral("Cancelar lançamento"));
        QPushButton* excluir = botao(&v, QStringLiteral("Excluir"));
        QVERIFY(!alterar->isEnabled() && !cancelar->isEnabled() && !excluir->isEnabled());
        // Entry 3 is paid and entry 4 is cancelled. Selecting them works, but none of the three
        // actions is offered for them.
        for (qint64 id : {3, 4}) {
            t->selectRow(linhaDoId(t, id));
            QCOMPARE(v.idSelecionado(), id);
            QVERIFY(!alterar->isEnabled() && !cancelar->isEnabled() && !excluir->isEnabled());
        }
        t->selectRow(linhaDoId(t, 1));
        QVERIFY(alterar->isEnabled() && cancelar->isEnabled() && excluir->isEnabled());
        // Reloading drops the selection, and the buttons must follow it; otherwise they would stay
        // enabled with no row to act on.
        v.carregar();
        QCOMPARE(v.idSelecionado(), qint64(0));
        QVERIFY(!alterar->isEnabled());
    }

    // Level 1 just looks, level 2 also creates and changes, and level 3 also cancels and deletes.
    // Double click follows the right to change, so it opens the dialog from level 2 on.
    void niveis_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<QStringList>("visiveis");
        QTest::addColumn<bool>("duploCliqueAbre");
        QTest::newRow("1") << 1 << QStringList{} << false;
        QTest::newRow("2") << 2 << QStringList{"Gerar o mês...", "Novo lançamento...", "Alterar..."}
                           << true;
        QTest::newRow("3") << 3
                           << QStringList{"Gerar o mês...", "Novo lançamento...", "Alterar...",
                                  "Cancelar lançamento", "Excluir"}
                           << true;
    }
    void niveis()
    {
        QFETCH(int, nivel);
        QFETCH(QStringList, visiveis);
        QFETCH(bool, duploCliqueAbre);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        usuario(nivel);
        LancamentosView v(nullptr);
        PermissoesTela::aplicar(&v, QStringLiteral("lancamentos"));
        // isVisible() is false for children of a window that is not shown, so the view has to be
        // shown before the buttons are counted.
        v.show();
        QStringList vistos;
        for (const QString& b : QStringList{"Gerar o mês...", "Novo lançamento...", "Alterar...",
                 "Cancelar lançamento", "Excluir"})
            if (botao(&v, b)->isVisible())
                vistos << b;
        QCOMPARE(vistos, visiveis);
        auto* t = v.findChild<QTableView*>(QStringLiteral("tabela"));
        const int r = linhaDoId(t, 1);
        t->selectRow(r);
        // For level 1 no dialog is expected, so this wait has a limit of its own and vista stays
        // false. For the other levels the handler closes the dialog, without which the double
        // click would not return.
        auto dialogo = Modais::quandoAbrir([](QWidget* w) { w->close(); }, nullptr, 2000);
        Apoio::duploClique(t, r);
        QCOMPARE(dialogo->vista, duploCliqueAbre);
        if (dialogo->vista)
            QCOMPARE(dialogo->titulo, QStringLiteral("Alterar lançamento"));
    }

    void cancelarEExcluir_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("depois");
        QTest::newRow("cancelar") << "Cancelar lançamento"
                                  << "Cancelar lançamento"
                                  << "cancelado";
        QTest::newRow("excluir") << "Excluir"
                                 << "Excluir lançamento"
                                 << "";
    }
    void cancelarEExcluir()
    {
        QFETCH(QString, acao);
        QFETCH(QString, titulo);
        QFETCH(QString, depois);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        auto* t = v.findChild<QTableView*>(QStringLiteral("tabela"));
        // 1 is the index of the second button, Não, and the answer given when no other is queued.
        Respostas respostas(1); // Não
        t->selectRow(linhaDoId(t, 1));
        QTest::mouseClick(botao(&v, acao), Qt::LeftButton);
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().titulo, titulo);
        QCOMPARE(respostas.pedidos.first().padrao, 1); // o Enter fica no Não
        QCOMPARE(texto("SELECT situacao FROM lancamentos WHERE id = 1"), QStringLiteral("aberto"));
        QCOMPARE(v.idSelecionado(), qint64(1)); // não recarregou
        // Queues a 0, the answer Sim, for the next question. The row is still selected because the
        // refusal did not reload the list.
        respostas.fila = {0};
        QTest::mouseClick(botao(&v, acao), Qt::LeftButton);
        // For the deletion the row no longer exists, the query finds nothing, and the expected
        // text is empty.
        QCOMPARE(texto("SELECT situacao FROM lancamentos WHERE id = 1"), depois);
        QCOMPARE(v.idSelecionado(), qint64(0));
        // Pago em outro computador depois da carga: nada muda.
        t->selectRow(linhaDoId(t, 2));
        // The row changes behind the view, which still shows it as open and keeps its buttons
        // enabled. The action must therefore check the state in the database at the moment of
        // writing, not the one on the screen.
        QVERIFY(sql("UPDATE lancamentos SET situacao = 'pago' WHERE id = 2"));
        respostas.fila = {0};
        QTest::mouseClick(botao(&v, acao), Qt::LeftButton);
        QCOMPARE(texto("SELECT situacao FROM lancamentos WHERE id = 2"), QStringLiteral("pago"));
    }

    void gerarSoNoResponsavel()
    {
        Apoio::BancoTeste banco;
        // Makes this process play a computer that is not the one in charge of the network.
        // cleanup() removes the variable again.
        qputenv("VINDARA_TESTE_REDE", "outro");
        LancamentosView v(nullptr);
        Respostas respostas;
        // Nothing should open, so the handler is there to catch a dialog that does; vista must
        // stay false once the pending events have been processed.
        auto dialogo = Modais::quandoAbrir([](QWidget* w) { w->close(); }, nullptr, 500);
        QTest::mouseClick(botao(&v, QStringLiteral("Gerar o mês...")), Qt::LeftButton);
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().titulo, QStringLiteral("Gerar o mês"));
        QCOMPARE(respostas.pedidos.first().texto,
            PortaoDaRede::soNoResponsavel(QStringLiteral("Gerar o mês")));
        QVERIFY(Apoio::esvaziarFila());
        QVERIFY(!dialogo->vista);
    }

    void gerarNadaALancar()
    {
        Apoio::BancoTeste banco;
        // This time the process is the one in charge, so the request gets past the network check
        // and reaches the search for entries, which finds nothing in a database without contracts.
        qputenv("VINDARA_TESTE_REDE", "responsavel");
        LancamentosView v(nullptr);
        Respostas respostas;
        QTest::mouseClick(botao(&v, QStringLiteral("Gerar o mês...")), Qt::LeftButton);
        QCOMPARE(respostas.pedidos.size(), 1);
        QVERIFY(
            respostas.pedidos.first().texto.startsWith(QStringLiteral("Não há nada a lançar em ")));
    }

    // Uma leitura que falhou não vira "nada a lançar" nem uma lista sem nomes.
    void gerarComLeituraQueFalha_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("motivo");
        const QString nomes
            = QStringLiteral("não foi possível ler quem paga e os imóveis da lista");
        // The failures hit different steps: without contrato_encargos the charges can't be worked
        // out, while a renamed column in pessoas or imoveis breaks the reading of names for the
        // list. The second kind must give its own explanation.
        QTest::newRow("cobranças") << "DROP TABLE contrato_encargos"
                                   << "contrato_encargos";
        QTest::newRow("quem paga") << "ALTER TABLE pessoas RENAME COLUMN cpf_cnpj TO doc" << nomes;
        QTest::newRow("imóveis") << "ALTER TABLE imoveis RENAME COLUMN nr TO numero" << nomes;
    }
    void gerarComLeituraQueFalha()
    {
        QFETCH(QString, comando);
        QFETCH(QString, motivo);
        Apoio::BancoTeste banco;
        Apoio::Escritorio::Gravador g;
        g.contrato(g.imovel(0, QStringLiteral("Casa A"), g.pessoa(QStringLiteral("Olga"))),
            g.pessoa(QStringLiteral("Tina")), 150000, QDate(2020, 1, 1));
        QVERIFY2(g.ok(), qPrintable(g.erro()));
        // The schema is broken after the contract has been written, since writing it needs the
        // intact tables.
        QVERIFY(sql(comando));
        LancamentosView v(nullptr);
        Respostas respostas;
        QTest::mouseClick(botao(&v, QStringLiteral("Gerar o mês...")), Qt::LeftButton);
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().icone, QMessageBox::Critical);
        QVERIFY2(respostas.pedidos.first().texto.startsWith(
                     QStringLiteral("Não foi possível montar o mês:\n")),
            qPrintable(respostas.pedidos.first().texto));
        QVERIFY2(respostas.pedidos.first().texto.contains(motivo),
            qPrintable(respostas.pedidos.first().texto));
    }

    void gerarDesmarcandoUm()
    {
        Apoio::BancoTeste banco;
        Apoio::Escritorio::Gravador g;
        const qint64 dono = g.pessoa(QStringLiteral("Olga"));
        const qint64 a = g.pessoa(QStringLiteral("Tina"));
        const qint64 b = g.pessoa(QStringLiteral("Teo"));
        const qint64 c = g.pessoa(QStringLiteral("Tales"));
        const QDate inicio = QDate::currentDate().addYears(-1);
        g.contrato(g.imovel(0, QStringLiteral("Casa A"), dono), a, 150000, inicio);
        g.contrato(g.imovel(0, QStringLiteral("Casa B"), dono), b, 220000, inicio);
        g.contrato(g.imovel(0, QStringLiteral("Casa C"), dono), c, 123456, inicio);
        QVERIFY2(g.ok(), qPrintable(g.erro()));
        // Gives the third tenant a CNPJ so that the list has to show it beside the name, and the
        // next update gives Casa B an address for the same reason. The other rows stay bare and
        // show that nothing is added when there is nothing to add.
        QVERIFY(sql("UPDATE pessoas SET cpf_cnpj = '12.345.678/0001-90', tipo_pessoa = 'PJ' "
                    "WHERE id = ?",
            {c}));
        QVERIFY(sql("UPDATE imoveis SET endereco = 'Rua Um', nr = '10' "
                    "WHERE identificacao = 'Casa B'"));
        LancamentosView v(nullptr);
        Respostas respostas;
        QString totais, totaisSemNada;
        QStringList cortados, quemEOnde;
        bool lancarSemNada = true;
        // This handler runs while the dialog is open, inside the click that comes further down. It
        // copies what it needs into outer variables, because the widgets belong to a dialog that
        // will be closed by then.
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            QTableView* t = candidatos(w);
            const int linhas = t->model()->rowCount();
            auto* rotulo = w->findChild<QLabel*>(QStringLiteral("totais"));
            totais = rotulo->text();
            for (int r = 0; r < linhas; ++r)
                quemEOnde << textoDaCelula(t, r, 0) + QLatin1Char('|') + textoDaCelula(t, r, 1);
            // Cada valor cabe inteiro na coluna, sem "…".
            for (int r = 0; r < linhas; ++r)
                if (t->fontMetrics().horizontalAdvance(textoDaCelula(t, r, 4)) + 8
                    > t->columnWidth(4))
                    cortados << textoDaCelula(t, r, 4);
            // With nothing marked, the totals must drop to zero and the button must be disabled,
            // so an empty generation can't be started.
            for (int r = 0; r < linhas; ++r)
                marcar(t, r, false);
            totaisSemNada = rotulo->text();
            lancarSemNada = botao(w, QStringLiteral("Lançar os marcados"))->isEnabled();
            // Marks rows 0 and 2 again and leaves row 1 out, so exactly two of the three entries
            // are made.
            marcar(t, 0, true);
            marcar(t, 2, true);
            QTest::mouseClick(botao(w, QStringLiteral("Lançar os marcados")), Qt::LeftButton);
        });
        QTest::mouseClick(botao(&v, QStringLiteral("Gerar o mês...")), Qt::LeftButton);
        QVERIFY(dialogo->vista);
        QCOMPARE(dialogo->titulo, QStringLiteral("Gerar o mês"));
        // 150000 + 220000 + 123456 = 493456 centavos, shown as R$ 4.934,56. All three start out
        // marked.
        QCOMPARE(totais, QStringLiteral("3 marcado(s), total <b>R$ 4.934,56</b>"));
        QCOMPARE(quemEOnde,
            (QStringList{"Tina|Casa A", "Teo|Casa B - Rua Um, 10",
                "Tales (CNPJ 12.345.678/0001-90)|Casa C"}));
        QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QLatin1Char('|'))));
        QCOMPARE(totaisSemNada, QStringLiteral("0 marcado(s), total <b>R$ 0,00</b>"));
        QVERIFY(!lancarSemNada);
        QCOMPARE(respostas.pedidos.size(), 1);
        QVERIFY2(respostas.pedidos.first().texto.startsWith(
                     QStringLiteral("✅ 2 lançamento(s) feito(s) em ")),
            qPrintable(respostas.pedidos.first().texto));
        auto* t = v.findChild<QTableView*>(QStringLiteral("tabela"));
        QCOMPARE(t->model()->rowCount(), 2);
        // O que ficou desmarcado volta a ser oferecido; o lançado, não.
        QString oferecido;
        // Opens the generation a second time and closes it without confirming. One row is left,
        // the one that was unmarked before, and the number of entries in the table stays at 2.
        auto outra = Modais::quandoAbrir([&](QWidget* w) {
            QTableView* lista = candidatos(w);
            oferecido = QString::number(lista->model()->rowCount()) + QLatin1Char('|')
                + textoDaCelula(lista, 0, 0);
            w->close();
        });
        QTest::mouseClick(botao(&v, QStringLiteral("Gerar o mês...")), Qt::LeftButton);
        QVERIFY(outra->vista);
        QCOMPARE(oferecido.section(QLatin1Char('|'), 0, 0), QStringLiteral("1"));
        QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos"), QStringLiteral("2"));
    }

    // O aviso de pronto fica sozinho: o andamento (que nem apareceu, a lista é
    // pequena) não volta depois da duração mínima para cobri-lo.
    void avisoDeProntoNaoFicaCoberto()
    {
        Apoio::BancoTeste banco;
        QVERIFY(umContratoDaOlga());
        LancamentosView v(nullptr);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QString pronto, outra;
        bool sozinha = false;
        // The waits are nested because the windows are: the box with the result opens inside the
        // click made in the dialog, so its handler has to be registered before that click.
        Modais::quando([] { return Modais::janela(QStringLiteral("Gerar o mês")); },
            [&](QWidget* w) {
                Modais::quando([] { return static_cast<QWidget*>(Modais::caixaAberta()); },
                    [&](QWidget* caixa) {
                        pronto = static_cast<QMessageBox*>(caixa)->text();
                        // Watches for a while whether another window comes to lie over the box,
                        // and keeps the name of that window for the failure message.
                        sozinha = Modais::ficaPorCima(caixa, 5000, &outra);
                        caixa->close();
                    });
                QTest::mouseClick(botao(w, QStringLiteral("Lançar os marcados")), Qt::LeftButton);
            });
        QTest::mouseClick(botao(&v, QStringLiteral("Gerar o mês...")), Qt::LeftButton);
        QTRY_VERIFY(!pronto.isEmpty());
        QVERIFY2(
            pronto.startsWith(QStringLiteral("✅ 1 lançamento(s) feito(s)")), qPrintable(pronto));
        QVERIFY2(sozinha, qPrintable(QStringLiteral("por cima do aviso: ") + outra));
    }

    void gerarMuitosMostraOAndamento_data() { ateOFimOuCancelado(); }

    // Mil aluguéis vão para o banco numa thread com a sua conexão, numa
    // transação só: com a thread parada no meio (500 de 1000), a janela pinta,
    // a barra mostra 500 e a conexão da janela não vê nenhum lançamento. Com
    // "Cancelar" ali, nada fica lançado.
    void gerarMuitosMostraOAndamento()
    {
        QFETCH(bool, cancelar);
        Apoio::BancoTeste banco;
        {
            // One transaction around the thousand contracts saves a commit per row. The block ends
            // before the view is created, so the fixture is confirmed and closed by the time the
            // screen reads it.
            Transacao t;
            Apoio::Escritorio::Gravador g;
            const qint64 dono = g.pessoa(QStringLiteral("Olga"));
            for (int i = 0; i < 1000; ++i)
                g.contrato(g.imovel(0, QStringLiteral("Casa %1").arg(i), dono),
                    g.pessoa(QStringLiteral("Inquilino %1").arg(i)), 100000 + i, QDate(2020, 1, 1));
            QVERIFY2(g.ok(), qPrintable(g.erro()));
            QVERIFY(t.confirmar());
        }
        LancamentosView v(nullptr);
        Respostas respostas;
        std::atomic_bool noMeio{false}, visto{false};
        // Cancelado, a thread só segue depois de a janela pedir para parar.
        SegundoPlano::definirAoAndar([&](const SegundoPlano::Andamento& a) {
            // The hook is called as the work advances, and it stops the writing thread at exactly
            // half.
            if (a.feitos != 500)
                return;
            noMeio = true;
            // Without a cancel it is enough that the window has looked. With one, the thread also
            // waits for a.parar; otherwise it could run on to the end before the request to stop
            // had arrived.
            while (!visto || (cancelar && !a.parar))
                QThread::msleep(1);
        });
        int barraNoMeio = -1;
        QString vistosNoMeio;
        // Fora da pilha do teste: o último temporizador pode disparar depois dele.
        auto acabou = std::make_shared<bool>(false);
        // Schedules itself again on each pass, so it watches for as long as the generation runs.
        // acabou is captured by value as a shared pointer and tested first, so a late call returns
        // before touching local variables of the test.
        std::function<void()> observar = [&, acabou] {
            if (*acabou)
                return;
            QWidget* andamento = v.findChild<QWidget*>(QStringLiteral("andamento"));
            if (andamento && andamento->isVisible()) {
                const int valor = andamento->findChild<QProgressBar*>()->value();
                // The bar may lag behind the thread, so the look is taken when the thread is held
                // and the bar has caught up with 500.
                if (noMeio && !visto && valor == 500) {
                    barraNoMeio = valor;
                    // This query uses the window's connection. It finds 0 rows even though 500
                    // have been written, because the transaction of the other connection is not
                    // confirmed yet.
                    vistosNoMeio = texto("SELECT COUNT(*) FROM lancamentos");
                    if (cancelar)
                        QTest::mouseClick(botao(andamento, "Cancelar"), Qt::LeftButton);
                    // Set after the count and the click, because it is what lets the thread go on.
                    visto = true;
                }
            }
            QTimer::singleShot(0, &v, observar);
        };
        bool vista = false;
        Modais::quando(geracaoAberta, [&](QWidget* w) {
            vista = true;
            QTest::mouseClick(botao(w, QStringLiteral("Lançar os marcados")), Qt::LeftButton);
        });
        QTimer::singleShot(0, &v, observar);
        QTest::mouseClick(botao(&v, QStringLiteral("Gerar o mês...")), Qt::LeftButton);
        *acabou = true;
        // Sets the flag that the hook waits on once more, in case the watcher did not reach that
        // point, and then takes the hook away because it refers to local variables.
        visto = true;
        SegundoPlano::definirAoAndar({});
        QVERIFY(vista);
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(barraNoMeio, 500);
        QCOMPARE(vistosNoMeio, QStringLiteral("0"));
        if (cancelar) {
            QCOMPARE(respostas.pedidos.first().texto,
                QStringLiteral("A geração do mês foi interrompida: nada foi lançado."));
            // Half the entries had been written when the cancel came. Finding none shows that the
            // whole transaction was undone.
            QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos"), QStringLiteral("0"));
        } else {
            QVERIFY2(respostas.pedidos.first().texto.startsWith(
                         QStringLiteral("✅ 1000 lançamento(s) feito(s) em ")),
                qPrintable(respostas.pedidos.first().texto));
            QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos"), QStringLiteral("1000"));
        }
    }

    // Trocar o vencimento das cotas grava a escolha já e traz a cota com o
    // outro vencimento; o Esc não lança nada.
    void gerarTrocaCotasECancela()
    {
        Apoio::BancoTeste banco;
        QVERIFY(umContratoDaOlga());
        Apoio::Escritorio::Gravador g;
        const qint64 aurora = g.grupo(QStringLiteral("Aurora"), QStringLiteral("condominio"));
        g.imovel(aurora, QStringLiteral("Apto 1"), g.pessoa(QStringLiteral("Ana")));
        QVERIFY2(g.ok(), qPrintable(g.erro()));
        QVERIFY(sql("UPDATE grupos SET ativo = 1, dia_vencimento = 10"));
        // A fixed quota of 100.00 with due day 10, so the unit in the condominium brings a second
        // candidate next to the rent of the contract.
        QVERIFY(sql("INSERT INTO condominio_config (id_grupo, modo, divisao, fundo_reserva_pct, "
                    "cota_padrao) VALUES (?, 'fixa', 'fracao', 0, '100.00')",
            {aurora}));
        // Starts from the other setting, so that choosing "no próprio mês" below is a real change
        // and does not just confirm what was there.
        Lancamentos::definirCotaVenceNoMesSeguinte(true);
        LancamentosView v(nullptr);
        Respostas respostas;
        bool marcadaDeNovo = false;
        QStringList cotas;
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            QTableView* t = candidatos(w);
            cotas << textoDaCelula(t, 1, 2) + QLatin1Char('|') + textoDaCelula(t, 1, 3);
            // Takes the mark off the rent first. The change of setting builds the list anew, and
            // finding row 0 marked again shows that the marks go back to their starting state.
            marcar(t, 0, false);
            for (auto* r : w->findChildren<QRadioButton*>())
                if (r->text() == QStringLiteral("no próprio mês"))
                    r->click();
            marcadaDeNovo = marcada(t, 0);
            cotas << textoDaCelula(t, 1, 2) + QLatin1Char('|') + textoDaCelula(t, 1, 3);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QTest::mouseClick(botao(&v, QStringLiteral("Gerar o mês...")), Qt::LeftButton);
        QVERIFY(dialogo->vista);
        QVERIFY2(respostas.pedidos.isEmpty(), qPrintable(respostas.textos().join('|')));
        QVERIFY(marcadaDeNovo);
        const QString cota
            = QStringLiteral("Condomínio ") + Lancamentos::competenciaCurta(mesDeHoje());
        // Works out the two expected dates with the same rule the program uses: "vencido" for the
        // quota due in the following month and "antecipado" for the one due in the month itself.
        auto vence = [](const char* forma) {
            return Lancamentos::vencimento(mesDeHoje(), 10, QString::fromLatin1(forma))
                .toString(QStringLiteral("dd/MM/yyyy"));
        };
        QCOMPARE(cotas,
            (QStringList{cota + QLatin1Char('|') + vence("vencido"),
                cota + QLatin1Char('|') + vence("antecipado")}));
        bool lido = false;
        // The choice was saved although the dialog was left with Esc. A false could also mean that
        // the setting was not read, which is why lido is checked as well.
        QVERIFY(!Lancamentos::cotaVenceNoMesSeguinte(&lido, nullptr));
        QVERIFY(lido);
        QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos"), QStringLiteral("0"));
    }

    void leOsCandidatosComAJanelaRodando_data() { ateOFimOuCancelado(); }

    // Os candidatos vêm numa thread com a sua conexão: com ela segura no fim da
    // leitura, a janela roda. Passado o prazo, o andamento aparece, e o
    // "Cancelar" dele desiste sem abrir a lista, sem aviso e sem lançar nada.
    void leOsCandidatosComAJanelaRodando()
    {
        QFETCH(bool, cancelar);
        Apoio::BancoTeste banco;
        QVERIFY(umContratoDaOlga());
        LancamentosView v(nullptr);
        Respostas respostas;
        std::atomic_bool segurando{false}, soltar{false};
        // Holds the thread at the end of its read until the window lets it go, with a limit of 10
        // seconds so that a blocked window can't hang the test.
        SegundoPlano::definirAoTerminar([&] {
            segurando = true;
            QElapsedTimer espera;
            espera.start();
            while (!soltar && espera.elapsed() < 10000)
                QThread::msleep(1);
            segurando = false;
        });
        bool atendeu = false, cancelou = false;
        QTimer relogio;
        connect(&relogio, &QTimer::timeout, &v, [&] {
            if (!segurando)
                return;
            atendeu = true;
            // Without a cancel one turn of the timer is proof enough, and the thread is released
            // at once. With one, the thread stays held until the progress window has appeared,
            // which takes as long as its delay.
            if (!cancelar) {
                soltar = true;
                return;
            }
            auto* andamento = v.findChild<QProgressDialog*>(QStringLiteral("andamento"));
            // Clicks once, and just when the window is visible: a progress dialog exists before
            // its delay has passed, but the user can't reach it yet.
            if (!cancelou && andamento && andamento->isVisible()) {
                QTest::mouseClick(botao(andamento, QStringLiteral("Cancelar")), Qt::LeftButton);
                cancelou = true;
                soltar = true;
            }
        });
        relogio.start(1);
        // -1 means that the list did not open, which sets a cancelled search apart from one that
        // opened with no rows.
        int linhas = -1;
        Modais::quando(geracaoAberta, [&](QWidget* w) {
            linhas = candidatos(w)->model()->rowCount();
            w->close();
        });
        QTest::mouseClick(botao(&v, QStringLiteral("Gerar o mês...")), Qt::LeftButton);
        relogio.stop();
        // Makes sure that a thread still held can go on before the hook is removed.
        soltar = true;
        SegundoPlano::definirAoTerminar({});
        QVERIFY(atendeu);
        QCOMPARE(cancelou, cancelar);
        QCOMPARE(linhas, cancelar ? -1 : 1);
        QVERIFY2(respostas.pedidos.isEmpty(), qPrintable(respostas.textos().join('|')));
        QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos"), QStringLiteral("0"));
    }

    void avulsoOrdemDasConferencias()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        Respostas respostas;
        bool focoNoValor = false;
        QString titulo;
        QDate vencimento;
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            titulo = w->windowTitle();
            vencimento = w->findChild<QDateEdit*>(QStringLiteral("vencimento"))->date();
            // Saving with an untouched form must complain about the payer first. A refused save
            // leaves the dialog open, so the handler then has to reject it itself.
            QTest::mouseClick(botao(w, QStringLiteral("Salvar")), Qt::LeftButton);
            static_cast<QDialog*>(w)->reject();
        });
        QVERIFY(!v.editarLancamento(0));
        QVERIFY(dialogo->vista);
        QCOMPARE(titulo, QStringLiteral("Novo lançamento"));
        QCOMPARE(respostas.textos(), QStringList{QStringLiteral("Escolha quem paga.")});
        // The suggested due date of a new entry is the one a quota with due day 10 would have in
        // the current month.
        QCOMPARE(vencimento, Lancamentos::vencimentoCota(mesDeHoje(), 10));
        Q_UNUSED(focoNoValor);

        respostas.pedidos.clear();
        QWidget* focado = nullptr;
        CampoValor* campo = nullptr;
        auto alterar = Modais::quandoAbrir([&](QWidget* w) {
            campo = w->findChild<CampoValor*>(QStringLiteral("valor"));
            // Entry 1 already has a payer, so emptying the value brings out the next check. The
            // refusal must also move the focus to the field that has to be filled in.
            campo->setCentavos(0);
            w->activateWindow();
            QTest::mouseClick(botao(w, QStringLiteral("Salvar")), Qt::LeftButton);
            focado = w->focusWidget();
            static_cast<QDialog*>(w)->reject();
        });
        QVERIFY(!v.editarLancamento(1));
        QVERIFY(alterar->vista);
        QCOMPARE(respostas.textos(), QStringList{QStringLiteral("Preencha o valor.")});
        QCOMPARE(focado, campo);
        QCOMPARE(texto("SELECT printf('%.2f', valor) FROM lancamentos WHERE id = 1"),
            QStringLiteral("1000.00"));
    }

    void avulsoAlteradoComDescricaoVazia()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            // Spaces count as an empty description, so the entry gets the name of its new type
            // with the month, for example "Água 03/2025".
            w->findChild<QLineEdit*>(QStringLiteral("descricao"))->setText(QStringLiteral("   "));
            auto* tipo = w->findChild<QComboBox*>(QStringLiteral("tipo"));
            tipo->setCurrentIndex(tipo->findData(QStringLiteral("agua")));
            w->findChild<CampoValor*>(QStringLiteral("valor"))->setCentavos(4550);
            QTest::mouseClick(botao(w, QStringLiteral("Tirar")), Qt::LeftButton);
            QTest::mouseClick(botao(w, QStringLiteral("Salvar")), Qt::LeftButton);
        });
        QVERIFY(v.editarLancamento(1));
        QVERIFY(dialogo->vista);
        // Checks the whole row at once: 4550 centavos became 45.50, the property was taken off and
        // is now 0, and the month and the state did not change.
        QCOMPARE(texto("SELECT tipo, descricao, printf('%.2f', valor), id_imovel, competencia, "
                       "situacao FROM "
                       "lancamentos WHERE id = 1"),
            QStringLiteral("agua|Água %1|45.50|0|%2|aberto")
                .arg(QDate::currentDate().toString(QStringLiteral("MM/yyyy")), mesDeHoje()));
    }

    // O item que saiu da lista de escolha continua o tipo do lançamento.
    void avulsoComItemDesativado()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        ItemCobranca item = ItensCobranca::porCodigo(QStringLiteral("iptu"), OkExigido());
        // Takes the type of entry 2 out of use in the catalogue while the entry still refers to
        // it.
        item.ativo = false;
        QString erro;
        QVERIFY2(ItensCobranca::salvar(item, &erro), qPrintable(erro));
        // A cópia do catálogo relida um dia adiante fica nova para o resto do teste.
        RelogioDeTeste::definir([] { return QDateTime::currentDateTime().addDays(1); });
        // With the clock a day ahead, this call reads the catalogue again and picks up the change.
        // The clock must be released right after, or the rest of the test would run with
        // tomorrow's date.
        ItensCobranca::cache();
        RelogioDeTeste::soltar();
        LancamentosView v(nullptr);
        QString atual;
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            atual = w->findChild<QComboBox*>(QStringLiteral("tipo"))->currentText();
            QTest::mouseClick(botao(w, QStringLiteral("Salvar")), Qt::LeftButton);
        });
        QVERIFY(v.editarLancamento(2));
        // The dialog still offers the type, marked as out of use. Without it, saving an untouched
        // form would replace the type with another one from the list.
        QCOMPARE(atual, QStringLiteral("IPTU (desativado)"));
        QCOMPARE(texto("SELECT tipo FROM lancamentos WHERE id = 2"), QStringLiteral("iptu"));
    }

    // Pago enquanto o diálogo estava aberto: o UPDATE não muda nada e isso é dito.
    void avulsoPagoNoMeio()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        Respostas respostas;
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            // Plays another computer that receives the payment while the dialog is open. The
            // QVERIFY is inside a lambda, so a failure leaves just the lambda and not the test.
            QVERIFY(sql("UPDATE lancamentos SET situacao = 'pago' WHERE id = 1"));
            // Enters a different value on purpose: the final check on 1000.00 could not tell a
            // refused write from a successful one otherwise.
            w->findChild<CampoValor*>(QStringLiteral("valor"))->setCentavos(1);
            QTest::mouseClick(botao(w, QStringLiteral("Salvar")), Qt::LeftButton);
        });
        QVERIFY(!v.editarLancamento(1));
        QVERIFY(dialogo->vista);
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().icone, QMessageBox::Critical);
        QVERIFY2(respostas.pedidos.first().texto.startsWith(QStringLiteral(
                     "Não foi possível gravar:\no lançamento não está mais em aberto")),
            qPrintable(respostas.pedidos.first().texto));
        QCOMPARE(texto("SELECT printf('%.2f', valor) FROM lancamentos WHERE id = 1"),
            QStringLiteral("1000.00"));
    }

    // Um lançamento que não foi lido não some calado: a caixa diz, e nada abre.
    void avulsoNaoLido()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        // Renamed after the view has loaded, so the failure hits the reading of the single entry
        // and not that of the month.
        QVERIFY(sql("ALTER TABLE lancamentos RENAME TO lancamentos_fora"));
        Respostas respostas;
        // No dialog should open. If one does, it is rejected here, so the test fails on vista
        // instead of waiting for a user.
        auto dialogo = Modais::quandoAbrir([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QVERIFY(!v.editarLancamento(1));
        QVERIFY(!dialogo->vista);
        QCOMPARE(respostas.pedidos.size(), 1);
        QVERIFY2(respostas.pedidos.first().texto.startsWith(
                     QStringLiteral("Não foi possível ler o lançamento; nada foi mudado.")),
            qPrintable(respostas.pedidos.first().texto));
    }

    void avulsoPagoNaoAbre()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        Respostas respostas;
        auto* t = v.findChild<QTableView*>(QStringLiteral("tabela"));
        // Entry 3 is paid. A double click on it reaches the same editing path as on an open entry,
        // and the refusal comes as a message.
        const int r = linhaDoId(t, 3);
        t->selectRow(r);
        Apoio::duploClique(t, r);
        QCOMPARE(respostas.textos(),
            QStringList{QStringLiteral("Só dá para mudar um lançamento em aberto.")});
    }

    // Tab na ordem em que os campos aparecem; Esc não grava; Enter grava uma vez.
    void avulsoPeloTeclado()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        LancamentosView v(nullptr);
        QStringList ordem;
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            w->activateWindow();
            // The walk starts at the button for choosing the payer, the first field on the form,
            // because the focus chain is a ring with no beginning of its own.
            QWidget* inicio = w->findChild<QWidget*>(QStringLiteral("escolherPessoa"));
            QWidget* f = inicio;
            for (int i = 0; i < 10; ++i) {
                // Falls back to the class name for widgets without a name, so a failed comparison
                // shows what stood in the way.
                ordem << (f->objectName().isEmpty()
                        ? QString::fromLatin1(f->metaObject()->className())
                        : f->objectName());
                f = f->nextInFocusChain();
                // Skips what the Tab key would pass over: widgets that don't take focus by Tab,
                // those that hand it to another widget, and hidden ones. Coming back to the start
                // ends the walk.
                while (f && f != inicio
                    && ((f->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || f->focusProxy()
                        || !f->isVisible()))
                    f = f->nextInFocusChain();
                if (!f || f == inicio)
                    break;
            }
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QVERIFY(!v.editarLancamento(1));
        QVERIFY(dialogo->vista);
        // Just the first seven stops are fixed; what follows the due date is left open.
        QCOMPARE(ordem.mid(0, 7),
            (QStringList{"escolherPessoa", "escolherImovel", "tirarImovel", "tipo", "descricao",
                "valor", "vencimento"}));

        auto enter = Modais::quandoAbrir([&](QWidget* w) {
            auto* d = w->findChild<QLineEdit*>(QStringLiteral("descricao"));
            d->setFocus();
            // Selects the old description so that the typed text replaces it instead of being
            // added to it.
            d->selectAll();
            QTest::keyClicks(d, QStringLiteral("Pelo teclado"));
            // Return in a text field must trigger the save and close the dialog with success,
            // which is what makes editarLancamento return true.
            QTest::keyClick(d, Qt::Key_Return);
        });
        QVERIFY(v.editarLancamento(1));
        QCOMPARE(texto("SELECT descricao FROM lancamentos WHERE id = 1"),
            QStringLiteral("Pelo teclado"));
    }
};

// Supplies main() with the application object for the widgets, and the include after it brings in
// the moc code for the class with Q_OBJECT defined above.
QTEST_MAIN(TstLancamentosTela)
#include "tst_lancamentos_tela.moc"
