/*
 * Drives the dialog that links a receiving account to the bank, using real widgets, a local
 * database and a simulated service. A test writes the local account with conta(), prepares the
 * answers with cadastradas() or roteirizar(), and only then creates the dialog, because a linked
 * account is queried from the constructor. After that it waits with esperarSituacao() and reads
 * the label and buttons the user would see. Message boxes are answered by a callback that records
 * them, and the registration dialog is closed by a hook armed before it opens. Account aliases and
 * status texts are also checked without opening the dialog.
 */
#include "Apoio.h"
#include "ApoioRecebimentos.h"
#include "BaixaAutomaticaDialog.h"
#include "CadastroContaDialog.h"
#include "Caixas.h"
#include "ContasRecebimento.h"
#include "Modais.h"
#include "OkExigido.h"
#include "RecebimentosLocal.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ApoioRecebimentos;

namespace {

// Used both to count requests and to script answers; the path of one account is this plus "/77".
const QString prefixoContas = QStringLiteral("/v1/recebimentos/contas");

// Lets the data rows stay as QVariantMap, a type that test columns carry directly, while the
// dialog's function takes a QJsonObject.
QJsonObject json(const QVariantMap& m)
{
    return QJsonObject::fromVariantMap(m);
}

} // namespace

// Each test gets a fresh database, simulator and list of boxes. The office of montarEscritorio()
// is not created here, which leaves account id 1 and group id 3 free for the tests to insert.
class TesteBaixaAutomatica : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Created after the database and destroyed before it.
    std::unique_ptr<Servico> m_servico;
    // Every box shown, in order, as "title|text"; the tests use its size to tell whether a
    // question was asked.
    QStringList m_caixas;
    int m_resposta = 0; // o botão que as caixas de pergunta recebem

    // Valid only between init() and cleanup(), since it dereferences m_servico.
    Simulador& sim() { return *m_servico->sim; }

    // Inserts account 1, of the automatic type. An empty servidor means it is not linked yet, and
    // an empty chave means it has no PIX key.
    static bool conta(const QString& servidor, const QString& nome = QStringLiteral("Banco"),
        qint64 grupo = 0, const QString& chave = QStringLiteral("a@b.com"))
    {
        return Apoio::sql("INSERT INTO contas_recebimento (id, id_grupo, nome, tipo, pix_tipo, "
                          "pix_chave, conta_servidor, padrao, ativo) VALUES (1, ?, ?, "
                          "'automatica', 'email', ?, ?, 1, 1)",
            {grupo, nome, chave, servidor});
    }
    // Replaces the whole list known to the simulator; it does not add to it.
    void cadastradas(const QVariantList& contas)
    {
        sim().estado().insert("recebimentos/contas_cadastradas", contas);
    }
    // Returns the label's source text, tags and escapes included, so the tests can tell "&lt;"
    // from a real tag.
    static QString situacao(BaixaAutomaticaDialog& d)
    {
        return d.findChild<QLabel*>("situacao")->text();
    }
    // Matches the exact caption and also finds hidden buttons. nullptr therefore means that no
    // button has that caption, while a button that is merely unavailable is checked with
    // isHidden() or isEnabled().
    static QPushButton* botao(QWidget* d, const QString& texto)
    {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == texto)
                return b;
        return nullptr;
    }
    // Waits for the "querying" text to go away, so it has to be called once a query has begun;
    // with any other text in the label it returns at once. It says nothing about whether the query
    // succeeded.
    static bool esperarSituacao(BaixaAutomaticaDialog& d)
    {
        return Apoio::esperar(
            [&] { return situacao(d) != QLatin1String("Consultando o servidor..."); });
    }

