/*
 * Drives the receiving-accounts panel through its real buttons and dialog, then compares the table
 * cells and the rows of contas_recebimento with what each action should leave. A dialog handler
 * has to be armed before the click that opens the dialog; it fills in or closes the form, and the
 * test goes on once the click returns. Message boxes go to a responder that stores them in
 * m_caixas, so a test can demand one or demand none. Each test starts with a new test database and
 * a new panel, and the database must outlive the panel.
 */
#include "Apoio.h"
#include "Caixas.h"
#include "CampoPix.h"
#include "ContaRecebimentoDialog.h"
#include "ContasRecebimentoWidget.h"
#include "Modais.h"
#include "Pix.h"
#include "Temas.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

namespace {

// O que a ficha da conta recebe do teste antes de "Salvar".
struct Ficha
{
    // May be empty: the table then shows the label of the account type in its place.
    QString nome;
    // With these defaults a test can give just a name: {"Banco A"} is a pix account with an e-mail
    // key. The type values are looked up in the item data of the combo boxes, not in their visible
    // text.
    QString tipo = QStringLiteral("pix");
    QString pixTipo = QStringLiteral("email");
    QString chave = QStringLiteral("contas@imobiliaria.com.br");
};

} // namespace

class TestePainel : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Declared after m_banco so that it is also destroyed before it.
    std::unique_ptr<ContasRecebimentoWidget> m_painel;
    // One "title|text" entry per message box, in the order they came up.
    QStringList m_caixas;

    QTableWidget* tabela() { return m_painel->findChild<QTableWidget*>("contas"); }
    QPushButton* botao(const QString& texto) { return Modais::botao(m_painel.get(), texto); }

    // Abre a ficha pelo botão e a preenche; `salvar` false cancela.
    std::shared_ptr<Modais::Caixa> preencherAoAbrir(const Ficha& f, bool salvar = true)
    {
        // The form and the flag are captured by value: the handler runs after this function has
        // returned, when a Ficha built in the call may already be gone.
        return Modais::quandoAbrir([f, salvar](QWidget* w) {
            auto* d = qobject_cast<ContaRecebimentoDialog*>(w);
            if (!d)
                return;
            d->findChild<QLineEdit*>("nome")->setText(f.nome);
            auto* tipo = d->findChild<QComboBox*>("tipo");
            auto* pix = d->findChild<CampoPix*>("pix");
            pix->tipo->setCurrentIndex(pix->tipo->findData(f.pixTipo));
            pix->chave->setText(f.chave);
            // The type is chosen last, with the key already typed. That order gives the "caixa"
            // account a key to discard, which acoesMantemUmaPadrao checks.
            tipo->setCurrentIndex(tipo->findData(f.tipo));
            if (salvar)
                Modais::botao(d, "Salvar")->click();
            // A refused save leaves the dialog open. It has to be closed here, or the click that
            // opened it would not return.
            if (d->isVisible())
                d->reject();
        });
    }

    // True means that a dialog was seen, not that the account was stored; callers check the table
    // or the database for that.
    bool novaConta(const Ficha& f)
    {
        auto c = preencherAoAbrir(f);
        botao("Nova conta...")->click();
        return c->vista;
    }

    void selecionar(qint64 id)
    {
        // Finds the row by the id kept in column 0, so no test depends on the order of the rows.
        // An unknown id leaves the selection as it was.
        for (int r = 0; r < tabela()->rowCount(); ++r)
            if (tabela()->item(r, 0)->data(Qt::UserRole).toLongLong() == id)
                tabela()->selectRow(r);
    }

    // Uma padrão entre as ativas do grupo (nenhuma sem ativas) e nenhuma desativada marcada.
    static bool invariantes(qint64 grupo)
    {
        const int ativas = Apoio::valor("SELECT COUNT(*) FROM contas_recebimento WHERE id_grupo "
                                        "= ? AND ativo = 1",
            {grupo})
                               .toInt();
        const int padroes = Apoio::valor("SELECT COUNT(*) FROM contas_recebimento WHERE "
                                         "id_grupo = ? AND ativo = 1 AND padrao = 1",
            {grupo})
                                .toInt();
        // Counted over all groups, unlike the two counts above.
        const int inativasMarcadas = Apoio::valor("SELECT COUNT(*) FROM contas_recebimento "
                                                  "WHERE ativo = 0 AND padrao = 1")
                                         .toInt();
        // With three active accounts exactly one mark is required; with none active, zero marks.
        return padroes == (ativas > 0 ? 1 : 0) && inativasMarcadas == 0;
    }

    static QString situacoes()
    {
        return Apoio::texto("SELECT id, padrao, ativo FROM contas_recebimento ORDER BY id");
    }

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_caixas.clear();
        // Each box is recorded and answered with 0. The lambda captures this, so cleanup takes it
        // out again.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p.titulo + QLatin1Char('|') + p.texto;
            return 0;
        });
        // The 0 is the id_grupo that the queries and the direct INSERT in this class use.
        m_painel = std::make_unique<ContasRecebimentoWidget>(0, nullptr);
        m_painel->show();
    }
    void cleanup()
    {
        // Dialogs still pending go first, then the responder, then the panel, and the database
        // last because the panel works on it.
        Modais::cancelarTodos();
        Caixas::definirRespondedor({});
        m_painel.reset();
        m_banco.reset();
    }

    // One long sequence in which every step starts from the state the previous one left, so the
    // steps cannot be reordered on their own.
    void acoesMantemUmaPadrao()
    {
        QSignalSpy mudou(m_painel.get(), &ContasRecebimentoWidget::mudou);
        QVERIFY(novaConta({"Banco A"}));
        // One save must give exactly one signal.
        QCOMPARE(mudou.size(), 1);
        QVERIFY(invariantes(0));
        // The first account takes the mark without any click, being the only active one.
        QCOMPARE(tabela()->item(0, 3)->text(), QStringLiteral("⭐ padrão"));
        QCOMPARE(tabela()->item(0, 2)->text(),
            Pix::rotuloTipo(Pix::TipoChave::Email) + " contas@imobiliaria.com.br");
        QVERIFY(novaConta({"", "automatica"}));
        QVERIFY(novaConta({"Dinheiro", "caixa", "cpf", "123.456.789-09"}));
        QVERIFY(invariantes(0));
        // Ids in ascending order: ids[0] is "Banco A", ids[1] the unnamed automatic account and
        // ids[2] the "caixa" one.
        const QList<qint64> ids = [] {
            QList<qint64> l;
            for (const QString& s :
                Apoio::texto("SELECT id FROM contas_recebimento ORDER BY id").split('\n'))
                l << s.toLongLong();
            return l;
        }();
        // Guards the fixed indexes used from here on.
        QCOMPARE(ids.size(), 3);
        // A caixa fica sem chave mesmo com uma digitada.
        QCOMPARE(
            Apoio::texto("SELECT pix_tipo || '/' || pix_chave FROM contas_recebimento WHERE id = ?",
                {ids[2]}),
            QStringLiteral("/"));

        // Sem nome, o tipo; a automática ainda não ligada diz isso.
        selecionar(ids[1]);
        const int linha = tabela()->currentRow();
        QCOMPARE(tabela()->item(linha, 0)->text(), QStringLiteral("PIX com baixa automática"));
        QCOMPARE(tabela()->item(linha, 3)->text(),
            QStringLiteral("ativa · baixa automática ainda não ligada"));
        QVERIFY(botao("Baixa automática...")->isEnabled());

        QVERIFY(botao("Tornar padrão")->isEnabled());
        botao("Tornar padrão")->click();
        QVERIFY(invariantes(0));
        QCOMPARE(Apoio::valor("SELECT id FROM contas_recebimento WHERE padrao = 1").toLongLong(),
            ids[1]);
        // Selected again before looking at the buttons, because their state follows the selected
        // row.
        selecionar(ids[1]);
        QVERIFY(!botao("Tornar padrão")->isEnabled());

        // Desativar a padrão passa a marca à ativa de menor id.
        botao("Desativar")->click();
        QVERIFY(invariantes(0));
        QCOMPARE(Apoio::valor("SELECT id FROM contas_recebimento WHERE padrao = 1").toLongLong(),
            ids[0]);
        selecionar(ids[1]);
        QCOMPARE(botao("Reativar")->text(), QStringLiteral("Reativar"));
        QVERIFY(!botao("Tornar padrão")->isEnabled());
        QVERIFY(!botao("Baixa automática...")->isEnabled());
        QCOMPARE(tabela()->item(tabela()->currentRow(), 3)->text(), QStringLiteral("desativada"));
        QCOMPARE(tabela()->item(tabela()->currentRow(), 3)->foreground().color(),
            Temas::tom(Temas::Tom::Cinza));

        // Reativar não tira a marca de quem a tem.
        botao("Reativar")->click();
        QVERIFY(invariantes(0));
        QCOMPARE(Apoio::valor("SELECT id FROM contas_recebimento WHERE padrao = 1").toLongLong(),
            ids[0]);

        // Sem ativas, nenhuma padrão e a linha diz isso.
        for (qint64 id : ids) {
            // All three are active here and ids[0] has the mark. Switching them off in order moves
            // it to ids[1], then to ids[2], and the last one leaves no account to take it.
            selecionar(id);
            botao("Desativar")->click();
        }
        QVERIFY(invariantes(0));
        QCOMPARE(m_painel->findChild<QLabel*>("padrao")->text(),
            QStringLiteral("Nas cobranças: <b>nenhuma conta: as cobranças vão sem PIX</b>"));
        // Reativar a de id maior, sozinha, dá a ela a marca.
        selecionar(ids[2]);
        botao("Reativar")->click();
        QVERIFY(invariantes(0));
        QCOMPARE(Apoio::valor("SELECT id FROM contas_recebimento WHERE padrao = 1").toLongLong(),
            ids[2]);
        // None of the steps above may have raised a message box.
        QVERIFY(m_caixas.isEmpty());
    }

    void conferenciaDaChave_data()
    {
        QTest::addColumn<QString>("pixTipo");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("aviso");
        QString motivo;
        // The reason is taken from the normalizer itself, so the expected text follows its
        // wording.
        Pix::normalizarChave(Pix::TipoChave::Cpf, "123", &motivo);
        // A key made of blanks counts as missing and gets its own message, not the one for an
        // invalid key.
        QTest::newRow("vazia") << "cpf"
                               << "  "
                               << "Conta de recebimento|Informe a chave PIX da conta.";
        QTest::newRow("cpf inválido") << "cpf"
                                      << "123"
                                      << "Conta de recebimento|Chave PIX: " + motivo;
    }
    void conferenciaDaChave()
    {
        QFETCH(QString, pixTipo);
        QFETCH(QString, chave);
        QFETCH(QString, aviso);
        auto c = preencherAoAbrir({"X", "pix", pixTipo, chave});
        botao("Nova conta...")->click();
        QVERIFY(c->vista);
        // Comparing the whole list demands exactly one box, and the count below shows that the
        // refused form stored nothing.
        QCOMPARE(m_caixas, QStringList{aviso});
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM contas_recebimento").toInt(), 0);
    }

    void chaveNormalizadaAoGravar()
    {
        QVERIFY(novaConta({"Banco", "pix", "cpf", "123.456.789-09"}));
        // The punctuation is dropped before storing: 123.456.789-09 becomes 12345678909.
        QCOMPARE(Apoio::texto("SELECT pix_tipo, pix_chave FROM contas_recebimento"),
            QStringLiteral("cpf|12345678909"));
    }

    // O id do serviço é um texto de fora: vai escapado nos rótulos.
    void contaServidorEscapada()
    {
        QVERIFY(Apoio::sql("INSERT INTO contas_recebimento (id, id_grupo, nome, tipo, pix_tipo, "
                           "pix_chave, conta_servidor, padrao, ativo) VALUES (1, 0, 'A', "
                           "'automatica', 'email', 'a@b.c', '<b>9</b>', 1, 1)"));
        // The row was written behind the panel's back, so it has to be reloaded before the row can
        // be selected.
        m_painel->recarregar();
        selecionar(1);
        QString explicacao;
        auto c = Modais::quandoAbrir([&explicacao](QWidget* w) {
            explicacao = w->findChild<QLabel*>("explicacao")->text();
            qobject_cast<QDialog*>(w)->reject();
        });
        botao("Alterar...")->click();
        QVERIFY(c->vista);
        // Left unescaped, the tags would be taken as rich text by the label and the id would show
        // as a bold 9.
        QVERIFY2(explicacao.contains("conta nº &lt;b&gt;9&lt;/b&gt; no servidor"),
            qPrintable(explicacao));
        // Trocar para pix e voltar guarda a ligação.
        QVERIFY(Apoio::sql("UPDATE contas_recebimento SET tipo = 'pix'"));
        m_painel->recarregar();
        // As a pix account the row no longer mentions the automatic settlement, yet conta_servidor
        // stays in the database.
        QCOMPARE(tabela()->item(0, 3)->text(), QStringLiteral("⭐ padrão"));
        QCOMPARE(Apoio::valor("SELECT conta_servidor FROM contas_recebimento").toString(),
            QStringLiteral("<b>9</b>"));
    }

    void condominioComOutroTexto()
    {
        // A second panel for group 3, beside the one of init, since the text depends on the group.
        ContasRecebimentoWidget cond(3, nullptr);
        bool achou = false;
        for (QLabel* l : cond.findChildren<QLabel*>())
            achou = achou
                || l->text().startsWith("As contas onde o <b>condomínio</b> recebe as cotas.");
        QVERIFY(achou);
    }
};

QTEST_MAIN(TestePainel)
#include "tst_recebimentos_painel.moc"
