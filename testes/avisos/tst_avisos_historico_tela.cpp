/*
 * Drives the "Avisos enviados" window through its own widgets, from the button that opens it to
 * the status text after a send. Requests go to a local simulator, and the confirmation boxes are
 * answered by a responder that stores each question in m_caixas and returns m_resposta. The
 * simulator lasts for the whole class, while database, clock, answers and recorded requests start
 * anew in init. Each test seeds avisos_log first and then passes its checks to abrir, which runs
 * them while the window is open.
 */
#include "Apoio.h"
#include "ApoioAvisos.h"
#include "Avisos.h"
#include "AvisosConfigBox.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "Modais.h"
#include "RelogioDeTeste.h"
#include "Simulador.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace ApoioAvisos;

namespace {

const QDate kHoje(2026, 3, 10);

// Finds a widget by its objectName, so those names are a contract between the window and these
// tests. Returns null when the window is null or has no child of that name and type.
template <typename T> T* filho(QWidget* w, const char* nome)
{
    return w ? w->findChild<T*>(QLatin1String(nome)) : nullptr;
}

// The hour is fixed, so two rows of one test tie on time and the greater id decides which comes
// first. A row is a failure unless sucesso is given.
bool linha(qint64 id, const QString& tipo, const QString& canal, const QString& referencia,
    const QString& destino, int sucesso = 0)
{
    return Apoio::sql(
        QStringLiteral("INSERT INTO avisos_log (id, data_hora, tipo, canal, referencia, "
                       "competencia, id_pessoa, destino, valor, sucesso, detalhe) "
                       "VALUES (?, '2026-03-08 09:00:00', ?, ?, ?, '2026-02', 1, ?, "
                       "80, ?, 'caiu')"),
        {id, tipo, canal, referencia, destino, sucesso});
}

} // namespace

// "Avisos enviados", aberto pelo botão da caixa dos avisos.
class TstAvisosHistoricoTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Simulador> m_sim;
    QList<Caixas::Pedido> m_caixas;
    // What the responder returns for a question: 1 declines, 0 goes ahead with the send.
    int m_resposta = 1;

    // The action must be registered before the click, since it runs when the window opens. A
    // QVERIFY that fails inside acao returns from acao alone, so reject() still closes the window.
    // The flag catches the case where no window opened, in which the checks in acao would never
    // have run.
    void abrir(const std::function<void(QWidget*)>& acao)
    {
        AvisosConfigBox caixa(nullptr);
        bool visto = false;
        Modais::quandoAbrir([&](QWidget* d) {
            visto = true;
            acao(d);
            static_cast<QDialog*>(d)->reject();
        });
        Modais::botao(&caixa, QStringLiteral("Avisos enviados..."))->click();
        QVERIFY(visto);
    }

