/*
 * Exercises the condominium expenses screen through its widgets, against a database rebuilt for
 * each test. Rows go in by SQL, a DespesasView is built on top of them, widgets are found by
 * object name or caption, and the outcome is read back from cells, labels or SQL. Rows added once
 * the view exists show up only after it reloads, through a change of condominium or the
 * dadosRecebidos signal. Modal dialogs are driven by a handler that must be registered before the
 * click that opens them, while message boxes go through the shared m_respostas recorder. Expected
 * dates follow today's date, so the cases hold in whatever month they run.
 */
#include "ApoioCondominio.h"
#include "AvisoDeDados.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "Condominio.h"
#include "DespesasView.h"
#include "Modais.h"
#include "OkExigido.h"
#include "PermissoesTela.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

// A tela das despesas do condomínio, pelos seus widgets.
namespace {

// The yyyy-MM text is the form stored in the competencia column and returned by the view's
// competencia(), so both can be compared as plain strings.
QString mesAtual()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
}

// addMonths carries over the year and shortens the day where needed: December 2025 gives 2026-01,
// and 31 January gives February, not March.
QString mesSeguinte()
{
    return QDate::currentDate().addMonths(1).toString(QStringLiteral("yyyy-MM"));
}

// A null QString can be bound as SQL NULL, so it becomes an empty string that is not null. Queries
// here depend on that: pago_em <> '' yields 0 for an empty string but NULL for NULL.
QString t(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Uma despesa do grupo 1 no mês atual; devolve o id.
qint64 despesa(const QString& categoria, const QString& valor, const QString& vencimento,
    const QString& pagoEm = QString(), const QString& forma = QString(),
    const QString& descricao = QString())
{
    // The counter is static and carries on from one test to the next, starting at 501, so an id
    // depends on what ran before. Use the returned value rather than a literal id.
    static qint64 proximo = 500;
    const qint64 id = ++proximo;
    // Group 1 and the current month are what the view shows when it opens, so the row is listed
    // without any navigation. The fixed criado_em lets a test prove that an edit leaves the
    // creation time alone. Columns left out, such as rateavel, take their schema defaults.
    Apoio::sql("INSERT INTO condominio_despesas (id, id_grupo, competencia, categoria, descricao, "
               "valor, vencimento, pago_em, forma_pagamento, criado_em) VALUES "
               "(?, 1, ?, ?, ?, ?, ?, ?, ?, '2025-01-02 10:00:00')",
        {id, mesAtual(), categoria, t(descricao), valor, t(vencimento), t(pagoEm), t(forma)});
    return id;
}

QPushButton* botao(QWidget* w, const QString& texto)
{
    return ApoioCondominio::botao(w, texto);
}

// The level applies to the despesas permission: 1 sees, 2 also changes, 3 also deletes, as the
// rows of direitos_data spell out.
Usuarios::Usuario usuario(int nivel)
{
    return ApoioCondominio::usuario({{QStringLiteral("despesas"), nivel}});
}

} // namespace

