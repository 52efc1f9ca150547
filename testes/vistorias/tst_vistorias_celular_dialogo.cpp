/*
 * Checks the link dialog and the editor's reactions to fetches, with emphasis on what the user is
 * asked and told when things succeed, fail or overlap. A test queues the answers for the message
 * boxes, scripts slow or failing replies in the simulator, acts on a button or check box, and then
 * compares the recorded boxes, labels, requests and saved session. The editor fetches by itself
 * soon after opening, so tests that script a fetch wait for that first one before doing so.
 * Cleanup waits for any fetch still running before the database goes away.
 */
#include "ApoioVistorias.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "Modais.h"
#include "OkExigido.h"
#include "Simulador.h"
#include "Temas.h"
#include "Usuarios.h"
#include "VistoriaCampo.h"
#include "VistoriaCelularDialog.h"
#include "VistoriaDialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using Apoio::valor;

namespace {

using Modais::botao;

// Shared by the tests of closing and concluding, where it stands alone or after the summary of the
// last fetch.
const QString encerrado = QStringLiteral("✅ O link do celular foi encerrado.");

// O resumo de uma entrada com que o editor abre.
QString dicaDoResumo()
{
    // The expected text passes through the same Temas function as the editor's label, so the
    // comparison does not depend on the colours the theme gives.
    return Temas::legivelNoHtml(QStringLiteral(
        "<span style='color:gray'>Marque o estado de cada item; o nome e a observação se "
        "mudam com dois cliques. Dois cliques numa foto abrem ela grande.</span>"));
}

} // namespace

// A janela "Vistoria pelo celular" e as respostas das buscas do editor, contra
// o serviço simulado em 127.0.0.1.
class TstVistoriasCelularDialogo : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    QList<Caixas::Pedido> m_caixas;
    // Answers for the coming boxes, taken from the front: 0 is yes and 1 is no. When the list runs
    // out the answer is 0.
    QList<int> m_respostas;
    qint64 m_id = 0;

    QString codigo() { return VistoriaCampo::carregarSessao(m_id, OkExigido()).codigo; }
    // Gives the service path of the current link, with resto added at the end. The code comes from
    // the saved session, so call it while the link exists and keep the result if it is needed
    // after closing.
    QString caminho(const QString& resto = {})
    {
        return QStringLiteral("/v1/vistorias/campo/") + codigo() + resto;
    }
    // Creates a link valid for 3 days and waits for the reply. It returns false both when the wait
    // runs out and when the service refuses, so the caller can check it with a single QVERIFY.
    bool criarLink()
    {
        bool fim = false, deu = false;
        VistoriaCampo::criar(m_id, 3, [&](bool ok, const QString&) {
            deu = ok;
            fim = true;
        });
        return Apoio::esperar([&] { return fim; }) && deu;
    }
    // Counts recorded requests whose method and whole path are equal to the given ones. A GET on
    // the bare link path is thus counted apart from one that ends in "/lancamentos".
    int pedidos(const QByteArray& metodo, const QString& c)
    {
        int n = 0;
        for (const Simulador::Pedido& p : m_sim->pedidos())
            n += p.metodo == metodo && p.caminho == c;
        return n;
    }
    bool esperarAPrimeiraBusca() { return ApoioVistorias::esperarAPrimeiraBusca(*m_sim, codigo()); }
    // Makes the next fetches of the list fail with 503, one by default; after that the simulator
    // answers normally again. Call it once the editor's first fetch is over, or that one uses up
    // the failure.
    void falharBusca(int vezes = 1)
    {
        m_sim->roteirizar(
            caminho(QStringLiteral("/lancamentos")), Simulador::Resposta::json({}, 503), vezes);
    }

