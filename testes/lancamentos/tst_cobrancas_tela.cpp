/*
 * Exercises the list of charges and its receiving dialog from the outside: clicks, keys and dates
 * go in, and cell texts, message boxes and database rows are compared. Each test opens a
 * BancoTeste, fills it with montar() and then builds a Tela over it, so the expected ids, counts
 * and amounts come from the six base rows. Time comes from Relogio, which init() fixes, and the
 * dates in the rows are offsets from that day. Dialogs are handled by a callback armed before the
 * click, and the PIX cancellation and document services are replaced by lambdas that record their
 * arguments.
 */
#include "Apoio.h"
#include "CampoValor.h"
#include "CobrancasView.h"
#include "FuncaoRecusada.h"
#include "Imoveis.h"
#include "Lancamentos.h"
#include "LancamentosServicos.h"
#include "Modais.h"
#include "OkExigido.h"
#include "PermissoesTela.h"
#include "Relogio.h"
#include "RelogioDeTeste.h"
#include "Respostas.h"
#include "TabelaTeste.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// A tela "Cobranças" e o diálogo "Receber", pelos widgets.
namespace {

using Apoio::sql;
using Apoio::texto;

// Follows the fixed clock, so under init() it gives "2026-03". It must be called after the clock
// is fixed, or the rows and the screen would be in different months.
QString mes()
{
    return Relogio::hoje().toString(QStringLiteral("yyyy-MM"));
}

// A negative offset is in the past. With the clock at 2026-03-11, dia(-1) is 2026-03-10, dia(10)
// is 2026-03-21 and dia(-40) is 2026-01-30.
QString dia(int deslocamento)
{
    return Relogio::hoje().addDays(deslocamento).toString(QStringLiteral("yyyy-MM-dd"));
}

// The competence is the current month whatever the due date is: row 6 falls due in January and
// still belongs to March. A property or contract of 0 stands for none. The type is "aluguel" for
// every row, even the one described as IPTU, so tests tell rows apart by id or description. The
// defaults give an open, unpaid charge.
bool lancar(qint64 id, qint64 pessoa, qint64 imovel, qint64 contrato, const QString& descricao,
    const QString& valor, const QString& vencimento, const QString& situacao = "aberto",
    const QString& pago = "0", const QString& pagoEm = "", const QString& forma = "")
{
    return sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, tipo, "
               "descricao, valor, valor_pago, vencimento, situacao, pago_em, forma_pagamento) "
               "VALUES (?, ?, ?, ?, ?, 'aluguel', ?, ?, ?, ?, ?, ?, ?)",
        {id, mes(), pessoa, imovel, contrato, descricao, valor, pago, vencimento, situacao, pagoEm,
            forma});
}

// Contrato 7 (multa 2 %, juros 1 % ao mês). 1 Ana, Casa Azul, vence hoje,
// 1.000,00; 2 Bruno, venceu ontem, 1.000,00; 3 Caio, vence em 10 dias; 4 Dora,
// recebido hoje 1.030,00 de 1.000,00; 5 Eva, amanhã, descrição "Xuxa"; 6 Fábio,
// venceu há 40 dias, 200,00.
bool montar()
{
    // The chain stops at the first insert that fails and returns false, so callers wrap it in
    // QVERIFY. Only rows 1 and 2 carry contract 7, which is why only they can earn its fine and
    // interest. Row 2 has no property, and that lets a query on contract and property single out
    // row 1 and what derives from it.
    return sql("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana Lima'), (2, 'Bruno'), (3, 'Caio'), "
               "(4, 'Dora'), (5, 'Eva'), (6, 'Fábio')")
        && sql("INSERT INTO imoveis (id, identificacao, endereco) VALUES (10, 'Casa Azul', 'Rua "
               "A')")
        && sql("INSERT INTO contratos (id, id_imovel, multa_atraso_pct, juros_mes_pct) VALUES (7, "
               "10, 2, 1)")
        && lancar(1, 1, 10, 7, "Aluguel", "1000.00", dia(0))
        && lancar(2, 2, 0, 7, "IPTU", "1000.00", dia(-1))
        && lancar(3, 3, 0, 0, "Conserto", "500.00", dia(10))
        && lancar(4, 4, 0, 0, "Água", "1000.00", dia(-3), "pago", "1030.00", dia(0), "dinheiro")
        && lancar(5, 5, 0, 0, "Xuxa", "10.00", dia(1))
        && lancar(6, 6, 0, 0, "Antigo", "200.00", dia(-40));
}

using Apoio::idsVisiveis;
using Apoio::linhaDoId;

// Build it after montar() and declare it after the BancoTeste: locals are destroyed in reverse
// order, so the view goes away while the database is still there.
struct Tela
{
    // Must stay the first member. Members are initialised in declaration order, and the pointers
    // below are looked up inside this view, which owns the widgets; they are valid only as long as
    // it lives.
    CobrancasView v{nullptr};
    QTableView* tabela = v.findChild<QTableView*>(QStringLiteral("tabela"));
    QComboBox* modo = v.findChild<QComboBox*>(QStringLiteral("modo"));
    QPushButton* todos = v.findChild<QPushButton*>(QStringLiteral("todos"));
    QCheckBox* soAtraso = v.findChild<QCheckBox*>(QStringLiteral("soAtraso"));
    QLineEdit* busca = v.findChild<QLineEdit*>(QStringLiteral("busca"));
    QLabel* resumo = v.findChild<QLabel*>(QStringLiteral("resumo"));
    QLabel* rotuloMes = v.findChild<QLabel*>(QStringLiteral("rotuloMes"));
    QPushButton* botao(const QString& t) { return Modais::botao(&v, t); }
    // The id has to be in the list as filtered now, since linhaDoId gives -1 for one that is not
    // visible.
    void escolher(qint64 id) { tabela->selectRow(linhaDoId(tabela, id)); }
};

