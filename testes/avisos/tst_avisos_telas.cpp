/*
 * Drives the list of pending notices, the daily check and the settings box through their real
 * widgets, with the outside world replaced. The clock reads m_agora, the questions are recorded
 * and answered with m_resposta, and the sending goes to a local simulator. For dialogs, a test
 * registers a function with Modais::quandoAbrir before opening; it runs while the dialog is open,
 * does the clicks and closes it. Flags such as visto are checked afterwards, since a dialog that
 * never opened would otherwise pass unnoticed.
 */
#include "Apoio.h"
#include "ApoioAvisos.h"
#include "Avisos.h"
#include "AvisosConfigBox.h"
#include "AvisosView.h"
#include "Caixas.h"
#include "CfgApp.h"
#include "CofreToken.h"
#include "Modais.h"
#include "RelogioDeTeste.h"
#include "Simulador.h"
#include "Temas.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace ApoioAvisos;

namespace {
// The fixed "today" of these tests. Due dates are counted from it, while some expected texts and
// log rows spell out dates around it, so changing it means changing those too.
const QDate kHoje(2026, 3, 10);

// Gives null when the widget is null or has no descendant with that object name and type, so
// renaming a widget in the screens breaks the tests here.
template <typename T> T* filho(QWidget* w, const char* nome)
{
    return w ? w->findChild<T*>(QLatin1String(nome)) : nullptr;
}

// The boxes come in row order, so index 2 is the third notice. Rows must hold a widget in column
// 0; a row that only shows a message has none, and the caller has to rule it out first.
QList<QCheckBox*> marcasDaTabela(QWidget* d)
{
    QList<QCheckBox*> r;
    auto* t = filho<QTableWidget>(d, "tabela");
    for (int i = 0; t && i < t->rowCount(); ++i)
        r << t->cellWidget(i, 0)->findChild<QCheckBox*>();
    return r;
}
} // namespace

// A lista do que sai agora, a conferência do dia e a caixa das configurações,
// pelos seus widgets.
class TstAvisosTelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Started once and shared by the tests of this class, so init has to clear its requests and
    // state.
    std::unique_ptr<Simulador> m_sim;
    // The clock function reads this at each call, so a test moves time forward just by assigning
    // to it.
    QDateTime m_agora;
    QStringList m_perguntas;
    // Index of the button that answers a question. The tests set 0 to accept.
    int m_resposta = 1; // Não

    // Puts three notices in turn: entries 11 to 13, for people 1 to 3, fall due tomorrow, inside
    // the default reminder of 3 days. The notices must also be switched on for them to be sent.
    void tresNaVez()
    {
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(pessoa(i, QStringLiteral("Pessoa %1").arg(i), "p@x.com", "", 1, 0));
            QVERIFY(lancamento(i, 10 + i, 0, "2026-03", kHoje.addDays(1), "100.00"));
        }
    }