private slots:
    // Runs once, before the first init. If the simulator does not start, QtTest runs none of the
    // tests, so init uses m_sim without checking it.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }

    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // The simulator's address has to be in place before a test sends anything.
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(), [] { return QStringLiteral("tk"); },
            [](const QString&) {});
        m_sim->limparPedidos();
        RelogioDeTeste::definir([] { return QDateTime(kHoje, QTime(10, 0)); });
        m_caixas.clear();
        m_resposta = 1;
        // Reads m_resposta at the moment of each question, so a test can decline first and accept
        // later in the same window.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return m_resposta;
        });
        QVERIFY(ligar());
        // The markup characters in the name are there for the confirmation text, which must show
        // them escaped. Both charges below fell due on 8 March, two days before the test's today;
        // C-5 is open and C-6 is paid.
        QVERIFY(pessoa(1, "Ana <& Cia>", "ana@x.com", "(48) 98888-0000"));
        QVERIFY(lancamento(1, 5, 0, "2026-02", kHoje.addDays(-2), "80.00"));
        QVERIFY(lancamento(1, 6, 0, "2026-02", kHoje.addDays(-2), "80.00", 0, "pago"));
    }

    void cleanup()
    {
        // The order matters: open windows are cancelled, then the running send is waited for, and
        // only then is the database released, so that no send is left working on a database that
        // is gone.
        Modais::cancelarTodos();
        QTRY_VERIFY(!Avisos::rodando());
        Caixas::definirRespondedor({});
        RelogioDeTeste::soltar();
        m_banco.reset();
    }

    void vazio()
    {
        abrir([](QWidget* d) {
            QCOMPARE(filho<QLabel>(d, "descricao")->text(),
                QStringLiteral("Nenhum aviso foi mandado ainda."));
            QVERIFY(!filho<QPushButton>(d, "mandarDeNovo")->isEnabled());
            QVERIFY(!filho<QPushButton>(d, "mandarSelecionados")->isVisible());
        });
    }

    // O lembrete vencido vai como cobrança; o celular mudou; o nome vai escapado.
    void mandarDeNovoPergunta()
    {
        // The stored number ends in 77770000 and the one on file in 88880000, which is what
        // triggers the warning about the changed phone. The question must show the number on file,
        // since that is where the new send goes.
        QVERIFY(linha(1, "lembrete", "whatsapp", "C-5", "5548977770000"));
        abrir([this](QWidget* d) {
            auto* t = filho<QTableWidget>(d, "tabela");
            QCOMPARE(t->rowCount(), 1);
            t->selectRow(0);
            auto* b = filho<QPushButton>(d, "mandarDeNovo");
            QVERIFY(b->isEnabled());
            b->click();
            QCOMPARE(m_caixas.size(), 1);
            const QString txt = m_caixas[0].texto;
            QVERIFY2(txt.startsWith(QStringLiteral(
                         "Mandar de novo a cobrança de <b>02/2026</b> para <b>Ana &lt;&amp; "
                         "Cia&gt;</b>, por WhatsApp (<b>5548988880000</b>)?")),
                qPrintable(txt));
            QVERIFY(txt.contains(
                QStringLiteral("Como o vencimento já passou, sai como <b>cobrança</b>")));
            QVERIFY(txt.contains(QStringLiteral(
                "<br><br>Atenção: o celular mudou na ficha da pessoa (antes: 5548977770000).")));
            QVERIFY(m_sim->pedidos().isEmpty()); // respondeu Não
            // The first click was declined and sent nothing. The same button now goes ahead, and
            // the result is awaited because the send ends after click() has returned.
            m_resposta = 0;
            b->click();
            QTRY_COMPARE_WITH_TIMEOUT(filho<QLabel>(d, "situacao")->text(),
                QStringLiteral("✅ Aviso mandado de novo (está na primeira linha)."), 20000);
            // The new send is logged as a row of its own, and the old failure stays in the list.
            QCOMPARE(t->rowCount(), 2);
        });
        QCOMPARE(m_sim->pedidosEm("/v1/avisos/whatsapp").size(), 1);
    }

    // Uma leitura que falha não vira "Nenhum aviso…" nem falha "já paga": a
    // lista diz o que não foi lido e não há o que marcar.
    void leituraQueFalha_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<bool>("soFalhas");
        QTest::addColumn<QString>("dito");
        QTest::newRow("registro, todos")
            << "avisos_log" << false << "Não foi possível ler os avisos mandados.";
        QTest::newRow("registro, só as falhas")
            << "avisos_log" << true << "Não foi possível ler os avisos que falharam.";
        // Here the log itself can be read. The list of failures still cannot be built, because it
        // also needs to know which charges are open.
        QTest::newRow("o que está em aberto, só as falhas")
            << "lancamentos" << true << "Não foi possível ler os avisos que falharam.";
    }
    void leituraQueFalha()
    {
        QFETCH(QString, tabela);
        QFETCH(bool, soFalhas);
        QFETCH(QString, dito);
        QVERIFY(linha(1, "cobranca", "email", "C-5", "ana@x.com"));
        // Renaming the table makes the queries on it fail while the connection and the other
        // tables keep working. Both %1 marks receive the same name, as in "avisos_log" to
        // "avisos_log_fora".
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        abrir([&](QWidget* d) {
            auto* so = filho<QCheckBox>(d, "soFalhas");
            QCOMPARE(so->text(), QStringLiteral("Só os que falharam (não lidos)"));
            if (soFalhas)
                so->click();
            QCOMPARE(filho<QLabel>(d, "descricao")->text(), dito);
            auto* t = filho<QTableWidget>(d, "tabela");
            // This one row is the message itself, not the failure seeded above, as the text in its
            // first cell shows. It must not be possible to tick it or send it again.
            QCOMPARE(t->rowCount(), 1);
            QCOMPARE(t->item(0, 0)->text(), dito);
            QVERIFY(!(t->item(0, 2) && (t->item(0, 2)->flags() & Qt::ItemIsUserCheckable)));
            t->selectRow(0);
            QVERIFY(!filho<QPushButton>(d, "mandarDeNovo")->isEnabled());
            QVERIFY(!filho<QPushButton>(d, "mandarSelecionados")->isEnabled());
        });
    }

    // Both rows are failures, so the count is 2, but only C-5 is still open and can be sent. After
    // the send succeeds, C-5 leaves the count and the paid C-6 remains, giving 1.
    void soAsFalhas()
    {
        QVERIFY(linha(1, "cobranca", "email", "C-5", "ana@x.com"));
        QVERIFY(linha(2, "cobranca", "email", "C-6", "ana@x.com"));
        abrir([this](QWidget* d) {
            auto* so = filho<QCheckBox>(d, "soFalhas");
            QCOMPARE(so->text(), QStringLiteral("Só os que falharam (2)"));
            // A marker text, to prove that switching the filter clears the status.
            filho<QLabel>(d, "situacao")->setText("x");
            so->click();
            QCOMPARE(filho<QLabel>(d, "situacao")->text(), QString());
            auto* t = filho<QTableWidget>(d, "tabela");
            QCOMPARE(t->rowCount(), 2);
            // A linha da cobrança paga (C-6, a de id maior vem primeiro) não tem marca.
            QTableWidgetItem* paga = t->item(0, 2);
            QVERIFY(!(paga->flags() & Qt::ItemIsUserCheckable));
            QVERIFY(paga->toolTip().endsWith(QStringLiteral(
                "Esta cobrança já foi paga (ou não está mais em aberto): não há o que mandar.")));
            auto* todos = filho<QCheckBox>(d, "selecionarTodos");
            auto* mandar = filho<QPushButton>(d, "mandarSelecionados");
            QVERIFY(!mandar->isEnabled());
            // Selecting all reaches only the rows that have a box to tick: 1 of 2 here. The box
            // still shows as fully checked, since the paid row does not count against it.
            todos->click();
            QCOMPARE(mandar->text(), QStringLiteral("Mandar os selecionados (1)"));
            QVERIFY(todos->isChecked());
            m_resposta = 0;
            mandar->click();
            QTRY_COMPARE_WITH_TIMEOUT(
                filho<QLabel>(d, "situacao")->text(), QStringLiteral("✅ 1 aviso enviado."), 20000);
            QCOMPARE(so->text(), QStringLiteral("Só os que falharam (1)"));
            so->click();
            QCOMPARE(filho<QLabel>(d, "situacao")->text(), QString());
        });
        // The batch asks once. Had the earlier clicks on the filter or on the select-all box
        // opened a question, the count would be higher.
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY(m_caixas[0].texto.startsWith(QStringLiteral("Mandar de novo o aviso marcado?")));
        QVERIFY(m_caixas[0].texto.contains(QStringLiteral("• Cobrança em aberto de 02/2026 para")));
    }
};

QTEST_MAIN(TstAvisosHistoricoTela)
#include "tst_avisos_historico_tela.moc"
