/*
 * Drives the sale form and the sales list through their real buttons and checks both what they
 * display and what reaches the database. Message boxes go to a responder that records them and
 * answers with a preset button, while modal dialogs are answered by callbacks armed before the
 * click that opens them. Sales are mostly inserted by SQL in the stage a test needs, then loaded
 * into the form. After an action the tests usually reload the sale, so that they compare stored
 * data and not just the state of the widgets. The database, the recorded boxes and the preset
 * answer are renewed for each test.
 */
#include "Apoio.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "FichaDialog.h"
#include "Imoveis.h"
#include "Loteamentos.h"
#include "Modais.h"
#include "OkExigido.h"
#include "Usuarios.h"
#include "VendaFicha.h"
#include "Vendas.h"
#include "VendasView.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

// A ficha de uma venda e a tela de vendas, pelos botões, como o usuário usa.
class TstVendasTelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Every box passed to the responder lands here, notices and questions alike. Tests read the
    // last text or compare the size, so one that counts from zero midway must clear the list
    // first.
    QList<Caixas::Pedido> m_caixas;
    // An index into the buttons of the question. In the question about unsaved changes, 0 is save,
    // 1 discard and 2 cancel.
    int m_resposta = -1; // o botão das caixas de pergunta

    // Matches by prefix because some texts carry a changing ending: "Avançar" finds "Avançar para:
    // Proposta aceita...". Hidden buttons count too. With no match it returns null, and most
    // callers use the result directly, so the prefix has to exist in the form.
    static QPushButton* botao(QWidget* w, const QString& inicio)
    {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text().startsWith(inicio))
                return b;
        return nullptr;
    }

    // Returns the usable actions in the fixed order of the list below, whatever their order in the
    // window, so expected lists must follow that order. "Cancelar" is not in it, which is why a
    // form in editing without changes gives an empty list.
    static QStringList ligados(QWidget* w)
    {
        QStringList r;
        for (const QString& t :
            QStringList{"Avançar", "Registrar desistência...", "Comissão recebida...",
                "Desfazer a comissão recebida", "Documento...", "Anotar...", "Alterar", "Salvar"}) {
            QPushButton* b = botao(w, t);
            // isHidden asks whether the button itself was hidden. The forms here are not shown, so
            // isVisible would be false for every button.
            if (b && b->isEnabled() && !b->isHidden())
                r << (t == QLatin1String("Avançar") ? QStringLiteral("Avançar") : t);
        }
        return r;
    }

    // Inserts a sale of R$ 1.000,00 for property 7 directly in the given stage, skipping the steps
    // and notes of the form. A buyer of 0 means none chosen, and an empty recebida means the
    // commission has not been received.
    static qint64 venda(const QString& etapa, qint64 comprador = 5, const QString& recebida = {})
    {
        // The counter outlives each test although the database does not, so ids keep rising and a
        // test must use the returned id instead of assuming 101.
        static qint64 id = 100;
        ++id;
        Apoio::sql("INSERT INTO vendas (id, id_imovel, id_comprador, valor, etapa, proposta_em, "
                   "comissao_recebida_em) VALUES (?, 7, ?, '1000.00', ?, '2026-01-10', ?)",
            {id, comprador, etapa, recebida});
        return id;
    }

    // Counts rows in the table itself, so it does not depend on how the form lists them or on its
    // placeholder line.
    static int notas(qint64 id)
    {
        return Apoio::valor("SELECT COUNT(*) FROM venda_andamento WHERE id_venda = ?", {id})
            .toInt();
    }

    // Level 1 for "vendas" is the one that may look but not save, as quemSoVeNaoGrava shows.
    static Usuarios::Usuario usuario(int nivelVendas)
    {
        Usuarios::Usuario u;
        u.id = 2;
        u.login = QStringLiteral("atendente");
        u.permissoes.insert(QStringLiteral("vendas"), nivelVendas);
        return u;
    }

    // Responde a próxima pergunta de data com `data` (nula: Cancelar).
    static std::shared_ptr<Modais::Caixa> responderData(const QDate& data)
    {
        // Arm it before the click: the dialog is answered while the click is still being handled.
        // The returned object then tells in vista whether the dialog opened and in titulo what it
        // was called.
        return Modais::quandoAbrir([data](QWidget* w) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!data.isValid()) {
                d->reject();
                return;
            }
            d->findChild<QDateEdit*>()->setDate(data);
            d->accept();
        });
    }

    static std::shared_ptr<Modais::Caixa> responderTexto(const QString& texto, bool aceitar)
    {
        return Modais::quandoAbrir([texto, aceitar](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            // The text is filled in even when the dialog will be cancelled, so a form that ignored
            // the cancellation would have something to save and the test would notice.
            d->setTextValue(texto);
            aceitar ? d->accept() : d->reject();
        });
    }

