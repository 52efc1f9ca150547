/*
 * Tests the lot form through its real fields and buttons, found by object name, and the actions
 * that open a lot or clear a whole subdivision. init() gives each test a new database with one
 * subdivision. The tests add lots and sales, act on the form or call an action, and then compare
 * the widgets, the stored data and the message boxes recorded in m_c. Failures are provoked by
 * renaming tables or columns or by adding triggers, and a test that reads the same data afterwards
 * has to undo the renaming first.
 */
#include "Apoio.h"
#include "ApoioLoteamentos.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "FichaDialog.h"
#include "FichaLote.h"
#include "Loteamentos.h"
#include "LoteamentosAcoes.h"
#include "Modais.h"
#include "OkExigido.h"
#include "Temas.h"
#include "Usuarios.h"
#include "Vendas.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// A ficha do lote pelos campos e botões, "Limpar tudo" e as conferências do
// loteamento.
class TstLoteamentosFicha : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Records each message box in vistas and answers questions by button index. Tests set resposta
    // to 0 for "Sim"; left as it starts, the questions asked here are answered with a refusal.
    std::unique_ptr<ApoioLoteamentos::CaixasRespondidas> m_c;
    qint64 m_g = 0;

    template <typename T> static T* campo(QWidget* w, const char* nome)
    {
        return w->findChild<T*>(QString::fromLatin1(nome));
    }

    // The area starts at 360 so that the form can be saved without filling it in. The ajustar
    // function can change any field, that area included.
    qint64 lote(const QString& quadra, const QString& numero,
        const std::function<void(Loteamentos::Lote&)>& ajustar = {})
    {
        return ApoioLoteamentos::lote(m_g, quadra, numero, 360, ajustar);
    }

    // Written straight to the table with a chosen id, so that tests can name the person by number
    // without opening the form for interested people.
    static qint64 interessado(qint64 id, const QString& nome)
    {
        Apoio::sql("INSERT INTO crm_interessados (id, nome, celular) VALUES (?, ?, '11999990000')",
            {id, nome});
        return id;
    }

    // As the tests use them, level 0 gives no access, 1 allows looking and 2 allows changing. The
    // "crm" level is fixed at 2 so that only properties and sales vary.
    static Usuarios::Usuario usuario(int imoveis, int vendas)
    {
        Usuarios::Usuario u;
        u.id = 2;
        u.login = QStringLiteral("atendente");
        u.permissoes.insert(QStringLiteral("imoveis"), imoveis);
        u.permissoes.insert(QStringLiteral("vendas"), vendas);
        u.permissoes.insert(QStringLiteral("crm"), 2);
        return u;
    }

    // Selects by the data of the item, not by its text. Data that is not in the list gives index
    // -1, which leaves the combo with nothing chosen.
    static void escolher(QComboBox* c, const QVariant& dado)
    {
        c->setCurrentIndex(c->findData(dado));
    }