// The arguments of one cancellation request, as the screen sent them. For contract 7 in the fixed
// month they are "C-7", "2026-03" and an empty third value.
struct Cancelamento
{
    QString referencia, competencia, manter;
};

} // namespace

class TstCobrancasTela : public QObject
{
    Q_OBJECT

    QList<Cancelamento> cancelados;
    // What the fake cancellation returns: 1 stands for cancelled, -1 for charges that could not be
    // read. It is read at the moment of the call, so a test can change it after the registration.
    int respostaDoCancelamento = 1;

private slots:
    void initTestCase()
    {
        // The expected texts use Brazilian formatting, such as "R$ 1.000,00", so the locale is set
        // before any widget is built.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // Registered once for the whole run. The lambda captures this, which is fine because the
        // test object outlives every test; init() only empties the list it fills.
        LancamentosServicos::registrarCancelarAbertas(
            [this](const QString& r, const QString& c, const QString& m) {
                cancelados << Cancelamento{r, c, m};
                return respostaDoCancelamento;
            });
    }
    void init()
    {
        // Runs before each test and before each data row, so requests and answers from one case
        // don't reach the next.
        cancelados.clear();
        respostaDoCancelamento = 1;
        // Um dia no meio do mês: os vencimentos de ontem a daqui a 10 dias ficam nele.
        RelogioDeTeste::fixar(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    }
    void cleanup()
    {
        // Qt Test runs this even when the test has failed, so a fixed clock, an open dialog or the
        // limited user of niveis() doesn't leak into the next case.
        RelogioDeTeste::soltar();
        Modais::cancelarTodos();
        Usuarios::sair();
    }

    // Uma leitura que falha não vira lista vazia nem multa e juros padrão: o
    // resumo diz o que não foi lido e nenhum valor do dia aparece.
    void leituraQueFalha_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("dito");
        // This row expects the exact sentence; the other two give only its start, because the
        // database error follows the colon.
        QTest::newRow("multa e juros do condomínio")
            << "condominio_config"
            << "Não foi possível ler a multa e os juros do condomínio.";
        QTest::newRow("lançamentos") << "lancamentos"
                                     << "Não foi possível ler as cobranças: ";
        QTest::newRow("contratos") << "contratos"
                                   << "Não foi possível ler as cobranças: ";
    }
    void leituraQueFalha()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, dito);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // A cota 30 do condomínio 20 (multa 10 %, juros 5 %), vencida há 5 dias.
        QVERIFY(sql("INSERT INTO grupos (id, nome, tipo) VALUES (20, 'Edifício Sol', "
                    "'condominio')"));
        QVERIFY(sql("INSERT INTO imoveis (id, identificacao, id_grupo) VALUES (21, 'Apto 1', 20)"));
        QVERIFY(sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (30, 21, 1)"));
        QVERIFY(sql("INSERT INTO condominio_config (id_grupo, multa_pct, juros_mes_pct) VALUES "
                    "(20, 10, 5)"));
        // A charge tied to a quota takes its fine and interest from condominio_config, so this row
        // makes that table needed for the list. Without it the first data row would have nothing
        // to fail on.
        QVERIFY(
            sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_cota, tipo, "
                "descricao, valor, vencimento, situacao) VALUES (40, ?, 1, 21, 30, "
                "'condominio', 'Cota', '1000.00', ?, 'aberto')",
                {mes(), dia(-5)}));
        // Renaming the table makes every query on it fail while the rest of the database still
        // works. It comes after the inserts, which need the table, and before the view that will
        // read it.
        QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        Tela t;
        t.todos->setChecked(true);
        // Waits for the message instead of checking it at once, so the case also holds if the text
        // arrives on a later turn of the event loop.
        QTRY_VERIFY(t.resumo->text().contains(dito));
        QCOMPARE(t.tabela->model()->rowCount(), 0);
        // With no amount and no count in the summary, a failed reading can't be taken for a total
        // of zero or for a smaller debt.
        QVERIFY(!t.resumo->text().contains(QStringLiteral("R$")));
        QVERIFY(!t.resumo->text().contains(QStringLiteral("em aberto")));
    }

    void linhasDeTodosEmAberto()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        t.todos->setChecked(true);
        // Five of the six rows: row 4 is already paid and belongs to the other mode.
        QCOMPARE(idsVisiveis(t.tabela).size(), 5);
        // Looks the row up by id on every call, so the checks don't depend on how the table is
        // sorted.
        auto celula = [&](qint64 id, int c) {
            return Apoio::textoDaCelula(t.tabela, linhaDoId(t.tabela, id), c);
        };
        QCOMPARE(celula(1, 8), QStringLiteral("vence hoje"));
        // Due today is not late yet: the days column stays empty and the total is the bare
        // 1.000,00.
        QCOMPARE(celula(1, 4), QString());
        QCOMPARE(celula(1, 7), QStringLiteral("R$ 1.000,00"));
        QCOMPARE(celula(1, 1), Imoveis::descricao(10, OkExigido()));
        QCOMPARE(celula(2, 4), QStringLiteral("1 dia"));
        QCOMPARE(celula(2, 8), QStringLiteral("⚠ em atraso"));
        // The fine is 2 % of 1.000,00, that is 20,00. Interest is 1 % a month, 10,00, and one day
        // is a thirtieth of it, 0,33. Together they make 20,33, and the next column adds the
        // original amount.
        QCOMPARE(celula(2, 6), QStringLiteral("R$ 20,33"));
        QCOMPARE(celula(2, 7), QStringLiteral("R$ 1.020,33"));
        // The expected colour goes through the same Temas::legivel as the screen, because the
        // shade shown is adjusted to the palette; comparing with the raw "#d64545" would tie the
        // test to one theme.
        QCOMPARE(Apoio::corDaCelula(t.tabela, linhaDoId(t.tabela, 2), 8),
            Temas::legivel(QColor("#d64545"), QGuiApplication::palette()).name());
        QCOMPARE(celula(3, 8), QStringLiteral("vence em 10 dias"));
        QCOMPARE(Apoio::corDaCelula(t.tabela, linhaDoId(t.tabela, 3), 8),
            Temas::legivel(QColor("#b08900"), QGuiApplication::palette()).name());
        QCOMPARE(celula(5, 8), QStringLiteral("vence em 1 dia"));
        // Row 6 is 40 days late but has no contract, so it counts as late and still adds only its
        // 200,00 to both totals.
        QCOMPARE(celula(6, 4), QStringLiteral("40 dias"));
        QCOMPARE(Apoio::alinhamentoDaCelula(t.tabela, linhaDoId(t.tabela, 1), 7),
            int(Qt::AlignRight | Qt::AlignVCenter));
        // 1.000 + 1.020,33 + 500 + 10 + 200 (sem contrato: sem multa nem juros)
        QCOMPARE(t.resumo->text(),
            Temas::legivelNoHtml(
                QStringLiteral("5 em aberto, <b>R$ 2.730,33</b> hoje (com multa e juros) · <span "
                               "style='color:#d64545'>2 em atraso: R$ 1.220,33</span>")));
        // With all open charges listed, the month no longer filters anything, so its label is
        // disabled.
        QVERIFY(!t.rotuloMes->isEnabled());
        // Nothing is selected yet: the id is 0, and the buttons that act on one charge have to be
        // off.
        QCOMPARE(t.v.idSelecionado(), qint64(0));
        for (const QString& b : QStringList{"Receber...", "Fatura do mês (PDF)"})
            QVERIFY(!t.botao(b)->isEnabled());
    }

    void busca_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QList<qint64>>("esperado");
        QTest::newRow("nome em minúsculas") << "ana lima" << QList<qint64>{1};
        // Spaces at the ends and letter case must not matter. Only row 1 has the property "Casa
        // Azul".
        QTest::newRow("imóvel") << "  CASA azul " << QList<qint64>{1};
        // The word is only in the description of row 5, so an empty result shows that descriptions
        // are not searched.
        QTest::newRow("descrição não") << "xuxa" << QList<qint64>{};
    }
    void busca()
    {
        QFETCH(QString, texto);
        QFETCH(QList<qint64>, esperado);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        t.todos->setChecked(true);
        // Typed key by key, so the filter is driven by the field's own change signals as it would
        // be for a user.
        QTest::keyClicks(t.busca, texto);
        QCOMPARE(idsVisiveis(t.tabela), esperado);
        t.busca->clear();
        QCOMPARE(idsVisiveis(t.tabela).size(), 5);
    }

    void soOsEmAtraso()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        // One call has to set both boxes. Row 6 fell due in January, so without the box for all
        // months it would be missing from the result.
        t.v.mostrarEmAtraso();
        QVERIFY(t.todos->isChecked() && t.soAtraso->isChecked());
        t.tabela->sortByColumn(4, Qt::DescendingOrder);
        QCOMPARE(idsVisiveis(t.tabela), (QList<qint64>{6, 2})); // 40 dias antes de 1 dia: número
        // Every row listed is late, so the two totals are the same: 1.020,33 + 200,00 = 1.220,33.
        QCOMPARE(t.resumo->text(),
            Temas::legivelNoHtml(
                QStringLiteral("2 em aberto, <b>R$ 1.220,33</b> hoje (com multa e juros) · <span "
                               "style='color:#d64545'>2 em atraso: R$ 1.220,33</span>")));
        // The amounts must sort as numbers. As text, "R$ 1.020,33" would come before "R$ 200,00"
        // and the order would be 2, 6.
        t.tabela->sortByColumn(7, Qt::AscendingOrder);
        QCOMPARE(idsVisiveis(t.tabela), (QList<qint64>{6, 2}));
    }

    void recebidosEVoltaAoAtraso()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        // Index 1 is the list of received charges and index 0 the open ones. The two boxes that
        // filter open charges have no use here and are hidden.
        t.modo->setCurrentIndex(1);
        QVERIFY(t.todos->isHidden() && t.soAtraso->isHidden());
        QCOMPARE(idsVisiveis(t.tabela), QList<qint64>{4});
        QCOMPARE(Apoio::tituloDaColuna(t.tabela, 3), QStringLiteral("Pago em"));
        QCOMPARE(Apoio::tituloDaColuna(t.tabela, 7), QStringLiteral("Recebido"));
        QVERIFY(t.tabela->isColumnHidden(4));
        // The same columns carry other data in this mode: here 6 is what was received above the
        // original amount, 1.030,00 - 1.000,00 = 30,00, and 7 is the amount received.
        QCOMPARE(Apoio::textoDaCelula(t.tabela, 0, 6), QStringLiteral("R$ 30,00"));
        QCOMPARE(Apoio::textoDaCelula(t.tabela, 0, 7), QStringLiteral("R$ 1.030,00"));
        QCOMPARE(Apoio::textoDaCelula(t.tabela, 0, 8), QStringLiteral("✅ Dinheiro"));
        QCOMPARE(t.resumo->text(),
            Temas::legivelNoHtml(
                QStringLiteral("1 recebimento em %1: <b><span style='color:#2f9e44'>R$ "
                               "1.030,00</span></b>"))
                .arg(t.rotuloMes->text()));
        // isVisible() is true only once the window is shown, so the view is shown before the
        // buttons are checked. The isHidden() checks above don't need this.
        t.v.show();
        QVERIFY(!t.botao("Receber...")->isVisible());
        QVERIFY(
            t.botao("Recibo (PDF)")->isVisible() && t.botao("Desfazer o recebimento")->isVisible());
        // Called from the received mode, it must also switch the mode back, or the late filter
        // would apply to a list that isn't on screen.
        t.v.mostrarEmAtraso();
        QCOMPARE(t.modo->currentIndex(), 0);
        QCOMPARE(idsVisiveis(t.tabela).size(), 2);
        QVERIFY(t.botao("Receber...")->isVisible());
    }

    void setaDesligaTodos()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        const QDate primeiro(Relogio::hoje().year(), Relogio::hoje().month(), 1);
        t.todos->setChecked(true);
        // Moving to another month only makes sense with the month filter on, so the arrow has to
        // clear the box and leave the view listing by month.
        QTest::mouseClick(
            t.v.findChild<QPushButton*>(QStringLiteral("proximoMes")), Qt::LeftButton);
        QVERIFY(!t.todos->isChecked());
        QVERIFY(t.v.porMes());
        QCOMPARE(t.rotuloMes->text(), CobrancasLista::textoMes(primeiro.addMonths(1)));
        // Um mês sem nada: e a linha dos meses anteriores.
        QVERIFY2(t.resumo->text().startsWith(
                     QStringLiteral("✅ Nada em aberto que vença em %1.").arg(t.rotuloMes->text())),
            qPrintable(t.resumo->text()));
        // April has nothing due, but the base rows from January and March are still open, so the
        // summary must mention them.
        QVERIFY(t.resumo->text().contains(QStringLiteral("⚠ Há também ")));
        t.todos->setChecked(true);
        // With all months listed and a search that matches no one, the sentence names no month.
        t.busca->setText(QStringLiteral("ninguém"));
        QCOMPARE(t.resumo->text(), QStringLiteral("✅ Nada em aberto."));
    }

    void mesVazioApontaOMesDoVencimento()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // Gerado para um mês e com vencimento no seguinte, longe dos lançamentos da base.
        const QDate primeiro(Relogio::hoje().year(), Relogio::hoje().month(), 1);
        // The 10th of June, for a charge whose competence is March. The gap shows that the list
        // goes by due date, not by competence.
        const QDate vence = primeiro.addMonths(3).addDays(9);
        QVERIFY(lancar(20, 1, 10, 7, "Aluguel de depois", "1500.00",
            vence.toString(QStringLiteral("yyyy-MM-dd"))));
        Tela t;
        auto* proximo = t.v.findChild<QPushButton*>(QStringLiteral("proximoMes"));
        // Two clicks lead to May, an empty month just before the one with the charge. The summary
        // has to name June, where the next open charge falls due.
        QTest::mouseClick(proximo, Qt::LeftButton);
        QTest::mouseClick(proximo, Qt::LeftButton);
        QCOMPARE(t.rotuloMes->text(), CobrancasLista::textoMes(primeiro.addMonths(2)));
        QVERIFY(idsVisiveis(t.tabela).isEmpty());
        const QString resumo = t.resumo->text();
        QVERIFY2(resumo.contains(QStringLiteral("há 1 em aberto a partir de %1")
                                     .arg(CobrancasLista::textoMes(primeiro.addMonths(3)))),
            qPrintable(resumo));
        // O link leva ao mês em que vence; o outro, a todos em aberto.
        emit t.resumo->linkActivated(QStringLiteral("seguinte"));
        QCOMPARE(t.rotuloMes->text(), CobrancasLista::textoMes(primeiro.addMonths(3)));
        QCOMPARE(idsVisiveis(t.tabela), QList<qint64>{20});
        // Back to empty May, so that the summary offers its links again before the second one is
        // followed.
        QTest::mouseClick(
            t.v.findChild<QPushButton*>(QStringLiteral("mesAnterior")), Qt::LeftButton);
        emit t.resumo->linkActivated(QStringLiteral("todos"));
        QVERIFY(t.todos->isChecked());
        QVERIFY(idsVisiveis(t.tabela).contains(20));
    }

    // O aviso dos meses anteriores ou do seguinte que não se lê: o resumo diz
    // isso no lugar dele, e a lista do mês continua.
    void avisoQueNaoLe_data()
    {
        QTest::addColumn<QString>("funcao");
        QTest::addColumn<int>("meses");
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("dito");
        QTest::addColumn<QString>("calado");
        QTest::addColumn<int>("linhas");
        // March holds rows 1, 2, 3 and 5, hence 4 lines. Row 6, due in January, is the one the
        // warning would be about, and it can't be counted when "sum" is refused.
        QTest::newRow("meses anteriores")
            << "sum" << 0 << "4 em aberto em "
            << "⚠ Não foi possível ler as cobranças em atraso de meses anteriores: "
            << "Há também" << 4;
        // One click leads to April, which has no lines. The charge added for May is the one the
        // warning would point to, and it can't be found when "min" is refused.
        QTest::newRow("mês seguinte")
            << "min" << 1 << "✅ Nada em aberto que vença em "
            << "⚠ Não foi possível ler as cobranças em aberto dos meses seguintes: "
            << "a partir de" << 0;
    }
    void avisoQueNaoLe()
    {
        QFETCH(QString, funcao);
        QFETCH(int, meses);
        QFETCH(QString, inicio);
        QFETCH(QString, dito);
        QFETCH(QString, calado);
        QFETCH(int, linhas);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        const QDate primeiro(Relogio::hoje().year(), Relogio::hoje().month(), 1);
        QVERIFY(lancar(20, 1, 10, 7, "Aluguel de depois", "1500.00",
            primeiro.addMonths(2).addDays(9).toString(QStringLiteral("yyyy-MM-dd"))));
        // Put in place after the inserts and before the view, so only the screen's readings meet
        // the refusal. The next check makes sure it took effect; otherwise the case would test a
        // healthy database.
        Apoio::FuncaoRecusada recusada(funcao);
        QVERIFY(recusada.ativa());
        Tela t;
        for (int i = 0; i < meses; ++i)
            QTest::mouseClick(
                t.v.findChild<QPushButton*>(QStringLiteral("proximoMes")), Qt::LeftButton);
        const QString resumo = t.resumo->text();
        QVERIFY2(resumo.startsWith(inicio), qPrintable(resumo));
        QVERIFY2(resumo.contains(dito), qPrintable(resumo));
        QVERIFY2(!resumo.contains(calado), qPrintable(resumo));
        QCOMPARE(idsVisiveis(t.tabela).size(), linhas);
    }

    void niveis_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<QStringList>("visiveis");
        QTest::addColumn<bool>("duploCliqueAbre");
        // Level 1 can only look and print the bill; receiving, by button or by double click,
        // starts at level 2.
        QTest::newRow("1") << 1 << QStringList{"Fatura do mês (PDF)"} << false;
        QTest::newRow("2") << 2 << QStringList{"Receber...", "Fatura do mês (PDF)"} << true;
        QTest::newRow("3") << 3 << QStringList{"Receber...", "Fatura do mês (PDF)"} << true;
    }
    void niveis()
    {
        QFETCH(int, nivel);
        QFETCH(QStringList, visiveis);
        QFETCH(bool, duploCliqueAbre);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Usuarios::Usuario u;
        u.id = 9;
        u.login = QStringLiteral("caixa");
        // A user with a level for this screen alone. It has to be the current user before the view
        // is built and the permissions applied; cleanup() logs it out.
        u.permissoes = {{QStringLiteral("cobrancas"), nivel}};
        Usuarios::definirAtual(u);
        Tela t;
        PermissoesTela::aplicar(&t.v, QStringLiteral("cobrancas"));
        t.v.show();
        const QStringList todos{"Receber...", "Recibo (PDF)", "Fatura do mês (PDF)", "Documento...",
            "Desfazer o recebimento"};
        QStringList vistos;
        // Goes through the buttons in the order of the expected lists, so the comparison covers
        // both which are visible and that no other is.
        for (const QString& b : todos)
            if (t.botao(b)->isVisible())
                vistos << b;
        QCOMPARE(vistos, visiveis);
        t.modo->setCurrentIndex(1);
        QCOMPARE(t.botao("Recibo (PDF)")->isVisible(), true);
        // A trava esconde de novo no laço seguinte.
        QTRY_COMPARE(t.botao("Desfazer o recebimento")->isVisible(), nivel >= 3);
        QTRY_COMPARE(t.botao("Documento...")->isVisible(), nivel >= 2);
        t.modo->setCurrentIndex(0);
        t.todos->setChecked(true);
        const int r = linhaDoId(t.tabela, 1);
        t.tabela->selectRow(r);
        // Closes the dialog if one opens. At level 1 none should, and the double click then has to
        // pass without effect; vista tells the two cases apart.
        auto dialogo = Modais::quandoAbrir([](QWidget* w) { w->close(); }, nullptr, 2000);
        Apoio::duploClique(t.tabela, r);
        QCOMPARE(dialogo->vista, duploCliqueAbre);
    }

    void receberEmDia()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        t.todos->setChecked(true);
        t.escolher(1);
        Respostas respostas(1); // sem recibo agora
        QString devido, valor, aviso;
        // Armed before the click, because the dialog runs inside it: by the time mouseClick
        // returns, the dialog has been read, confirmed and closed. The texts are copied out
        // because its widgets can't be relied on afterwards.
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            devido = w->findChild<QLabel*>(QStringLiteral("devido"))->text();
            valor = w->findChild<CampoValor*>(QStringLiteral("valorRecebido"))->text();
            aviso = w->findChild<QLabel*>(QStringLiteral("aviso"))->text();
            QTest::mouseClick(Modais::botao(w, QStringLiteral("Receber")), Qt::LeftButton);
        });
        QTest::mouseClick(t.botao("Receber..."), Qt::LeftButton);
        QVERIFY(dialogo->vista);
        QCOMPARE(devido, QStringLiteral("<b>R$ 1.000,00</b> (em dia)"));
        QCOMPARE(valor, QStringLiteral("R$ 1.000,00"));
        QCOMPARE(aviso, QString());
        // Received on the due date, the charge keeps its amount and the same amount is recorded as
        // paid. The form is "pix", which the test never chose, so it is the dialog's default.
        QCOMPARE(texto("SELECT situacao, printf('%.2f', valor), printf('%.2f', valor_pago), "
                       "pago_em, forma_pagamento FROM "
                       "lancamentos WHERE id = 1"),
            QStringLiteral("pago|1000.00|1000.00|%1|pix").arg(dia(0)));
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().texto,
            QStringLiteral("✅ Recebido: R$ 1.000,00.\n\nGerar o recibo agora?"));
        QCOMPARE(respostas.pedidos.first().padrao, 0); // o Sim no Enter
        // O IPTU do contrato ainda está em aberto no mês: nada a cancelar.
        QVERIFY(cancelados.isEmpty());
        // A paid charge leaves the list of open ones, so its id has no row any more.
        QCOMPARE(linhaDoId(t.tabela, 1), -1);
    }

    // A cobrança que não foi lida não deixa o Receber calado: a caixa diz, e
    // nada abre nem é recebido.
    void receberNaoLido()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        t.todos->setChecked(true);
        t.escolher(1);
        // Renamed after the list is loaded and the row chosen, so the selection is still there and
        // the failure happens when the button reads the charge again.
        QVERIFY(sql("ALTER TABLE lancamentos RENAME TO lancamentos_fora"));
        Respostas respostas;
        // If a dialog did open, this would dismiss it, so the test would fail on vista instead of
        // hanging.
        auto dialogo = Modais::quandoAbrir([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QTest::mouseClick(t.botao("Receber..."), Qt::LeftButton);
        QVERIFY(!dialogo->vista);
        QCOMPARE(respostas.pedidos.size(), 1);
        QVERIFY2(respostas.pedidos.first().texto.startsWith(
                     QStringLiteral("Não foi possível ler a cobrança; nada foi recebido.")),
            qPrintable(respostas.pedidos.first().texto));
        // Read under the new name, since the table is still renamed here.
        QCOMPARE(
            texto("SELECT situacao FROM lancamentos_fora WHERE id = 1"), QStringLiteral("aberto"));
    }

    // Mudar a data troca o valor digitado pelo total da data.
    void receberAtrasado()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        t.todos->setChecked(true);
        t.escolher(2);
        Respostas respostas(1);
        QString devidoHoje, valorNaVespera, devidoNaVespera, avisoComMenos;
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            auto* data = w->findChild<QDateEdit*>(QStringLiteral("pagoEm"));
            auto* valor = w->findChild<CampoValor*>(QStringLiteral("valorRecebido"));
            auto* devido = w->findChild<QLabel*>(QStringLiteral("devido"));
            auto* aviso = w->findChild<QLabel*>(QStringLiteral("aviso"));
            devidoHoje = devido->text();
            valor->setFocus();
            valor->selectAll();
            // The field takes digits as cents: "100000" is 1.000,00. That is the original amount
            // without the 20,33 of fine and interest, which is what the notice must say.
            QTest::keyClicks(valor, QStringLiteral("100000"));
            avisoComMenos = aviso->text();
            // The day before is the due date itself, so nothing is late and the amount falls to
            // 1.000,00.
            data->setDate(Relogio::hoje().addDays(-1));
            valorNaVespera = valor->text();
            devidoNaVespera = devido->text();
            // Back to today, the amount must be worked out again as 1.020,33. The row checked at
            // the end proves it, as nothing else was typed after the date changed.
            data->setDate(Relogio::hoje());
            QTest::mouseClick(Modais::botao(w, QStringLiteral("Receber")), Qt::LeftButton);
        });
        QTest::mouseClick(t.botao("Receber..."), Qt::LeftButton);
        QVERIFY(dialogo->vista);
        QCOMPARE(devidoHoje,
            QStringLiteral("<b>R$ 1.020,33</b> (1 dia de atraso: multa R$ 20,00 + juros R$ 0,33)"));
        QCOMPARE(avisoComMenos,
            Temas::legivelNoHtml(QStringLiteral(
                "<span style='color:#b08900'>Recebendo sem parte da multa/juros (R$ 20,33 "
                "a menos). Tudo bem se foi combinado.</span>")));
        QCOMPARE(devidoNaVespera, QStringLiteral("<b>R$ 1.000,00</b> (em dia)"));
        QCOMPARE(valorNaVespera, QStringLiteral("R$ 1.000,00"));
        // Fine and interest go only into the amount paid; the original amount stays at 1.000,00.
        QCOMPARE(texto("SELECT printf('%.2f', valor), printf('%.2f', valor_pago) FROM lancamentos "
                       "WHERE id = 2"),
            QStringLiteral("1000.00|1020.33"));
    }

    // Só pelo teclado: 600 de 1.000; o restante fica em aberto e nada é cancelado.
    void receberParcialPeloTeclado()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        t.todos->setChecked(true);
        t.escolher(1);
        Respostas respostas(1);
        QString aviso;
        QWidget* focoInicial = nullptr;
        QStringList ordem;
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            focoInicial = w->focusWidget();
            // A ordem do Tab é a da tela: data, valor, forma, Receber, Cancelar.
            QWidget* f = w->findChild<QWidget*>(QStringLiteral("pagoEm"));
            for (int i = 0; i < 8 && ordem.size() < 5; ++i, f = f->nextInFocusChain())
                if ((f->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !f->focusProxy())
                    ordem << (f->objectName().isEmpty() ? qobject_cast<QPushButton*>(f)
                                ? qobject_cast<QPushButton*>(f)->text()
                                : QString()
                                                        : f->objectName());
            // Typed into whatever has the focus, without clicking or clearing first: the dialog
            // must open with the value field ready to be overwritten. "60000" is 600,00, and
            // Return confirms.
            QTest::keyClicks(w->focusWidget(), QStringLiteral("60000"));
            aviso = w->findChild<QLabel*>(QStringLiteral("aviso"))->text();
            QTest::keyClick(w->focusWidget(), Qt::Key_Return);
        });
        QTest::mouseClick(t.botao("Receber..."), Qt::LeftButton);
        QVERIFY(dialogo->vista);
        QCOMPARE(aviso,
            Temas::legivelNoHtml(QStringLiteral(
                "<span style='color:#b08900'>Recebendo menos que o valor original: o que "
                "falta (R$ 400,00) continua em aberto como um lançamento novo.</span>")));
        // A partial receipt splits the charge: row 1 shrinks to the 600,00 received and is closed,
        // so its amount and its payment agree.
        QCOMPARE(texto("SELECT printf('%.2f', valor), printf('%.2f', valor_pago), situacao FROM "
                       "lancamentos WHERE id = 1"),
            QStringLiteral("600.00|600.00|pago"));
        // The base ids end at 6, so this finds only the new row. It holds 1.000,00 - 600,00 =
        // 400,00 and keeps the contract, and being open it also holds back the PIX cancellation.
        QCOMPARE(texto("SELECT descricao, printf('%.2f', valor), situacao, id_contrato FROM "
                       "lancamentos WHERE id > "
                       "6"),
            QStringLiteral("Aluguel (restante)|400.00|aberto|7"));
        QCOMPARE(respostas.pedidos.size(), 1);
        QCOMPARE(respostas.pedidos.first().texto,
            QStringLiteral("✅ Recebido: R$ 600,00.\n\nGerar o recibo agora?"));
        QVERIFY(cancelados.isEmpty());
        QVERIFY(idsVisiveis(t.tabela).size() == 5); // o restante aparece na lista
    }

    // O último do mês pede o cancelamento do PIX; as cobranças que não se leem
    // para cancelar não calam: o recebimento fica, e a tela diz que o PIX pode
    // continuar aberto.
    void oUltimoDoMesCancelaOPix_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QString>("aviso"); // vazio: nenhum
        QTest::newRow("cancelado") << 1 << "";
        QTest::newRow("não lidas")
            << -1 << "não foi possível conferir a cobrança por PIX deste mês";
    }
    void oUltimoDoMesCancelaOPix()
    {
        QFETCH(int, resposta);
        QFETCH(QString, aviso);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // Row 2 is the other open charge of contract 7 in the month. With it paid, receiving row 1
        // leaves none, which is the condition for asking for the cancellation.
        QVERIFY(sql("UPDATE lancamentos SET situacao = 'pago' WHERE id = 2"));
        respostaDoCancelamento = resposta;
        Tela t;
        t.todos->setChecked(true);
        t.escolher(1);
        Respostas respostas(1);
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            QTest::mouseClick(Modais::botao(w, QStringLiteral("Receber")), Qt::LeftButton);
        });
        QTest::mouseClick(t.botao("Receber..."), Qt::LeftButton);
        QVERIFY(dialogo->vista);
        // Exactly one request, naming the contract and the month. The receipt must stand whichever
        // answer the cancellation gives, so row 1 is paid in both cases.
        QCOMPARE(cancelados.size(), 1);
        QCOMPARE(cancelados.first().referencia, QStringLiteral("C-7"));
        QCOMPARE(cancelados.first().competencia, mes());
        QCOMPARE(cancelados.first().manter, QString());
        QCOMPARE(texto("SELECT situacao FROM lancamentos WHERE id = 1"), QStringLiteral("pago"));
        // When the cancellation can't be checked, its warning is a box of its own and comes first;
        // the confirmation is the last box either way.
        QCOMPARE(respostas.pedidos.size(), aviso.isEmpty() ? 1 : 2);
        if (!aviso.isEmpty())
            QVERIFY2(respostas.pedidos.first().texto.contains(aviso),
                qPrintable(respostas.pedidos.first().texto));
        QVERIFY(respostas.pedidos.last().texto.startsWith(QStringLiteral("✅ Recebido:")));
    }

    // Pago pelo PIX (ou por outro computador) com o diálogo aberto.
    void pagoPorOutroComODialogoAberto()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // Leaves row 1 as the last open charge of the contract, so a receipt wrongly taken as done
        // would also ask for a cancellation and the final check would catch it.
        QVERIFY(sql("UPDATE lancamentos SET situacao = 'pago' WHERE id = 2"));
        Tela t;
        t.todos->setChecked(true);
        t.escolher(1);
        Respostas respostas(1);
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            // Changes the row under the open dialog, which has already read it as open. The state
            // has to be checked again at the moment of receiving.
            QVERIFY(sql("UPDATE lancamentos SET situacao = 'pago', valor_pago = '1000.00', "
                        "forma_pagamento = 'pix_auto' WHERE id = 1"));
            auto* valor = w->findChild<CampoValor*>(QStringLiteral("valorRecebido"));
            // A partial amount, so a receipt that went through would change the row to 600,00 and
            // add another for the rest; the checks below rule out both.
            valor->setCentavos(60000);
            QTest::mouseClick(Modais::botao(w, QStringLiteral("Receber")), Qt::LeftButton);
        });
        QTest::mouseClick(t.botao("Receber..."), Qt::LeftButton);
        QVERIFY(dialogo->vista);
        QCOMPARE(texto("SELECT printf('%.2f', valor), printf('%.2f', valor_pago), forma_pagamento "
                       "FROM lancamentos WHERE id = 1"),
            QStringLiteral("1000.00|1000.00|pix_auto"));
        // Still the six base rows: no remainder was created.
        QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos"), QStringLiteral("6"));
        QCOMPARE(respostas.pedidos.size(), 1);
        QVERIFY(!respostas.pedidos.first().texto.contains(QStringLiteral("Recebido:")));
        QVERIFY(respostas.pedidos.first().texto.startsWith(
            QStringLiteral("Este lançamento não está mais em aberto")));
        QVERIFY(cancelados.isEmpty());
    }

    void receberSemValorECancelar()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        t.todos->setChecked(true);
        t.escolher(1);
        Respostas respostas;
        bool aindaAberto = false;
        auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
            // Zero is refused with a message and the dialog stays open, so the user can correct
            // the amount.
            w->findChild<CampoValor*>(QStringLiteral("valorRecebido"))->setCentavos(0);
            QTest::mouseClick(Modais::botao(w, QStringLiteral("Receber")), Qt::LeftButton);
            aindaAberto = w->isVisible();
            // Changes a field before leaving, so that Escape is tested with edits pending: they
            // are dropped and the charge stays open.
            w->findChild<QDateEdit*>(QStringLiteral("pagoEm"))->setDate(QDate(2020, 1, 1));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QTest::mouseClick(t.botao("Receber..."), Qt::LeftButton);
        QVERIFY(dialogo->vista);
        QVERIFY(aindaAberto);
        QCOMPARE(respostas.textos(), QStringList{QStringLiteral("Preencha o valor recebido.")});
        QCOMPARE(texto("SELECT situacao FROM lancamentos WHERE id = 1"), QStringLiteral("aberto"));
        QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos"), QStringLiteral("6"));
    }

    void desfazerParcial()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Tela t;
        t.todos->setChecked(true);
        t.escolher(1);
        {
            // In a block of its own so that this set of answers is gone before the next one is
            // created for the undo.
            Respostas respostas(1);
            auto dialogo = Modais::quandoAbrir([&](QWidget* w) {
                w->findChild<CampoValor*>(QStringLiteral("valorRecebido"))->setCentavos(60000);
                QTest::mouseClick(Modais::botao(w, QStringLiteral("Receber")), Qt::LeftButton);
            });
            QTest::mouseClick(t.botao("Receber..."), Qt::LeftButton);
            QVERIFY(dialogo->vista);
        }
        t.modo->setCurrentIndex(1);
        t.escolher(1);
        Respostas respostas(1);
        QTest::mouseClick(t.botao("Desfazer o recebimento"), Qt::LeftButton);
        // Undoing starts on the second button, so a hasty Enter changes nothing; the confirmation
        // of a receipt starts on the first. The answer given here was 1, and the charge is still
        // paid.
        QCOMPARE(respostas.pedidos.first().padrao, 1);
        QCOMPARE(texto("SELECT situacao FROM lancamentos WHERE id = 1"), QStringLiteral("pago"));
        // Now the first button is chosen, and the same click reopens the charge.
        respostas.fila = {0};
        QTest::mouseClick(t.botao("Desfazer o recebimento"), Qt::LeftButton);
        // Undoing reopens row 1 with the 600,00 it was reduced to and leaves the 400,00 remainder
        // as a separate row; the two are not joined again. Row 2 has the same contract but no
        // property, so it stays out of this result.
        QCOMPARE(
            texto(
                "SELECT printf('%.2f', valor), situacao FROM lancamentos WHERE id_contrato = 7 AND "
                "id_imovel = 10 ORDER BY valor DESC"),
            QStringLiteral("600.00|aberto\n400.00|aberto"));
        QCOMPARE(idsVisiveis(t.tabela).size(), 1); // só o da Dora
    }

    void documentoDoLancamento()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QString contexto, rotulo;
        qint64 registro = 0;
        // Takes the place of the real document emission and keeps what the button sent: the
        // context, the id of the charge and the label.
        LancamentosServicos::registrarEmitir(
            [&](QWidget*, const QString& c, qint64 id, const QString& r) {
                contexto = c;
                registro = id;
                rotulo = r;
            });
        Tela t;
        t.modo->setCurrentIndex(1);
        t.escolher(4);
        QTest::mouseClick(t.botao("Documento..."), Qt::LeftButton);
        // Removed before the checks, because the lambda holds references to locals of this test
        // and a failed QCOMPARE would return with it still registered.
        LancamentosServicos::registrarEmitir({});
        QCOMPARE(contexto, QStringLiteral("lancamento"));
        QCOMPARE(registro, qint64(4));
        // The label joins the person and the month, here "Dora - 03-2026".
        QCOMPARE(rotulo,
            QStringLiteral("Dora - ") + Relogio::hoje().toString(QStringLiteral("MM-yyyy")));
        QString erro;
        // No charge has the id 999, so the label falls back to the plain word and number.
        QCOMPARE(Lancamentos::rotulo(999, OkExigido(), &erro), QStringLiteral("Lançamento 999"));
    }

    // Sem o rótulo lido, "Documento..." não abre a emissão com "Lançamento 4"
    // no nome do PDF: diz que não leu.
    void documentoDoLancamentoQueNaoLe()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // Counts the emissions instead of recording them, since the point is that none takes
        // place.
        int emitidos = 0;
        LancamentosServicos::registrarEmitir(
            [&](QWidget*, const QString&, qint64, const QString&) { ++emitidos; });
        Respostas caixas;
        Tela t;
        t.modo->setCurrentIndex(1);
        t.escolher(4);
        // The row was chosen while the table could still be read, so the click gets as far as
        // reading the label and fails there.
        QVERIFY(sql("ALTER TABLE lancamentos RENAME TO lancamentos_fora"));
        QTest::mouseClick(t.botao("Documento..."), Qt::LeftButton);
        LancamentosServicos::registrarEmitir({});
        QCOMPARE(emitidos, 0);
        QCOMPARE(caixas.textos(),
            QStringList({"Não foi possível ler o lançamento para o documento. Nada foi emitido; "
                         "tente de novo."}));
    }
};

QTEST_MAIN(TstCobrancasTela)
#include "tst_cobrancas_tela.moc"
