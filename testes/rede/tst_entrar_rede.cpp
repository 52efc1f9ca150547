/*
 * Works the two dialogs of the network entry through their widgets, against a simulated server. In
 * most tests this process is the newcomer: init prepares a server with computer 1 on it, abrir
 * shows the dialog, esperarCodigo takes it to the waiting state and responderComoOutro answers as
 * computer 1. Message boxes do not open there; a responder logs them in m_caixas and picks a
 * button. The last tests change sides with computadorDaRede, which removes the responder so that
 * real boxes open and Modais works them. SyncRede is one object for the whole run, so cleanup has
 * to leave it idle.
 */
#include "Apoio.h"
#include "ApoioBackup.h"
#include "ApoioRede.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "EntrarRedeDialog.h"
#include "Modais.h"
#include "OkExigido.h"
#include "PedidoEntradaDialog.h"
#include "RedeNoPortao.h"
#include "SyncRede.h"

#include <sodium.h>

#include <QHostInfo>
#include <QInputDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// As telas da entrada na rede, pelos widgets: o diálogo de quem entra (este
// processo, um computador novo) e a pergunta de quem aprova. O outro
// computador da rede (1, "Recepção") fala pelo cliente cru do ApoioRede.
namespace {

// The space at the end is deliberate: it tells a password sent as typed from one that was trimmed
// on the way.
const QString senha = QStringLiteral("senha do backup ");

// What a box would have shown, kept by the responder set in init.
struct Vista
{
    QMessageBox::Icon icone;
    QString titulo;
    QString texto;
};

} // namespace

