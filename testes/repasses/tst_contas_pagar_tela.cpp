/*
 * Drives the cash flow and accounts payable screens against a fresh test database for each test,
 * and checks both the widget texts and the stored rows. A test inserts its rows, builds the view,
 * presses its buttons or calls its methods, and then reads tables, labels and SQL results. Dialogs
 * block the code that opens them, so their handlers are registered with Modais::quandoAbrir before
 * the click. Message boxes go to the responder set in Caixas, which several tests replace with one
 * that records the texts. The logged user, the responder and the pending handlers are global
 * state, so init sets the starting point and cleanup undoes it after each test.
 */
#include "Apoio.h"
#include "ApoioRepasses.h"
#include "Caixas.h"
#include "ContasPagar.h"
#include "ContasPagarView.h"
#include "FinanceiroView.h"
#include "FluxoCaixa.h"
#include "FluxoCaixaView.h"
#include "Modais.h"
#include "OkExigido.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace ApoioRepasses;

// O fluxo de caixa e a tela das contas a pagar, com a ficha da conta.
class TstContasPagarTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Gives a day of the current month as ISO text, the form the date columns take. The day must
    // exist in every month, February included, because an invalid QDate turns into empty text; the
    // calls here stay between 1 and 6.
    static QString data(int dia)
    {
        const QDate hoje = QDate::currentDate();
        return QDate(hoje.year(), hoje.month(), dia).toString("yyyy-MM-dd");
    }

    // O conserto de 50,00 da Casa 1, descontado no repasse do contrato 5.
    static qint64 consertoDaCasa1()
    {
        ContasPagar::Conta c;
        c.descricao = QStringLiteral("Conserto");
        // The structure holds whole centavos, while the SQL inserts in these tests write decimal
        // text such as '30.00'.
        c.valor = 5000;
        c.id_imovel = 1;
        c.id_contrato = 5;
        // With this flag and a contract, saving also leaves a row in repasse_descontos, which the
        // property change test reads back.
        c.descontar_repasse = true;
        c.vencimento = QDate(2025, 4, 15);
        return ContasPagar::salvar(c);
    }

    // Na ficha da conta, escolhe a Casa 2 no diálogo de imóveis.
    static void escolherACasa2(QWidget* ficha)
    {
        // The handler has to be in place before the click at the end of this method, since that
        // click opens the dialog and returns only once it is closed.
        Modais::quandoAbrir(
            [](QWidget* escolha) {
                auto* t = escolha->findChild<QTableWidget*>();
                // The property is found by the text in column 0, so the test does not depend on
                // the order of the list. Cells without an item are skipped.
                for (int i = 0; i < t->rowCount(); ++i)
                    if (t->item(i, 0) && t->item(i, 0)->text().contains("Casa 2"))
                        t->selectRow(i);
                Modais::botao(escolha, "Escolher")->click();
            },
            ficha);
        QPushButton* escolher = nullptr;
        // More than one button of the form carries this text, so the loop runs to the end without
        // a break and the last match stays.
        for (QPushButton* b : ficha->findChildren<QPushButton*>())
            if (b->text() == "Escolher...")
                escolher = b; // o último é o do imóvel
        escolher->click();
    }