private slots:
    // The database comes first because Servico asks DbLocal for the data folder while it is being
    // built.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_servico = std::make_unique<Servico>();
        m_caixas.clear();
        m_resposta = 0;
        // Answers in place of the user, so no box blocks the test. It captures this, which is why
        // cleanup() removes it.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p.titulo + QLatin1Char('|') + p.texto;
            return m_resposta;
        });
    }
    // Takes things down in the reverse order of use: dialogs and their hooks first, then the
    // callback, the service, and the database last.
    void cleanup()
    {
        Modais::cancelarTodos();
        Caixas::definirRespondedor({});
        m_servico.reset();
        m_banco.reset();
    }

    void situacoes_data()
    {
        QTest::addColumn<QVariantMap>("conta");
        QTest::addColumn<QString>("texto");
        // 31 days is just outside the warning about the certificate and the row with 30 is just
        // inside it, so the two together fix the limit.
        QTest::newRow("ativa") << QVariantMap{{"status", "ativa"}, {"dias_para_vencer", 31}}
                               << "✔ ativa: os PIX desta conta dão baixa sozinhos";
        // A missing number of days must not be read as zero, which would show the warning.
        QTest::newRow("ativa sem dias")
            << QVariantMap{{"status", "ativa"}} << "✔ ativa: os PIX desta conta dão baixa sozinhos";
        QTest::newRow("vence em 30")
            << QVariantMap{{"status", "ativa"}, {"dias_para_vencer", 30}}
            << "✔ ativa: os PIX desta conta dão baixa sozinhos (⚠ o certificado vence em 30 dias)";
        QTest::newRow("equipe") << QVariantMap{{"status", "aguardando_equipe"}}
                                << "⏳ em análise pela equipe do Vindara (você recebe um e-mail "
                                   "quando for liberada)";
        QTest::newRow("código") << QVariantMap{{"status", "pendente_confirmacao"}}
                                << "✉ falta digitar o código que chegou por e-mail";
        QTest::newRow("erro sem detalhe") << QVariantMap{{"status", "com_erro"}} << "❌ com erro";
        QTest::newRow("erro com detalhe") << QVariantMap{{"status", "com_erro"},
            {"ultimo_erro", "banco fora"}} << "❌ com erro: banco fora";
        QTest::newRow("encerrando") << QVariantMap{{"status", "encerrando"}}
                                    << "encerrando (as cobranças antigas ainda são acompanhadas)";
        QTest::newRow("sem credencial")
            << QVariantMap{{"status", "sem_credencial"}} << "sem certificado";
        // A status the program does not know is shown exactly as received, capitals and underscore
        // included.
        QTest::newRow("desconhecida")
            << QVariantMap{{"status", "Nova_Situacao"}} << "Nova_Situacao";
    }
    void situacoes()
    {
        QFETCH(QVariantMap, conta);
        QFETCH(QString, texto);
        QCOMPARE(BaixaAutomaticaDialog::textoDaSituacao(json(conta)), texto);
    }

    // With no server id there is nothing to query, so the text is ready right after construction
    // and the simulator must have received no request. The two buttons that need a link exist but
    // are hidden.
    void naoLigada()
    {
        QVERIFY(conta(""));
        BaixaAutomaticaDialog d(1, nullptr);
        QVERIFY(situacao(d).startsWith("<b>Ainda não ligada.</b>"));
        QVERIFY(botao(&d, "Ligar no banco..."));
        QVERIFY(botao(&d, "Digitar o código")->isHidden());
        QVERIFY(botao(&d, "Desligar")->isHidden());
        QCOMPARE(sim().pedidos().size(), 0);
        QCOMPARE(d.windowTitle(), QStringLiteral("Baixa automática: Banco"));
    }

    // Sem ler a conta, o diálogo não diz "ainda não ligada" nem deixa ligar.
    void leituraQueFalha()
    {
        QVERIFY(conta("77"));
        // Renaming the table turns the reading into an SQL error, which is different from an
        // account that is not linked. The title then falls back to the plain word "conta".
        QVERIFY(Apoio::sql("ALTER TABLE contas_recebimento RENAME TO contas_recebimento_fora"));
        BaixaAutomaticaDialog d(1, nullptr);
        QCOMPARE(situacao(d), QStringLiteral("Não foi possível ler a conta de recebimento."));
        QVERIFY(!botao(&d, "Ligar no banco...")->isEnabled());
        QVERIFY(botao(&d, "Desligar")->isHidden());
        QCOMPARE(sim().pedidos().size(), 0);
        QCOMPARE(d.windowTitle(), QStringLiteral("Baixa automática: conta"));
    }

    // O ambiente que não se lê não aparece como um dos dois: o campo diz, não se
    // troca, ligar no banco não abre o cadastro num ambiente qualquer, e o
    // guardado fica.
    void ambienteQueNaoLe()
    {
        QVERIFY(conta("77"));
        // Stored before the configuration is hidden, so the end of the test can prove that the
        // dialog did not overwrite it.
        QVERIFY(RecebimentosLocal::definirAmbiente(QStringLiteral("sandbox")));
        QVERIFY(Apoio::esconderConfiguracao());
        BaixaAutomaticaDialog d(1, nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* ambiente = d.findChild<QComboBox*>("ambiente");
        // With no item selected the combo shows its placeholder, so neither environment looks
        // chosen.
        QCOMPARE(ambiente->currentIndex(), -1);
        QCOMPARE(ambiente->placeholderText(), QStringLiteral("não lido"));
        QVERIFY(!ambiente->isEnabled());
        QVERIFY2(situacao(d).startsWith(
                     QStringLiteral("Não foi possível ler o ambiente (teste ou produção): ")),
            qPrintable(situacao(d)));
        // Armed before the click, because a modal dialog would hold the test inside click(). If
        // the registration did open, the hook would close it, and "vista" would be true in the
        // check below.
        auto cadastro = Modais::quandoAbrir([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); },
            nullptr, 5000, &CadastroContaDialog::staticMetaObject);
        botao(&d, "Ligar no banco...")->click();
        QVERIFY(!cadastro->vista);
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY2(m_caixas.first().startsWith(QStringLiteral(
                     "Baixa automática|Não foi possível ler o ambiente (teste ou produção):\n")),
            qPrintable(m_caixas.first()));
        // The configuration has to be back before the next check, or ambiente() would return its
        // "erro: ..." text.
        QVERIFY(Apoio::devolverConfiguracao());
        QCOMPARE(ApoioRecebimentos::ambiente(), QStringLiteral("sandbox"));
        QCOMPARE(sim().pedidos().size(), 0);
    }

    void contaNovaComecaNoTeste()
    {
        QVERIFY(conta(""));
        QCOMPARE(ApoioRecebimentos::ambiente(), QStringLiteral("sandbox"));
        BaixaAutomaticaDialog d(1, nullptr);
        auto* ambiente = d.findChild<QComboBox*>("ambiente");
        // Nothing was stored by this test, so "sandbox" is what an account without a server id
        // starts with.
        QCOMPARE(ambiente->currentData().toString(), QStringLiteral("sandbox"));
        QCOMPARE(ambiente->itemText(0), QStringLiteral("Teste (sandbox do banco)"));
        // Passar para produção pergunta antes; "Não" fica no teste.
        m_resposta = 1;
        ambiente->setCurrentIndex(ambiente->findData(QStringLiteral("producao")));
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY2(m_caixas.first().startsWith("Ambiente|Passar para Produção?"),
            qPrintable(m_caixas.first()));
        // After the refusal the combo itself has to go back to the test environment, not just the
        // stored value, or the screen would show a choice that was not made.
        QCOMPARE(ambiente->currentData().toString(), QStringLiteral("sandbox"));
        QCOMPARE(ApoioRecebimentos::ambiente(), QStringLiteral("sandbox"));
        m_resposta = 0;
        ambiente->setCurrentIndex(ambiente->findData(QStringLiteral("producao")));
        // The count goes from 1 to 2: the earlier refusal is not remembered, and the question is
        // asked again.
        QCOMPARE(m_caixas.size(), 2);
        QCOMPARE(ApoioRecebimentos::ambiente(), QStringLiteral("producao"));
        // De volta ao teste não pergunta.
        ambiente->setCurrentIndex(ambiente->findData(QStringLiteral("sandbox")));
        QCOMPARE(m_caixas.size(), 2);
        QCOMPARE(ApoioRecebimentos::ambiente(), QStringLiteral("sandbox"));
    }

    void ligadaEAchada()
    {
        QVERIFY(conta("77"));
        // The service sends the id as the number 77 while the database holds the text "77", and
        // the two must match. The holder's name contains a tag to prove that it is escaped in the
        // label, and the pending change is what makes the code button appear.
        cadastradas({QVariantMap{{"conta_id", 77}, {"ambiente", "producao"}, {"status", "ativa"},
            {"titular", "Imobiliária <X>"}, {"documento", "12.345"},
            {"pendente", QVariantMap{{"status", "pendente_confirmacao"}}}}});
        BaixaAutomaticaDialog d(1, nullptr);
        QVERIFY(esperarSituacao(d));
        QCOMPARE(situacao(d),
            QStringLiteral("<b>✔ ativa: os PIX desta conta dão baixa sozinhos</b> — conta nº 77"
                           "<br>Titular: Imobiliária &lt;X&gt; (12.345)<br>Troca de certificado "
                           "em andamento: falta o código do e-mail."));
        QVERIFY(!botao(&d, "Digitar o código")->isHidden());
        QVERIFY(!botao(&d, "Desligar")->isHidden());
        QVERIFY(botao(&d, "Trocar certificado..."));
        // This test stores no environment either, yet a linked account is queried in production,
        // unlike the new account that starts in the sandbox.
        QCOMPARE(sim().pedidosEm(prefixoContas).first().consulta.queryItemValue("ambiente"),
            QStringLiteral("producao"));

        // Outro ambiente: grava a configuração e consulta de novo.
        auto* ambiente = d.findChild<QComboBox*>("ambiente");
        // The simulator knows account 77 only in production, so the second query succeeds but does
        // not find it. The code button must then disappear, since the pending change is no longer
        // known.
        ambiente->setCurrentIndex(ambiente->findData(QStringLiteral("sandbox")));
        QCOMPARE(ApoioRecebimentos::ambiente(), QStringLiteral("sandbox"));
        QVERIFY(esperarSituacao(d));
        QVERIFY2(situacao(d).contains("mas o servidor não a encontrou neste ambiente"),
            qPrintable(situacao(d)));
        QVERIFY(botao(&d, "Digitar o código")->isHidden());
    }

    void idDoServicoEscapado()
    {
        QVERIFY(conta("<b>9</b>"));
        // Scripted before the dialog exists, because its constructor sends the query. The answer
        // carries tags in the error details, and the local id has them too, so both routes into
        // the label are checked for escaping.
        sim().roteirizar(
            prefixoContas, Simulador::Resposta::json({{"erro", "x<y"}, {"detalhes", "<i>"}}, 500));
        BaixaAutomaticaDialog d(1, nullptr);
        QVERIFY(esperarSituacao(d));
        QCOMPARE(situacao(d),
            QStringLiteral("Ligada (conta nº &lt;b&gt;9&lt;/b&gt; no servidor). Não consegui "
                           "consultar a situação agora: Erro no servidor (código 500).\n\n"
                           "Detalhe: &lt;i&gt;"));
        QVERIFY(botao(&d, "Digitar o código")->isHidden());
        // A failed query does not undo the link: the account can still be turned off.
        QVERIFY(!botao(&d, "Desligar")->isHidden());
    }

    // The group's name, trimmed, wins when there is one. Otherwise the alias is "Aluguéis - " plus
    // the account's name, or just "Aluguéis" when that is empty too, and the result has at most 40
    // characters.
    void apelidos_data()
    {
        QTest::addColumn<qint64>("grupo");
        QTest::addColumn<QString>("nomeGrupo");
        QTest::addColumn<QString>("nomeConta");
        QTest::addColumn<QString>("apelido");
        QTest::newRow("condomínio") << qint64(3) << "  Residencial Ipê  "
                                    << "C"
                                    << "Residencial Ipê";
        QTest::newRow("condomínio sem nome") << qint64(3) << "  "
                                             << "Conta"
                                             << "Aluguéis - Conta";
        QTest::newRow("escritório") << qint64(0) << ""
                                    << "Banco"
                                    << "Aluguéis - Banco";
        QTest::newRow("escritório sem nome") << qint64(0) << ""
                                             << ""
                                             << "Aluguéis";
        QTest::newRow("longo") << qint64(3) << QString(45, 'g') << "" << QString(40, 'g');
        // The prefix counts towards the limit: it takes 11 characters, so 29 of the 45 letters
        // remain.
        QTest::newRow("composto longo")
            << qint64(0) << "" << QString(45, 'c') << ("Aluguéis - " + QString(45, 'c')).left(40);
    }
    void apelidos()
    {
        QFETCH(qint64, grupo);
        QFETCH(QString, nomeGrupo);
        QFETCH(QString, nomeConta);
        QFETCH(QString, apelido);
        // Group 3 is inserted in every row, but it matters only to those whose account belongs to
        // it; the office rows use group 0.
        QVERIFY(Apoio::sql(
            "INSERT INTO grupos (id, tipo, nome) VALUES (3, 'condominio', ?)", {nomeGrupo}));
        QVERIFY(conta("", nomeConta, grupo));
        QCOMPARE(ContasRecebimento::apelido(1, OkExigido()), apelido);
    }

    void ligarSemChave()
    {
        QVERIFY(conta("", "Banco", 0, ""));
        BaixaAutomaticaDialog d(1, nullptr);
        // ligar() has to return after the warning. No hook is armed here to close a registration
        // dialog.
        d.ligar(false);
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY(
            m_caixas.first().startsWith("Baixa automática|Preencha antes a chave PIX desta conta"));
    }

    // O cadastro no banco abre com a conta; fechado sem id novo, nada muda e a
    // situação é consultada de novo.
    void cadastroFechadoSemIdNovo()
    {
        QVERIFY(conta("77"));
        BaixaAutomaticaDialog d(1, nullptr);
        QVERIFY(esperarSituacao(d));
        // Counted after the first query has been answered, so that the one made after closing can
        // be recognised as exactly one more.
        const int consultas = sim().pedidosEm(prefixoContas).size();
        QString titulo;
        // Armed before ligar(), which would otherwise stay inside the modal dialog. The title is
        // read before the rejection and shows the alias, not the bare account name.
        auto aberta = Modais::quandoAbrir(
            [&titulo](QWidget* w) {
                titulo = w->windowTitle();
                qobject_cast<QDialog*>(w)->reject();
            },
            nullptr, 5000, &CadastroContaDialog::staticMetaObject);
        d.ligar(true);
        QVERIFY(aberta->vista);
        QCOMPARE(titulo, QStringLiteral("Baixa automática: Aluguéis - Banco"));
        QCOMPARE(ContasRecebimento::conta(1, OkExigido()).contaServidor, QStringLiteral("77"));
        QVERIFY(
            Apoio::esperar([&] { return sim().pedidosEm(prefixoContas).size() == consultas + 1; }));
        Modais::cancelarTodos();
    }

    // An empty status serves as a switch for the refusal row. "depois" is the server id the local
    // account must end with: empty when unlinked, "77" when the bank refused.
    void desligar_data()
    {
        QTest::addColumn<QString>("status"); // situação no serviço; "" = recusa 500
        QTest::addColumn<bool>("fecharAntes");
        QTest::addColumn<QString>("depois");
        QTest::newRow("desligada") << "ativa" << false << "";
        QTest::newRow("já desativada") << "desativada" << false << "";
        QTest::newRow("recusa") << "" << false << "77";
        QTest::newRow("janela fechada antes da resposta") << "ativa" << true << "";
    }
    void desligar()
    {
        QFETCH(QString, status);
        QFETCH(bool, fecharAntes);
        QFETCH(QString, depois);
        QVERIFY(conta("77"));
        cadastradas(
            {QVariantMap{{"conta_id", "77"}, {"ambiente", "producao"}, {"status", status}}});
        // Held by pointer so that one row can destroy the dialog while its request is still on the
        // way.
        auto d = std::make_unique<BaixaAutomaticaDialog>(1, nullptr);
        QVERIFY(esperarSituacao(*d));
        if (status.isEmpty())
            sim().roteirizar(
                prefixoContas + "/77", Simulador::Resposta::json({{"erro", "banco_recusou"}}, 502));
        // The delay keeps the answer pending until the dialog is gone. The local id must be
        // cleared all the same, so storing the result cannot depend on the window being open.
        if (fecharAntes) {
            Simulador::Resposta lenta = Simulador::Resposta::json({{"status", "encerrando"}});
            lenta.atrasoMs = 300;
            sim().roteirizar(prefixoContas + "/77", lenta);
        }
        // Não: nada acontece.
        m_resposta = 1;
        d->desligar();
        QCOMPARE(m_servico->pedidos("DELETE", prefixoContas), 0);
        m_resposta = 0;
        d->desligar();
        if (fecharAntes)
            d.reset();
        // Exactly one DELETE also confirms that the first attempt, answered "no", sent none.
        QVERIFY(Apoio::esperar([&] { return m_servico->pedidos("DELETE", prefixoContas) == 1; }));
        QVERIFY(Apoio::esperar([&] {
            // In the refusal row the id is "77" from the start, so this comparison alone would
            // pass before the answer came. That row also waits for the third box: two questions,
            // one for each attempt, and then the error message.
            return ContasRecebimento::conta(1, OkExigido()).contaServidor == depois
                && (status.isEmpty() ? m_caixas.size() == 3 : true);
        }));
        // The remaining checks read the dialog's widgets, so the row that destroyed it ends here.
        if (!d)
            return;
        QVERIFY(esperarSituacao(*d));
        if (depois.isEmpty())
            QVERIFY(situacao(*d).startsWith("<b>Ainda não ligada.</b>"));
        else
            QCOMPARE(m_caixas.last(),
                QStringLiteral("Desligar a baixa automática|O banco recusou a operação."));
        // The button must be usable again after success and after refusal, so that another attempt
        // is possible.
        QVERIFY(botao(d.get(), "Desligar")->isEnabled());
    }
};

// The dialogs need a full widget application, which this macro creates.
QTEST_MAIN(TesteBaixaAutomatica)
#include "tst_recebimentos_baixa_automatica.moc"