private slots:
    void initTestCase() { Vendas::registrarExtensoes(); }

    void init()
    {
        // Starting from a new database lets the fixed ids below, 7, 5 and 6, be inserted again for
        // each test.
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        Usuarios::definirAtual(Usuarios::Usuario());
        m_caixas.clear();
        m_resposta = -1;
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            // A box with several buttons, or with padroes filled in, is a question and gets the
            // answer the test chose. A plain notice gets 0, so tests that only meet notices need
            // not set m_resposta.
            return p.botoes.size() > 1 || !p.padroes.isEmpty() ? m_resposta : 0;
        });
        QVERIFY(Apoio::sql(
            "INSERT INTO imoveis (id, identificacao, tipo) VALUES (7, 'Casa 7', 'casa')"));
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (5, 'Bruna Lima', "
                           "'111.444.777-35'), (6, 'Caio', '')"));
    }

    void cleanup()
    {
        Modais::cancelarTodos();
        // The responder reads m_resposta through this, so it must not stay installed beyond the
        // life of the test object.
        Caixas::definirRespondedor({});
        m_banco.reset();
    }

    // Os donos que não leem não viram "o imóvel não tem proprietário".
    void vendedoresQueNaoLeem()
    {
        // Renaming the table makes just the owners query fail while the rest of the database still
        // works. That separates "could not read" from "read, and there are none".
        QVERIFY(Apoio::sql("ALTER TABLE imovel_proprietarios RENAME TO imovel_proprietarios_fora"));
        VendaFicha ficha;
        ficha.novaVenda(7, 25000000);
        QCOMPARE(ficha.findChild<QLabel*>("vendedoresVenda")->text(),
            QStringLiteral("(não foi possível ler os proprietários do imóvel)"));
    }

    void botoesPorEstado()
    {
        VendaFicha ficha;
        // A price of 0 keeps Salvar off. The same form with 25000000 centavos, R$ 250.000,00, can
        // be saved at once, since the suggested price already counts as filled in.
        ficha.novaVenda(7, 0);
        QVERIFY(!botao(&ficha, "Salvar")->isEnabled()); // sem valor
        QVERIFY(ligados(&ficha).isEmpty());
        ficha.novaVenda(7, 25000000);
        QCOMPARE(ligados(&ficha), QStringList({"Salvar"})); // salva já, sem mudar nada
        QCOMPARE(ficha.titulo(), QStringLiteral("Nova venda"));
        QVERIFY(ficha.salvar());
        QVERIFY(ficha.venda().id > 0);
        // Once saved, the new sale leaves editing: Salvar is gone from the list and the stage
        // actions take its place.
        QCOMPARE(ligados(&ficha),
            QStringList({"Avançar", "Registrar desistência...", "Comissão recebida...",
                "Documento...", "Anotar...", "Alterar"}));
        QCOMPARE(
            botao(&ficha, "Avançar")->text(), QStringLiteral("Avançar para: Proposta aceita..."));
        // Saving a new sale also writes its first note, so the history does not start empty.
        QCOMPARE(Vendas::andamento(ficha.venda().id, OkExigido()).first().texto,
            QStringLiteral("Venda registrada (proposta)."));

        // A withdrawn sale can neither advance nor receive a commission. A concluded one has no
        // further stage but can still receive it, and once received the same action turns into
        // undoing it.
        ficha.carregar(venda(QStringLiteral("desistencia")));
        QCOMPARE(ligados(&ficha), QStringList({"Documento...", "Anotar...", "Alterar"}));
        ficha.carregar(venda(QStringLiteral("concluida")));
        QCOMPARE(ligados(&ficha),
            QStringList({"Comissão recebida...", "Documento...", "Anotar...", "Alterar"}));
        ficha.carregar(venda(QStringLiteral("concluida"), 5, QStringLiteral("2026-02-01")));
        QCOMPARE(ligados(&ficha),
            QStringList({"Desfazer a comissão recebida", "Documento...", "Anotar...", "Alterar"}));
        QVERIFY(ficha.findChild<QLabel*>("etapaVenda")
                    ->text()
                    .contains("✅ Comissão recebida em 01/02/2026."));
        // With no notes the list holds one placeholder item, so its item count cannot be used as
        // the number of notes.
        QVERIFY(ficha.findChild<QListWidget*>("andamentoVenda")->item(0)->text()
            == "(nenhuma anotação)");
    }

    void avancarPedeCompradorEData()
    {
        VendaFicha ficha;
        // Buyer 0 stops the advance with a notice before a date is asked. No dialog answer is
        // armed here, and the stored stage stays "proposta".
        const qint64 semComprador = venda(QStringLiteral("proposta"), 0);
        ficha.carregar(semComprador);
        botao(&ficha, "Avançar")->click();
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.last().texto,
            QStringLiteral("Escolha antes o comprador (Alterar → Escolher comprador)."));
        QCOMPARE(Vendas::carregar(semComprador, OkExigido()).etapa, QStringLiteral("proposta"));

        const qint64 id = venda(QStringLiteral("escritura"));
        ficha.carregar(id);
        // Counts the notifications of the form: a cancelled date must send none and a stored
        // change exactly one.
        QSignalSpy mudou(&ficha, &VendaFicha::mudou);
        // The empty braces make a null date, which responderData takes as Cancelar.
        auto cancelada = responderData({});
        botao(&ficha, "Avançar")->click();
        QVERIFY(cancelada->vista);
        QCOMPARE(Vendas::carregar(id, OkExigido()).etapa, QStringLiteral("escritura"));
        QCOMPARE(notas(id), 0);
        QCOMPARE(mudou.count(), 0);

        auto aceita = responderData(QDate(2026, 7, 8));
        botao(&ficha, "Avançar")->click();
        QVERIFY(aceita->vista);
        // The dialog is titled with the stage being entered, not the current one: from "escritura"
        // the next is "Concluída".
        QCOMPARE(aceita->titulo, QStringLiteral("Concluída"));
        const Vendas::Venda v = Vendas::carregar(id, OkExigido());
        QCOMPARE(v.etapa, QStringLiteral("concluida"));
        QCOMPARE(v.concluidaEm, QDate(2026, 7, 8));
        QCOMPARE(mudou.count(), 1);
        QVERIFY(ficha.findChild<QLabel*>("etapaVenda")->text().contains("Concluída 08/07/2026"));
    }

    void dialogosCanceladosNaoGravam()
    {
        VendaFicha ficha;
        // This combination of an open stage and a received commission makes all three cancellable
        // actions available on one sale.
        const qint64 id = venda(QStringLiteral("sinal"), 5, QStringLiteral("2026-03-03"));
        ficha.carregar(id);
        auto desistencia = responderTexto(QStringLiteral("mudou de ideia"), false);
        botao(&ficha, "Registrar desistência...")->click();
        QVERIFY(desistencia->vista);
        auto anotacao = responderTexto(QStringLiteral("ligou"), false);
        botao(&ficha, "Anotar...")->click();
        QVERIFY(anotacao->vista);
        m_resposta = 1; // "Não" para desfazer a comissão
        botao(&ficha, "Desfazer a comissão recebida")->click();
        QCOMPARE(m_caixas.last().texto, QStringLiteral("Desfazer o recebimento da comissão?"));
        // Checked after three cancellations in a row, so a note left by any one of them would show
        // up here.
        QCOMPARE(notas(id), 0);
        const Vendas::Venda v = Vendas::carregar(id, OkExigido());
        QCOMPARE(v.etapa, QStringLiteral("sinal"));
        QCOMPARE(v.comissaoRecebidaEm, QDate(2026, 3, 3));

        // Desistência com o motivo em branco: só a anotação da etapa.
        auto branca = responderTexto(QStringLiteral("   "), true);
        botao(&ficha, "Registrar desistência...")->click();
        QVERIFY(branca->vista);
        QCOMPARE(Vendas::carregar(id, OkExigido()).etapa, QStringLiteral("desistencia"));
        QCOMPARE(notas(id), 1);
        QCOMPARE(ligados(&ficha), QStringList({"Documento...", "Anotar...", "Alterar"}));
    }

    void quemSoVeNaoGrava()
    {
        // The user is set before the form is built, so the form starts with the rights being
        // tested.
        Usuarios::definirAtual(usuario(1));
        VendaFicha ficha;
        ficha.novaVenda(7, 100000);
        QVERIFY(!ficha.salvar());
        QCOMPARE(m_caixas.last().texto, QStringLiteral("O seu usuário pode só ver as vendas."));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM vendas").toInt(), 0);
        // O "Salvar" da pergunta de sair também não grava para ele.
        ficha.findChild<CampoValor*>("valorVenda")->setCentavos(200000);
        // Answers the question with save. The save is refused to this user, so podeSair must
        // return false; otherwise the form would close and the typed value be lost without
        // warning.
        m_resposta = 0;
        QVERIFY(!ficha.podeSair());
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM vendas").toInt(), 0);

        const qint64 id = venda(QStringLiteral("proposta"));
        ficha.carregar(id);
        // Cleared so that the size counts only the clicks below. Five actions must give five
        // boxes, so each one is stopped by a notice, and no dialog answer is armed for them.
        m_caixas.clear();
        for (const QString& b : QStringList{"Avançar", "Registrar desistência...",
                 "Comissão recebida...", "Anotar...", "Alterar"})
            botao(&ficha, b)->click();
        QCOMPARE(m_caixas.size(), 5);
        QVERIFY(!ficha.editando());
        QCOMPARE(notas(id), 0);
    }

    void sairComMudancasECancelar()
    {
        VendaFicha ficha;
        const qint64 id = venda(QStringLiteral("proposta"));
        ficha.carregar(id);
        // Outside editing there is nothing to lose, so leaving is allowed without a question.
        QVERIFY(ficha.podeSair());
        QVERIFY(m_caixas.isEmpty());
        botao(&ficha, "Alterar")->click();
        QVERIFY(ficha.editando());
        QVERIFY(ligados(&ficha).isEmpty());
        ficha.findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("chave na portaria"));
        QVERIFY(botao(&ficha, "Salvar")->isEnabled());
        // Discarding only gives permission to leave; the form keeps its edited text. That is why
        // the next podeSair asks again and can be answered with cancel.
        m_resposta = 1; // Descartar
        QVERIFY(ficha.podeSair());
        QCOMPARE(
            m_caixas.last().texto, QStringLiteral("A ficha tem mudanças que não foram salvas."));
        QCOMPARE(Vendas::carregar(id, OkExigido()).observacoes, QString());
        m_resposta = 2; // Cancelar
        QVERIFY(!ficha.podeSair());
        botao(&ficha, "Cancelar")->click();
        QVERIFY(!ficha.editando());
        // Cancelling the editing restores the stored text, which is empty for this sale.
        QCOMPARE(ficha.findChild<QPlainTextEdit*>()->toPlainText(), QString());
    }

    // Escolhe `nome` na próxima escolha de pessoa.
    static std::shared_ptr<Modais::Caixa> escolherPessoa(const QString& nome)
    {
        return Modais::quandoAbrir([nome](QWidget* d) {
            auto* tabela = d->findChild<QTableWidget*>("tabelaEscolha");
            // The check on tabela skips the loop if the table is not found. A name that is not
            // listed selects no row, and Escolher is clicked anyway.
            for (int i = 0; tabela && i < tabela->rowCount(); ++i)
                if (tabela->item(i, 0)->text() == nome)
                    tabela->selectRow(i);
            Modais::botao(d, QStringLiteral("Escolher"))->click();
        });
    }

    void compradorECorretorNaEdicao()
    {
        VendaFicha ficha;
        const qint64 id = venda(QStringLiteral("proposta"));
        ficha.carregar(id);
        botao(&ficha, "Alterar")->click();
        auto comprador = escolherPessoa(QStringLiteral("Caio"));
        botao(&ficha, "Escolher comprador...")->click();
        QVERIFY(comprador->vista);
        // venda() already reflects the choice made in the form, while the database still has buyer
        // 5 until the save.
        QCOMPARE(ficha.venda().idComprador, qint64(6));
        QVERIFY(botao(&ficha, "Salvar")->isEnabled());
        botao(&ficha, "Cancelar")->click();
        QCOMPARE(ficha.venda().idComprador, qint64(5)); // o gravado volta

        botao(&ficha, "Alterar")->click();
        auto corretor = escolherPessoa(QStringLiteral("Caio"));
        botao(&ficha, "Escolher corretor...")->click();
        QVERIFY(corretor->vista);
        auto* resumo = ficha.findChild<QLabel*>("resumoComissao");
        // The amount corresponds to 6 percent of R$ 1.000,00. The share of the broker appears only
        // when it is above zero: 25 percent of R$ 60,00 is R$ 15,00, or 1500 centavos.
        QCOMPARE(resumo->text(), QStringLiteral("= R$ 60,00"));
        ficha.findChild<QDoubleSpinBox*>("corretorPct")->setValue(25);
        QCOMPARE(resumo->text(), QStringLiteral("= R$ 60,00 (corretor: R$ 15,00)"));
        QVERIFY(ficha.salvar());
        QCOMPARE(Vendas::carregar(id, OkExigido()).idCorretor, qint64(6));
        QCOMPARE(Vendas::carregar(id, OkExigido()).comissaoDoCorretor(), qint64(1500));
        botao(&ficha, "Alterar")->click();
        // Removing the broker must also clear the percentage. Otherwise the 25 percent would stay
        // stored with nobody to receive it; the "0|0" below checks both columns.
        botao(&ficha, "Sem corretor")->click();
        QCOMPARE(resumo->text(), QStringLiteral("= R$ 60,00"));
        QVERIFY(ficha.salvar());
        QCOMPARE(Apoio::texto("SELECT id_corretor, corretor_pct FROM vendas WHERE id = ?", {id}),
            QStringLiteral("0|0"));
    }

    void telaFiltraSomaEGuardaASelecao()
    {
        const qint64 aberta = venda(QStringLiteral("sinal")); // R$ 1.000,00, comissão 60,00
        const qint64 concluida = venda(QStringLiteral("concluida"));
        const qint64 recebida = venda(QStringLiteral("concluida"), 5, QStringLiteral("2026-02-02"));
        const qint64 desistida = venda(QStringLiteral("desistencia"));
        Q_UNUSED(recebida);
        Q_UNUSED(desistida);
        VendasView tela;
        auto* tabela = tela.findChild<QTableWidget*>("tabelaVendas");
        auto* totais = tela.findChild<QLabel*>("totaisVendas");
        auto* filtro = tela.findChild<QComboBox*>("filtroVendas");
        // Four sales exist but the list opens with one row, the sale still in progress, because
        // its first filter leaves out concluded and withdrawn ones.
        QCOMPARE(tabela->rowCount(), 1);
        QCOMPARE(tabela->item(0, 2)->text(), QStringLiteral("Bruna Lima"));
        QCOMPARE(tabela->item(0, 1)->text(), Imoveis::descricao(7, OkExigido()));
        QCOMPARE(tabela->item(0, 3)->text(), QStringLiteral("R$ 1.000,00"));
        QCOMPARE(tabela->item(0, 4)->text(), QStringLiteral("Sinal pago"));
        QCOMPARE(totais->text(),
            QStringLiteral(
                "Em negociação: <b>R$ 1.000,00</b> · comissões a receber: <b>R$ 60,00</b>"));
        QVERIFY(!botao(&tela, "Abrir...")->isEnabled());

        filtro->setCurrentIndex(3); // Todas
        QCOMPARE(tabela->rowCount(), 4);
        QCOMPARE(tabela->item(0, 0)->data(Qt::UserRole).toLongLong(), aberta);
        // Only the open sale counts as in negotiation. The commissions add 60,00 from it and 60,00
        // from the concluded sale not yet paid, 120,00 in all; the received and the withdrawn ones
        // add nothing.
        QCOMPARE(totais->text(),
            QStringLiteral(
                "Em negociação: <b>R$ 1.000,00</b> · comissões a receber: <b>R$ 120,00</b>"));
        // Rows are found by the id kept in the first column under Qt::UserRole, since their
        // position depends on the sorting.
        for (int r = 0; r < tabela->rowCount(); ++r)
            if (tabela->item(r, 0)->data(Qt::UserRole).toLongLong() == concluida)
                tabela->selectRow(r);
        QCOMPARE(tela.idSelecionado(), concluida);
        QVERIFY(botao(&tela, "Abrir...")->isEnabled());
        QVERIFY(Apoio::sql("INSERT INTO vendas (id, id_imovel, valor, etapa, proposta_em) VALUES "
                           "(999, 7, 50, 'proposta', '2027-01-01')"));
        // The sale inserted by hand takes row 0, pushing the others down. The selection must
        // therefore be restored by id; keeping the row number would select a different sale.
        tela.atualizar();
        QCOMPARE(tabela->rowCount(), 5);
        QCOMPARE(tela.idSelecionado(), concluida);
        QCOMPARE(tabela->item(0, 2)->text(), QStringLiteral("(a definir)"));

        filtro->setCurrentIndex(1); // Concluídas
        QCOMPARE(tabela->rowCount(), 2);
        QCOMPARE(tela.idSelecionado(), concluida);
        QVERIFY(totais->text().startsWith(QStringLiteral("Em negociação: <b>R$ 0,00</b>")));
        // The != works as an exclusive or: one of the two rows must have the mark and the other
        // not, in whichever order they are listed.
        QVERIFY(
            tabela->item(0, 5)->text().endsWith(" ✅") != tabela->item(1, 5)->text().endsWith(" ✅"));
        filtro->setCurrentIndex(2); // Desistências
        // The selected sale is not in this filter, so the selection falls to 0 and Abrir goes off
        // with it instead of acting on a sale out of view.
        QCOMPARE(tela.idSelecionado(), qint64(0));
        QVERIFY(!botao(&tela, "Abrir...")->isEnabled());
        QVERIFY(Apoio::sql("DELETE FROM vendas WHERE etapa = 'desistencia'"));
        tela.atualizar();
        QCOMPARE(tabela->rowCount(), 0);
        // With no rows the totals line gives way to this message instead of showing sums of zero.
        QCOMPARE(totais->text(), QStringLiteral("Nenhuma venda nesta lista."));
    }

    void novaVendaDeUmLoteVemComOPreco()
    {
        QString erro;
        const qint64 g = Loteamentos::criar(QStringLiteral("Vale"), {}, {}, {}, &erro);
        Loteamentos::Lote l;
        l.idGrupo = g;
        l.quadra = QStringLiteral("A");
        l.lote = QStringLiteral("4");
        l.valor = 8990050;
        // The lot has to be saved first: the loop below uses l.idImovel, the property that belongs
        // to it.
        QVERIFY(Loteamentos::gravarLote(l, &erro));
        VendasView tela;
        // Starting at -1 tells a form that did not open apart from one that opened with price 0,
        // the expected result for the house.
        qint64 precoDoLote = -1, precoDaCasa = -1;
        QString titulo;
        // Pairs each property with the variable that receives its price, so lot and house go
        // through the same steps.
        for (const auto& [imovel, preco] :
            {std::pair{l.idImovel, &precoDoLote}, std::pair{qint64(7), &precoDaCasa}}) {
            auto aberta = Modais::quandoAbrir([preco, &titulo](QWidget* w) {
                titulo = w->windowTitle();
                *preco = w->findChild<CampoValor*>("valorVenda")->centavos;
                // Closes the dialog after the values are read. abrirFicha opens it modally, so
                // without this the call would not return.
                qobject_cast<QDialog*>(w)->reject();
            });
            // A sale id of 0 asks for a new sale, and the second argument says for which property.
            tela.abrirFicha(0, imovel);
            QVERIFY(aberta->vista);
        }
        QCOMPARE(precoDoLote, qint64(8990050));
        QCOMPARE(precoDaCasa, qint64(0));
        QCOMPARE(titulo, QStringLiteral("Nova venda"));
        // Nada foi pedido a gravar: a nova venda sem mudanças sai sem pergunta.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM vendas").toInt(), 0);
    }

    void documentoDaVenda()
    {
        VendaFicha ficha;
        const qint64 id = venda(QStringLiteral("proposta"));
        ficha.carregar(id);
        // The dialog is only opened and rejected; no document is issued. Its title remains
        // available in emissao afterwards.
        auto emissao = Modais::quandoAbrir([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        botao(&ficha, "Documento...")->click();
        QVERIFY(emissao->vista);
        QCOMPARE(emissao->titulo, QStringLiteral("Emitir documento — ") + Vendas::descricao(id));
    }
};

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(TstVendasTelas)
#include "tst_vendas_telas.moc"