private slots:
    // The expected texts use Brazilian formats such as R$ 80,00, so the default locale is fixed
    // once here and not taken from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Qt Test calls this before every test function and again before each data row. A table
    // renamed or a column changed by one row therefore cannot reach the next one.
    void init()
    {
        qputenv("VINDARA_TESTE", "1");
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // Message boxes are answered with 0 unless a test installs its own responder, so none of
        // them waits for a person.
        Caixas::definirRespondedor([](const Caixas::Pedido&) { return 0; });
        // With nobody logged in, the tests act with full rights; those about permissions set a
        // user of their own afterwards.
        Usuarios::sair();
        QVERIFY(pessoa(1, "Pagador"));
        QVERIFY(pessoa(2, ""));
    }

    // Runs after a failed test too. Handlers that never fired are dropped first, then the
    // responder, because tests install lambdas that hold references to their local lists, and
    // those are gone by now. The database is closed last.
    void cleanup()
    {
        Modais::cancelarTodos();
        Caixas::definirRespondedor({});
        Usuarios::sair();
        m_banco.reset();
    }

    // Of the seven rows inserted, four must appear. The rows left out are the nearly paid charge,
    // the condominium charge with an id_cota, and the unpaid bill that fell due before the month
    // began.
    void fluxoOrdemEExclusoes()
    {
        const QDate hoje = QDate::currentDate();
        const QDate mes(hoje.year(), hoje.month(), 1);
        const QString comp = mes.toString("yyyy-MM");
        // Previsto do dia 5 antes na fonte, real do mesmo dia depois: o real vem antes.
        QVERIFY(Apoio::sql("INSERT INTO lancamentos (competencia, id_pessoa, tipo, descricao, "
                           "valor, valor_pago, situacao, vencimento) VALUES (?, 1, 'aluguel', "
                           "'Aberto', '100.00', '40.00', 'aberto', ?)",
            {comp, data(5)}));
        // What remains is 100.00 - 99.996 = 0.004, less than half a centavo, so it must not show
        // up as an amount to receive.
        QVERIFY(Apoio::sql("INSERT INTO lancamentos (competencia, id_pessoa, tipo, descricao, "
                           "valor, valor_pago, situacao, vencimento) VALUES (?, 1, 'aluguel', "
                           "'Quase pago', '100.00', '99.996', 'aberto', ?)",
            {comp, data(6)}));
        QVERIFY(Apoio::sql("INSERT INTO lancamentos (competencia, id_pessoa, tipo, descricao, "
                           "valor, valor_pago, situacao, pago_em) VALUES (?, 2, 'aluguel', "
                           "'Recebido', '80.00', '80.00', 'pago', ?)",
            {comp, data(5)}));
        QVERIFY(Apoio::sql("INSERT INTO lancamentos (competencia, id_pessoa, tipo, descricao, "
                           "valor, valor_pago, situacao, pago_em, id_cota) VALUES (?, 1, "
                           "'condominio', 'Cota', '300.00', '300.00', 'pago', ?, 9)",
            {comp, data(5)}));
        // Due last month but paid on day 2 of this one: a paid bill enters the flow on the day of
        // payment, not on its due date.
        QVERIFY(Apoio::sql("INSERT INTO contas_pagar (descricao, id_pessoa, vencimento, valor, "
                           "pago_em, valor_pago) VALUES ('Luz', 1, ?, '30.00', ?, '30.00')",
            {mes.addMonths(-1).toString("yyyy-MM-dd"), data(2)}));
        // Both bills are unpaid. The one due three days before the 1st is not carried into this
        // month's forecast, while the one due on the 1st is.
        QVERIFY(Apoio::sql("INSERT INTO contas_pagar (descricao, vencimento, valor) VALUES "
                           "('Vencida antes', ?, '10.00'), ('Do dia 1', ?, '20.00')",
            {mes.addDays(-3).toString("yyyy-MM-dd"), data(1)}));

        const QList<FluxoCaixa::Movimento> m = FluxoCaixa::movimentos(mes, true, OkExigido());
        QStringList linhas;
        // Each movement becomes one line with day, description, money in and money out, in
        // centavos, so a single comparison checks content and order together.
        for (const FluxoCaixa::Movimento& x : m)
            linhas << QStringLiteral("%1 %2 %3 %4")
                          .arg(x.data.day())
                          .arg(x.descricao)
                          .arg(x.entrada)
                          .arg(x.saida);
        // The open charge counts only for what is still owed: 100.00 - 40.00 gives 6000. The real
        // receipt of day 5 comes before the forecast of the same day although it was inserted
        // later.
        QCOMPARE(linhas,
            QStringList({"1 (a pagar) Do dia 1 0 2000", "2 Luz - Pagador 0 3000",
                "5 Recebido -  8000 0", "5 (a receber) Aberto - Pagador 6000 0"}));
        // Without the forecast only what was really paid or received stays: Luz and Recebido.
        QCOMPARE(FluxoCaixa::movimentos(mes, false, OkExigido()).size(), 2);

        FluxoCaixaView v(nullptr);
        auto* resumo = v.findChild<QLabel*>("resumo");
        // The real balance is 80 - 30 = 50. The forecast starts from it: 50 + 60 - 20 = 90.
        QCOMPARE(resumo->text(),
            Temas::legivelNoHtml(
                QStringLiteral("Entrou: <b>R$ 80,00</b> · Saiu: <b>R$ 30,00</b> · Saldo do mês: "
                               "<b>R$ 50,00</b><br><span style='color:#b08900'>Previsto: a receber "
                               "R$ 60,00 · a pagar R$ 20,00 · saldo previsto R$ 90,00</span>")));
        auto* tabela = v.findChild<QTableWidget*>();
        QCOMPARE(tabela->rowCount(), 4);
        // The last row's balance takes in the whole list, forecast included: -20 - 30 + 80 + 60 =
        // 90, the same as the forecast balance in the summary.
        QCOMPARE(tabela->item(3, 4)->text(), QStringLiteral("R$ 90,00"));
        // Row 0 is the unpaid bill of day 1, so it carries the amber tone of the forecast.
        QCOMPARE(
            tabela->item(0, 0)->foreground().color().name(), Temas::tomNome(Temas::Tom::Ambar));
        // Clearing the box must refresh the table and the summary at once, with no other call: two
        // rows stay and the forecast line goes away.
        v.findChild<QCheckBox*>()->setChecked(false);
        QCOMPARE(tabela->rowCount(), 2);
        QVERIFY(!resumo->text().contains("Previsto"));
    }

    void listaTotaisECores()
    {
        const QDate hoje = QDate::currentDate();
        // Dates are counted from today, so this bill is one day overdue whenever the test runs.
        QVERIFY(Apoio::sql("INSERT INTO contas_pagar (id, descricao, vencimento, valor) VALUES "
                           "(1, 'Vencida', ?, '150.00')",
            {hoje.addDays(-1).toString("yyyy-MM-dd")}));
        // Paid for less than its value, 80.00 against 99.00, to show that the total and the value
        // column use the amount paid. The receipt document id is what brings the paper clip into
        // the status text.
        QVERIFY(Apoio::sql("INSERT INTO contas_pagar (id, descricao, vencimento, valor, pago_em, "
                           "valor_pago, forma, id_doc_comprovante) VALUES (2, 'Paga', ?, "
                           "'99.00', ?, '80.00', 'pix', 5)",
            {hoje.toString("yyyy-MM-dd"), hoje.toString("yyyy-MM-dd")}));
        FinanceiroView f(nullptr);
        ContasPagarView& v = *f.contasPagar;
        auto* tabela = v.findChild<QTableWidget*>();
        v.findChild<QComboBox*>("situacao")->setCurrentIndex(2); // Todas
        QCOMPARE(tabela->rowCount(), 2);
        QCOMPARE(v.findChild<QLabel*>("totais")->text(),
            Temas::legivelNoHtml(
                QStringLiteral("2 conta(s) · A pagar: <b>R$ 150,00</b> (<span "
                               "style='color:#d64545'>vencidas: R$ 150,00</span>) · Pago: <b>R$ "
                               "80,00</b>")));
        // The row order is not assumed. The position of bill 1 in v.contas gives its table row,
        // and with only two rows the other is 1 - vencida.
        int vencida = v.contas[0].id == 1 ? 0 : 1;
        QCOMPARE(tabela->item(vencida, 6)->text(), QStringLiteral("Vencida há 1 dia(s)"));
        QCOMPARE(tabela->item(1 - vencida, 6)->text(),
            QStringLiteral("Paga em ") + hoje.toString("dd/MM/yyyy") + QStringLiteral(" (PIX) 📎"));
        QCOMPARE(tabela->item(1 - vencida, 5)->text(), QStringLiteral("R$ 80,00"));
        // A paga só desfaz e guarda comprovante.
        tabela->selectRow(1 - vencida);
        QVERIFY(!Modais::botao(&v, "Alterar...")->isEnabled());
        QVERIFY(Modais::botao(&v, "Desfazer o pagamento")->isEnabled());
        QVERIFY(Modais::botao(&v, "Comprovante...")->isEnabled());
        QVERIFY(f.podeSair());
    }

    // O mês cujas recorrentes não se geraram não passa por completo: ao abrir a
    // tela e ao fechar o diálogo das recorrentes, os totais dizem que faltam.
    void recorrentesQueNaoSeGeram_data()
    {
        // Each row names the table to be put out of reach and says whether that happens before the
        // screen opens or while the recurring bills dialog is open.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<bool>("peloDialogo");
        QTest::newRow("recorrentes, ao abrir") << "contas_pagar_recorrentes" << false;
        QTest::newRow("puladas, ao abrir") << "contas_pagar_puladas" << false;
        QTest::newRow("puladas, pelo diálogo") << "contas_pagar_puladas" << true;
    }
    void recorrentesQueNaoSeGeram()
    {
        QFETCH(QString, tabela);
        QFETCH(bool, peloDialogo);
        const QString aviso
            = QStringLiteral("Não foi possível gerar as contas recorrentes deste mês: ");
        // One recurring bill is enough: with the tables in place, the screen would generate it for
        // the month, and a failure leaves a bill visibly missing.
        QVERIFY(Apoio::sql("INSERT INTO contas_pagar_recorrentes (id, descricao, valor, dia) "
                           "VALUES (1, 'Internet', '99.00', 10)"));
        // Held by pointer because the two paths build the view at different moments, before or
        // after the table is renamed.
        std::unique_ptr<ContasPagarView> v;
        if (peloDialogo) {
            // Here the view opens on a working database, so there must be no warning yet. The
            // bills are then deleted, which lets both paths end with the same check of zero bills.
            v = std::make_unique<ContasPagarView>(nullptr);
            QVERIFY(!v->findChild<QLabel*>("totais")->text().contains(aviso));
            QVERIFY(Apoio::sql("DELETE FROM contas_pagar"));
            const auto dialogo = Modais::quandoAbrir([tabela](QWidget* d) {
                // The rename happens while the dialog is open, so opening it still works and only
                // the generation that follows its closing meets the missing table.
                QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
                Modais::botao(d, "Fechar")->click();
            });
            Modais::botao(v.get(), "Recorrentes...")->click();
            // Confirms that the handler really ran, and so that the table was renamed through the
            // dialog path.
            QVERIFY(dialogo->vista);
        } else {
            // On this path the table is already gone when the constructor tries to generate the
            // bills.
            QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
            v = std::make_unique<ContasPagarView>(nullptr);
        }
        const QString totais = v->findChild<QLabel*>("totais")->text();
        QVERIFY2(totais.startsWith(QStringLiteral("0 conta(s)")), qPrintable(totais));
        // The warning stands on a line of its own below the totals, and the reason in it must name
        // the table that could not be used.
        QVERIFY2(totais.contains(QStringLiteral("<br>") + aviso), qPrintable(totais));
        QVERIFY2(totais.contains(tabela), qPrintable(totais));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM contas_pagar").toInt(), 0);
        // Outro mês não leva o aviso deste.
        v->mudarMes(1);
        QVERIFY(!v->findChild<QLabel*>("totais")->text().contains(aviso));
    }

    void soVerNaoMudaNada()
    {
        QVERIFY(Apoio::sql("INSERT INTO contas_pagar (id, descricao, vencimento, valor) VALUES "
                           "(1, 'Conta', ?, '10.00')",
            {QDate::currentDate().toString("yyyy-MM-dd")}));
        Usuarios::Usuario u;
        u.id = 7;
        u.login = "ver";
        // Level 1 lets the user see the bills without changing them. The test without rights to
        // the repasses uses 2 for full use and 0 for no access.
        u.permissoes.insert("contas_pagar", 1);
        Usuarios::definirAtual(u);
        ContasPagarView v(nullptr);
        // The view is never shown here, so no button is visible in any case. isHidden tells apart
        // the ones the view hid itself.
        for (const char* b : {"Desfazer o pagamento", "Comprovante...", "Repasses do mês..."})
            QVERIFY2(Modais::botao(&v, b)->isHidden(), b);
        QVERIFY(!Modais::botao(&v, "Recorrentes...")->isHidden());
        auto* tabela = v.findChild<QTableWidget*>();
        QCOMPARE(tabela->rowCount(), 1);
        tabela->selectRow(0);
        // Should the form open by mistake, this closes it so the test does not hang; vista then
        // turns true and the last check fails.
        const auto ficha
            = Modais::quandoAbrir([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        // The signal is emitted directly, as a double click on the row would do, to check the path
        // that goes round the buttons.
        emit tabela->cellDoubleClicked(0, 1);
        QVERIFY(!ficha->vista);
    }

    void pagarUmRepassePeloDialogoEContasDoMes()
    {
        QVERIFY(imovel(1, "Casa 1"));
        QVERIFY(pessoa(10, "Ana"));
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10"));
        const QDate hoje = QDate::currentDate();
        const QDate mesAnterior = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
        const QString comp = mesAnterior.toString("yyyy-MM");
        // Rent of 1000.00 for last month, paid on its day 5. With the contract's 10 percent taken
        // off and a single owner at 100 percent, the repasse comes to 900.
        QVERIFY(lancamento(
            5, "aluguel", comp, "1000.00", mesAnterior.addDays(4).toString("yyyy-MM-dd")));
        QVERIFY(Apoio::sql("INSERT INTO pessoas_pagamento (id_pessoa, pix_tipo, pix_chave) VALUES "
                           "(10, 'email', 'ana@pix.com.br')"));
        ContasPagarView v(nullptr);
        QStringList caixas;
        // Keeps title and text of each message box, so that caixas.last() is the latest answer of
        // the screen.
        Caixas::definirRespondedor([&caixas](const Caixas::Pedido& p) {
            caixas << p.titulo + "|" + p.texto;
            return 1; // Não, na pergunta do comprovante
        });
        // "Repasses do mês": o mês anterior já vem escolhido; a tela vai para o seguinte.
        Modais::quandoAbrir([](QWidget* w) { Modais::botao(w, "Criar as contas")->click(); });
        Modais::botao(&v, "Repasses do mês...")->click();
        QCOMPARE(
            caixas.last(), QStringLiteral("Repasses do mês|✅ 1 conta(s) de repasse criada(s)."));
        QCOMPARE(v.mes, QDate(hoje.year(), hoje.month(), 1));
        auto* tabela = v.findChild<QTableWidget*>();
        QCOMPARE(tabela->rowCount(), 1);
        tabela->selectRow(0);
        tabela->setCurrentCell(0, 0);
        QString linhaPix;
        // A failed QVERIFY inside a handler leaves only the handler, not the test. The label text
        // is therefore copied out and compared after the dialog closes.
        Modais::quandoAbrir([&linhaPix](QWidget* w) {
            linhaPix = w->findChild<QLabel*>("dadosParaPagar")->text();
            QVERIFY(Modais::botao(w, "Copiar a chave PIX"));
            Modais::botao(w, "Dar a baixa")->click();
        });
        Modais::botao(&v, "Pagar...")->click();
        QCOMPARE(linhaPix, QStringLiteral("1) Pague no seu banco: PIX (e-mail): ana@pix.com.br"));
        QCOMPARE(caixas.last(),
            QStringLiteral(
                "Contas a pagar|✅ Baixa feita.\n\nGuardar agora o comprovante do pagamento?"));
        // One payment must leave two traces: the bill settled by PIX for 900, and a row in
        // repasses with the same value and a note of where it came from.
        QCOMPARE(
            Apoio::texto("SELECT valor_pago, forma FROM contas_pagar"), QStringLiteral("900|pix"));
        QCOMPARE(Apoio::texto("SELECT valor, observacao FROM repasses"),
            QStringLiteral("900|Pelas contas a pagar"));
        // De novo: nada novo, e a tela ainda vai para o mês seguinte.
        v.mudarMes(-3);
        // The screen was moved three months back, so finding the current month afterwards proves
        // that the action set it, even with nothing created.
        Modais::quandoAbrir([](QWidget* w) { Modais::botao(w, "Criar as contas")->click(); });
        Modais::botao(&v, "Repasses do mês...")->click();
        QVERIFY(caixas.last().startsWith("Repasses do mês|Nenhuma conta nova"));
        QCOMPARE(v.mes, QDate(hoje.year(), hoje.month(), 1));
    }

    void semDireitoNosRepassesNaoMexeNeles()
    {
        QVERIFY(imovel(1, "Casa 1"));
        QVERIFY(pessoa(10, "Ana"));
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10"));
        const QDate hoje = QDate::currentDate();
        const QDate mesAnterior = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
        const QString comp = mesAnterior.toString("yyyy-MM");
        QVERIFY(lancamento(
            5, "aluguel", comp, "1000.00", mesAnterior.addDays(4).toString("yyyy-MM-dd")));
        // Quem pode tudo cria a conta do repasse; quem entra depois não vê os repasses.
        QString erro;
        // Done before the limited user is set, since creating these bills needs rights to the
        // repasses.
        QCOMPARE(ContasPagar::criarDosRepasses(comp, &erro), 1);
        QVERIFY(Apoio::sql("INSERT INTO contas_pagar (descricao, id_pessoa, vencimento, valor) "
                           "VALUES ('Luz', 1, ?, '30.00')",
            {QDate::currentDate().toString("yyyy-MM-dd")}));
        Usuarios::Usuario u;
        u.id = 8;
        u.login = "financeiro";
        u.permissoes.insert("contas_pagar", 2);
        u.permissoes.insert("repasses", 0);
        Usuarios::definirAtual(u);
        QStringList caixas;
        Caixas::definirRespondedor([&caixas](const Caixas::Pedido& p) {
            caixas << p.titulo + "|" + p.texto;
            return 0;
        });
        ContasPagarView v(nullptr);
        // This test sends a real key press to the table, so the view is shown, unlike in the other
        // tests.
        v.show();
        QVERIFY(Modais::botao(&v, "Repasses do mês...")->isHidden());
        auto* tabela = v.findChild<QTableWidget*>();
        QCOMPARE(tabela->rowCount(), 2);
        int linhaRepasse = -1, linhaLuz = -1;
        // Only two bills exist, so the row that is not Luz is the repasse. The check below makes
        // sure both were found before they are used as indexes.
        for (int i = 0; i < tabela->rowCount(); ++i)
            (tabela->item(i, 2)->text() == QLatin1String("Luz") ? linhaLuz : linhaRepasse) = i;
        QVERIFY(linhaRepasse >= 0 && linhaLuz >= 0);
        // A conta do repasse: os botões que mexem nela apagam, e o Enter na linha não abre a ficha.
        tabela->selectRow(linhaRepasse);
        tabela->setCurrentCell(linhaRepasse, 0);
        QVERIFY(!Modais::botao(&v, "Pagar...")->isEnabled());
        QVERIFY(!Modais::botao(&v, "Alterar...")->isEnabled());
        QVERIFY(!Modais::botao(&v, "Excluir")->isEnabled());
        const auto ficha
            = Modais::quandoAbrir([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        QTest::keyClick(tabela, Qt::Key_Return);
        QVERIFY(!ficha->vista);
        // The handler did not fire and would still be waiting; it is removed so that it cannot
        // close a dialog of the steps that follow.
        Modais::cancelarTodos();
        // Pelo caminho direto, também não: a conta segue aberta e o repasse não é marcado.
        v.pagar();
        // Calling the method skips the disabled button, so the refusal has to come from the method
        // itself, as a message box.
        QVERIFY2(caixas.last().startsWith("Pagar|Esta conta muda um repasse ao proprietário"),
            qPrintable(caixas.last()));
        v.criarContasDosRepasses();
        QVERIFY2(caixas.last().startsWith("Repasses do mês|Criar as contas dos repasses muda"),
            qPrintable(caixas.last()));
        // The refusals must leave no trace: no bill paid, no repasse recorded, and still the two
        // original bills.
        QCOMPARE(Apoio::texto("SELECT COUNT(*) FROM contas_pagar WHERE pago_em IS NOT NULL "
                              "AND pago_em <> ''"),
            QStringLiteral("0"));
        QCOMPARE(Apoio::texto("SELECT COUNT(*) FROM repasses"), QStringLiteral("0"));
        QCOMPARE(Apoio::texto("SELECT COUNT(*) FROM contas_pagar"), QStringLiteral("2"));
        // A conta comum continua com tudo.
        tabela->selectRow(linhaLuz);
        tabela->setCurrentCell(linhaLuz, 0);
        QVERIFY(Modais::botao(&v, "Pagar...")->isEnabled());
        QVERIFY(Modais::botao(&v, "Alterar...")->isEnabled());
    }

    void repassesDoMesSoNoResponsavel()
    {
        // With this value the program behaves as if another computer were the responsible one.
        qputenv("VINDARA_TESTE_REDE", "outro");
        ContasPagarView v(nullptr);
        QStringList caixas;
        Caixas::definirRespondedor([&caixas](const Caixas::Pedido& p) {
            caixas << p.texto;
            return 0;
        });
        v.criarContasDosRepasses();
        // Cleared before the checks, because a failed check returns from the test at once and
        // would leave the variable set for the tests that follow.
        qunsetenv("VINDARA_TESTE_REDE");
        QCOMPARE(caixas.size(), 1);
        QVERIFY(caixas[0].startsWith(
            "Criar as contas dos repasses é feito pelo computador RESPONSÁVEL"));
    }

    void contaLevadaParaOutroImovelLevaOContratoDele_data()
    {
        // The second row covers a new property without a contract, where the discount has no
        // repasse to go to.
        QTest::addColumn<bool>("novoTemContrato");
        QTest::newRow("com contrato") << true;
        QTest::newRow("sem contrato") << false;
    }

    void contaLevadaParaOutroImovelLevaOContratoDele()
    {
        QFETCH(bool, novoTemContrato);
        QVERIFY(imovel(1, "Casa 1"));
        QVERIFY(imovel(2, "Casa 2"));
        QVERIFY(contrato(5, 1, "10"));
        if (novoTemContrato)
            QVERIFY(contrato(6, 2, "10"));
        // The bill starts on Casa 1 with contract 5 and the discount on, so each of the three
        // fields can be seen to change or stay.
        const qint64 id = consertoDaCasa1();
        QVERIFY(id > 0);

        ContasPagarView v(nullptr);
        // A ficha: escolhe a Casa 2 no diálogo de imóveis e salva.
        Modais::quandoAbrir([](QWidget* ficha) {
            escolherACasa2(ficha);
            Modais::botao(ficha, "Salvar")->click();
        });
        v.editarConta(id);
        const ContasPagar::Conta depois = ContasPagar::carregar(id, OkExigido());
        QCOMPARE(depois.id_imovel, qint64(2));
        // Contract 5 belongs to Casa 1 and must not follow the bill. With a contract on Casa 2 the
        // bill takes 6 and keeps the discount; without one it ends with 0 and no discount.
        QCOMPARE(depois.id_contrato, novoTemContrato ? qint64(6) : qint64(0));
        QCOMPARE(depois.descontar_repasse, novoTemContrato);
        // The discount row must move along with the bill, or contract 5 would still be charged for
        // a repair on another property.
        QCOMPARE(Apoio::texto("SELECT id_contrato FROM repasse_descontos"),
            novoTemContrato ? QStringLiteral("6") : QString());
    }

    // O contrato do desconto que não se lê ao salvar não vira uma conta sem o
    // desconto no repasse: a ficha avisa e nada muda.
    void contratoDoDescontoQueNaoSeLe()
    {
        QVERIFY(imovel(1, "Casa 1"));
        QVERIFY(imovel(2, "Casa 2"));
        QVERIFY(contrato(5, 1, "10"));
        QVERIFY(contrato(6, 2, "10"));
        const qint64 id = consertoDaCasa1();
        QVERIFY(id > 0);
        QStringList caixas;
        Caixas::definirRespondedor([&caixas](const Caixas::Pedido& p) {
            caixas << p.texto;
            return 0;
        });
        ContasPagarView v(nullptr);
        Modais::quandoAbrir([](QWidget* ficha) {
            escolherACasa2(ficha);
            // The column is renamed after Casa 2 is chosen and just before saving, so the choice
            // works and only the reading of the contract at save time fails.
            QVERIFY(Apoio::sql("ALTER TABLE contratos RENAME COLUMN inicio TO inicio_fora"));
            Modais::botao(ficha, "Salvar")->click();
            // The refused save leaves the form open, and without this editarConta would not
            // return.
            qobject_cast<QDialog*>(ficha)->reject();
        });
        v.editarConta(id);
        QVERIFY(caixas.contains(QStringLiteral(
            "Não foi possível ler o contrato ativo do imóvel; a conta não foi gravada. Tente de "
            "novo.")));
        const ContasPagar::Conta depois = ContasPagar::carregar(id, OkExigido());
        // The bill is read again from the database: property, contract and discount are all as
        // before, so not even the new property was stored alone.
        QCOMPARE(depois.id_imovel, qint64(1));
        QCOMPARE(depois.id_contrato, qint64(5));
        QVERIFY(depois.descontar_repasse);
    }

    // Os dados para pagar que não se leem não viram "sem chave PIX nem banco".
    void dadosParaPagarQueNaoSeLeem()
    {
        QVERIFY(pessoa(10, "Ana"));
        ContasPagar::Conta c;
        c.descricao = QStringLiteral("Conserto");
        c.valor = 5000;
        c.id_pessoa = 10;
        c.vencimento = QDate::currentDate();
        c.id = ContasPagar::salvar(c);
        QVERIFY(c.id > 0);
        ContasPagarView v(nullptr);
        auto* tabela = v.findChild<QTableWidget*>();
        QCOMPARE(tabela->rowCount(), 1);
        tabela->selectRow(0);
        tabela->setCurrentCell(0, 0);
        // Renamed after the list is loaded and the row selected, so only the reading done for the
        // payment dialog fails.
        QVERIFY(Apoio::sql("ALTER TABLE pessoas_pagamento RENAME TO fora"));
        QString linha;
        // Starts as true so that the final check fails if the handler never runs.
        bool copiar = true;
        Modais::quandoAbrir([&](QWidget* w) {
            linha = w->findChild<QLabel*>("dadosParaPagar")->text();
            copiar = Modais::botao(w, "Copiar a chave PIX") != nullptr;
            qobject_cast<QDialog*>(w)->reject();
        });
        Modais::botao(&v, "Pagar...")->click();
        // The message must say that the data could not be read. Saying that the person has no PIX
        // key or bank would send the user to pay by wrong information.
        QCOMPARE(linha,
            QStringLiteral("1) Pague no seu banco: não foi possível ler os dados para pagar do "
                           "favorecido; confira em Pessoas antes de pagar."));
        QVERIFY(!copiar);
    }
};

// Creates the main function with a QApplication, which the widgets need, and runs the private
// slots as tests. The moc file is included below because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TstContasPagarTela)
#include "tst_contas_pagar_tela.moc"
