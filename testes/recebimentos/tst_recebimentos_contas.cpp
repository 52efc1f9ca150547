/*
 * Checks which account receives a charge, how its PIX copy-and-paste code and summary text are
 * built, and what the user is told when the accounts can't be read or written. Before every test
 * and data row, init opens a new test database with the office, one condominium and two units; the
 * test adds its accounts with conta and then calls the code under test. Failures are provoked in
 * the database itself, by renaming a table or adding a trigger, so a failed read stays distinct
 * from an empty result. Accounts with id_grupo 0 belong to the office, the others to a
 * condominium.
 */
#include "Apoio.h"
#include "ApoioRecebimentos.h"
#include "Caixas.h"
#include "ContasRecebimento.h"
#include "ContasRecebimentoWidget.h"
#include "Fatura.h"
#include "ImoveisExtensoes.h"
#include "OkExigido.h"
#include "Pix.h"
#include "RecebimentosLocal.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

using namespace ContasRecebimento;

class TesteContas : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Inserts one account and returns whether the insert worked, so callers wrap it in QVERIFY and
    // stop at the failing line. The bound values follow the column order of the INSERT, not the
    // parameter order: recebedor and cidade come before padrao and ativo. The key type is fixed as
    // 'email', and an account is active but not default unless the caller says otherwise.
    static bool conta(qint64 id, qint64 grupo, const QString& tipo, const QString& chave,
        int padrao = 0, int ativo = 1, const QString& recebedor = QString(),
        const QString& cidade = QString())
    {
        return Apoio::sql(QStringLiteral("INSERT INTO contas_recebimento (id, id_grupo, tipo, "
                                         "pix_tipo, pix_chave, recebedor, cidade, padrao, ativo) "
                                         "VALUES (?, ?, ?, 'email', ?, ?, ?, ?, ?)"),
            {id, grupo, tipo, chave, recebedor, cidade, padrao, ativo});
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so a table
    // renamed or a trigger created by one row can't reach the next. The database must be open
    // before the first Apoio::sql, which takes no handle.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO meu_cadastro (id, nome, cidade) VALUES "
                                          "(1, 'Imobiliária Horizonte', 'Florianópolis')")));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO grupos (id, tipo, nome, cidade) VALUES (3, "
                                          "'condominio', 'Residencial Ipê', 'Joinville')")));
        // Unit 4 belongs to condominium 3, while unit 6 has id_grupo 0, meaning no condominium.
        // The quotas below hang from them: U-5 leads to unit 4 and group 3, U-7 to unit 6 and no
        // group.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, id_grupo, tipo, "
                                          "identificacao) VALUES (4, 3, 'apartamento', 'A1'), "
                                          "(6, 0, 'casa', 'Casa solta')")));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO cotas (id, id_imovel, id_responsavel) "
                                          "VALUES (5, 4, 1), (7, 6, 1)")));
    }
    // Runs after failed tests too, so the database is released whatever the outcome.
    void cleanup() { m_banco.reset(); }

    // Quem recebe o copia-e-cola: o escritório para "C-" (e qualquer outra
    // referência), o condomínio da unidade para "U-".
    void copiaECola_data()
    {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("esperado"); // "" = sem PIX
        // The expected code comes from the same Pix::brCode and Pix::txid helpers, so these rows
        // check the key, name, city, amount and reference chosen, not the encoding of the code.
        const QString escritorio = Pix::brCode("escritorio@x.com", "Imobiliária Horizonte",
            "Florianópolis", 150000, Pix::txid("C-12", "2026-03"));
        QTest::newRow("contrato") << "C-12" << qint64(150000) << escritorio;
        QTest::newRow("outra referência vai para o escritório")
            << "K-5" << qint64(100)
            << Pix::brCode("escritorio@x.com", "Imobiliária Horizonte", "Florianópolis", 100,
                   Pix::txid("K-5", "2026-03"));
        // U-5 resolves to group 3 and its account 2. That account has its own recebedor and
        // cidade, which win over the group's 'Residencial Ipê' and 'Joinville'.
        QTest::newRow("cota com recebedor e cidade próprios")
            << "U-5" << qint64(45000)
            << Pix::brCode("cond@x.com", "Condomínio Ipê", "Joinville SC", 45000,
                   Pix::txid("U-5", "2026-03"));
        QTest::newRow("zero") << "C-12" << qint64(0) << "";
        QTest::newRow("negativo") << "U-5" << qint64(-1) << "";
        // A "U-" reference that can't be resolved gives no code. It must not fall back to the
        // office, or the money would go to the wrong receiver.
        QTest::newRow("cota inexistente") << "U-99" << qint64(100) << "";
        QTest::newRow("unidade sem grupo") << "U-7" << qint64(100) << "";
        QTest::newRow("cota não numérica") << "U-x" << qint64(100) << "";
    }
    void copiaECola()
    {
        QFETCH(QString, referencia);
        QFETCH(qint64, centavos);
        QFETCH(QString, esperado);
        // Both accounts exist in every row, so an empty result comes from the amount or the
        // reference, not from a missing account.
        QVERIFY(conta(1, 0, "pix", "escritorio@x.com", 1));
        QVERIFY(conta(2, 3, "automatica", "cond@x.com", 1, 1, "Condomínio Ipê", "Joinville SC"));
        QCOMPARE(
            pixCopiaECola(referencia, QStringLiteral("2026-03"), centavos, OkExigido()), esperado);
    }

    void nomeECidadeDoGrupo()
    {
        // Recebedor and cidade are left null here, so the name and city must come from the row of
        // group 3.
        QVERIFY(conta(2, 3, "pix", "cond@x.com", 1));
        QCOMPARE(pixCopiaECola("U-5", "2026-03", 100, OkExigido()),
            Pix::brCode(
                "cond@x.com", "Residencial Ipê", "Joinville", 100, Pix::txid("U-5", "2026-03")));
    }

    void caixaPadraoDeixaSemPix()
    {
        // The default account decides alone: with the cash account marked, the active PIX account
        // 2 is not used as a substitute.
        QVERIFY(conta(1, 0, "caixa", "", 1));
        QVERIFY(conta(2, 0, "pix", "outra@x.com", 0));
        QCOMPARE(pixCopiaECola("C-12", "2026-03", 100, OkExigido()), QString());
    }

    void semMeuCadastro()
    {
        // Account 1 has no recebedor or cidade of its own, so the office's name and city are
        // needed from meu_cadastro. Without that row no code is produced, even though the key
        // exists.
        QVERIFY(Apoio::sql(QStringLiteral("DELETE FROM meu_cadastro")));
        QVERIFY(conta(1, 0, "pix", "escritorio@x.com", 1));
        QCOMPARE(pixCopiaECola("C-12", "2026-03", 100, OkExigido()), QString());
    }

    void ordemDaPadrao()
    {
        // Account 8 is inserted before account 4, so the check below tells lowest id apart from
        // insertion order.
        QVERIFY(conta(8, 0, "pix", "b@x.com"));
        QVERIFY(conta(4, 0, "pix", "a@x.com"));
        QCOMPARE(contaPadrao(0, OkExigido()).id, qint64(4)); // nenhuma marcada: a de menor id
        // A marked default beats a lower id: 9 is chosen over 4 and 8.
        QVERIFY(conta(9, 0, "caixa", "", 1));
        QCOMPARE(contaPadrao(0, OkExigido()).id, qint64(9));
        // Switching everything off includes the marked default 9, which shows that the mark
        // doesn't save an inactive account. Id 0 is how contaPadrao reports that there is none.
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE contas_recebimento SET ativo = 0")));
        QCOMPARE(contaPadrao(0, OkExigido()).id, qint64(0));
        QCOMPARE(ContasRecebimento::resumo(contaPadrao(0, OkExigido())),
            QStringLiteral("nenhuma conta: as cobranças vão sem PIX"));
        // The second argument restricts the list to active accounts: the same three rows give 3
        // with false and 0 with true.
        QCOMPARE(contasDoGrupo(0, false, OkExigido()).size(), 3);
        QCOMPARE(contasDoGrupo(0, true, OkExigido()).size(), 0);
        QCOMPARE(ContasRecebimento::conta(9, OkExigido()).id, qint64(9)); // desligada, mas existe
    }

    // Sem ler as contas, a tabela não diz "nenhuma conta".
    void leituraQueFalha()
    {
        QVERIFY(conta(4, 0, "pix", "a@x.com", 1));
        // Renaming the table makes the queries on it fail, which an empty table would not do.
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE contas_recebimento RENAME TO "
                                          "contas_recebimento_fora")));
        // Starts as true so that the false checked below can only have been written by the call.
        bool ok = true;
        QVERIFY(contasDoGrupo(0, false, &ok).isEmpty());
        QVERIFY(!ok);
        ContasRecebimentoWidget w(0, nullptr);
        auto* t = w.findChild<QTableWidget*>("contas");
        // The single row carries the error message, although account 4 still exists in the renamed
        // table.
        QCOMPARE(t->rowCount(), 1);
        QCOMPARE(t->item(0, 0)->text(),
            QStringLiteral("Não foi possível ler as contas de recebimento."));
        const QString padrao = w.findChild<QLabel*>("padrao")->text();
        QCOMPARE(padrao, QStringLiteral("Não foi possível ler a conta das cobranças."));
    }

    // Uma troca de padrão ou de ativa que o banco recusa é dita, e não some calada.
    void trocaRecusadaDiz_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::newRow("tornar padrão") << QStringLiteral("Tornar padrão");
        QTest::newRow("desativar") << QStringLiteral("Desativar");
    }
    void trocaRecusadaDiz()
    {
        QFETCH(QString, botao);
        QVERIFY(conta(4, 0, "pix", "a@x.com", 1));
        // Account 4 is already the default and account 6 is active but not default, so both
        // "Tornar padrão" and "Desativar" have something to change on account 6.
        QVERIFY(conta(6, 0, "pix", "b@x.com", 0));
        ContasRecebimentoWidget w(0, nullptr);
        auto* t = w.findChild<QTableWidget*>("contas");
        QCOMPARE(t->rowCount(), 2);
        t->selectRow(1);
        // The trigger still allows reads but aborts every UPDATE on the table with this text. It
        // is created after the inserts and after the widget has loaded its rows, so only the
        // button's write fails.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER recusa BEFORE UPDATE ON "
                                          "contas_recebimento BEGIN SELECT RAISE(ABORT, "
                                          "'gravação recusada'); END")));
        QStringList ditos;
        // Collects the text of each box and answers 0 in the user's place. The lambda holds ditos
        // by reference, so it must not outlive this function.
        Caixas::definirRespondedor([&](const Caixas::Pedido& p) {
            ditos << p.texto;
            return 0;
        });
        // Declared after ditos, so it is destroyed first and removes the lambda before the list it
        // refers to goes away. It also covers the early return of a failed QVERIFY.
        const auto semRespondedor = qScopeGuard([] { Caixas::definirRespondedor({}); });
        QPushButton* b = nullptr;
        // The button is found by its visible text, so changing a label in the widget also means
        // changing the data rows.
        for (QPushButton* p : w.findChildren<QPushButton*>())
            if (p->text() == botao)
                b = p;
        QVERIFY(b);
        QVERIFY(b->isEnabled());
        b->click();
        QCOMPARE(ditos.size(), 1);
        QVERIFY2(ditos.first().startsWith(
                     QStringLiteral("Não foi possível mudar a conta de recebimento:\n")),
            qPrintable(ditos.first()));
        QVERIFY2(
            ditos.first().contains(QStringLiteral("gravação recusada")), qPrintable(ditos.first()));
        // Each account becomes two digits, padrao then ativo, in id order: account 4 gives 11 and
        // account 6 gives 01. These are the values inserted above, so the refused change left
        // nothing half written.
        QCOMPARE(Apoio::texto("SELECT group_concat(padrao || ativo, ' ') FROM (SELECT padrao, "
                              "ativo FROM contas_recebimento ORDER BY id)"),
            QStringLiteral("11 01"));
    }

    // A aba "Recebimento" do condomínio diz que não leu a conta, e não que as
    // cobranças vão sem PIX.
    void abaDoCondominioSemLeitura_data()
    {
        QTest::addColumn<bool>("falha");
        QTest::addColumn<QString>("texto");
        QTest::newRow("lida") << false
                              << "PIX simples · " + Pix::rotuloTipo(Pix::tipoDoCodigo("email"))
                + " cond@x.com";
        QTest::newRow("não lida") << true << "Não foi possível ler a conta das cobranças.";
    }
    void abaDoCondominioSemLeitura()
    {
        QFETCH(bool, falha);
        QFETCH(QString, texto);
        QVERIFY(conta(2, 3, "pix", "cond@x.com", 1));
        // Must come before the loop, which looks for the "Recebimento" panel among the registered
        // ones.
        ContasRecebimento::registrarNosCadastros();
        QWidget dono;
        ImoveisExtensoes::PainelDoGrupo* painel = nullptr;
        for (const ImoveisExtensoes::Painel& p : ImoveisExtensoes::paineisDoGrupo())
            if (p.titulo == QLatin1String("Recebimento"))
                painel = p.criar(&dono);
        QVERIFY(painel);
        // The table is renamed only after the panel exists, so the failure falls on the read made
        // by atualizar.
        if (falha) {
            QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE contas_recebimento RENAME TO "
                                              "contas_recebimento_fora")));
            // Has to be set before the warning is emitted. It also demands the warning: Qt Test
            // fails the test if an expected message never arrives.
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("^\\[Recebimentos\\]")));
        }
        ImoveisExtensoes::EstadoDoGrupo e;
        e.idGrupo = 3;
        e.nome = QStringLiteral("Residencial Ipê");
        painel->atualizar(e);
        QCOMPARE(painel->findChild<QLabel*>("recebeEm")->text(), texto);
    }

    // Os passos que dependem da conta param dizendo que não a leram: a cobrança
    // no banco não vira "sem baixa automática", e a troca de ativa não some calada.
    void passosSemLeituraDaConta()
    {
        QVERIFY(conta(2, 3, "automatica", "cond@x.com", 1));
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE contas_recebimento RENAME TO "
                                          "contas_recebimento_fora")));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^\\[Recebimentos\\]")));
        QString erro;
        QVERIFY(!alternarAtivo(3, 2, &erro));
        QCOMPARE(erro, QStringLiteral("Não foi possível ler a conta de recebimento."));
        // Each ignoreMessage covers one message, and alternarAtivo used up the first, so cobrar
        // needs its own.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^\\[Recebimentos\\]")));
        QString codigo, mensagem;
        // The results are compared right after the call with no event loop running, so this
        // failure must reach the callback before cobrar returns.
        RecebimentosLocal::cobrar(nullptr, QStringLiteral("U-5"), QStringLiteral("2026-03"), 100,
            [&](const OrvalisRecebimentos::Resultado& r) {
                codigo = r.erro;
                mensagem = r.mensagem;
            });
        QCOMPARE(codigo, QStringLiteral("conta_nao_lida"));
        QCOMPARE(
            mensagem, QStringLiteral("Não foi possível ler a conta que recebe esta cobrança."));
    }

    // Sem ler quem recebe, o copia-e-cola não vira "vai sem PIX": a fatura do
    // mês não sai sem o código.
    void faturaSemLeituraDaConta_data()
    {
        // Either table is enough to stop the invoice: the first holds the accounts, the second the
        // condominium that quota 5 leads to.
        QTest::addColumn<QString>("tabela");
        QTest::newRow("contas") << "contas_recebimento";
        QTest::newRow("condomínios") << "grupos";
    }
    void faturaSemLeituraDaConta()
    {
        QFETCH(QString, tabela);
        RecebimentosLocal::registrarNosLancamentos({});
        QVERIFY(conta(1, 0, "pix", "escritorio@x.com", 1));
        // Without a recebedor of its own, this account depends on the name stored in grupos, so
        // the code can't be built when that table is unreadable.
        QVERIFY(conta(2, 3, "pix", "cond@x.com", 1));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, "
                                          "id_imovel, id_cota, tipo, valor, valor_pago, "
                                          "vencimento, situacao) VALUES (50, '2026-03', 1, 4, 5, "
                                          "'condominio', '450.00', '0', '2026-03-10', 'aberto')")));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')")));
        Fatura::Pronta p;
        QString erro;
        // Building the invoice once with everything readable proves that it does carry the PIX, so
        // the later NaoLida is due to the rename alone.
        QCOMPARE(Fatura::montar(50, &p, &erro), Fatura::Montagem::Pronta);
        QVERIFY(p.html.contains(QStringLiteral("Pague com PIX")));
        // QString::arg replaces both occurrences of %1, giving for example "grupos RENAME TO
        // grupos_fora".
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^\\[Recebimentos\\]")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[Fatura\\]")));
        QCOMPARE(Fatura::montar(50, &p, &erro), Fatura::Montagem::NaoLida);
        QCOMPARE(erro,
            QStringLiteral("Não foi possível ler a conta que recebe o PIX: a fatura não sai sem "
                           "ele."));
    }

    void contaDaReferencia_data()
    {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<qint64>("conta");
        QTest::newRow("contrato") << "C-12" << qint64(1);
        QTest::newRow("cota") << "U-5" << qint64(2);
        // Unit 6 has id_grupo 0, the same number the office accounts use. The expected 0 ensures
        // that this doesn't hand the charge to office account 1.
        QTest::newRow("cota sem grupo") << "U-7" << qint64(0);
        QTest::newRow("cota que não existe") << "U-99" << qint64(0);
        // The prefix is case sensitive: "u-5" counts as any other reference and goes to the
        // office.
        QTest::newRow("minúscula não é cota") << "u-5" << qint64(1);
    }
    void contaDaReferencia()
    {
        QFETCH(QString, referencia);
        QFETCH(qint64, conta);
        // The QFETCH above declares a local variable named conta that hides the helper, so this->
        // is needed to call it.
        QVERIFY(this->conta(1, 0, "pix", "escritorio@x.com", 1));
        QVERIFY(this->conta(2, 3, "automatica", "cond@x.com", 1));
        QCOMPARE(ContasRecebimento::contaDaReferencia(referencia, OkExigido()).id, conta);
    }

    void resumo_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("pixTipo");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("esperado");
        // With a name, the account type moves into parentheses; without one, as in the next row,
        // the type opens the text. The 11 digits 12345678901 are shown as 123.456.789-01.
        QTest::newRow("cpf") << "Conta do banco"
                             << "pix"
                             << "cpf"
                             << "12345678901"
                             << "Conta do banco (PIX simples) · " + Pix::rotuloTipo(0)
                + " 123.456.789-01";
        QTest::newRow("cnpj automática")
            << ""
            << "automatica"
            << "cnpj"
            << "12345678000190"
            << "PIX com baixa automática · " + Pix::rotuloTipo(1) + " 12.345.678/0001-90";
        // Ten digits don't fill the CPF mask, so the key is shown unchanged instead of being cut
        // into wrong groups.
        QTest::newRow("cpf curto fica como está")
            << ""
            << "pix"
            << "cpf"
            << "1234567890"
            << "PIX simples · " + Pix::rotuloTipo(0) + " 1234567890";
        QTest::newRow("tipo de chave vazio")
            << ""
            << "pix"
            << ""
            << "x@y.z"
            << "PIX simples · " + Pix::rotuloTipo(Pix::tipoDoCodigo("")) + " x@y.z";
        // The key and its type are filled in on purpose: a cash account must not show them.
        QTest::newRow("caixa") << ""
                               << "caixa"
                               << "cpf"
                               << "12345678901"
                               << "Caixa (sem PIX)";
        // An unknown type is described as simple PIX, and an empty key drops the separator and
        // label too.
        QTest::newRow("tipo desconhecido") << "X"
                                           << "outro"
                                           << ""
                                           << ""
                                           << "X (PIX simples)";
    }
    void resumo()
    {
        QFETCH(QString, nome);
        QFETCH(QString, tipo);
        QFETCH(QString, pixTipo);
        QFETCH(QString, chave);
        QFETCH(QString, esperado);
        Conta c;
        // A nonzero id marks an account that exists; the id 0 that contaPadrao returns is summed
        // up as "nenhuma conta".
        c.id = 1;
        c.nome = nome;
        c.tipo = tipo;
        c.pixTipo = pixTipo;
        c.pixChave = chave;
        // These two fields are filled to prove that the summary leaves them out.
        c.recebedor = "Não aparece";
        c.contaServidor = "srv-1";
        QCOMPARE(ContasRecebimento::resumo(c), esperado);
    }

    // Only the value 1 counts as marked: padrao 2 is read as false, while ativo 1 is read as true.
    void lerContaPadraoSoComUm()
    {
        QVERIFY(conta(1, 0, "pix", "a@x.com", 2, 1));
        QSqlQuery q;
        // next() must succeed before lerConta, which reads from the row the query is positioned
        // on.
        QVERIFY(
            q.exec(QStringLiteral("SELECT * FROM contas_recebimento WHERE id = 1")) && q.next());
        const Conta c = lerConta(q);
        QVERIFY(!c.padrao);
        QVERIFY(c.ativo);
        QCOMPARE(c.pixChave, QStringLiteral("a@x.com"));
    }
};

// Generates main and runs the private slots as tests. The .moc include below is needed because the
// Q_OBJECT class is declared in this .cpp rather than in a header.
QTEST_MAIN(TesteContas)
#include "tst_recebimentos_contas.moc"