private slots:
    void initTestCase() { Vendas::registrarExtensoes(); }

    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // Set before the subdivision is created, because a user limited to viewing from an earlier
        // test could not create it.
        Usuarios::definirAtual(Usuarios::Usuario());
        m_c = std::make_unique<ApoioLoteamentos::CaixasRespondidas>();
        QString erro;
        m_g = Loteamentos::criar(
            QStringLiteral("Jardim das Flores"), QStringLiteral("Campinas"), "SP", {}, &erro);
        QVERIFY2(m_g > 0, qPrintable(erro));
    }

    void cleanup()
    {
        // Handlers still waiting for a window are dropped first, so that none of them acts in the
        // next test.
        Modais::cancelarTodos();
        m_c.reset();
        Usuarios::definirAtual(Usuarios::Usuario());
        m_banco.reset();
    }

    void regrasDaSituacao_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("comVenda");
        QTest::addColumn<bool>("reserva");
        QTest::addColumn<bool>("pessoa");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("ajuda");
        // The sale overrides the lot's own situation: although the lot says "reservado", neither
        // the date nor the person is offered. The label keeps its text while hidden, which is why
        // a text is expected here too.
        QTest::newRow("com venda") << "reservado" << true << false << false << "Reservado para:"
                                   << "A situação segue a venda: <b>Em negociação</b>";
        QTest::newRow("reservado") << "reservado" << false << true << true << "Reservado para:"
                                   << "Guardado para uma pessoa até a data.";
        QTest::newRow("aguardando") << "aguardando" << false << false << true << "Aguardando:"
                                    << "Alguém está decidindo.";
        QTest::newRow("vendido") << "vendido" << false << false << true << "Comprador:"
                                 << "Só para venda feita antes do Vindara";
        // Neither this situation nor "disponivel" asks for a person, so the label stays at
        // "Aguardando:" without being seen.
        QTest::newRow("indisponivel") << "indisponivel" << false << false << false << "Aguardando:"
                                      << "Fora da venda (ex.: área verde";
        QTest::newRow("disponivel") << "disponivel" << false << false << false << "Aguardando:"
                                    << "À venda. Para negociar";
    }

    void regrasDaSituacao()
    {
        QFETCH(QString, situacao);
        QFETCH(bool, comVenda);
        const qint64 id = lote("A", "1", [&](Loteamentos::Lote& l) { l.situacao = situacao; });
        if (comVenda)
            ApoioLoteamentos::venda(900, id, QStringLiteral("sinal"));
        FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), false);
        // The form is not shown in this test, so isVisible() would be false for every widget.
        // isVisibleTo() tells whether the field would appear once the form is shown.
        QTEST(ficha.findChild<QDateEdit*>("reservadoAte")->isVisibleTo(&ficha), "reserva");
        QTEST(ficha.findChild<QComboBox*>("interessado")->isVisibleTo(&ficha), "pessoa");
        QTEST(ficha.findChild<QLabel*>("rotuloPessoa")->text(), "rotulo");
        QFETCH(QString, ajuda);
        const QString texto = ficha.findChild<QLabel*>("ajudaSituacao")->text();
        // The rows hold only the beginning of the help text, hence the comparison by prefix.
        QVERIFY2(texto.startsWith(ajuda), qPrintable(texto));
        const QString sufixo
            = QStringLiteral(" A pessoa vem de Interessados; \"Novo...\" cadastra na hora.");
        // The hint about registering people belongs only to the three situations that use a
        // person, and disappears when a sale decides the situation.
        QCOMPARE(texto.endsWith(sufixo),
            !comVenda && QStringList({"reservado", "aguardando", "vendido"}).contains(situacao));
        // Com venda, a situação é o rótulo da venda e o combo fica de fora.
        QCOMPARE(ficha.findChild<QComboBox*>("situacao")->isHidden(), comVenda);
        if (comVenda) {
            // The expected text also passes through legivelNoHtml(), because the form adapts the
            // colour in the same way; comparing with the raw colour could fail under some themes.
            const QString t = ficha.findChild<QLabel*>("situacaoDaVenda")->text();
            QVERIFY2(t.startsWith(Temas::legivelNoHtml(QStringLiteral(
                         "<b style='color:#1c7ed6'>Em negociação</b> — Venda nº 900"))),
                qPrintable(t));
            QVERIFY2(t.endsWith("(Sinal pago)"), qPrintable(t));
            QCOMPARE(Modais::botao(&ficha, "Abrir a venda")->isEnabled(), true);
        } else {
            // Without a sale the same place offers a new one, so the button is looked up by its
            // other text.
            QVERIFY(Modais::botao(&ficha, "Nova venda"));
        }
    }

    void mudarSituacaoMostraAsLinhas()
    {
        FichaLote ficha(nullptr, Loteamentos::carregarLote(lote("A", "1"), OkExigido()), true);
        auto* s = ficha.findChild<QComboBox*>("situacao");
        // Changing the combo has to update the rows at once, without saving or reopening the form.
        escolher(s, QStringLiteral("reservado"));
        QVERIFY(ficha.findChild<QDateEdit*>("reservadoAte")->isVisibleTo(&ficha));
        QVERIFY(ficha.findChild<QComboBox*>("interessado")->isVisibleTo(&ficha));
        QCOMPARE(
            ficha.findChild<QLabel*>("rotuloPessoa")->text(), QStringLiteral("Reservado para:"));
        // Sem data guardada, a reserva começa daqui a 7 dias.
        QCOMPARE(
            ficha.findChild<QDateEdit*>("reservadoAte")->date(), QDate::currentDate().addDays(7));
        escolher(s, QStringLiteral("disponivel"));
        QVERIFY(!ficha.findChild<QDateEdit*>("reservadoAte")->isVisibleTo(&ficha));
        QVERIFY(!ficha.findChild<QComboBox*>("interessado")->isVisibleTo(&ficha));
        QVERIFY(!ficha.findChild<QLabel*>("rotuloPessoa")->isVisibleTo(&ficha));
    }

    // In the form 0 means that the slope is not known: it is shown as a dash and stored as -1. A
    // real value such as 12.5 is stored unchanged.
    void declividadeZeroNaoSeSabe()
    {
        const qint64 id = lote("A", "1");
        FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), true);
        auto* d = ficha.findChild<QDoubleSpinBox*>("declividade");
        QCOMPARE(d->text(), QStringLiteral("—"));
        d->setValue(12.5);
        ficha.salvar();
        QVERIFY(ficha.alterado());
        QCOMPARE(Loteamentos::carregarLote(id, OkExigido()).declividadePct, 12.5);

        // A second form starts from the stored 12.5, so that going back to 0 is a real change to
        // be saved.
        FichaLote outra(nullptr, Loteamentos::carregarLote(id, OkExigido()), true);
        outra.findChild<QDoubleSpinBox*>("declividade")->setValue(0);
        outra.salvar();
        QVERIFY(outra.alterado());
        QCOMPARE(Loteamentos::carregarLote(id, OkExigido()).declividadePct, -1.0);
        // The lot held by the form must carry the same -1 as the database, and not the 0 shown by
        // the field.
        QCOMPARE(outra.lote().declividadePct, -1.0);
    }

    // An empty message means that the save has to succeed. Only "aguardando" demands a person:
    // "reservado" passes without one, and a sale lifts the demand because it then decides the
    // situation.
    void salvarRecusa_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("comVenda");
        QTest::addColumn<double>("area");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("aguardando sem pessoa")
            << "aguardando" << false << 360.0 << "Escolha quem está decidindo (o interessado).";
        QTest::newRow("aguardando com venda") << "aguardando" << true << 360.0 << "";
        QTest::newRow("reservado sem pessoa") << "reservado" << false << 360.0 << "";
        QTest::newRow("sem área") << "disponivel" << false << 0.0 << "Preencha a área do lote.";
    }

    void salvarRecusa()
    {
        QFETCH(QString, situacao);
        QFETCH(bool, comVenda);
        QFETCH(double, area);
        QFETCH(QString, mensagem);
        const qint64 id = lote("A", "1", [&](Loteamentos::Lote& l) { l.situacao = situacao; });
        if (comVenda)
            ApoioLoteamentos::venda(901, id, QStringLiteral("proposta"));
        FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), true);
        // Typed into the form, not stored, so that the check on saving meets the value 0.
        ficha.findChild<QDoubleSpinBox*>("area")->setValue(area);
        // A change that is easy to trace: finding it in the database later tells whether the save
        // went through.
        ficha.findChild<QLineEdit*>("caracteristicas")->setText(QStringLiteral("esquina"));
        ficha.salvar();
        if (mensagem.isEmpty()) {
            QVERIFY(m_c->vistas.isEmpty());
            QVERIFY(ficha.alterado());
            // A successful save also closes the form as accepted.
            QCOMPARE(ficha.result(), int(QDialog::Accepted));
            QCOMPARE(Loteamentos::carregarLote(id, OkExigido()).caracteristicas,
                QStringLiteral("esquina"));
            return;
        }
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().titulo, QStringLiteral("Lote"));
        QCOMPARE(m_c->vistas.first().texto, mensagem);
        QVERIFY(!ficha.alterado());
        // A refusal leaves the form in editing mode, so what was typed can be corrected.
        QVERIFY(ficha.editando());
        QCOMPARE(Loteamentos::carregarLote(id, OkExigido()).caracteristicas, QString());
    }

    // Block and number are compared after being normalised: "Qd A" with "01" and "quadra a" with
    // "Lote 1" both clash with block A lot 1. "b" with "7" is the edited lot itself and must not
    // count as its own duplicate.
    void duplicados_data()
    {
        QTest::addColumn<QString>("quadra");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("outro"); // vazio: grava
        QTest::newRow("caixa da quadra") << "a"
                                         << "12"
                                         << "Quadra A - Lote 12";
        QTest::newRow("Qd e zero à esquerda") << "Qd A"
                                              << "01"
                                              << "Quadra A - Lote 1";
        QTest::newRow("por extenso") << "quadra a"
                                     << "Lote 1"
                                     << "Quadra A - Lote 1";
        QTest::newRow("o próprio lote") << "b"
                                        << "7"
                                        << "";
        QTest::newRow("outro número") << "A"
                                      << "13"
                                      << "";
    }

    void duplicados()
    {
        QFETCH(QString, quadra);
        QFETCH(QString, numero);
        QFETCH(QString, outro);
        // The form edits B7, and these two are the lots it can collide with.
        lote("A", "12");
        lote("A", "1");
        const qint64 id = lote("B", "7");
        FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), true);
        ficha.findChild<QLineEdit*>("quadra")->setText(quadra);
        ficha.findChild<QLineEdit*>("numeroLote")->setText(numero);
        ficha.salvar();
        if (outro.isEmpty()) {
            QVERIFY(m_c->vistas.isEmpty());
            QVERIFY(ficha.alterado());
            QCOMPARE(Loteamentos::lotes(m_g, OkExigido()).size(), 3);
            return;
        }
        QCOMPARE(m_c->vistas.size(), 1);
        // The message names the lot already registered, not the text that was typed.
        QCOMPARE(m_c->vistas.first().texto,
            QStringLiteral("Já existe este lote (%1) no loteamento.").arg(outro));
        QVERIFY(!ficha.alterado());
        QCOMPARE(Loteamentos::carregarLote(id, OkExigido()).quadra, QStringLiteral("B"));
        QCOMPARE(Loteamentos::lotes(m_g, OkExigido()).size(), 3);
    }

    // Differences that a coarse comparison would miss. With six significant digits 150000.00 and
    // 150000.40 would both read 150000, and 12345.60 and 12345.64 would both read 12345.6.
    void retratoVeCadaMudanca_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<double>("antes");
        QTest::addColumn<double>("depois");
        QTest::newRow("centavos do valor") << "valorLote" << 150000.00 << 150000.40;
        QTest::newRow("centésimos da área") << "area" << 12345.60 << 12345.64;
        QTest::newRow("centésimos da frente") << "frente" << 12.30 << 12.31;
    }

    void retratoVeCadaMudanca()
    {
        QFETCH(QString, campo);
        QFETCH(double, antes);
        QFETCH(double, depois);
        // These have to equal the "antes" column, because returning to them must count as no
        // change. The price is in cents, so 15000000 is 150000.00.
        const qint64 id = lote("A", "1", [](Loteamentos::Lote& l) {
            l.valor = 15000000;
            l.areaTerrenoM2 = 12345.60;
            l.frenteM = 12.30;
        });
        FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), false);
        // Cleared so that the box counts below start from zero.
        m_c->vistas.clear();
        Modais::botao(&ficha, "Alterar")->click();
        QVERIFY(ficha.editando());
        QPushButton* salvar = Modais::botao(&ficha, "Salvar");
        // Entering editing mode is not a change in itself.
        QVERIFY(!salvar->isEnabled());
        const auto mudar = [&](double v) {
            // The price is a CampoValor and the other two are spin boxes. The search by type
            // returns null for those, and the else branch handles them.
            if (auto* valor = ficha.findChild<CampoValor*>(campo)) {
                // Como a pessoa digita: tudo marcado, o primeiro dígito começa o valor.
                valor->setFocus();
                valor->selectAll();
                // The field takes its digits as cents, so 150000.40 is typed as 15000040. Rounding
                // avoids losing a cent when the decimal value is multiplied by 100.
                QTest::keyClicks(valor, QString::number(qRound64(v * 100)));
                QCOMPARE(valor->centavos, qRound64(v * 100));
            } else
                ficha.findChild<QDoubleSpinBox*>(campo)->setValue(v);
        };
        mudar(depois);
        QVERIFY(salvar->isEnabled());
        mudar(antes);
        // Going back to the first value disables the button again: the form compares with what was
        // loaded, and does not merely note that a field was touched.
        QVERIFY(!salvar->isEnabled());
        mudar(depois);
        // Fechar com a mudança pergunta; Não fica na ficha.
        ficha.show();
        Modais::botao(&ficha, "Fechar")->click();
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().texto, QStringLiteral("Sair sem salvar o que foi mudado?"));
        QVERIFY(ficha.isVisible());
        // O Esc e o fechar da janela passam pela mesma pergunta.
        QTest::keyClick(&ficha, Qt::Key_Escape);
        QCOMPARE(m_c->vistas.size(), 2);
        QVERIFY(ficha.isVisible());
        ficha.close();
        QCOMPARE(m_c->vistas.size(), 3);
        QVERIFY(ficha.isVisible());
        // The answer is now "Sim", so the same key that was held back before closes the form and
        // drops the change.
        m_c->resposta = 0;
        QTest::keyClick(&ficha, Qt::Key_Escape);
        QVERIFY(!ficha.isVisible());
        QCOMPARE(ficha.result(), int(QDialog::Rejected));
        QVERIFY(!ficha.alterado());
    }

    void fecharSemMudancaNaoPergunta()
    {
        FichaLote ficha(nullptr, Loteamentos::carregarLote(lote("A", "1"), OkExigido()), false);
        // The form has to be shown first, otherwise the check that it is no longer visible would
        // prove nothing.
        ficha.show();
        Modais::botao(&ficha, "Fechar")->click();
        QVERIFY(m_c->vistas.isEmpty());
        QVERIFY(!ficha.isVisible());
    }

    void cancelarVoltaTudoComAData()
    {
        interessado(50, QStringLiteral("Ana"));
        interessado(51, QStringLiteral("Bruno"));
        // Different from the seven-day default, so a date filled in by default cannot pass for the
        // restored one.
        const QDate reserva = QDate::currentDate().addDays(20);
        const qint64 id = lote("A", "1", [&](Loteamentos::Lote& l) {
            l.situacao = QStringLiteral("reservado");
            l.reservadoAte = reserva;
            l.idInteressado = 50;
        });
        FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), false);
        Modais::botao(&ficha, "Alterar")->click();
        QVERIFY(!Modais::botao(&ficha, "Cancelar")->isHidden());
        auto* data = ficha.findChild<QDateEdit*>("reservadoAte");
        auto* pessoa = ficha.findChild<QComboBox*>("interessado");
        QCOMPARE(pessoa->currentData().toLongLong(), 50);
        // The date is changed while the lot is still "reservado". The later switch to "aguardando"
        // hides that row, and cancelling has to bring back its value as well as its visibility.
        data->setDate(reserva.addDays(5));
        escolher(pessoa, qint64(51));
        escolher(ficha.findChild<QComboBox*>("situacao"), QStringLiteral("aguardando"));
        QVERIFY(Modais::botao(&ficha, "Salvar")->isEnabled());
        Modais::botao(&ficha, "Cancelar")->click();
        QVERIFY(!ficha.editando());
        QCOMPARE(data->date(), reserva);
        QCOMPARE(pessoa->currentData().toLongLong(), 50);
        // The three fields return to the loaded values together; a restored date with the wrong
        // situation would leave the row hidden.
        QCOMPARE(ficha.findChild<QComboBox*>("situacao")->currentData().toString(),
            QStringLiteral("reservado"));
        QVERIFY(data->isVisibleTo(&ficha));
        // Visible again but locked, since cancelling also leaves editing mode.
        QVERIFY(!data->isEnabled());
        QVERIFY(!Modais::botao(&ficha, "Salvar")->isEnabled());
        QVERIFY(!Modais::botao(&ficha, "Alterar")->isHidden());
        // E "Alterar" de novo não vê mudança nenhuma.
        Modais::botao(&ficha, "Alterar")->click();
        QVERIFY(!Modais::botao(&ficha, "Salvar")->isEnabled());
    }

    // A lot without an id makes the form start in editing mode even though the last argument is
    // false, because there is nothing stored to look at.
    void loteNovo()
    {
        Loteamentos::Lote l;
        l.idGrupo = m_g;
        FichaLote ficha(nullptr, l, false);
        QCOMPARE(ficha.windowTitle(), QStringLiteral("Novo lote"));
        QVERIFY(ficha.editando());
        // Unlike a stored lot, a new one can be saved before anything changes; the checks on
        // saving then say what is missing.
        QVERIFY(Modais::botao(&ficha, "Salvar")->isEnabled());
        QVERIFY(Modais::botao(&ficha, "Cancelar")->isHidden());
        QVERIFY(Modais::botao(&ficha, "Alterar")->isHidden());
        // A sale needs a stored lot to refer to.
        QVERIFY(!Modais::botao(&ficha, "Nova venda")->isEnabled());
        // The checks run in a fixed order: the missing area is reported first, and only once it is
        // filled in are the block and number asked for.
        ficha.salvar();
        QCOMPARE(m_c->vistas.last().texto, QStringLiteral("Preencha a área do lote."));
        ficha.findChild<QDoubleSpinBox*>("area")->setValue(420);
        ficha.salvar();
        QCOMPARE(m_c->vistas.last().texto, QStringLiteral("Preencha a quadra e o número do lote."));
        QVERIFY(ficha.editando());
        // Typed loosely on purpose: "qd. c" with "003" must end up as block C lot 3.
        ficha.findChild<QLineEdit*>("quadra")->setText(QStringLiteral("qd. c"));
        ficha.findChild<QLineEdit*>("numeroLote")->setText(QStringLiteral("003"));
        ficha.salvar();
        QVERIFY(ficha.alterado());
        // The form's own lot receives the new id, so whoever opened the form can find the record.
        QVERIFY(ficha.lote().idImovel > 0);
        QCOMPARE(Loteamentos::rotuloLote(ficha.lote()), QStringLiteral("Quadra C - Lote 3"));
        QCOMPARE(ficha.lote().areaTerrenoM2, 420.0);
    }

    void bancoRecusaAGravacao()
    {
        const qint64 id = lote("A", "1");
        // Created only after the lot exists, so that it affects the save from the form and not the
        // preparation.
        QVERIFY(Apoio::sql("CREATE TRIGGER recusa BEFORE UPDATE ON lote_dados BEGIN SELECT "
                           "RAISE(ABORT, 'disco cheio'); END"));
        FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), true);
        ficha.findChild<QLineEdit*>("caracteristicas")->setText(QStringLiteral("esquina"));
        ficha.salvar();
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().icone, QMessageBox::Warning);
        QVERIFY2(m_c->vistas.first().texto.startsWith("Não foi possível gravar o lote: "),
            qPrintable(m_c->vistas.first().texto));
        QVERIFY(m_c->vistas.first().texto.contains("disco cheio"));
        // A ficha fica aberta, editando, com o que foi digitado; o imóvel não mudou.
        QVERIFY(ficha.editando());
        QVERIFY(!ficha.alterado());
        // The typed text stays in the field, so the user can try again without entering it twice.
        QCOMPARE(ficha.findChild<QLineEdit*>("caracteristicas")->text(), QStringLiteral("esquina"));
        QCOMPARE(Loteamentos::carregarLote(id, OkExigido()).caracteristicas, QString());
    }

    // O imóvel cujo grupo não se lê não é dado como fora de um loteamento: nada
    // abre (nem a ficha de um imóvel qualquer) e a caixa diz por quê.
    void aberturaDoCadastroSemLerOGrupo()
    {
        const qint64 id = lote("A", "1", [](Loteamentos::Lote&) {});
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE imoveis RENAME COLUMN id_grupo TO fora")));
        // Starts as true so that the false expected below proves that the call wrote it.
        bool mudou = true;
        // True here says that the request was dealt with, although nothing opened; the caller must
        // not go on to open the form of an ordinary property.
        QVERIFY(LoteamentosAcoes::abrirDoCadastro(nullptr, id, 0, false, &mudou));
        QVERIFY(!mudou);
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().texto,
            QStringLiteral(
                "Não foi possível ver se o imóvel é de um loteamento; nada foi aberto. Tente de "
                "novo."));
    }

    void leiturasQueFalham()
    {
        // Um lote que não existe mais não abre uma ficha vazia.
        QVERIFY(!LoteamentosAcoes::abrirLote(nullptr, 99999, m_g, false));
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().texto, QStringLiteral("Este lote não existe mais."));

        interessado(50, QStringLiteral("Ana"));
        const qint64 id = lote("A", "1", [](Loteamentos::Lote& l) {
            l.situacao = QStringLiteral("aguardando");
            l.idInteressado = 50;
        });
        // Sem a lista dos interessados, a pessoa do lote continua escolhida.
        QVERIFY(Apoio::sql("ALTER TABLE crm_interessados RENAME TO crm_fora"));
        {
            // In its own block, so that the form is gone before the table gets its name back.
            FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), true);
            QCOMPARE(ficha.findChild<QComboBox*>("interessado")->currentData().toLongLong(), 50);
            // Saving without the list must keep person 50, and not store an empty choice in its
            // place.
            ficha.salvar();
            QVERIFY(ficha.alterado());
            QCOMPARE(Loteamentos::carregarLote(id, OkExigido()).idInteressado, 50);
        }
        // Put back before the next part, which is about a different table.
        QVERIFY(Apoio::sql("ALTER TABLE crm_fora RENAME TO crm_interessados"));

        // Sem ler os lotes, "Limpar tudo" não pergunta com contas erradas.
        lote("A", "2");
        QVERIFY(Apoio::sql("ALTER TABLE lote_dados RENAME TO lote_fora"));
        m_c->vistas.clear();
        // The answer would be "Sim", so the false result comes from the failed read and not from a
        // refusal.
        m_c->resposta = 0;
        QVERIFY(!LoteamentosAcoes::limparTudo(nullptr, m_g));
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().icone, QMessageBox::Warning);
        QCOMPARE(m_c->vistas.first().texto,
            QStringLiteral("Não foi possível ler os lotes do loteamento; nada foi apagado. Tente "
                           "de novo."));
        // The count that follows needs the table under its real name.
        QVERIFY(Apoio::sql("ALTER TABLE lote_fora RENAME TO lote_dados"));
        QCOMPARE(Loteamentos::lotes(m_g, OkExigido()).size(), 2);
    }

    // O desenho que não se lê: "Limpar tudo" para antes de perguntar, e os lotes
    // e os contornos ficam como estavam.
    void limparTudoSemLerODesenho()
    {
        const qint64 a1 = lote("A", "1");
        lote("A", "2");
        // Three points, the least that is read as a contour, so there is a real drawing that could
        // be lost.
        QVERIFY(Apoio::sql("INSERT INTO lote_contorno (id_imovel, pontos) VALUES (?, ?)",
            {a1, QStringLiteral("[[0,0],[10,0],[10,10]]")}));
        // Renaming only the column keeps the table and its row in place while the read of the
        // points fails.
        QVERIFY(Apoio::sql("ALTER TABLE lote_contorno RENAME COLUMN pontos TO pontos_fora"));
        m_c->resposta = 0; // um "Sim" que não deve ser pedido
        QVERIFY(!LoteamentosAcoes::limparTudo(nullptr, m_g));
        // The one box is the warning; a question before it would have raised the count to two.
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().icone, QMessageBox::Warning);
        QCOMPARE(m_c->vistas.first().texto,
            QStringLiteral("Não foi possível ler o desenho do loteamento; nada foi apagado. Tente "
                           "de novo."));
        // O apagar direto também para, com o motivo.
        Loteamentos::ResultadoLimpeza resultado;
        QString erro;
        // Called without the action around it, to show that the deletion itself refuses and does
        // not rely on the earlier check.
        QVERIFY(!Loteamentos::apagarTudo(m_g, resultado, &erro));
        QCOMPARE(erro, QStringLiteral("Não foi possível ler o desenho do loteamento."));
        QVERIFY(Apoio::sql("ALTER TABLE lote_contorno RENAME COLUMN pontos_fora TO pontos"));
        bool lido = false;
        QCOMPARE(Loteamentos::lotes(m_g, &lido).size(), 2);
        QCOMPARE(Loteamentos::carregarDesenho(m_g, &lido).contornos.size(), 1);
        QVERIFY(lido);
    }

    void quemSoVe()
    {
        // Created before the user changes, because level 1 would not be allowed to write it.
        const qint64 id = lote("A", "1");
        Usuarios::definirAtual(usuario(1, 2));
        // Lote novo: nenhuma ficha abre.
        QVERIFY(!LoteamentosAcoes::abrirLote(nullptr, 0, m_g, false));
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().titulo, QStringLiteral("Loteamentos"));
        QCOMPARE(m_c->vistas.first().texto,
            QStringLiteral("O seu usuário pode só ver os imóveis (e os loteamentos)."));
        // Pedir para editar abre só para ver, sem aviso; "Alterar" recusa.
        FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), true);
        QVERIFY(!ficha.editando());
        // Still the box from the new lot: opening a stored lot in viewing mode gives no message.
        QCOMPARE(m_c->vistas.size(), 1);
        Modais::botao(&ficha, "Alterar")->click();
        QVERIFY(!ficha.editando());
        QCOMPARE(m_c->vistas.size(), 2);
        // The recorded box alone would not prove that the fields stayed locked.
        QVERIFY(!ficha.findChild<QLineEdit*>("quadra")->isEnabled());
    }

    // The column "ligado" says whether the button is enabled, and "abre" whether a click opens the
    // sale. Level 1 may open an existing sale but not start one: its button stays enabled, and the
    // click explains why nothing opens.
    void botaoDaVenda_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<bool>("comVenda");
        QTest::addColumn<bool>("ligado");
        QTest::addColumn<bool>("abre");
        QTest::newRow("0 sem venda") << 0 << false << false << false;
        QTest::newRow("0 com venda") << 0 << true << false << false;
        QTest::newRow("1 sem venda") << 1 << false << true << false;
        QTest::newRow("1 com venda") << 1 << true << true << true;
        QTest::newRow("2 sem venda") << 2 << false << true << true;
    }

    void botaoDaVenda()
    {
        QFETCH(int, nivel);
        QFETCH(bool, comVenda);
        QFETCH(bool, ligado);
        QFETCH(bool, abre);
        // In cents: 8750000 is the 87.500,00 expected later in the new sale.
        const qint64 id = lote("A", "1", [](Loteamentos::Lote& l) { l.valor = 8750000; });
        if (comVenda)
            ApoioLoteamentos::venda(902, id, QStringLiteral("contrato"));
        // Set after the sale has been created, so that the restricted levels apply only to the
        // form.
        Usuarios::definirAtual(usuario(2, nivel));
        FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), false);
        QPushButton* b = Modais::botao(&ficha, comVenda ? "Abrir a venda" : "Nova venda");
        QVERIFY(b);
        QCOMPARE(b->isEnabled(), ligado);
        if (!ligado)
            return;
        QString titulo;
        QString valor;
        // Registered before the click, because the sale opens as a modal window and the click
        // returns only when it is closed. The class filter keeps the handler from acting on other
        // windows.
        auto visto = Modais::quandoAbrir(
            [&](QWidget* w) {
                titulo = w->windowTitle();
                if (auto* v = w->findChild<CampoValor*>())
                    valor = v->text();
                w->close();
            },
            &ficha, 5000, &FichaDialog::staticMetaObject);
        b->click();
        if (!abre) {
            // Começar uma venda pede o nível de mudar as vendas.
            QCOMPARE(m_c->vistas.size(), 1);
            QCOMPARE(
                m_c->vistas.first().texto, QStringLiteral("O seu usuário pode só ver as vendas."));
            QVERIFY(!ficha.alterado());
            QVERIFY(!visto->vista);
            // The handler was not used and holds references to local variables of this test, so it
            // has to go before they do.
            Modais::cancelarTodos();
            return;
        }
        QVERIFY(visto->vista);
        if (comVenda) {
            QVERIFY2(titulo.startsWith("Venda nº 902"), qPrintable(titulo));
        } else {
            QCOMPARE(titulo, QStringLiteral("Nova venda"));
            // The separators depend on the locale, so both ways of writing the price are accepted.
            QVERIFY2(valor.contains("87.500,00") || valor.contains("87,500.00"), qPrintable(valor));
        }
        // Fechada a venda, mesmo sem gravar, a ficha do lote fecha avisando.
        QVERIFY(ficha.alterado());
        QCOMPARE(ficha.result(), int(QDialog::Accepted));
    }

    void novoInteressado()
    {
        interessado(60, QStringLiteral("Carla"));
        const qint64 id = lote("A", "1", [](Loteamentos::Lote& l) {
            l.situacao = QStringLiteral("aguardando");
            l.idInteressado = 60;
        });
        FichaLote ficha(nullptr, Loteamentos::carregarLote(id, OkExigido()), true);
        auto* pessoa = ficha.findChild<QComboBox*>("interessado");
        QCOMPARE(pessoa->currentData().toLongLong(), 60);

        // Fechado sem gravar: nada muda.
        auto fechada = Modais::quandoAbrir(
            [](QWidget* w) { w->close(); }, &ficha, 5000, &FichaDialog::staticMetaObject);
        Modais::botao(&ficha, "Novo...")->click();
        QVERIFY(fechada->vista);
        QCOMPARE(fechada->titulo, QStringLiteral("Novo interessado"));
        QCOMPARE(pessoa->currentData().toLongLong(), 60);
        // Carla and one entry that stands for no person.
        QCOMPARE(pessoa->count(), 2);

        auto gravada = Modais::quandoAbrir(
            [](QWidget* w) {
                w->findChild<QLineEdit*>("nome")->setText(QStringLiteral("Davi Souza"));
                w->findChild<QLineEdit*>("celular")->setText(QStringLiteral("(19) 98888-7777"));
                // Only a visible "Salvar" is pressed, since a button with that text may exist in a
                // part of the window that is not shown.
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->text() == QLatin1String("Salvar") && b->isVisible())
                        b->click();
                // Closes the window after the save, so that the click on "Novo..." can return.
                w->close();
            },
            &ficha, 5000, &FichaDialog::staticMetaObject);
        Modais::botao(&ficha, "Novo...")->click();
        QVERIFY(gravada->vista);
        QCOMPARE(pessoa->count(), 3);
        // The new person is not only added to the list but also chosen for the lot.
        QCOMPARE(pessoa->currentText(), QStringLiteral("Davi Souza"));
        const qint64 novo = pessoa->currentData().toLongLong();
        QVERIFY(novo > 0);
        bool lido = false;
        // Read from the database, to show that the person was stored and is not merely an entry in
        // the combo.
        QCOMPARE(Loteamentos::nomeInteressado(novo, &lido), QStringLiteral("Davi Souza"));
        QVERIFY(lido);
        QVERIFY(Modais::botao(&ficha, "Salvar")->isEnabled());
        ficha.salvar();
        // The lot points to the new person only after its own form has been saved.
        QCOMPARE(Loteamentos::carregarLote(id, OkExigido()).idInteressado, novo);
    }

    // ---- Limpar tudo e as conferências ----

    void limparTudoPergunta()
    {
        // 10 lotes: 4 livres, 6 presos (venda, interessado, reserva, vendido à mão...).
        interessado(70, QStringLiteral("Eva"));
        QList<qint64> ids;
        for (int i = 1; i <= 10; ++i)
            ids << lote("A", QString::number(i));
        // Lots 1 and 2 are held by sales, one open and one concluded; both kinds keep the lot from
        // being deleted.
        ApoioLoteamentos::venda(910, ids.at(0), QStringLiteral("proposta"));
        ApoioLoteamentos::venda(911, ids.at(1), QStringLiteral("concluida"));
        // Lots 3 to 6 are held by a reservation or a person. With the two sales that makes 6 held
        // lots, and lots 7 to 10 are the 4 free ones announced in the question.
        for (int i = 2; i < 6; ++i) {
            Loteamentos::Lote l = Loteamentos::carregarLote(ids.at(i), OkExigido());
            l.situacao = i == 2 ? QStringLiteral("reservado") : QStringLiteral("aguardando");
            l.reservadoAte = QDate::currentDate().addDays(3);
            l.idInteressado = 70;
            QString erro;
            QVERIFY2(Loteamentos::gravarLote(l, &erro), qPrintable(erro));
        }
        QVERIFY(!LoteamentosAcoes::limparTudo(nullptr, m_g));
        QCOMPARE(m_c->vistas.size(), 1);
        const Caixas::Pedido p = m_c->vistas.first();
        QCOMPARE(p.titulo, QStringLiteral("Limpar tudo"));
        QCOMPARE(p.padrao, 1); // o Enter fica no Não
        QCOMPARE(p.texto,
            QStringLiteral("Limpar tudo do loteamento \"Jardim das Flores\", para começar de "
                           "novo?\n\nSai:\n• 4 lote(s) sem venda\n\nFicam: o nome, o endereço, o "
                           "CNPJ e a matrícula (aba Dados), e os 6 lote(s) com venda, reserva, "
                           "interessado ou outro registro ligado (o histórico não pode ficar sem "
                           "eles).\n\nIsso não tem volta."));
        // After the refusal all ten lots are still there.
        QCOMPARE(Loteamentos::lotes(m_g, OkExigido()).size(), 10);

        m_c->resposta = 0;
        QVERIFY(LoteamentosAcoes::limparTudo(nullptr, m_g));
        QCOMPARE(m_c->vistas.last().texto,
            QStringLiteral("✅ Pronto: 4 lote(s) apagado(s).\n\nFicaram 6 lote(s) com venda ou "
                           "registro ligado.\n\nAgora: \"Importar lotes...\", \"Importar o "
                           "desenho...\" e a planta em \"Planta e lotes...\"."));
        // Only the 4 free lots are gone from the 10.
        QCOMPARE(Loteamentos::lotes(m_g, OkExigido()).size(), 6);
    }

    void limparTudoSoMarcas()
    {
        const qint64 id = lote("A", "1");
        // The sale keeps the lot itself from being deleted, so the mark on the plan is the only
        // thing left to clear.
        ApoioLoteamentos::venda(920, id, QStringLiteral("proposta"));
        QString erro;
        QVERIFY(Loteamentos::marcarNaPlanta(id, 0.3, 0.4, &erro));
        m_c->resposta = 0;
        QVERIFY(LoteamentosAcoes::limparTudo(nullptr, m_g));
        // One box asks and the other reports the result.
        QCOMPARE(m_c->vistas.size(), 2);
        QVERIFY2(m_c->vistas.first().texto.contains("Sai:\n• as marcas dos lotes na planta\n\n"),
            qPrintable(m_c->vistas.first().texto));
        QVERIFY(m_c->vistas.last().texto.startsWith(
            "✅ Pronto: as marcas na planta apagadas.\n\nFicaram 1 lote(s) com venda"));
        // The lot survives but loses its position on the plan.
        QVERIFY(!Loteamentos::carregarLote(id, OkExigido()).marcado());
    }

    void limparTudoSemNada()
    {
        const qint64 id = lote("A", "1");
        ApoioLoteamentos::venda(930, id, QStringLiteral("proposta"));
        QVERIFY(!Loteamentos::temDesenhoOuPlanta(m_g));
        QVERIFY(!LoteamentosAcoes::limparTudo(nullptr, m_g));
        // With only a held lot and no drawing, plan or mark there is nothing to clear, so not even
        // the question appears.
        QVERIFY(m_c->vistas.isEmpty());
        QVERIFY(!LoteamentosAcoes::limparTudo(nullptr, 0));
        QVERIFY(m_c->vistas.isEmpty());
        // Quem só vê: o aviso e nada mais.
        lote("A", "2");
        Usuarios::definirAtual(usuario(1, 1));
        QVERIFY(!LoteamentosAcoes::limparTudo(nullptr, m_g));
        QCOMPARE(m_c->vistas.size(), 1);
        QCOMPARE(m_c->vistas.first().texto,
            QStringLiteral("O seu usuário pode só ver os imóveis (e os loteamentos)."));
        QCOMPARE(Loteamentos::lotes(m_g, OkExigido()).size(), 2);
    }

    void temDesenhoOuPlanta_data()
    {
        QTest::addColumn<QString>("contorno");
        QTest::addColumn<bool>("planta");
        QTest::addColumn<bool>("marca");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("nada") << "" << false << false << false;
        QTest::newRow("contorno de 3 pontos") << "[[0,0],[10,0],[10,10]]" << false << false << true;
        QTest::newRow("contorno de 2 pontos") << "[[0,0],[10,0]]" << false << false << false;
        // [1] and 5 are not points, which leaves two and therefore no contour.
        QTest::newRow("pontos que não são pontos")
            << "[[0,0],[1],5,[10,10]]" << false << false << false;
        // [2,2,9] counts as the point (2,2), because extra numbers are ignored. Together with the
        // two good points that makes three.
        QTest::newRow("3 pontos entre lixo")
            << "[[0,0],[1],[2,2,9],\"x\",[10,10]]" << false << false << true;
        QTest::newRow("texto que não é JSON") << "[[0,0],[10,0],[10" << false << false << false;
        // The points have to be in a list at the top level; a list inside an object is not looked
        // for.
        QTest::newRow("objeto") << "{\"a\":[[0,0],[1,1],[2,2]]}" << false << false << false;
        QTest::newRow("planta") << "" << true << false << true;
        QTest::newRow("marca") << "" << false << true << true;
    }

    void temDesenhoOuPlanta()
    {
        QFETCH(QString, contorno);
        QFETCH(bool, planta);
        QFETCH(bool, marca);
        const qint64 id = lote("A", "1");
        ApoioLoteamentos::venda(
            940, id, QStringLiteral("proposta")); // preso: não conta como lote a apagar
        QString erro;
        if (!contorno.isEmpty())
            QVERIFY(Apoio::sql(
                "INSERT INTO lote_contorno (id_imovel, pontos) VALUES (?, ?)", {id, contorno}));
        if (planta) {
            QImage i(40, 30, QImage::Format_RGB32);
            i.fill(Qt::white);
            QVERIFY2(Loteamentos::gravarPlanta(m_g, i, &erro), qPrintable(erro));
        }
        // Position 0 is the edge of the plan and still a valid mark, so zero must not be taken for
        // "not marked".
        if (marca)
            QVERIFY(Loteamentos::marcarNaPlanta(id, 0, 0.5, &erro));
        QTEST(Loteamentos::temDesenhoOuPlanta(m_g), "esperado");
        // O contorno conta como o desenho o lê.
        bool lido = false;
        // Ties the quick check to the real reader: both have to agree on which contours count. The
        // plan and the marks are added because carregarDesenho() is asked here only for contours.
        QTEST(!Loteamentos::carregarDesenho(m_g, &lido).contornos.isEmpty() || planta || marca,
            "esperado");
        QVERIFY(lido);
        // Um lote livre também é o que limpar.
        lote("A", "2");
        QVERIFY(Loteamentos::temDesenhoOuPlanta(m_g));
        // Group 0 stands for no subdivision, so it has nothing to clear.
        QVERIFY(!Loteamentos::temDesenhoOuPlanta(0));
    }

    void ehLoteamento()
    {
        bool lido = false;
        QVERIFY(Loteamentos::ehLoteamento(m_g, &lido));
        QVERIFY(lido);
        QVERIFY(!Loteamentos::ehLoteamento(0, &lido));
        // The type is compared with its exact case: "Loteamento" with a capital is refused just
        // like "predio".
        QVERIFY(Apoio::sql("INSERT INTO grupos (id, tipo, nome) VALUES (800, 'Loteamento', 'X'), "
                           "(801, 'predio', 'Y')"));
        QVERIFY(!Loteamentos::ehLoteamento(800, &lido));
        QVERIFY(!Loteamentos::ehLoteamento(801, &lido));
        QVERIFY(!Loteamentos::ehLoteamento(802, &lido));
        // A group that does not exist, such as 802, is still a successful read; only the answer is
        // no.
        QVERIFY(lido);
        // Sem ler o grupo, não se diz que não é.
        QVERIFY(Apoio::sql("ALTER TABLE grupos RENAME TO grupos_fora"));
        // The returned value is ignored on purpose, because it carries no meaning when the read
        // fails and only the flag can be relied on.
        Loteamentos::ehLoteamento(m_g, &lido);
        QVERIFY(!lido);
        QVERIFY(Apoio::sql("ALTER TABLE grupos_fora RENAME TO grupos"));
    }
};

// The tests build real widgets and send them keys, so this program needs the full widget
// application.
QTEST_MAIN(TstLoteamentosFicha)
#include "tst_loteamentos_ficha.moc"