// Qt Test runs each private slot as a test and calls init and cleanup around each data row, so
// rows cannot affect one another through the database. A slot ending in _data supplies the rows
// for the slot of the same name without the suffix.
class TstCondominioDespesas : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The database comes first because the inserts below need it. A failed check returns from
        // init at once, and Qt Test then does not run the test body.
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // Two condominiums let the tests check that groups are kept apart. The third group has
        // another type and must not reach the view's list, which mesesERede expects to hold two
        // entries.
        QVERIFY(
            Apoio::sql("INSERT INTO grupos (id, tipo, nome) VALUES (1, 'condominio', 'Aurora'), "
                       "(2, 'condominio', 'Ipê'), (3, 'predio', 'Torre')"));
        QVERIFY(
            Apoio::sql("INSERT INTO imoveis (id, id_grupo, identificacao) VALUES (10, 1, 'A')"));
        // Cota 100 belongs to group 1 through imóvel 10. cotasLancadas attaches its charges to it.
        QVERIFY(
            Apoio::sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (100, 10, 0)"));
        m_respostas = std::make_unique<ApoioCondominio::Caixas>();
    }
    // Undoes init with the database last, so nothing released earlier is left without it. Pending
    // dialog handlers are cancelled because one that never fired may still refer to local
    // variables of the finished test. Leaving the user session keeps the level set in direitos
    // from reaching the next test.
    void cleanup()
    {
        m_respostas.reset();
        Modais::cancelarTodos();
        Usuarios::sair();
        m_banco.reset();
    }

    void semCondominio()
    {
        // Must run before the view is built, since the view picks its condominium on construction.
        // With no active group left, idGrupo() is 0.
        QVERIFY(Apoio::sql("UPDATE grupos SET ativo = 0"));
        DespesasView v;
        QCOMPARE(v.idGrupo(), qint64(0));
        QVERIFY(v.findChild<QLabel*>("resumo")->text().startsWith(
            QStringLiteral("Nenhum condomínio cadastrado.")));
        for (const char* b : {"Nova despesa", "Alterar", "Pagar", "Excluir"})
            QVERIFY2(!botao(&v, QString::fromUtf8(b))->isEnabled(), b);
        // O balancete sem condomínio não abre nada.
        botao(&v, QStringLiteral("Balancete..."))->click();
        // click() returns after the connected slots have run, so a modal dialog opened and left on
        // screen would show up here.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void situacao_data()
    {
        QTest::addColumn<QString>("pagoEm");
        QTest::addColumn<QString>("forma");
        QTest::addColumn<int>("dias"); // vencimento = hoje + dias; 99 = sem data
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("cor");
        QTest::addColumn<QString>("botao");
        // The due date is three days past, yet the row reads as paid: a payment date takes
        // precedence over being overdue.
        QTest::newRow("paga por PIX") << "2025-10-05"
                                      << "pix" << -3 << "✅ paga em 05/10/2025 (PIX)"
                                      << "#2f9e44"
                                      << "Desfazer o pagamento";
        QTest::newRow("venceu ontem") << ""
                                      << "" << -1 << "⚠ vencida, a pagar"
                                      << "#d64545"
                                      << "Pagar";
        // Due today still counts as on time; the warning starts the day after the due date.
        QTest::newRow("vence hoje") << ""
                                    << "" << 0 << "a pagar"
                                    << "#b08900"
                                    << "Pagar";
        QTest::newRow("sem vencimento") << ""
                                        << "" << 99 << "a pagar"
                                        << "#b08900"
                                        << "Pagar";
        // A payment method the view has no label for is shown as stored, while pix is shown as
        // PIX.
        QTest::newRow("forma desconhecida") << "2025-10-05"
                                            << "escambo" << 2 << "✅ paga em 05/10/2025 (escambo)"
                                            << "#2f9e44"
                                            << "Desfazer o pagamento";
    }
    void situacao()
    {
        QFETCH(QString, pagoEm);
        QFETCH(QString, forma);
        QFETCH(int, dias);
        QFETCH(QString, texto);
        QFETCH(QString, cor);
        QFETCH(QString, botao);
        // For 99 the null string passes through despesa() and is stored as empty, and the date
        // column must then be blank. Other values become an ISO date in the database and
        // dd/MM/yyyy in the table.
        const QString vence
            = dias == 99 ? QString() : QDate::currentDate().addDays(dias).toString(Qt::ISODate);
        despesa(QStringLiteral("Água"), QStringLiteral("12.30"), vence, pagoEm, forma);
        DespesasView v;
        auto* t = v.findChild<QTableWidget*>("despesas");
        QCOMPARE(t->rowCount(), 1);
        QCOMPARE(t->item(0, 6)->text(), texto);
        // The expected colour goes through the same Temas::legivel as the view's, so the check
        // does not depend on how the theme adjusts the raw colour.
        QCOMPARE(t->item(0, 6)->foreground().color(), Temas::legivel(QColor(cor)));
        QCOMPARE(t->item(0, 3)->text(),
            dias == 99 ? QString() : QDate::currentDate().addDays(dias).toString("dd/MM/yyyy"));
        QCOMPARE(t->item(0, 4)->text(), QStringLiteral("R$ 12,30"));
        // The row must be selected before looking for the button, because the selected expense
        // decides whether it reads Pagar or Desfazer o pagamento.
        t->selectRow(0);
        // The :: is required: the fetched column named botao hides the helper function inside this
        // method.
        QVERIFY(::botao(&v, botao));
        QVERIFY(::botao(&v, botao)->isEnabled());
    }

    void contagem_data()
    {
        QTest::addColumn<int>("quantas");
        QTest::addColumn<QString>("comeco");
        QTest::newRow("nenhuma") << 0 << "Nenhuma despesa lançada em ";
        QTest::newRow("uma") << 1 << "1 despesa em ";
        QTest::newRow("duas") << 2 << "2 despesas em ";
    }
    void contagem()
    {
        QFETCH(int, quantas);
        QFETCH(QString, comeco);
        // Only the first expense gets a payment date, but all get a payment method. The second one
        // must therefore count as unpaid on the strength of its empty pago_em alone.
        for (int i = 0; i < quantas; ++i)
            despesa(QStringLiteral("Limpeza"), QStringLiteral("10.00"), QString(),
                i == 0 ? QStringLiteral("2025-01-01") : QString(), QStringLiteral("pix"));
        DespesasView v;
        const QString resumo = v.findChild<QLabel*>("resumo")->text();
        QVERIFY2(resumo.startsWith(comeco), qPrintable(resumo));
        // The single expense is paid, so nothing remains due and the zero amount appears in green.
        if (quantas == 1)
            QVERIFY2(resumo.contains(Temas::legivelNoHtml(
                         QStringLiteral("<span style='color:#2f9e44'>a pagar R$ 0,00"))),
                qPrintable(resumo));
        // Two expenses of 10.00 with one paid give a total of 20,00, with 10,00 paid and 10,00
        // still due, now in amber. The expected HTML passes through legivelNoHtml so its colours
        // match the view's.
        if (quantas == 2)
            QVERIFY2(resumo.contains(Temas::legivelNoHtml(
                         QStringLiteral("<b>R$ 20,00</b> · pago R$ 10,00 · <span "
                                        "style='color:#b08900'>a pagar R$ 10,00"))),
                qPrintable(resumo));
        // No configuration was saved for the group, so the summary falls back to the fixed quota
        // line. Compare cotasLancadas, which saves the rateio mode first.
        QVERIFY(resumo.contains(QStringLiteral("<br>Cota fixa:")));
    }

    void cotasLancadas_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<bool>("lancadas");
        // The expenses of one month are charged in the quotas of the next, so only a charge dated
        // next month counts as launched. Open and paid charges both count; a cancelled one, a
        // reserve fund entry alone or a charge of the current month does not.
        QTest::newRow("cota aberta do mês seguinte") << "condominio"
                                                     << "aberto" << mesSeguinte() << true;
        QTest::newRow("cota paga do mês seguinte") << "condominio"
                                                   << "pago" << mesSeguinte() << true;
        QTest::newRow("cota cancelada") << "condominio"
                                        << "cancelado" << mesSeguinte() << false;
        QTest::newRow("só o fundo de reserva") << "fundo_reserva"
                                               << "aberto" << mesSeguinte() << false;
        QTest::newRow("cota deste mês") << "condominio"
                                        << "aberto" << mesAtual() << false;
    }
    void cotasLancadas()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, situacao);
        QFETCH(QString, mes);
        QFETCH(bool, lancadas);
        // The mode has to be saved before the view is built, as it decides whether the summary
        // shows a Rateio line or a Cota fixa line.
        Condominio::Config c;
        c.modo = QStringLiteral("rateio");
        QVERIFY(Condominio::salvarConfig(1, c));
        QVERIFY(Apoio::sql("INSERT INTO lancamentos (competencia, id_pessoa, id_cota, tipo, "
                           "situacao) VALUES (?, 1, 100, ?, ?)",
            {mes, tipo, situacao}));
        // A cota de outro condomínio não conta.
        QVERIFY(Apoio::sql("INSERT INTO imoveis (id, id_grupo) VALUES (20, 2)"));
        QVERIFY(
            Apoio::sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (200, 20, 0)"));
        // This charge has the right month and type but belongs to group 2. In the rows that expect
        // false it is the entry that would wrongly turn the answer to true if the lookup ignored
        // the group.
        QVERIFY(Apoio::sql("INSERT INTO lancamentos (competencia, id_pessoa, id_cota, tipo) "
                           "VALUES (?, 1, 200, 'condominio')",
            {mesSeguinte()}));
        despesa(QStringLiteral("Água"), QStringLiteral("7.00"), QString());
        DespesasView v;
        QCOMPARE(v.cotasJaLancadas(OkExigido()), lancadas);
        const QString resumo = v.findChild<QLabel*>("resumo")->text();
        QVERIFY2(resumo.contains(QStringLiteral("<br>Rateio: <b>R$ 7,00</b>")), qPrintable(resumo));
        // The notice in the summary must agree with cotasJaLancadas(), both when it is present and
        // when it is absent.
        QCOMPARE(resumo.contains(QStringLiteral("já foram lançadas")), lancadas);
    }

    // Corrigir mantém o id, a competência e a criação; desmarcar "já está
    // paga" limpa a data e a forma.
    void alterarMantemOQueNaoMuda()
    {
        const qint64 id
            = despesa(QStringLiteral("Água"), QStringLiteral("50.00"), QStringLiteral("2025-01-10"),
                QStringLiteral("2025-01-09"), QStringLiteral("pix"), QStringLiteral("conta"));
        DespesasView v;
        v.findChild<QTableWidget*>("despesas")->selectRow(0);
        QCOMPARE(v.idSelecionado(), id);
        // Registered before the click on Alterar because that click opens the dialog; the handler
        // fills it in and saves, and the checks after the click see the stored result.
        Modais::quandoAbrir([](QWidget* d) {
            // The surrounding spaces are deliberate: the stored description is expected without
            // them.
            d->findChild<QLineEdit*>("descricao")->setText(QStringLiteral("  conta de água  "));
            auto* paga = d->findChild<QCheckBox*>("jaPaga");
            QVERIFY(paga->isChecked());
            paga->setChecked(false);
            Modais::botao(d, QStringLiteral("Salvar"))->click();
        });
        botao(&v, QStringLiteral("Alterar"))->click();
        // COUNT(*) of 1 proves the edit updated the row instead of inserting another. The two
        // empty fields between the description and 50 are the cleared payment date and method.
        QCOMPARE(Apoio::texto("SELECT id, competencia, criado_em, descricao, pago_em, "
                              "forma_pagamento, valor, COUNT(*) FROM condominio_despesas"),
            QStringLiteral("%1|%2|2025-01-02 10:00:00|conta de água|||50|1")
                .arg(id)
                .arg(mesAtual()));
        // Clearing the payment exposes the past due date of 2025-01-10, so the reloaded row turns
        // from paid to overdue.
        QCOMPARE(v.findChild<QTableWidget*>("despesas")->item(0, 6)->text(),
            QStringLiteral("⚠ vencida, a pagar"));
    }

    // Salvar confere a categoria antes do valor; a categoria digitada fica como está.
    void ordemDasConferencias()
    {
        DespesasView v;
        // One handler presses Salvar three times in the same dialog: with the category empty, with
        // the value missing, then complete. The dialog has to survive each refusal, or the
        // following step would have nothing to act on.
        Modais::quandoAbrir([&](QWidget* d) {
            auto* categoria = d->findChild<QComboBox*>("categoria");
            QCOMPARE(categoria->count(), 14);
            categoria->setCurrentText(QString());
            Modais::botao(d, QStringLiteral("Salvar"))->click();
            QVERIFY(d->isVisible());
            categoria->setCurrentText(QStringLiteral("Dedetização"));
            Modais::botao(d, QStringLiteral("Salvar"))->click();
            QVERIFY(d->isVisible());
            auto* valor = d->findChild<CampoValor*>("valor");
            // The field takes centavos: 4590 is R$ 45,90, which the query below reads back as
            // 45.9.
            valor->setCentavos(4590);
            Modais::botao(d, QStringLiteral("Salvar"))->click();
        });
        botao(&v, QStringLiteral("Nova despesa"))->click();
        // Comparing the whole list fixes both the order and the number of messages. At the first
        // attempt the category and the value are both missing, yet only the category is reported.
        QCOMPARE(m_respostas->vistas,
            (QStringList{QStringLiteral("Despesa: Escolha a categoria."),
                QStringLiteral("Despesa: Preencha o valor.")}));
        // The creation time varies from run to run, so only its length is checked: a yyyy-MM-dd
        // HH:mm:ss text has 19 characters.
        QCOMPARE(Apoio::texto("SELECT id_grupo, competencia, categoria, valor, rateavel, pago_em, "
                              "length(criado_em) FROM condominio_despesas"),
            QStringLiteral("1|%1|Dedetização|45.9|1||19").arg(mesAtual()));
    }

    void direitos_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<QStringList>("visiveis");
        QTest::addColumn<bool>("abreNoDuploClique");
        // Balancete... stays visible at every level because it only reads; the other buttons
        // appear as the level rises.
        QTest::newRow("só ver") << 1 << QStringList{"Balancete..."} << false;
        QTest::newRow("alterar") << 2
                                 << QStringList{"Nova despesa", "Alterar", "Pagar", "Balancete..."}
                                 << true;
        QTest::newRow("alterar e excluir")
            << 3 << QStringList{"Nova despesa", "Alterar", "Pagar", "Excluir", "Balancete..."}
            << true;
    }
    void direitos()
    {
        QFETCH(int, nivel);
        QFETCH(QStringList, visiveis);
        QFETCH(bool, abreNoDuploClique);
        // The user is set before the view is built, so that both the view and
        // PermissoesTela::aplicar work with the level under test.
        Usuarios::definirAtual(usuario(nivel));
        despesa(QStringLiteral("Água"), QStringLiteral("5.00"), QString());
        DespesasView v;
        PermissoesTela::aplicar(&v, QStringLiteral("despesas"));
        // isVisible() is false for any child of a window that has not been shown, so without this
        // the list of visible buttons would be empty at every level.
        v.show();
        QStringList vistos;
        for (const char* b : {"Nova despesa", "Alterar", "Pagar", "Excluir", "Balancete..."})
            if (botao(&v, QString::fromUtf8(b))->isVisible())
                vistos << QString::fromUtf8(b);
        QCOMPARE(vistos, visiveis);
        auto* t = v.findChild<QTableWidget*>("despesas");
        bool abriu = false;
        auto caixa = Modais::quandoAbrir(
            [&](QWidget* d) {
                abriu = true;
                Modais::botao(d, QStringLiteral("Cancelar"))->click();
            },
            nullptr, 300);
        t->selectRow(0);
        // Emitting the signal directly runs the view's slot without simulating the mouse. At level
        // 1 no dialog may open, so the handler stays unused and abriu remains false.
        emit t->cellDoubleClicked(0, 0);
        QCOMPARE(abriu, abreNoDuploClique);
        // Pagar e excluir chamados direto também respeitam o nível.
        m_respostas->resposta = [](const Caixas::Pedido&) { return 0; };
        // Calls the method itself, since a hidden button would not prove that the action is
        // refused. The callback above answers 0, which confirms the deletion, so at levels 1 and 2
        // it is the permission that keeps the row.
        v.excluir();
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM condominio_despesas").toInt(), nivel == 3 ? 0 : 1);
    }

    // A rede recarrega a tabela durante a pergunta: o que se apaga, paga ou
    // desfaz é a despesa escolhida antes dela.
    void recargaDuranteAPergunta_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::newRow("excluir") << "excluir";
        QTest::newRow("desfazer o pagamento") << "desfazer";
        QTest::newRow("pagar") << "pagar";
    }
    void recargaDuranteAPergunta()
    {
        QFETCH(QString, acao);
        const bool paga = acao == QLatin1String("desfazer");
        const qint64 id = despesa(QStringLiteral("Água"), QStringLiteral("5.00"),
            QStringLiteral("2025-06-10"), paga ? QStringLiteral("2025-06-09") : QString(),
            paga ? QStringLiteral("pix") : QString());
        DespesasView v;
        auto* t = v.findChild<QTableWidget*>("despesas");
        t->selectRow(0);
        QCOMPARE(v.idSelecionado(), id);
        qint64 outra = 0;
        // Runs while the question is on screen: it adds a second expense, makes the view reload
        // and selects row 0. The earlier due date, 2025-01-01 against 2025-06-10, puts the new
        // expense on top, so a view that read the selection again after the answer would act on
        // the wrong one.
        auto recarregarComOutra = [&] {
            outra = despesa(QStringLiteral("Limpeza"), QStringLiteral("9.00"),
                QStringLiteral("2025-01-01"), paga ? QStringLiteral("2025-01-02") : QString(),
                paga ? QStringLiteral("pix") : QString());
            emit AvisoDeDados::instancia()->dadosRecebidos();
            t->selectRow(0); // a outra despesa vem primeiro agora
        };
        // Paying opens a dialog of its own, while deleting and undoing ask through a message box,
        // so the reload has to be hooked in at a different place for each.
        if (acao == QLatin1String("pagar")) {
            Modais::quandoAbrir([&](QWidget* d) {
                recarregarComOutra();
                Modais::botao(d, QStringLiteral("Pagar"))->click();
            });
            botao(&v, QStringLiteral("Pagar"))->click();
        } else {
            m_respostas->resposta = [&](const Caixas::Pedido&) {
                recarregarComOutra();
                return 0;
            };
            if (acao == QLatin1String("excluir"))
                botao(&v, QStringLiteral("Excluir"))->click();
            else
                botao(&v, QStringLiteral("Desfazer o pagamento"))->click();
        }
        // outra keeps its initial 0 if the question never appeared; without this check the test
        // could go on without having reloaded anything.
        QVERIFY(outra > 0);
        // Yields the row count and a paid flag: 1|1 for a paid expense, 1|0 for an unpaid one.
        // When the row is gone MAX gives NULL, which COALESCE turns into -1, hence 0|-1.
        const QString estado
            = QStringLiteral("SELECT COUNT(*), COALESCE(MAX(pago_em <> ''), -1) FROM "
                             "condominio_despesas WHERE id = ?");
        if (acao == QLatin1String("excluir")) {
            QCOMPARE(Apoio::texto(estado, {id}), QStringLiteral("0|-1"));
        } else {
            QCOMPARE(
                Apoio::texto(estado, {id}), paga ? QStringLiteral("1|0") : QStringLiteral("1|1"));
        }
        // The second expense must keep the state it was inserted with: paid in the undo case,
        // unpaid in the other two.
        QCOMPARE(
            Apoio::texto(estado, {outra}), paga ? QStringLiteral("1|1") : QStringLiteral("1|0"));
    }

    // Um comando recusado pelo banco aparece, em vez de uma recarga calada.
    void falhaAoPagarAparece()
    {
        despesa(QStringLiteral("Água"), QStringLiteral("5.00"), QString());
        // The trigger makes any update of an expense fail with a known text. It acts on UPDATE
        // alone, so the view can still load and list the row.
        QVERIFY(Apoio::sql("CREATE TRIGGER recusar BEFORE UPDATE ON condominio_despesas BEGIN "
                           "SELECT RAISE(ABORT, 'banco travado'); END"));
        DespesasView v;
        v.findChild<QTableWidget*>("despesas")->selectRow(0);
        Modais::quandoAbrir([](QWidget* d) { Modais::botao(d, QStringLiteral("Pagar"))->click(); });
        botao(&v, QStringLiteral("Pagar"))->click();
        QCOMPARE(m_respostas->vistas.size(), 1);
        QVERIFY2(m_respostas->vistas.first().startsWith(
                     QStringLiteral("Despesa: Não foi possível gravar:\n")),
            qPrintable(m_respostas->vistas.first()));
        // The database's own message has to reach the user along with the general one.
        QVERIFY(m_respostas->vistas.first().contains(QStringLiteral("banco travado")));
    }

    void mesesERede()
    {
        DespesasView v;
        v.selecionarCondominio(1);
        QCOMPARE(v.competencia(), mesAtual());
        v.findChild<QPushButton*>("proximoMes")->click();
        QCOMPARE(v.competencia(), mesSeguinte());
        v.findChild<QPushButton*>("mesAnterior")->click();
        v.findChild<QPushButton*>("mesAnterior")->click();
        QCOMPARE(v.competencia(), QDate::currentDate().addMonths(-1).toString("yyyy-MM"));
        // The steps so far went one month forward and two back; this returns to the current month,
        // where despesa() puts its rows.
        v.mudarMes(1);
        despesa(QStringLiteral("Água"), QStringLiteral("5.00"), QString());
        // The expense was inserted behind the view's back. Going to the other condominium and
        // returning makes the view load it, hence the one row expected below.
        v.selecionarCondominio(2);
        QCOMPARE(v.idGrupo(), qint64(2));
        v.selecionarCondominio(1);
        QCOMPARE(v.findChild<QTableWidget*>("despesas")->rowCount(), 1);
        despesa(QStringLiteral("Luz"), QStringLiteral("5.00"), QString());
        // The signal must reload the table in place: the second expense appears while the chosen
        // month and condominium stay as they were.
        emit AvisoDeDados::instancia()->dadosRecebidos();
        QCOMPARE(v.findChild<QTableWidget*>("despesas")->rowCount(), 2);
        QCOMPARE(v.competencia(), mesAtual());
        QCOMPARE(v.idGrupo(), qint64(1));
        // Só condomínios ativos, em ordem de nome.
        auto* lista = v.findChild<QComboBox*>("condominio");
        QCOMPARE(lista->count(), 2);
        QCOMPARE(lista->itemText(0), QStringLiteral("Aurora"));
        QCOMPARE(lista->itemText(1), QStringLiteral("Ipê"));
    }

private:
    // Created in init and destroyed in cleanup, so it exists only while a test runs; the views are
    // locals of the tests and are gone before it.
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Collects the text of the message boxes in vistas and answers them through resposta. A new
    // one per test means vistas starts empty, which the exact comparisons rely on.
    std::unique_ptr<ApoioCondominio::Caixas> m_respostas;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Set before any view exists, because the default applies to QLocale objects created
    // afterwards. It keeps locale-dependent formatting from following the machine's settings.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TstCondominioDespesas t;
    // qExec returns the number of failed tests, so the process exits with 0 only when none failed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_condominio_despesas.moc"