class TstEntrarRede : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Simulador> m_sim;
    // Empty until abrir runs. The widget helpers below go through it, so call them after that.
    std::unique_ptr<EntrarRedeDialog> m_dlg;
    // Boxes of the current test in the order they came; the password tests rely on the question
    // being number 0 and the result number 1.
    QList<Vista> m_caixas;
    int m_respostaPergunta = 1; // "Não" na pergunta do responsável perdido

    // The names must match the objectName values set in the dialog, since findChild gives null for
    // an unknown one.
    template <typename T> T* achar(const char* nome) const
    {
        return m_dlg->findChild<T*>(QString::fromLatin1(nome));
    }
    QLineEdit* campoId() const { return achar<QLineEdit>("campoIdSistema"); }
    QLineEdit* campoNome() const { return achar<QLineEdit>("campoNome"); }
    QLabel* codigo() const { return achar<QLabel>("rotuloCodigo"); }
    QLabel* situacao() const { return achar<QLabel>("rotuloSituacao"); }
    QPushButton* pedir() const { return achar<QPushButton>("botaoPedir"); }
    QPushButton* senhaBotao() const { return achar<QPushButton>("botaoSenha"); }
    QTimer* timer() const { return achar<QTimer>("timerConsulta"); }
    QPushButton* cancelar() const { return Modais::botao(m_dlg.get(), QStringLiteral("Cancelar")); }

    void abrir()
    {
        m_dlg = std::make_unique<EntrarRedeDialog>(nullptr);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    // The whole starting state at once: fields and button usable, no code, no status text and no
    // timer. Tests use it both for a fresh dialog and for the return after a refusal.
    bool entrando() const
    {
        return campoId()->isEnabled() && campoNome()->isEnabled() && pedir()->isVisible()
            && pedir()->isEnabled() && !codigo()->isVisible() && situacao()->text().isEmpty()
            && !timer()->isActive();
    }

    void pedirCom(const QString& id)
    {
        campoId()->setText(id);
        QTest::mouseClick(pedir(), Qt::LeftButton);
    }

    // Pede e espera o código; as consultas passam a ser seguidas.
    void esperarCodigo()
    {
        pedirCom(QStringLiteral("abc123def456"));
        QTRY_VERIFY(codigo()->isVisible());
        // The dialog asks every 4000 ms; 20 ms keeps the tests short. It is changed after the code
        // appears, when the waiting has begun.
        timer()->setInterval(20);
    }

    // The closing slash leaves out the POST that creates a request, so the polling is what gets
    // counted.
    int consultas() const { return m_sim->pedidosEm(QStringLiteral("/v1/sync/pedidos/")).size(); }

    // O computador 1 responde ao pedido aberto.
    ApoioRede::Resposta responderComoOutro(const QString& acao, const QByteArray& chave)
    {
        // Both the id and the public key come from what this process stored when it asked, so it
        // must be called with a request open. Approving seals the data key for that public key;
        // refusing sends an empty body.
        const QString id = SyncRede::valorEstado(QStringLiteral("pedido_id"), OkExigido());
        QByteArray corpo;
        if (acao == QLatin1String("aprovar")) {
            const QByteArray publica = QByteArray::fromBase64(
                SyncRede::valorEstado("pedido_pk", OkExigido()).toLatin1());
            const QByteArray selada = ApoioRede::selar(chave, publica);
            corpo = QJsonDocument(
                QJsonObject{{"chave_embrulhada", QString::fromLatin1(selada.toBase64())}})
                        .toJson(QJsonDocument::Compact);
        }
        return ApoioRede::pedir(*m_sim, "POST", "/v1/sync/pedidos/" + id + '/' + acao, corpo, 1,
            {{"Content-Type", "application/json"}});
    }

    // O escritório com o backup ligado (senha com espaço no fim) e a foto da
    // rede; este computador volta a ser novo. Devolve a chave de recuperação.
    QByteArray escritorioComBackup()
    {
        // Returns an empty array if the photo was not accepted, which the caller notices by the
        // size. The photo goes up while the register and its key still exist; the DELETE and the
        // empty token then turn this computer into a newcomer.
        const QByteArray recuperacao = ApoioRede::ligarBackup(senha);
        if (ApoioRede::mandarFotoDaqui(*m_sim, m_banco->pasta().raiz(), SyncRede::chaveDosDados())
            != 200)
            return QByteArray();
        Apoio::sql("DELETE FROM meu_cadastro");
        CofreToken::definirToken(QString());
        // Forgets the traffic of the preparation, so later checks see what the dialog itself sent.
        m_sim->limparPedidos();
        return recuperacao;
    }

    // Responde a caixa de texto da senha com `texto` (vazio: cancela).
    void digitarSegredo(const QString& texto)
    {
        // Has to be armed before the click, because the input box runs inside it and the test gets
        // no other turn. The class filter makes it wait for a QInputDialog, which is what allows
        // the static_cast.
        Modais::quandoAbrir(
            [texto](QWidget* w) {
                auto* d = static_cast<QInputDialog*>(w);
                if (texto.isEmpty()) {
                    d->reject();
                    return;
                }
                QLineEdit* campo = d->findChild<QLineEdit*>();
                if (campo)
                    campo->setText(texto);
                d->accept();
            },
            m_dlg.get(), 5000, &QInputDialog::staticMetaObject);
    }

private slots:
    void initTestCase()
    {
        qputenv("VINDARA_TESTE", "1");
        RedeNoPortao::registrar();
        qunsetenv("VINDARA_TESTE_REDE");
        BackupNuvem::registrarNaRede();
    }

    void init()
    {
        // Comes first because the next line writes the network of computer 1 into the simulator
        // created here.
        QVERIFY(ApoioRede::abrir(m_sim, m_banco));
        ApoioRede::redeDaRecepcao(*m_sim);
        m_caixas.clear();
        m_respostaPergunta = 1;
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << Vista{p.icone, p.titulo, p.texto};
            // A box with two buttons is the question about the lost responsible computer and gets
            // the answer chosen by the test; the others get their first button.
            return p.botoes.size() == 2 ? m_respostaPergunta : 0;
        });
    }

    void cleanup()
    {
        // Boxes go before the dialog that may be their parent. The database and the simulator go
        // last, after the wait below, because a synchronisation still running would be using them.
        Modais::cancelarTodos();
        m_dlg.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!SyncRede::instancia()->sincronizando(), 30000);
        Caixas::definirRespondedor({});
        CofreToken::definirToken(QString());
        m_banco.reset();
        m_sim.reset();
    }

    void nomeInicial_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("o nome do computador na rede") << "Balcão"
                                                      << "Balcão";
        // An empty stored name makes the dialog fall back on the host name.
        QTest::newRow("sem nome: o do sistema") << "" << QHostInfo::localHostName();
    }
    void nomeInicial()
    {
        QFETCH(QString, guardado);
        QFETCH(QString, esperado);
        // Stored before abrir, since the test expects the field to be filled as soon as the dialog
        // shows.
        SyncRede::gravarValorEstado("nome", guardado);
        abrir();
        // The field holds 60 characters, so a longer host name is expected cut at that length.
        QCOMPARE(campoNome()->text(), esperado.left(60));
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Entrar na rede de uma imobiliária"));
        QVERIFY(m_dlg->isModal());
        QVERIFY(m_dlg->minimumWidth() >= 460);
        QCOMPARE(campoId()->maxLength(), 14);
        QCOMPARE(campoNome()->maxLength(), 60);
        QCOMPARE(timer()->interval(), 4000);
        QVERIFY(entrando());
    }

    // Os estados: entrando, mandando, esperando (consultas vazias, sem conexão,
    // falha), recusado de volta a entrando, e um pedido novo com código novo.
    void estadosDoPedido()
    {
        abrir();
        Simulador::Resposta lento
            = Simulador::Resposta::json({{"pedido_id", 41}, {"segredo_consulta", "s41"}}, 201);
        // The delay leaves time to see the sending state, with the button off, before the answer
        // replaces it.
        lento.atrasoMs = 300;
        m_sim->roteirizar("/v1/sync/pedidos", lento);
        // This text has 15 characters and the field takes 14, so the last space is cut and the 12
        // of the ID stay. The two spaces in front are left for the dialog to remove.
        pedirCom(QStringLiteral("  abc123def456 "));
        QVERIFY(!pedir()->isEnabled());
        QCOMPARE(situacao()->text(), QStringLiteral("Mandando o pedido..."));
        QTRY_VERIFY(codigo()->isVisible());
        QCOMPARE(QJsonDocument::fromJson(m_sim->pedidosEm("/v1/sync/pedidos").value(0).corpo)
                     .object()
                     .value("id_sistema")
                     .toString(),
            ApoioBackup::idSistema);
        const QByteArray publica
            = QByteArray::fromBase64(SyncRede::valorEstado("pedido_pk", OkExigido()).toLatin1());
        // The code depends on the public key and on the id given by the server, 41 here, so the
        // label must match a calculation made from both.
        QCOMPARE(codigo()->text(), SyncRede::codigoVerificacao(publica, "41"));
        QVERIFY(!campoId()->isEnabled());
        QVERIFY(!campoNome()->isEnabled());
        QVERIFY(!pedir()->isVisible());
        const QString esperando = QStringLiteral(
            "⏳ Aguardando a aprovação no outro computador...\n(o pedido vale por 15 minutos)");
        QCOMPARE(situacao()->text(), esperando);
        QVERIFY(timer()->isActive());

        // O pedido roteirizado não existe no serviço: as consultas respondem roteiros.
        timer()->setInterval(20);
        // The -1 keeps this answer in place for repeated queries, until limparRoteiro removes it.
        m_sim->roteirizar(
            "/v1/sync/pedidos/41", Simulador::Resposta::json({{"estado", "aguardando"}}), -1);
        // Three queries show that a repeated "aguardando" leaves the status line as it was.
        QTRY_VERIFY(consultas() >= 3);
        QCOMPARE(situacao()->text(), esperando);
        Simulador::Resposta caida;
        caida.falha = Simulador::Falha::DerrubarConexao;
        // The earlier answer would otherwise still be served, so the script is emptied before each
        // change of situation.
        m_sim->limparRoteiro();
        m_sim->roteirizar("/v1/sync/pedidos/41", caida, -1);
        QTRY_COMPARE(situacao()->text(),
            QStringLiteral("⏳ Sem conexão com o servidor (tentando de novo...)"));
        m_sim->limparRoteiro();
        m_sim->roteirizar("/v1/sync/pedidos/41", Simulador::Resposta::texto("", 500), -1);
        QTRY_COMPARE(situacao()->text(),
            QStringLiteral("⚠ O servidor respondeu 500.\n(tentando de novo...)"));
        // A lost connection or a 500 is treated as passing trouble: the polling goes on and no box
        // interrupts the user.
        QVERIFY(timer()->isActive());
        QVERIFY(m_caixas.isEmpty());
        m_sim->limparRoteiro();
        // Scripted once, because a refusal ends the request and no further query is expected.
        m_sim->roteirizar(
            "/v1/sync/pedidos/41", Simulador::Resposta::json({{"estado", "recusado"}}));
        QTRY_VERIFY(entrando());
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas[0].icone, QMessageBox::Warning);
        QCOMPARE(m_caixas[0].titulo, QStringLiteral("Rede"));
        QCOMPARE(m_caixas[0].texto, QStringLiteral("O pedido foi recusado no outro computador."));
        QVERIFY(!SyncRede::temPedido());

        // De novo: outro pedido (o serviço de verdade), outro código.
        m_sim->limparPedidos();
        pedirCom(QStringLiteral("abc123def456"));
        QTRY_VERIFY(codigo()->isVisible());
        // The scripted request 41 did not reach the simulator's own list, so this one is the first
        // there and gets id 1.
        QCOMPARE(SyncRede::valorEstado("pedido_id", OkExigido()), QStringLiteral("1"));
        QCOMPARE(codigo()->text(),
            SyncRede::codigoVerificacao(
                QByteArray::fromBase64(SyncRede::valorEstado("pedido_pk", OkExigido()).toLatin1()),
                "1"));
        // An open dialog also reports Rejected, since that is the initial result; the next line is
        // what shows that it has not closed.
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        QVERIFY(m_dlg->isVisible());
    }

    void recusadoDeVerdade()
    {
        // Same ending as in the scripted test, but with the refusal made by computer 1 through the
        // service's own rules.
        abrir();
        esperarCodigo();
        QCOMPARE(responderComoOutro("recusar", {}).status, 200);
        QTRY_VERIFY(entrando());
        QCOMPARE(
            m_caixas.value(0).texto, QStringLiteral("O pedido foi recusado no outro computador."));
    }

    void aprovadoFechaAceito()
    {
        const QByteArray chave(32, 'k');
        // The photo uses the same key that the approval will seal for this computer. With a
        // different one the newcomer could not open the data and the dialog would not finish.
        QCOMPARE(ApoioRede::mandarFotoDaqui(*m_sim, m_banco->pasta().raiz(), chave), 200);
        abrir();
        esperarCodigo();
        QCOMPARE(responderComoOutro("aprovar", chave).status, 200);
        // Approval is the middle of the road: the dialog closes after the data has been fetched
        // too, hence the long limit.
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->isVisible(), 30000);
        QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas[0].icone, QMessageBox::Information);
        // Computer 1 is already taken by the one that approves, so the newcomer becomes number 2.
        QCOMPARE(m_caixas[0].texto,
            QStringLiteral("Pronto! Este é o computador 2 da rede e já está com os dados da "
                           "imobiliária.\n\n(Aprovado por \"Recepção\".)"));
        QVERIFY(!timer()->isActive());
    }

    // Uma consulta por vez: as batidas do relógio enquanto uma espera não perguntam.
    void umaConsultaPorVez()
    {
        abrir();
        esperarCodigo();
        QTRY_VERIFY(consultas() >= 1);
        // Counting starts again here, since the quick queries made so far would spoil the limit at
        // the end.
        m_sim->limparPedidos();
        Simulador::Resposta lenta = Simulador::Resposta::texto("", 503);
        lenta.atrasoMs = 1500;
        // Toda consulta demora: as que chegarem depois da primeira resposta também.
        m_sim->roteirizar("/v1/sync/pedidos/1", lenta, 1000);
        // A delay of 1500 ms with a tick every 20 ms gives the 75 ticks mentioned below. If each
        // tick sent a query the count would be near that; a limit of 3 leaves room for one already
        // on its way when counting restarted.
        QTRY_VERIFY_WITH_TIMEOUT(
            situacao()->text().startsWith(QStringLiteral("⚠ O servidor respondeu 503.")), 15000);
        // Umas 75 batidas passaram durante a espera; depois da resposta, no máximo
        // mais uma consulta saiu e ainda espera.
        QVERIFY2(consultas() <= 3, qPrintable(QString::number(consultas())));
    }

    void cancelarEsqueceOPedido()
    {
        abrir();
        esperarCodigo();
        QVERIFY(SyncRede::temPedido());
        // Cancelar gives the request up on this computer, unlike Esc in the next test, which
        // closes the dialog and keeps it.
        QTest::mouseClick(cancelar(), Qt::LeftButton);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        QVERIFY(!SyncRede::temPedido());
        QVERIFY(!timer()->isActive());
        // O serviço não fica sabendo.
        QVERIFY(m_sim->pedidosEm("/v1/sync/pedidos/1/").isEmpty());
    }

    void escFechaSemEsquecer()
    {
        abrir();
        esperarCodigo();
        QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        // The request is still stored, so closing the window with Esc does not throw away a wait
        // in progress.
        QVERIFY(SyncRede::temPedido());
    }

    void camposConferidos_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("pelaSenha");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<bool>("manda");
        const QString semId = "Digite o ID Sistema do outro computador.";
        const QString antes = "Digite antes o ID Sistema e o nome deste computador.";
        // The length counts after trimming: this text has 8 characters but 5 useful ones, so the
        // dialog stops it without asking the server.
        QTest::newRow("pedido, 5 caracteres") << " abcde  "
                                              << "Notebook" << false << semId << false;
        // Six useful characters are the least accepted. The request goes out and the refusal comes
        // from the server, which is why this row expects a warning and the others plain
        // information.
        QTest::newRow("pedido, 6 caracteres") << " abcdef "
                                              << "Notebook" << false
                                              << "Não encontrei uma rede com esse ID Sistema. "
                                                 "Confira o ID (fica na barra de baixo do Vindara "
                                                 "do outro computador)."
                                              << true;
        QTest::newRow("pedido, nome só de espaços")
            << "abc123def456"
            << "   " << false << "Dê um nome a este computador (ex.: Vendedor)." << false;
        QTest::newRow("senha, 5 caracteres") << "abcde"
                                             << "Notebook" << true << antes << false;
        QTest::newRow("senha, nome só de espaços") << "abc123def456"
                                                   << "  " << true << antes << false;
    }
    void camposConferidos()
    {
        QFETCH(QString, id);
        QFETCH(QString, nome);
        QFETCH(bool, pelaSenha);
        QFETCH(QString, aviso);
        QFETCH(bool, manda);
        abrir();
        campoId()->setText(id);
        campoNome()->setText(nome);
        QTest::mouseClick(pelaSenha ? senhaBotao() : pedir(), Qt::LeftButton);
        // Rows stopped by the dialog already have their box here; the one that goes to the server
        // needs the wait.
        QTRY_COMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas[0].texto, aviso);
        QCOMPARE(m_caixas[0].titulo, QStringLiteral("Rede"));
        QCOMPARE(m_caixas[0].icone, manda ? QMessageBox::Warning : QMessageBox::Information);
        const QList<Simulador::Pedido> mandados = m_sim->pedidosEm("/v1/sync/pedidos");
        QCOMPARE(mandados.size(), manda ? 1 : 0);
        // The ID typed as " abcdef " must leave trimmed and in capitals.
        if (manda)
            QCOMPARE(
                QJsonDocument::fromJson(mandados[0].corpo).object().value("id_sistema").toString(),
                QStringLiteral("ABCDEF"));
        QVERIFY(entrando());
        QVERIFY(senhaBotao()->isEnabled());
    }

    // Seis caracteres bastam para o caminho da senha: a pergunta e a caixa do
    // segredo aparecem; cancelada, nada sai e nada muda.
    void senhaCancelada()
    {
        abrir();
        campoId()->setText(QStringLiteral("abcdef"));
        // An empty text makes the helper reject the box, which stands for the user giving up.
        digitarSegredo(QString());
        QTest::mouseClick(senhaBotao(), Qt::LeftButton);
        QTRY_COMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas[0].titulo, QStringLiteral("Entrar com a senha do backup"));
        QVERIFY(m_caixas[0].texto.startsWith("O computador RESPONSÁVEL da rede foi perdido"));
        // Not even the first step of the password entry may reach the server before a secret is
        // given.
        QVERIFY(m_sim->pedidos().isEmpty());
        QVERIFY(entrando());
        QVERIFY(senhaBotao()->isEnabled());
    }

    // A chave da folha vai sem os espaços de fora; a senha vai como foi
    // digitada (o espaço do fim faz parte dela).
    void segredoDigitado_data()
    {
        // The columns antes and depois are put around the secret. The mark "<cortar>" in depois
        // asks for the opposite: the secret goes in trimmed.
        QTest::addColumn<bool>("comChave");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("depois");
        QTest::addColumn<bool>("assumir");
        QTest::addColumn<bool>("entra");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("texto");
        const QString pronto = "Pronto! Este é o computador 2 da rede e já está com os dados da "
                               "imobiliária.";
        QTest::newRow("chave com espaços em volta") << true << "  "
                                                    << " \t" << false << true << "chave" << pronto;
        QTest::newRow("senha com espaço no fim") << false << ""
                                                 << "" << true << true << "senha" << pronto;
        // Without its last space the password is a different one, so the entry must fail and leave
        // the dialog open.
        QTest::newRow("senha sem o espaço do fim")
            << false << ""
            << "<cortar>" << false << false << "senha"
            << "A senha de backup não confere com esse ID Sistema.";
    }
    void segredoDigitado()
    {
        QFETCH(bool, comChave);
        QFETCH(QString, antes);
        QFETCH(QString, depois);
        QFETCH(bool, assumir);
        QFETCH(bool, entra);
        QFETCH(QString, tipo);
        QFETCH(QString, texto);
        const QByteArray recuperacao = escritorioComBackup();
        // An empty key means that the preparation failed; stopping here avoids blaming the dialog.
        QCOMPARE(recuperacao.size(), 32);
        QString segredo = comChave ? BackupCripto::textoChaveRecuperacao(recuperacao) : senha;
        if (depois == QLatin1String("<cortar>"))
            segredo = segredo.trimmed();
        else
            segredo = antes + segredo + depois;
        // Button 0 of the question is the yes that takes over as responsible computer, and button
        // 1 is the no.
        m_respostaPergunta = assumir ? 0 : 1;
        abrir();
        campoId()->setText(QStringLiteral("abc123def456"));
        campoNome()->setText(QStringLiteral("Notebook"));
        digitarSegredo(segredo);
        // A caixa do segredo roda dentro do clique: na volta dele, a entrada já saiu.
        QTest::mouseClick(senhaBotao(), Qt::LeftButton);
        QCOMPARE(situacao()->text(), QStringLiteral("Entrando com a senha do backup..."));
        QVERIFY(!senhaBotao()->isEnabled());
        QVERIFY(!pedir()->isEnabled());
        // The first box is the question answered before the secret; the second brings the result
        // of the entry.
        QTRY_COMPARE_WITH_TIMEOUT(m_caixas.size(), 2, 30000);
        const QJsonObject enviado
            = QJsonDocument::fromJson(m_sim->pedidosEm("/v1/sync/entrar").value(0).corpo).object();
        QCOMPARE(enviado.value("tipo").toString(), tipo);
        QCOMPARE(enviado.value("nome").toString(), QStringLiteral("Notebook"));
        QCOMPARE(enviado.value("assumir").toBool(), assumir);
        // When the answer is no, the field must be left out of the request and not sent as false.
        QCOMPARE(enviado.contains("assumir"), assumir);
        QCOMPARE(m_caixas[1].texto, texto);
        QCOMPARE(m_caixas[1].icone, entra ? QMessageBox::Information : QMessageBox::Warning);
        QCOMPARE(situacao()->text(), QString());
        QVERIFY(senhaBotao()->isEnabled());
        QVERIFY(pedir()->isEnabled());
        if (entra) {
            QTRY_VERIFY(!m_dlg->isVisible());
            QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        } else {
            QVERIFY(m_dlg->isVisible());
            QVERIFY(entrando());
        }
    }

    // Com um pedido esperando, a entrada pela senha deixa a linha de espera como está.
    void senhaDuranteOPedido()
    {
        abrir();
        esperarCodigo();
        // Without polling, no query result can touch the status line, so a change in it must come
        // from the password entry.
        timer()->stop();
        const QString esperando = situacao()->text();
        digitarSegredo(QStringLiteral("qualquer"));
        // A 500 on the first step makes the entry fail early, with the request still open on the
        // side.
        m_sim->roteirizar("/v1/backup/recuperacao/parametros", Simulador::Resposta::texto("", 500));
        QTest::mouseClick(senhaBotao(), Qt::LeftButton);
        QCOMPARE(situacao()->text(), esperando);
        QVERIFY(senhaBotao()->isEnabled());
        QTRY_COMPARE(m_caixas.size(), 2);
        QCOMPARE(m_caixas[1].icone, QMessageBox::Warning);
        // A resposta limpa a linha e solta os botões; o pedido continua aberto.
        QCOMPARE(situacao()->text(), QString());
        QVERIFY(senhaBotao()->isEnabled());
        QVERIFY(codigo()->isVisible());
        QVERIFY(SyncRede::temPedido());
        QVERIFY(m_dlg->isVisible());
    }

    // --- A pergunta de quem aprova ---

    void pedidoNoServidor(const QString& id, const QByteArray& chave)
    {
        // toMap gives a copy of the server's state, so the changed map has to be put back at the
        // end. The creation time is the present one because a request is valid for 15 minutes.
        QVariantMap pedidos = m_sim->estado().value(ApoioRede::chaveEstado("pedidos")).toMap();
        pedidos.insert(id,
            QVariantMap{{"pedido_id", id}, {"nome", "Notebook"},
                {"chave_publica", QString::fromLatin1(chave.toBase64())},
                {"instalacao", "inst-novo"}, {"estado", "aguardando"},
                {"criado_em", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        m_sim->estado().insert(ApoioRede::chaveEstado("pedidos"), pedidos);
    }

    // Este computador é o 1 da rede, com o token e a chave dos dados.
    void computadorDaRede()
    {
        // The key goes into the register by SQL after the register exists, and CofreToken is then
        // told to forget what it had. The computer number is set on both sides, here and in the
        // simulator.
        QVERIFY(ApoioBackup::criarCadastro());
        QVERIFY(Apoio::sql("UPDATE meu_cadastro SET backup_chave_dados = ?",
            {QString::fromLatin1(QByteArray(32, 'k').toBase64())}));
        CofreToken::invalidar();
        SyncRede::gravarValorEstado("computador", "1");
        ApoioRede::registrar(*m_sim, 1, 2, 1);
        // From here on real message boxes open, because these tests look at buttons, icon and
        // parent, which the responder would hide.
        Caixas::definirRespondedor({});
    }

    void perguntaMostraNomeECodigo()
    {
        computadorDaRede();
        const QByteArray chave(32, 'p');
        QString titulo, texto, padrao;
        QStringList botoes;
        // Armed before perguntar, which comes back after the box has closed. Everything is copied
        // out while the box exists, and Esc then ends it.
        Modais::quandoAbrir([&](QWidget* w) {
            auto* caixa = static_cast<QMessageBox*>(w);
            titulo = caixa->windowTitle();
            texto = caixa->text();
            padrao = caixa->defaultButton() ? caixa->defaultButton()->text() : QString();
            for (QAbstractButton* b : caixa->buttons())
                botoes << b->text() + QLatin1Char(':') + QString::number(caixa->buttonRole(b));
            QTest::keyClick(caixa, Qt::Key_Escape);
        });
        PedidoEntradaDialog::perguntar(
            nullptr, "71", "<Vera & Cia>", chave, "Cobrança: R$ 10,00 <mês>");
        QCOMPARE(titulo, QStringLiteral("Pedido para entrar na rede"));
        // The box shows rich text, so a name or a note typed on another computer must arrive
        // escaped; otherwise its signs would be read as tags.
        QVERIFY2(texto.startsWith("<b>\"&lt;Vera &amp; Cia&gt;\"</b> quer entrar na rede da "
                                  "imobiliária.<br><br>"),
            qPrintable(texto));
        QVERIFY(texto.contains(
            "letter-spacing: 3px;'>" + SyncRede::codigoVerificacao(chave, "71") + "</span>"));
        QVERIFY(texto.endsWith("Ao permitir, ele passa a ver e a alterar todos os dados da "
                               "imobiliária.<br><br>Cobrança: R$ 10,00 &lt;mês&gt;"));
        // The default is the refusal, so pressing Enter without reading does not let a computer
        // in.
        QCOMPARE(padrao, QStringLiteral("Recusar"));
        // The order of the buttons depends on the platform's style, so the list is sorted before
        // comparing.
        botoes.sort();
        QCOMPARE(botoes,
            QStringList({QStringLiteral("Decidir depois:%1").arg(int(QMessageBox::RejectRole)),
                QStringLiteral("Permitir:%1").arg(int(QMessageBox::AcceptRole)),
                QStringLiteral("Recusar:%1").arg(int(QMessageBox::DestructiveRole))}));
    }

    // Esc não manda nada, e o pedido volta a ser anunciado.
    void perguntaComEscVoltaDepois()
    {
        computadorDaRede();
        const QByteArray chave(32, 'p');
        const QJsonObject lista{{"pedidos",
            QJsonArray{QJsonObject{{"pedido_id", "71"}, {"nome", "Notebook"},
                {"chave_publica", QString::fromLatin1(chave.toBase64())}}}}};
        SyncRede* rede = SyncRede::instancia();
        QSignalSpy anuncios(rede, &SyncRede::pedidoDeEntrada);
        rede->anunciarPedidos(200, lista);
        // The same list again must not announce 71 twice. After Esc closes the question, the third
        // call announces it once more, and the count goes from 1 to 2.
        rede->anunciarPedidos(200, lista);
        QCOMPARE(anuncios.count(), 1);
        const auto caixa
            = Modais::quandoAbrir([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        PedidoEntradaDialog::perguntar(nullptr, "71", "Notebook", chave, QString());
        // Proves that the box did open; the silence towards the server checked below would
        // otherwise mean nothing.
        QVERIFY(caixa->vista);
        rede->anunciarPedidos(200, lista);
        QCOMPARE(anuncios.count(), 2);
        // Nada foi ao serviço.
        QVERIFY(m_sim->pedidos().isEmpty());
        // SyncRede outlives this test, so the announced id is forgotten here and cannot silence a
        // later one.
        rede->esquecerPedidoAnunciado("71");
    }

    void perguntaRespondida_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QMessageBox::Icon>("icone");
        QTest::addColumn<QString>("texto");
        QTest::newRow("permitir") << "Permitir"
                                  << "aguardando" << QMessageBox::Information
                                  << "Pronto: o computador entrou na rede (computador 3).";
        QTest::newRow("recusar") << "Recusar"
                                 << "aguardando" << QMessageBox::Information << "Pedido recusado.";
        // The request is already refused on the server when the user clicks Permitir, as when
        // another computer answered first.
        QTest::newRow("permitir o já decidido")
            << "Permitir"
            << "recusado" << QMessageBox::Warning
            << "Esse pedido já foi respondido (em outro computador da rede).";
    }
    void perguntaRespondida()
    {
        QFETCH(QString, botao);
        QFETCH(QString, estado);
        QFETCH(QMessageBox::Icon, icone);
        QFETCH(QString, texto);
        computadorDaRede();
        // A real key pair is needed because approving encrypts the data key for this public key;
        // arbitrary bytes might not be a valid one.
        QByteArray pk(32, '\0'), sk(32, '\0');
        crypto_box_keypair(reinterpret_cast<unsigned char*>(pk.data()),
            reinterpret_cast<unsigned char*>(sk.data()));
        pedidoNoServidor("72", pk);
        // Puts the state of the row in place of "aguardando". Both maps are copies, so the inner
        // one goes back into the outer and that one into the simulator.
        QVariantMap pedidos = m_sim->estado().value(ApoioRede::chaveEstado("pedidos")).toMap();
        QVariantMap p = pedidos.value("72").toMap();
        p.insert("estado", estado);
        pedidos.insert("72", p);
        m_sim->estado().insert(ApoioRede::chaveEstado("pedidos"), pedidos);
        QWidget janela;
        janela.show();
        Modais::clicarTexto(botao);
        PedidoEntradaDialog::perguntar(&janela, "72", "Notebook", pk, QString());
        QMessageBox::Icon visto = QMessageBox::NoIcon;
        QWidget* paiVisto = nullptr;
        // Armed after perguntar returns, so it catches the box with the result and not the
        // question. That box appears when the server answers, hence the wait on vista.
        const auto resposta = Modais::quandoAbrir([&](QWidget* w) {
            auto* caixa = static_cast<QMessageBox*>(w);
            visto = caixa->icon();
            paiVisto = caixa->parentWidget();
            caixa->accept();
        });
        QTRY_VERIFY_WITH_TIMEOUT(resposta->vista, 20000);
        QCOMPARE(resposta->titulo, QStringLiteral("Rede"));
        QCOMPARE(resposta->texto, texto);
        QCOMPARE(visto, icone);
        // The result must belong to the window that asked, even though it comes after the question
        // has closed.
        QCOMPARE(paiVisto, &janela);
    }
};

// These tests need a full QApplication, since they create windows and click on widgets.
QTEST_MAIN(TstEntrarRede)
#include "tst_entrar_rede.moc"