private slots:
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
        // Has to be set after initTestCase has started the simulator, whose address it uses.
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        qunsetenv("VINDARA_TESTE_REDE");
        // The first function hands out a fixed token and the second drops what it receives, so the
        // tests need no stored token.
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(), [] { return QStringLiteral("tk"); },
            [](const QString&) {});
        m_sim->limparPedidos();
        m_sim->estado().clear();
        m_agora = QDateTime(kHoje, QTime(10, 0));
        RelogioDeTeste::definir([this] { return m_agora; });
        m_perguntas.clear();
        m_resposta = 1;
        // The answer is read when the question comes up, not now, so a test can change m_resposta
        // between two clicks.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_perguntas << p.texto;
            return m_resposta;
        });
        // This mark of the last day checked lives in QSettings, outside the test database. Left
        // over from another test, it would make conferirFalhasDoDia think the day was already
        // done.
        QSettings().remove(QStringLiteral("avisos/checagem_dia"));
    }

    void cleanup()
    {
        // The order matters: open dialogs are closed first, then a running round is given time to
        // end, and only then do the answers, the clock and the database it may still use go away.
        Modais::cancelarTodos();
        QTRY_VERIFY(!Avisos::rodando());
        Caixas::definirRespondedor({});
        RelogioDeTeste::soltar();
        qunsetenv("VINDARA_TESTE_REDE");
        m_banco.reset();
    }

    void pendentesVazio()
    {
        QVERIFY(ligar());
        bool visto = false;
        Modais::quandoAbrir([&visto](QWidget* d) {
            visto = true;
            QCOMPARE(filho<QLabel>(d, "topo")->text(),
                QStringLiteral("Hoje não há lembrete nem cobrança a mandar, e nenhum aviso ficou "
                               "sem sair."));
            // With nothing to send, the box that marks everything is hidden rather than just
            // disabled.
            QVERIFY(!filho<QCheckBox>(d, "marcarTodos")->isVisible());
            QVERIFY(!filho<QPushButton>(d, "mandar")->isEnabled());
            // Closing the dialog from inside the function is what lets abrirPendentes return.
            static_cast<QDialog*>(d)->reject();
        });
        AvisosView::abrirPendentes(nullptr);
        QVERIFY(visto);
    }

    // The count on the button follows the marks: 3, then 2 after one click, then 3 again. With
    // none marked the number disappears and the button is disabled.
    void pendentesContaOsMarcados()
    {
        QVERIFY(ligar());
        tresNaVez();
        bool visto = false;
        Modais::quandoAbrir([&visto](QWidget* d) {
            visto = true;
            QCOMPARE(filho<QLabel>(d, "topo")->text(),
                QStringLiteral("3 avisos estão na vez. Desmarque quem não deve receber:"));
            auto* botao = filho<QPushButton>(d, "mandar");
            auto* todos = filho<QCheckBox>(d, "marcarTodos");
            QCOMPARE(botao->text(), QStringLiteral("Mandar os marcados (3)"));
            QVERIFY(todos->isChecked());
            const QList<QCheckBox*> m = marcasDaTabela(d);
            QCOMPARE(m.size(), 3);
            // Unmarking a single row must also unmark "marcarTodos", and marking it again must
            // bring that back.
            m[1]->click();
            QCOMPARE(botao->text(), QStringLiteral("Mandar os marcados (2)"));
            QVERIFY(!todos->isChecked());
            m[1]->click();
            QVERIFY(todos->isChecked());
            // It is checked at this point, so the click clears the three rows.
            todos->click();
            QCOMPARE(botao->text(), QStringLiteral("Mandar os marcados"));
            QVERIFY(!botao->isEnabled());
            static_cast<QDialog*>(d)->reject();
        });
        AvisosView::abrirPendentes(nullptr);
        QVERIFY(visto);
    }

    void pendentesEmOutroComputador()
    {
        QVERIFY(ligar());
        tresNaVez();
        // The network is set after the data is ready. The list still opens with the notices, but
        // the reason given by the gate shows up and the button is off.
        Apoio::redeDeTeste("outro");
        bool visto = false;
        Modais::quandoAbrir([&visto](QWidget* d) {
            visto = true;
            QCOMPARE(filho<QLabel>(d, "situacao")->text(),
                QStringLiteral("Não dá para mandar agora: Em rede, os avisos saem só do computador "
                               "responsável (Configurações → Usuários e rede)."));
            QVERIFY(!filho<QPushButton>(d, "mandar")->isEnabled());
            static_cast<QDialog*>(d)->reject();
        });
        AvisosView::abrirPendentes(nullptr);
        QVERIFY(visto);
    }

    void pendentesManda()
    {
        QVERIFY(ligar());
        tresNaVez();
        // Accepts the question that comes before sending; with the default answer nothing would go
        // out.
        m_resposta = 0;
        QString fim;
        Modais::quandoAbrir([&fim](QWidget* d) {
            // Unmarks the third of three, which leaves the 2 that appear in the question, in the
            // final text and in the simulator's requests.
            marcasDaTabela(d)[2]->click();
            filho<QPushButton>(d, "mandar")->click();
            // The sending goes on through the event loop, which this wait keeps turning for up to
            // 20 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(filho<QLabel>(d, "situacao")->text(),
                QStringLiteral("✅ 2 avisos enviados."), 20000);
            QVERIFY(!filho<QPushButton>(d, "mandar")->isEnabled());
            // Reached only if the checks above passed, because a failed one returns from this
            // function. The comparison after the dialog closes relies on that.
            fim = QStringLiteral("ok");
            static_cast<QDialog*>(d)->reject();
        });
        AvisosView::abrirPendentes(nullptr);
        QCOMPARE(fim, QStringLiteral("ok"));
        QCOMPARE(m_perguntas, QStringList{"Mandar os 2 avisos marcados agora?"});
        QCOMPARE(m_sim->pedidosEm("/v1/avisos/").size(), 2);
    }

    // Uma rodada que começa entre a conta e o clique: diz que nada saiu e por quê,
    // e o botão volta quando ela acaba.
    void pendentesRecusadoNaoDizZeroEnviados()
    {
        QVERIFY(ligar());
        tresNaVez();
        m_resposta = 0;
        bool visto = false;
        Modais::quandoAbrir([&visto](QWidget* d) {
            visto = true;
            // Starts the round after the dialog has counted its notices. No events run between
            // this and the click, so the round is still going when the button is pressed.
            Avisos::rodar({}, false);
            QVERIFY(Avisos::rodando());
            filho<QPushButton>(d, "mandar")->click();
            const QString s = filho<QLabel>(d, "situacao")->text();
            QCOMPARE(s,
                QStringLiteral(
                    "Nada saiu: Há avisos saindo agora. Espere um pouco e tente de novo."));
            QVERIFY(!s.contains(QStringLiteral("0 avisos enviados")));
            // A refused sending must leave the marks usable, so the user can try again without
            // reopening the list.
            QVERIFY(marcasDaTabela(d)[0]->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(!Avisos::rodando(), 20000);
            // Waited for separately, since the button may come back a little after the round ends.
            QTRY_VERIFY(filho<QPushButton>(d, "mandar")->isEnabled());
            static_cast<QDialog*>(d)->reject();
        });
        AvisosView::abrirPendentes(nullptr);
        QVERIFY(visto);
    }

    // Walks through two days. The check at 07:30 leaves no mark, so it can still run later; at
    // 08:05 it marks the day even with nothing to report. After that it stays quiet until the next
    // day, and then only once the hour is late enough.
    void conferenciaDoDia()
    {
        QVERIFY(ligar());
        m_agora = QDateTime(kHoje, QTime(7, 30));
        Avisos::conferirFalhasDoDia(nullptr);
        // The gate opens at 7h, but this check starts later, so 07:30 is still too early for it.
        QVERIFY(!QSettings().contains(QStringLiteral("avisos/checagem_dia")));
        m_agora = QDateTime(kHoje, QTime(8, 5));
        Avisos::conferirFalhasDoDia(nullptr);
        QCOMPARE(QSettings().value(QStringLiteral("avisos/checagem_dia")).toString(),
            QStringLiteral("2026-03-10"));
        QVERIFY(m_perguntas.isEmpty());
        // Com dois na vez e uma falha, mas já conferido hoje: nada.
        QVERIFY(pessoa(1, "Ana", "a@x.com", "", 1, 0));
        // Entries 5 and 6 are the two notices that weren't sent. Entry 7 is the failed one, tied
        // to its log row by the reference C-7 and the month 2026-02.
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje, "10.00"));
        QVERIFY(lancamento(1, 6, 0, "2026-03", kHoje, "10.00"));
        QVERIFY(lancamento(1, 7, 0, "2026-02", kHoje.addDays(-3), "10.00"));
        QVERIFY(controle("cobranca", "C-7", "2026-02", "2026-03-09 10:00:00"));
        QVERIFY(
            Apoio::sql("INSERT INTO avisos_log (data_hora, tipo, canal, referencia, competencia, "
                       "id_pessoa, destino, valor, sucesso, detalhe) VALUES ('2026-03-09 "
                       "10:00:00', 'cobranca', 'email', 'C-7', '2026-02', 1, 'a@x.com', 10, 0, "
                       "'caiu')"));
        // There is now something to report, but the mark for this date already exists, so no
        // question may appear.
        Avisos::conferirFalhasDoDia(nullptr);
        QVERIFY(m_perguntas.isEmpty());
        // 08:05 plus one day minus 3 hours. A new date alone isn't enough to ask: the hour counts
        // too.
        m_agora = m_agora.addDays(1).addSecs(-3 * 3600); // dia seguinte, 05:05
        Avisos::conferirFalhasDoDia(nullptr);
        QVERIFY(m_perguntas.isEmpty());
        m_agora = QDateTime(kHoje.addDays(1), QTime(9, 0));
        m_resposta = 1; // Agora não
        Avisos::conferirFalhasDoDia(nullptr);
        QCOMPARE(m_perguntas.size(), 1);
        QVERIFY2(m_perguntas[0].startsWith(
                     QStringLiteral("2 avisos não foram enviados, 1 aviso falhou.")),
            qPrintable(m_perguntas[0]));
    }

    // Uma leitura que falha não vira "nada a mandar": a lista do que sai e a
    // conferência do dia dizem o que não foi lido.
    void leituraQueFalha_data()
    {
        // A failed read of the entries leaves nothing to list and disables sending. A failed read
        // of the log still lets the one notice in turn go out, with a warning in the heading. The
        // daily check reports the failure in both cases.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("topo");
        QTest::addColumn<int>("linhas");
        QTest::addColumn<QString>("conferencia");
        QTest::newRow("lançamentos")
            << "lancamentos"
            << "Não foi possível ler os avisos que sairiam agora." << 0
            << "Não foi possível ler os avisos de hoje para conferir o que não saiu.";
        QTest::newRow("registro dos avisos")
            << "avisos_log"
            << "1 aviso está na vez. Não foi possível ler os avisos que falharam antes. "
               "Desmarque quem não deve receber:"
            << 1 << "Não foi possível ler os avisos que falharam antes.";
    }
    void leituraQueFalha()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, topo);
        QFETCH(int, linhas);
        QFETCH(QString, conferencia);
        QVERIFY(ligar());
        QVERIFY(pessoa(1, "Ana", "a@x.com", "", 1, 0));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje, "10.00"));
        // With the table renamed, the query fails instead of returning no rows, and that is the
        // difference under test.
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        // Lido dentro da caixa e conferido depois de fechá-la.
        bool visto = false;
        // Only copied here, because a check failing inside the function would return before
        // reject() and leave the dialog open.
        QString lido, primeira;
        // -1 can't be a real count, so it shows that the value was never filled in.
        int naTabela = -1, marcas = -1;
        bool mandar = true;
        Modais::quandoAbrir([&](QWidget* d) {
            visto = true;
            lido = filho<QLabel>(d, "topo")->text();
            auto* t = filho<QTableWidget>(d, "tabela");
            naTabela = t->rowCount();
            // A text item in the first cell means the row is a message. Rows of notices carry a
            // check box widget there instead, and only those may go to marcasDaTabela.
            if (t->item(0, 0))
                primeira = t->item(0, 0)->text();
            else
                marcas = int(marcasDaTabela(d).size());
            mandar = filho<QPushButton>(d, "mandar")->isEnabled();
            static_cast<QDialog*>(d)->reject();
        });
        AvisosView::abrirPendentes(nullptr);
        QVERIFY(visto);
        QCOMPARE(lido, topo);
        // The message takes up a row of its own, so the table has 1 row even though 0 notices are
        // expected.
        if (linhas == 0) {
            QCOMPARE(naTabela, 1);
            QCOMPARE(primeira, topo);
        } else {
            QCOMPARE(marcas, linhas);
        }
        QCOMPARE(mandar, linhas > 0);
        // Must be registered before the call. Qt Test also fails the test if this warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral(
                "^\\[Avisos\\] a conferência do dia parou: os avisos não foram lidos$")));
        Avisos::conferirFalhasDoDia(nullptr);
        QCOMPARE(m_perguntas, QStringList{conferencia});
    }

    // Filling in the box from the database isn't an edit by the user, so it must not emit mudou.
    // With nothing stored the defaults show up: off, 3 and 7 days, and 365 for the Pix validity.
    void caixaCarregaSemMudou()
    {
        AvisosConfigBox caixa(nullptr);
        QSignalSpy mudou(&caixa, &AvisosConfigBox::mudou);
        caixa.carregar();
        QCOMPARE(mudou.count(), 0);
        const QMap<QString, QString> v = caixa.valores();
        QCOMPARE(v.value("#avisos_ativo"), QStringLiteral("0"));
        QCOMPARE(v.value("#avisos_lembrete"), QStringLiteral("3"));
        QCOMPARE(v.value("#avisos_cobranca"), QStringLiteral("7"));
        QCOMPARE(v.value("#pix_validade"), QStringLiteral("365"));
        QCOMPARE(caixa.findChild<QLabel*>("situacao")->text(),
            QStringLiteral("Os avisos estão <b>desligados</b>."));
        // Found by position: the first is the reminder and the second the charge, as the suffixes
        // below confirm. Changing the layout may change this order.
        const QList<QSpinBox*> dias = caixa.findChildren<QSpinBox*>();
        QVERIFY(!dias[0]->isEnabled()); // começa só para ler
        caixa.setSomenteLeitura(false);
        dias[0]->setValue(1);
        QCOMPARE(dias[0]->suffix(), QStringLiteral(" dia antes do vencimento"));
        dias[0]->setValue(2);
        QCOMPARE(dias[0]->suffix(), QStringLiteral(" dias antes do vencimento"));
        dias[1]->setValue(1);
        QCOMPARE(dias[1]->suffix(), QStringLiteral(" dia"));
        // One signal for each real change: 3 to 1, 1 to 2, and 7 to 1. Setting a spin box to the
        // value it already has would emit nothing.
        QCOMPARE(mudou.count(), 3);
        QVERIFY(Modais::botao(&caixa, QStringLiteral("Enviar teste..."))->isEnabled());
    }

    // O contato da imobiliária que não foi lido não abre o teste em branco calado.
    void testeSemContatoLido()
    {
        // Without the column the contact can't be read at all, which is different from a contact
        // left empty.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), QStringLiteral("celular")));
        AvisosConfigBox caixa(nullptr);
        caixa.carregar();
        caixa.setSomenteLeitura(false);
        // The returned handle tells later whether the dialog was opened. The warning doesn't
        // replace the dialog: both must appear.
        auto dialogo = Modais::quandoAbrir([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QTest::mouseClick(Modais::botao(&caixa, QStringLiteral("Enviar teste...")), Qt::LeftButton);
        QVERIFY(dialogo->vista);
        QCOMPARE(m_perguntas.size(), 1);
        QVERIFY2(m_perguntas.first().startsWith(QStringLiteral(
                     "Não foi possível ler o celular e o e-mail da imobiliária; preencha para "
                     "onde vai o teste.")),
            qPrintable(m_perguntas.first()));
    }

    // The question tells how many notices would leave today, with its own wording for none, one
    // and several. In the last row one notice exists but can't be read, and the text must say so
    // instead of claiming there is nothing to send.
    void ligarPergunta_data()
    {
        QTest::addColumn<int>("naVez");
        QTest::addColumn<QString>("fora"); // a tabela que não se lê
        QTest::addColumn<QString>("trecho");
        QTest::newRow("nenhum") << 0 << ""
                                << "\n\nHoje não há nada a mandar.";
        QTest::newRow("um") << 1 << ""
                            << "\n\nHoje sairia 1 aviso. Use";
        QTest::newRow("dois") << 2 << ""
                              << "\n\nHoje sairiam 2 avisos. Use";
        QTest::newRow("lançamentos não lidos")
            << 1 << "lancamentos"
            << "\n\nNão foi possível ler os avisos que sairiam hoje.";
    }

    void ligarPergunta()
    {
        QFETCH(int, naVez);
        QFETCH(QString, fora);
        QFETCH(QString, trecho);
        // Stores only the reminder days. The switch stays unset, so the box starts off and the
        // click is a request to turn it on.
        QVERIFY(Apoio::sql("INSERT OR REPLACE INTO cfg_app (chave, valor) VALUES "
                           "('avisos_dias_lembrete', '3')"));
        for (int i = 1; i <= naVez; ++i) {
            QVERIFY(pessoa(i, "P", "p@x.com", "", 1, 0));
            QVERIFY(lancamento(i, 10 + i, 0, "2026-03", kHoje, "10.00"));
        }
        if (!fora.isEmpty())
            QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(fora)));
        AvisosConfigBox caixa(nullptr);
        caixa.setSomenteLeitura(false);
        QSignalSpy mudou(&caixa, &AvisosConfigBox::mudou);
        // Takes the first check box found. Inside this test the name hides the ligar() function
        // used elsewhere.
        auto* ligar = caixa.findChild<QCheckBox*>();
        m_resposta = 1;
        // Refusing must undo the mark without emitting mudou, or the screen would think there is
        // something to save.
        ligar->click();
        QVERIFY(!ligar->isChecked());
        QCOMPARE(mudou.count(), 0);
        QCOMPARE(m_perguntas.size(), 1);
        QVERIFY2(m_perguntas[0].contains(trecho), qPrintable(m_perguntas[0]));
        QVERIFY(m_perguntas[0].endsWith("\n\nLigar os avisos?\n\n(Grava ao clicar em Salvar.)"));
        m_resposta = 0;
        // The refusal left the box unmarked, so this second click asks again, and this time it is
        // accepted.
        ligar->click();
        QVERIFY(ligar->isChecked());
        QCOMPARE(mudou.count(), 1);
        QCOMPARE(caixa.valores().value("#avisos_ativo"), QStringLiteral("1"));
    }

    void caixaAplicaESituacao()
    {
        AvisosConfigBox caixa(nullptr);
        // Stores the values straight away, with the same limits as saving: 40 becomes 15. Text
        // that isn't a number, like "x", becomes 0. A key from another part of the settings, like
        // "#logo", does no harm here.
        caixa.aplicar({{"#avisos_ativo", "1"}, {"#avisos_lembrete", "40"},
            {"#avisos_cobranca", "x"}, {"#logo", "ignorado"}});
        QCOMPARE(Apoio::cfg("avisos_dias_lembrete"), QStringLiteral("15"));
        QCOMPARE(Apoio::cfg("avisos_dias_cobranca"), QStringLiteral("0"));
        auto* situacao = caixa.findChild<QLabel*>("situacao");
        m_agora = QDateTime(kHoje, QTime(23, 0)); // fora da hora: ainda ligados
        caixa.atualizarSituacao();
        // The expected text also goes through legivelNoHtml, so the comparison holds even if that
        // function adjusts the colour.
        QCOMPARE(situacao->text(),
            Temas::legivelNoHtml(QStringLiteral(
                "<span style='color:#2f9e44'><b>✅ Os avisos estão ligados.</b></span>")));
        // Unlike the hour, the network does change the status: at 23:00 the box still said the
        // notices were on, and now it warns that they can't leave from this computer.
        Apoio::redeDeTeste("outro");
        caixa.atualizarSituacao();
        QVERIFY(situacao->text().startsWith(Temas::legivelNoHtml(QStringLiteral(
            "<span style='color:#b08900'><b>⚠ Ligados, mas não saem agora:</b> Em rede"))));
    }
};

QTEST_MAIN(TstAvisosTelas)
#include "tst_avisos_telas.moc"