private slots:
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_sim->limparRoteiro();
        // The simulator is shared by all tests and several of them count requests, so each starts
        // with an empty record.
        m_sim->limparPedidos();
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(),
            [] { return QStringLiteral("tk-vistorias"); }, [](const QString&) {});
        m_caixas.clear();
        m_respostas.clear();
        // The box is recorded before it is answered, so a test can inspect it even if the answer
        // sets off further boxes.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return m_respostas.isEmpty() ? 0 : m_respostas.takeFirst();
        });
        Usuarios::definirAtual(ApoioVistorias::usuario(2));
        QVERIFY(ApoioVistorias::contrato(5, 50));
        m_id = Vistorias::criar(5, QStringLiteral("entrada"));
        QVERIFY(m_id > 0);
    }
    void cleanup()
    {
        // A fetch that is still running would answer after the database, the user and the
        // responder are gone, so it must end first.
        QTRY_VERIFY(!VistoriaCampo::recebendo());
        Caixas::definirRespondedor({});
        Usuarios::sair();
        m_banco.reset();
    }

    // De 1 a 30 dias, 7 de saída; os dias chegam ao serviço como a validade.
    // Sem link só a linha de criar; com ele, o QR, a situação e os cinco botões.
    void criarComOsDias()
    {
        VistoriaDialog d(nullptr, m_id);
        VistoriaCelularDialog j(&d, m_id);
        auto* dias = j.findChild<QSpinBox*>(QStringLiteral("dias"));
        QCOMPARE(dias->value(), 7);
        QCOMPARE(dias->minimum(), 1);
        QCOMPARE(dias->maximum(), 30);
        // 45 is above the limit, and the field brings it down to 30 instead of refusing it.
        dias->setValue(45);
        QCOMPARE(dias->value(), 30);
        dias->setValue(12);
        const QStringList link{QStringLiteral("Mandar pelo meu WhatsApp"),
            QStringLiteral("Copiar o link"), QStringLiteral("Mandar as mudanças"),
            QStringLiteral("Buscar agora"), QStringLiteral("Encerrar o celular")};
        auto* criar = botao(&j, QStringLiteral("Criar o link do celular"));
        QVERIFY(criar->isVisibleTo(&j));
        for (const QString& t : link)
            QVERIFY2(!botao(&j, t)->isVisibleTo(&j), qPrintable(t));
        QVERIFY(!j.findChild<QLabel*>(QStringLiteral("qr"))->isVisibleTo(&j));
        QVERIFY(botao(&j, QStringLiteral("Fechar"))->isVisibleTo(&j));

        // Taken before the click, as the starting point for measuring the validity.
        const QDateTime antes = QDateTime::currentDateTimeUtc();
        criar->click();
        // Disabled while the request is out, so a second click cannot create another link.
        QVERIFY(!criar->isEnabled());
        QTRY_VERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
        QTRY_VERIFY(criar->isEnabled());
        const QDateTime expira = QDateTime::fromString(
            VistoriaCampo::carregarSessao(m_id, OkExigido()).expiraEm, Qt::ISODateWithMs);
        QVERIFY(expira.isValid());
        // 12 days are 1,036,800 seconds. The expiry may differ from that by less than 10 minutes,
        // which leaves room for the time the request takes and for rounding.
        QVERIFY2(qAbs(antes.secsTo(expira) - 12 * 86400) < 600, qPrintable(expira.toString()));
        QVERIFY(!criar->isVisibleTo(&j));
        for (const QString& t : link)
            QVERIFY2(botao(&j, t)->isVisibleTo(&j), qPrintable(t));
        QVERIFY(j.findChild<QLabel*>(QStringLiteral("qr"))->isVisibleTo(&j));
        QVERIFY(j.findChild<QLabel*>(QStringLiteral("validade"))
                    ->text()
                    .startsWith(QStringLiteral("Vale até <b>")));
        // A situação do link responde antes de o teste acabar.
        QTRY_VERIFY(j.findChild<QLabel*>(QStringLiteral("validade"))
                        ->text()
                        .contains(QStringLiteral("O celular ainda não abriu o link.")));
        // A situação do link responde antes de o teste acabar.
        QTRY_VERIFY(j.findChild<QLabel*>(QStringLiteral("validade"))
                        ->text()
                        .contains(QStringLiteral("O celular ainda não abriu o link.")));
        QVERIFY(m_caixas.isEmpty());
    }

    // Sem a linha do link lida, o editor e a janela do celular não dizem que não
    // há link nem oferecem outro: dizem que não leram.
    void linkQueNaoLe()
    {
        QVERIFY(criarLink());
        // Renaming the table makes the query itself fail, which is different from a query that
        // finds no row. The windows have to tell the two cases apart.
        QVERIFY(Apoio::sql("ALTER TABLE vistoria_campo RENAME TO vistoria_campo_fora"));
        const QString naoLido = QStringLiteral(
            "Não foi possível ler o link do celular desta vistoria. Tente de novo.");
        VistoriaDialog d(nullptr, m_id);
        const QString noEditor = d.findChild<QLabel*>(QStringLiteral("celular"))->text();
        QVERIFY2(noEditor.contains(naoLido), qPrintable(noEditor));
        VistoriaCelularDialog j(&d, m_id);
        // Creating a second link while the first may still be open is what must not be offered
        // here.
        QVERIFY(!botao(&j, QStringLiteral("Criar o link do celular"))->isVisibleTo(&j));
        auto* validade = j.findChild<QLabel*>(QStringLiteral("validade"));
        QVERIFY(validade->isVisibleTo(&j));
        QCOMPARE(validade->text(), naoLido);
        QVERIFY(m_caixas.isEmpty());
        // Puts the table back under its name before the windows close and cleanup runs.
        QVERIFY(Apoio::sql("ALTER TABLE vistoria_campo_fora RENAME TO vistoria_campo"));
    }

    void criarQueFalhaAvisa()
    {
        // Tudo do serviço falha, também o que sobrou de um teste anterior.
        m_sim->roteirizar(
            QStringLiteral("/v1/vistorias/campo"), Simulador::Resposta::json({}, 503), -1);
        VistoriaDialog d(nullptr, m_id);
        VistoriaCelularDialog j(&d, m_id);
        auto* criar = botao(&j, QStringLiteral("Criar o link do celular"));
        criar->click();
        // The failure arrives with the reply, so the box is waited for, not expected right after
        // the click.
        QTRY_COMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Celular"));
        QCOMPARE(m_caixas.first().icone, QMessageBox::Warning);
        // The button comes back after the failure so that creation can be tried again, and no
        // half-made session is left behind.
        QVERIFY(criar->isEnabled() && criar->isVisibleTo(&j));
        QVERIFY(!VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
    }

    // Abrir a janela com o link manda o pacote de novo, sem uma palavra, dê
    // certo ou não; "Mandar as mudanças" diz como foi.
    void mandarDeNovo_data()
    {
        // Status 0 means that no reply is scripted and the simulator accepts the package.
        QTest::addColumn<int>("status");
        QTest::newRow("aceito") << 0;
        QTest::newRow("recusado") << 503;
    }
    void mandarDeNovo()
    {
        QFETCH(int, status);
        QVERIFY(criarLink());
        const QString pacote = caminho(QStringLiteral("/pacote"));
        // The refusal is scripted twice: once for the silent sending when the dialog opens, once
        // for the click on the button.
        if (status)
            m_sim->roteirizar(pacote, Simulador::Resposta::json({}, status), 2);
        // Drops the requests made while creating the link, so the counts below start at the
        // opening of the windows.
        m_sim->limparPedidos();
        VistoriaDialog d(nullptr, m_id);
        VistoriaCelularDialog j(&d, m_id);
        QTRY_COMPARE(pedidos("PUT", pacote), 1);
        // The line break appears once the link's situation has been added to the text. Waiting for
        // it gives the opening time to finish before checking that no box came up.
        QTRY_VERIFY(j.findChild<QLabel*>(QStringLiteral("validade"))->text().contains("<br>"));
        QVERIFY(m_caixas.isEmpty());

        botao(&j, QStringLiteral("Mandar as mudanças"))->click();
        QTRY_COMPARE(m_caixas.size(), 1);
        // One silent PUT from the opening plus one from the button make 2.
        QCOMPARE(pedidos("PUT", pacote), 2);
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Celular"));
        if (status) {
            QCOMPARE(m_caixas.first().icone, QMessageBox::Warning);
        } else {
            QCOMPARE(m_caixas.first().icone, QMessageBox::Information);
            QCOMPARE(m_caixas.first().texto,
                QStringLiteral("✅ Mandado. O celular vê a versão nova na próxima vez que abrir "
                               "(ou recarregar) a página."));
        }
        // Neither outcome of sending affects the link.
        QVERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
    }

    // Não muda nada; Sim com a busca falhando pergunta de novo, e o Não guarda o link.
    void encerrar_data()
    {
        // The list holds one answer for each question expected. With {0, 1} the user agrees to
        // close, the fetch fails, and the second question is refused, so the link stays.
        QTest::addColumn<QList<int>>("respostas");
        QTest::addColumn<bool>("buscaFalha");
        QTest::addColumn<bool>("fecha");
        QTest::addColumn<QString>("fim");
        QTest::newRow("não") << QList<int>{1} << false << false << "";
        QTest::newRow("sim") << QList<int>{0} << false << true
                             << VistoriaCampo::resumo({}) + "\n\n" + encerrado;
        QTest::newRow("busca falha, não") << QList<int>{0, 1} << true << false << "";
        // Nothing was fetched in this case, so the final box has the closing sentence without a
        // summary before it.
        QTest::newRow("busca falha, sim") << QList<int>{0, 0} << true << true << encerrado;
    }
    void encerrar()
    {
        QFETCH(QList<int>, respostas);
        QFETCH(bool, buscaFalha);
        QFETCH(bool, fecha);
        QFETCH(QString, fim);
        QVERIFY(criarLink());
        // Stored while the session exists, because the code can no longer be read from it after
        // closing.
        const QString c = caminho();
        VistoriaDialog d(nullptr, m_id);
        // Otherwise the editor's own fetch could take the single 503 meant for the closing.
        QVERIFY(esperarAPrimeiraBusca());
        if (buscaFalha)
            falharBusca();
        VistoriaCelularDialog j(&d, m_id);
        m_respostas = respostas;
        botao(&j, QStringLiteral("Encerrar o celular"))->click();
        // Checked without waiting: the question is asked within the click itself, before anything
        // goes to the service.
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Encerrar o celular"));
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral("Buscar o que falta e encerrar o link do celular?\n\nDepois disso o "
                           "link não abre mais e o servidor apaga tudo o que guardava desta "
                           "vistoria."));
        if (buscaFalha) {
            // The second question depends on the failed reply, so it comes later.
            QTRY_VERIFY(m_caixas.size() >= 2);
            QCOMPARE(m_caixas.at(1).titulo, QStringLiteral("Celular"));
            QVERIFY2(m_caixas.at(1).texto.endsWith(
                         QStringLiteral("\n\nEncerrar mesmo assim? O que não chegou se perde.")),
                qPrintable(m_caixas.at(1).texto));
        }
        if (fecha) {
            QTRY_VERIFY(!VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
            QTRY_COMPARE(m_caixas.last().texto, fim);
            QCOMPARE(m_caixas.last().icone, QMessageBox::Information);
            QVERIFY(botao(&j, QStringLiteral("Criar o link do celular"))->isVisibleTo(&j));
            QVERIFY(d.findChild<QLabel*>(QStringLiteral("celular"))->text().isEmpty());
        } else {
            // Waits for the end of the fetch, if one was started; until then a late box or request
            // could be missed.
            QTRY_VERIFY(!VistoriaCampo::recebendo());
            QCOMPARE(m_caixas.size(), respostas.size());
            QVERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
            // The link is still there locally, and the service was never asked to delete it.
            QCOMPARE(pedidos("DELETE", c), 0);
        }
    }

    // O serviço já esqueceu o link: encerrar conta como encerrado.
    void encerrarLinkEsquecido()
    {
        QVERIFY(criarLink());
        m_sim->estado().remove(QStringLiteral("vistoria_campo/") + codigo());
        VistoriaDialog d(nullptr, m_id);
        VistoriaCelularDialog j(&d, m_id);
        // Two yes answers: one for the closing, and one in case the fetch from the forgotten link
        // leads to the second question.
        m_respostas = {0, 0};
        botao(&j, QStringLiteral("Encerrar o celular"))->click();
        QTRY_VERIFY(!VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
        QTRY_VERIFY(!m_caixas.isEmpty() && m_caixas.last().texto.endsWith(encerrado));
    }

    // Marcar "Vistoria concluída" com o link aberto pergunta; Sim busca e
    // encerra, e a falha da busca deixa o link aberto. Concluída sempre.
    void concluir_data()
    {
        // The columns say whether a link exists, how the question is answered, whether the fetch
        // fails, and whether the session must still exist at the end.
        QTest::addColumn<bool>("comLink");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("buscaFalha");
        QTest::addColumn<bool>("linkFica");
        QTest::newRow("sem link") << false << 0 << false << false;
        QTest::newRow("sim") << true << 0 << false << false;
        QTest::newRow("não") << true << 1 << false << true;
        // The user says yes here, but a failed fetch stops the closing: what the phone sent would
        // otherwise be lost.
        QTest::newRow("busca falha") << true << 0 << true << true;
    }
    void concluir()
    {
        QFETCH(bool, comLink);
        QFETCH(int, resposta);
        QFETCH(bool, buscaFalha);
        QFETCH(bool, linkFica);
        if (comLink)
            QVERIFY(criarLink());
        VistoriaDialog d(nullptr, m_id);
        if (comLink)
            QVERIFY(esperarAPrimeiraBusca());
        if (buscaFalha)
            falharBusca();
        // Clears the record after the first fetch, so that answering no can be checked as zero
        // requests.
        m_sim->limparPedidos();
        m_respostas = {resposta};
        d.findChild<QCheckBox*>()->setChecked(true);
        // The flag is already in the database when setChecked returns, whatever the answer was and
        // before any fetch has come back.
        QCOMPARE(valor("SELECT concluida FROM vistorias WHERE id = ?", {m_id}).toInt(), 1);
        // With no link there is nothing to ask, so no box may appear.
        if (!comLink) {
            QCOMPARE(m_caixas.size(), 0);
            return;
        }
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Vistoria concluída"));
        QCOMPARE(m_caixas.first().texto,
            QStringLiteral("Esta vistoria ainda está aberta no celular.\n\nBuscar agora o que o "
                           "vistoriador mandou e encerrar o link do celular?"));
        if (resposta == 1) {
            QCOMPARE(m_caixas.size(), 1);
            QCOMPARE(m_sim->pedidos().size(), 0);
        } else {
            // The first box was the question; the second reports the outcome and comes when the
            // fetch and the closing are over.
            QTRY_COMPARE(m_caixas.size(), 2);
            QCOMPARE(m_caixas.at(1).titulo, QStringLiteral("Celular"));
            if (buscaFalha) {
                QCOMPARE(m_caixas.at(1).icone, QMessageBox::Warning);
                QVERIFY(m_caixas.at(1).texto.endsWith(
                    QStringLiteral("\n\nO link do celular continua aberto.")));
            } else {
                QCOMPARE(m_caixas.at(1).icone, QMessageBox::Information);
                QCOMPARE(m_caixas.at(1).texto, VistoriaCampo::resumo({}) + "\n\n" + encerrado);
                QVERIFY(d.findChild<QLabel*>(QStringLiteral("celular"))->text().isEmpty());
            }
        }
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).existe, linkFica);
    }

    // Fechado o editor durante a busca da conclusão, nada mais acontece: o link fica.
    void concluirComOEditorFechado()
    {
        QVERIFY(criarLink());
        // Allocated with new so that the test can destroy the editor halfway through the fetch.
        auto* d = new VistoriaDialog(nullptr, m_id);
        QVERIFY(esperarAPrimeiraBusca());
        Simulador::Resposta lenta = Simulador::Resposta::json(
            {{QStringLiteral("lancamentos"), QVariantList{}}, {QStringLiteral("mais"), false}});
        // The 300 ms hold the reply back long enough for the editor to be deleted first. The reply
        // itself is a valid empty list, so a failure cannot be the reason why the link stays.
        lenta.atrasoMs = 300;
        m_sim->roteirizar(caminho(QStringLiteral("/lancamentos")), lenta);
        d->findChild<QCheckBox*>()->setChecked(true);
        QVERIFY(VistoriaCampo::recebendo());
        delete d;
        QTRY_VERIFY(!VistoriaCampo::recebendo());
        // The one box is the question asked on ticking; there is no report, because the editor
        // that would show it is gone.
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
    }

    // A busca calada que falha pinta a linha do celular de âmbar; a próxima
    // atualização a troca. Com mensagem, a falha vira aviso.
    void buscaQueFalha()
    {
        QVERIFY(criarLink());
        VistoriaDialog d(nullptr, m_id);
        QVERIFY(esperarAPrimeiraBusca());
        auto* linha = d.findChild<QLabel*>(QStringLiteral("celular"));
        falharBusca();
        // False asks for a silent fetch: a failure may change the line in the editor but must not
        // open a box.
        d.receberDoCelular(false);
        QTRY_VERIFY2(linha->text().startsWith(
                         Temas::legivelNoHtml(QStringLiteral("<span style='color:#b08900'>📱 "))),
            qPrintable(linha->text()));
        QVERIFY(linha->text().contains(QStringLiteral("503")));
        QVERIFY(m_caixas.isEmpty());
        // Repaints from the saved session without asking the service, so the failure text gives
        // way to the normal state of an open link.
        d.atualizarCelular();
        QCOMPARE(linha->text(),
            Temas::legivelNoHtml(
                QStringLiteral("<span style='color:#2f9e44'>📱 aberta no celular</span>")));

        falharBusca();
        // The same failure with true, as when the user asked for the fetch, has to open a warning.
        d.receberDoCelular(true);
        QTRY_COMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.first().titulo, QStringLiteral("Celular"));
        QCOMPARE(m_caixas.first().icone, QMessageBox::Warning);
    }

    // Nada novo: calado não diz nada; pedido, mostra o resumo.
    void nadaNovo()
    {
        QVERIFY(criarLink());
        VistoriaDialog d(nullptr, m_id);
        QVERIFY(esperarAPrimeiraBusca());
        auto* aviso = d.findChild<QLabel*>(QStringLiteral("aviso"));
        // Proves that the silent fetch did take place; an unchanged label would mean little
        // without it.
        QVERIFY(pedidos("GET", caminho(QStringLiteral("/lancamentos"))) >= 1);
        // A busca calada que não trouxe nada deixa o resumo como a abertura o pôs.
        QCOMPARE(aviso->text(), dicaDoResumo());
        d.receberDoCelular(true);
        // An empty result gives the "nothing new" summary. It is escaped because the label shows
        // it inside HTML.
        QTRY_COMPARE(aviso->text(),
            QStringLiteral("<b>📱 ") + VistoriaCampo::resumo({}).toHtmlEscaped()
                + QStringLiteral("</b>"));
        QVERIFY(m_caixas.isEmpty());
    }

    // "Buscar agora" com outra busca andando não mostra nada, e a situação se
    // atualiza depois, do mesmo jeito.
    void buscarAgoraComOutraBusca()
    {
        QVERIFY(criarLink());
        VistoriaDialog d(nullptr, m_id);
        QVERIFY(esperarAPrimeiraBusca());
        VistoriaCelularDialog j(&d, m_id);
        // The opening of the dialog asks for the situation once. Waiting for it fixes the starting
        // count at 1, so that the second request can be put down to the click.
        QTRY_COMPARE(pedidos("GET", caminho()), 1);
        Simulador::Resposta lenta = Simulador::Resposta::json(
            {{QStringLiteral("lancamentos"), QVariantList{}}, {QStringLiteral("mais"), false}});
        lenta.atrasoMs = 2500;
        // The slow reply keeps the fetch started below running for 2.5 seconds, well past the
        // click.
        m_sim->roteirizar(caminho(QStringLiteral("/lancamentos")), lenta);
        bool terminou = false;
        // Started directly, not by a window, so neither the editor nor the dialog is waiting for
        // this result.
        VistoriaCampo::receber(m_id,
            [&terminou](bool, const VistoriaCampo::Recebido&, const QString&) { terminou = true; });
        QVERIFY(VistoriaCampo::recebendo());
        botao(&j, QStringLiteral("Buscar agora"))->click();
        // The click does not start a fetch of its own, yet it still renews the situation, which is
        // the second GET on the link path.
        QTRY_COMPARE_WITH_TIMEOUT(pedidos("GET", caminho()), 2, 5000);
        // The timeout is above the 2.5 seconds of delay, and waiting for the end keeps the
        // callback from writing to a local variable that is gone.
        QTRY_VERIFY_WITH_TIMEOUT(terminou, 10000);
        QVERIFY(m_caixas.isEmpty());
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("aviso"))->text(), dicaDoResumo());
    }

    // A resposta recarrega um campo do cabeçalho só se ele ainda mostra o que
    // estava gravado quando a busca começou: o que se digitou fica.
    void digitarDuranteABusca()
    {
        // No link is needed here: the reply is handed straight to the function that handles it,
        // which lets the test choose the exact moment.
        VistoriaDialog d(nullptr, m_id);
        auto* agua = d.findChild<QLineEdit*>(QStringLiteral("agua"));
        auto* luz = d.findChild<QLineEdit*>(QStringLiteral("luz"));
        agua->setText(QStringLiteral("100"));
        luz->setText(QStringLiteral("200"));
        QVERIFY(d.salvar());
        // O celular grava as duas leituras; enquanto isso, digita-se a da luz.
        QVERIFY(Apoio::sql(
            "UPDATE vistorias SET leitura_agua = '111', leitura_luz = '222' WHERE id = ?", {m_id}));
        // The water field still shows the saved 100, while the light field now shows 205 instead
        // of the saved 200. This difference decides which one may be reloaded.
        luz->setText(QStringLiteral("205"));
        VistoriaCampo::Recebido r;
        // Tells the editor that the fetch changed header fields, so they have to be looked at
        // again.
        r.cabecalho = true;
        VistoriaCelular::aoReceberDoCelular(&d, true, r, {}, false);
        // Water goes from 100 to the phone's 111, since nobody had touched it. Light keeps the
        // typed 205, and the 222 from the phone does not replace it.
        QCOMPARE(agua->text(), QStringLiteral("111"));
        QCOMPARE(luz->text(), QStringLiteral("205"));
        QVERIFY(d.findChild<QLabel*>(QStringLiteral("aviso"))->text().startsWith("<b>📱 "));
        QVERIFY(d.salvar());
        // Saving writes what the fields show, so the typed light reading ends up in the row over
        // the 222, next to the water reading from the phone. The two columns are joined by "|".
        QCOMPARE(
            Apoio::texto("SELECT leitura_agua, leitura_luz FROM vistorias WHERE id = ?", {m_id}),
            QStringLiteral("111|205"));
        // Sem editor, a resposta não faz nada.
        VistoriaCelular::aoReceberDoCelular(nullptr, false, r, QStringLiteral("x"), true);
        QVERIFY(m_caixas.isEmpty());
    }
};

QTEST_MAIN(TstVistoriasCelularDialogo)
#include "tst_vistorias_celular_dialogo.moc"
