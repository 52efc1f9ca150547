/*
 * Drives the password reset dialog against a simulated server and checks the page, the message,
 * the requests sent and the stored password. A test that opens the dialog first registers a
 * handler with quando, then calls executar, which blocks until that handler has clicked its way to
 * a close. The handler copies what it sees into locals, and the checks on them come after executar
 * returns. The simulator is shared by the whole run, while the session, users, token and simulator
 * records are set up afresh before each test. One test skips the dialog and posts straight to the
 * simulator, to pin down the rules the dialog relies on.
 */
#include "ApiHttp.h"
#include "ApoioUsuarios.h"
#include "AuthSistema.h"
#include "BloqueioInatividadeTela.h"
#include "CofreToken.h"
#include "Modais.h"
#include "SenhaDesktopDialog.h"
#include "Usuarios.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

using Modais::botao;
using Modais::quando;
using OrvalisAcesso::SenhaDesktopDialog;

namespace {

// The three steps of a reset, in the order they are called. The same strings script a reply for
// one step and count its requests, so they must match the paths the dialog uses.
const QString kSolicitar = QStringLiteral("/v1/consultorio/senha/solicitar");
const QString kConfirmar = QStringLiteral("/v1/consultorio/senha/confirmar");
const QString kConcluir = QStringLiteral("/v1/consultorio/senha/concluir");

// Null while another window, or none, is the active modal one. The cast keeps a handler meant for
// this dialog from acting on a message box or on the lock screen.
QWidget* dialogoSenha()
{
    return qobject_cast<SenhaDesktopDialog*>(QApplication::activeModalWidget());
}

// The tests depend on this page order: 0 asks for the code, 1 takes the code, 2 takes the login
// and the new password.
int pagina(QWidget* d)
{
    return d->findChild<QStackedWidget*>(QStringLiteral("paginas"))->currentIndex();
}

// An error counts only while its label is shown, so old text left in a hidden label reads as
// empty. isVisibleTo asks about visibility inside the dialog, whatever the state of the dialog
// itself.
QString erro(QWidget* d)
{
    auto* l = d->findChild<QLabel*>(QStringLiteral("erro"));
    return l->isVisibleTo(d) ? l->text() : QString();
}

// Finds a field by its object name, not by its label. An unknown name gives null, and the callers
// use the result without a check, so renaming a field in the dialog means changing the tests too.
QLineEdit* campo(QWidget* d, const char* nome)
{
    return d->findChild<QLineEdit*>(QString::fromLatin1(nome));
}

// Se um passo do teste falhar e o diálogo ficar aberto, fecha para não travar. O
// prazo é só a rede de segurança: curto, fecharia um diálogo lento de uma máquina ocupada.
void fecharSeAberto(QWidget* d)
{
    // Passing d as the context ties the timer to the dialog: if d is destroyed first, the lambda
    // never runs and no dead pointer is touched. If the dialog has merely closed, isVisible() is
    // false and nothing happens.
    QTimer::singleShot(15000, d, [d] {
        if (d->isVisible())
            static_cast<QDialog*>(d)->reject();
    });
}

// click() runs the connected slots before it returns. That is why a test can read the page or the
// error on the very next line, and why anything that must happen during the click has to be
// arranged before it.
void clicar(QWidget* d, const QString& texto)
{
    botao(d, texto)->click();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init before and cleanup
// after each test. The helpers above the slots section are plain methods, so they are not taken
// for tests.
class TstUsuariosSenha : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<ApoioUsuarios::Sessao> m_sessao;
    // The token provider set in init reads this member when it is called, so a test can change the
    // token without configuring the vault again.
    QString m_token;

    // Um POST pelo cliente da API, esperando a resposta.
    int postar(const QString& caminho, const QJsonObject& corpo, QJsonObject* resposta)
    {
        QNetworkAccessManager rede;
        // -1 means no answer yet. If the 5 seconds run out it is also what the caller gets, so a
        // comparison with 200 or 401 fails instead of passing by accident.
        int status = -1;
        ApiHttp::requisitar(
            &rede, "POST", caminho, &corpo, [&](int st, const QJsonObject& o, const QString&) {
                status = st;
                *resposta = o;
            });
        Apoio::esperar([&] { return status != -1; }, 5000);
        return status;
    }

    // Stands in for reading the e-mail: the code is taken from the simulator's state. It is empty
    // before a code is requested and again once the attempts are used up.
    QString codigoPendente()
    {
        return m_sim->estado().value(QStringLiteral("senha/codigo")).toString();
    }

    // Do pedido do código até a página da senha nova.
    void chegarNaSenhaNova(QWidget* d)
    {
        clicar(d, QStringLiteral("Enviar o código"));
        // The code exists only after the request made by the click above, so it must be read here
        // and not earlier.
        campo(d, "codigo")->setText(codigoPendente());
        clicar(d, QStringLiteral("Confirmar o código"));
    }

    void preencherSenha(QWidget* d, const QString& login, const QString& senha)
    {
        // The dialog arrives with the login of the current user filled in; setText replaces it,
        // which lets a test reset somebody else's password.
        campo(d, "login")->setText(login);
        campo(d, "novaSenha")->setText(senha);
        campo(d, "confirmacao")->setText(senha);
    }

    // Conclui e responde a caixa "Senha redefinida".
    QString concluir(QWidget* d)
    {
        QString titulo;
        // The answer is arranged before the click because the message box is modal: the click does
        // not return until the box is closed. By then titulo is filled in and can be returned.
        Modais::responderCaixa(QMessageBox::Ok, &titulo);
        clicar(d, QStringLiteral("Redefinir a senha"));
        return titulo;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        // Must come before the first request, so that the API client talks to the simulator's
        // address.
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        // The short limit lets semRespostaATempo exceed it with a reply delayed by 3000 ms.
        // Raising it above that delay would make that test receive a normal answer.
        SenhaDesktopDialog::definirLimiteEsperaMs(1500);
    }

    void init()
    {
        // The session comes first because the vault below is configured with its data folder.
        m_sessao = std::make_unique<ApoioUsuarios::Sessao>();
        QVERIFY2(m_sessao->pronta(), qPrintable(m_sessao->erro()));
        // Set again for each test, since semTokenNadaEEnviado empties it.
        m_token = QStringLiteral("tok-escritorio");
        CofreToken::configurar(
            QStringLiteral("VindaraTeste"), m_sessao->pasta().dados(), [this] { return m_token; },
            [](const QString&) {});
        CofreToken::invalidar();
        AuthSistema::configurarModuloAcesso();
        ApoioUsuarios::criarUsuario(QStringLiteral("chefe"), true);
        ApoioUsuarios::criarUsuario(QStringLiteral("recepcao"), false);
        QVERIFY(Usuarios::entrar(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
        // Clearing comes last so that nothing sent during the setup is counted and no scripted
        // reply or code is left from the test before. caminhoFeliz expects exactly 3 requests and
        // semTokenNadaEEnviado expects none.
        m_sim->limparPedidos();
        m_sim->limparRoteiro();
        m_sim->estado().clear();
    }

    // Ends the session before the next init. Without this, make_unique would build the new session
    // while the old one still existed, because the assignment destroys the old one only
    // afterwards.
    void cleanup() { m_sessao.reset(); }

    void caminhoFeliz()
    {
        // Results leave the handler through these locals. A failing QCOMPARE only returns from the
        // function it stands in, so inside the lambda it would abandon the handler with the dialog
        // still open and executar still waiting.
        QString enviado, loginPreenchido, titulo;
        int paginaDoCodigo = -1, paginaDaSenha = -1;
        quando(dialogoSenha, [&](QWidget* d) {
            clicar(d, QStringLiteral("Enviar o código"));
            paginaDoCodigo = pagina(d);
            enviado = d->findChild<QLabel*>(QStringLiteral("enviado"))->text();
            // Enter no campo do código confirma (uma vez só).
            QTest::keyClicks(campo(d, "codigo"), codigoPendente());
            QTest::keyClick(campo(d, "codigo"), Qt::Key_Return);
            paginaDaSenha = pagina(d);
            loginPreenchido = campo(d, "login")->text();
            campo(d, "novaSenha")->setText(QStringLiteral("nova-senha"));
            campo(d, "confirmacao")->setText(QStringLiteral("outra-123"));
            // The two passwords differ here, so the dialog must refuse by itself. The total of 3
            // requests checked below also proves that this click sent nothing.
            clicar(d, QStringLiteral("Redefinir a senha"));
            const QString diferentes = erro(d);
            if (diferentes != QStringLiteral("A senha e a confirmação não coincidem."))
                titulo = QStringLiteral("errado: ") + diferentes;
            campo(d, "confirmacao")->setText(QStringLiteral("nova-senha"));
            // titulo is filled only if the mismatch message was wrong. In that case the conclusion
            // is skipped and fecharSeAberto ends the dialog.
            if (titulo.isEmpty()) {
                // Enter na confirmação conclui.
                Modais::responderCaixa(QMessageBox::Ok, &titulo);
                QTest::keyClick(campo(d, "confirmacao"), Qt::Key_Return);
            }
            fecharSeAberto(d);
        });
        QVERIFY(SenhaDesktopDialog::executar(nullptr));
        QCOMPARE(paginaDoCodigo, 1);
        QVERIFY2(enviado.contains(QStringLiteral("<b>c***@imobiliaria.com.br</b>")),
            qPrintable(enviado));
        QCOMPARE(paginaDaSenha, 2);
        QCOMPARE(loginPreenchido, QStringLiteral("chefe"));
        QCOMPARE(titulo, QStringLiteral("Senha redefinida"));
        // The new password is checked locally, through Usuarios, since the server never receives
        // it.
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("nova-senha")));

        // Três pedidos POST com o token; a senha nova nunca vai para o servidor.
        const auto pedidos = m_sim->pedidosEm(QStringLiteral("/v1/consultorio/senha/"));
        // The exact count also shows that Enter in the code field confirmed once: a second
        // confirmation would make it 4.
        QCOMPARE(pedidos.size(), 3); // um pedido por passo
        QCOMPARE(pedidos.at(0).caminho, kSolicitar);
        QCOMPARE(pedidos.at(1).caminho, kConfirmar);
        QCOMPARE(pedidos.at(2).caminho, kConcluir);
        for (const auto& p : pedidos) {
            QCOMPARE(p.metodo, QByteArray("POST"));
            QCOMPARE(p.cabecalho("Authorization"), QByteArray("Bearer tok-escritorio"));
            // Searches the raw body, so the password would be found under whatever field name it
            // was sent.
            QVERIFY(!p.corpo.contains("nova-senha"));
        }
        QCOMPARE(QJsonDocument::fromJson(pedidos.at(0).corpo).object(), QJsonObject());
        QCOMPARE(
            QJsonDocument::fromJson(pedidos.at(1).corpo).object().value("codigo").toString().size(),
            6);
        QVERIFY(!QJsonDocument::fromJson(pedidos.at(2).corpo)
                     .object()
                     .value("autorizacao")
                     .toString()
                     .isEmpty());
    }

    void codigoVencidoVoltaAoPedido()
    {
        QString mensagem;
        int pag = -1;
        quando(dialogoSenha, [&](QWidget* d) {
            clicar(d, QStringLiteral("Enviar o código"));
            // Moves the expiry to 1 ms ago instead of waiting 10 minutes. It is done after the
            // request, which is the step that creates the code.
            m_sim->estado().insert(
                QStringLiteral("senha/expira"), QDateTime::currentMSecsSinceEpoch() - 1);
            campo(d, "codigo")->setText(codigoPendente());
            clicar(d, QStringLiteral("Confirmar o código"));
            pag = pagina(d);
            mensagem = erro(d);
            // executar returns only when the dialog closes, so the handler has to cancel once it
            // has read its results.
            clicar(d, QStringLiteral("Cancelar"));
        });
        QVERIFY(!SenhaDesktopDialog::executar(nullptr));
        QCOMPARE(pag, 0);
        QCOMPARE(
            mensagem, QStringLiteral("O código venceu (vale 10 minutos). Peça um código novo."));
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
    }

    void tentativasEsgotadas()
    {
        QStringList mensagens;
        QList<int> paginas;
        bool campoLimpo = true;
        quando(dialogoSenha, [&](QWidget* d) {
            clicar(d, QStringLiteral("Enviar o código"));
            const QString certo = codigoPendente();
            // Picks a code that is certain to be wrong: 000000, unless that happens to be the
            // right one, and then 111111.
            const QString errado = certo == QLatin1String("000000") ? QStringLiteral("111111")
                                                                    : QStringLiteral("000000");
            for (int i = 0; i < 5; ++i) {
                campo(d, "codigo")->setText(errado);
                clicar(d, QStringLiteral("Confirmar o código"));
                mensagens << erro(d);
                paginas << pagina(d);
                // The first four errors stay on the code page and must leave the field empty for
                // another try. The fifth goes back to page 0, so the field is not checked then.
                if (i < 4)
                    campoLimpo = campoLimpo && campo(d, "codigo")->text().isEmpty();
            }
            clicar(d, QStringLiteral("Cancelar"));
        });
        QVERIFY(!SenhaDesktopDialog::executar(nullptr));
        // Wrong attempts 1 to 4 stay on page 1 with 4, 3, 2 and 1 left; the fifth returns to page
        // 0, where a new code can be requested.
        QCOMPARE(paginas, QList<int>({1, 1, 1, 1, 0}));
        QCOMPARE(mensagens.first(), QStringLiteral("Código incorreto. Restam 4 tentativas."));
        QCOMPARE(mensagens.at(3), QStringLiteral("Código incorreto. Restam 1 tentativas."));
        QCOMPARE(
            mensagens.last(), QStringLiteral("Foram 5 tentativas erradas. Peça um código novo."));
        QVERIFY(campoLimpo);
        QVERIFY(codigoPendente().isEmpty()); // o servidor esqueceu o código
    }

    void esgotadasSemMensagemUsaOTextoPadrao()
    {
        QString mensagem;
        int pag = -1;
        quando(dialogoSenha, [&](QWidget* d) {
            clicar(d, QStringLiteral("Enviar o código"));
            // The reply has an error code but no message, so the dialog must build its own text
            // with the status, 429. It must still go back to page 0, as it does when the simulator
            // counts the attempts itself.
            m_sim->roteirizar(
                kConfirmar, Simulador::Resposta::json({{"erro", "tentativas_esgotadas"}}, 429));
            // Any six digits will do, because the scripted reply answers in place of the real
            // check. Fewer than six would be stopped in the dialog and never sent.
            campo(d, "codigo")->setText(QStringLiteral("123456"));
            clicar(d, QStringLiteral("Confirmar o código"));
            pag = pagina(d);
            mensagem = erro(d);
            clicar(d, QStringLiteral("Cancelar"));
        });
        SenhaDesktopDialog::executar(nullptr);
        QCOMPARE(pag, 0);
        QCOMPARE(mensagem, QStringLiteral("Não foi possível confirmar o código (erro 429)."));
    }

    void naoAutorizadoNaConclusao()
    {
        QString mensagem;
        int pag = -1;
        quando(dialogoSenha, [&](QWidget* d) {
            chegarNaSenhaNova(d);
            m_sim->roteirizar(kConcluir, Simulador::Resposta::json({{"erro", "expirou"}}, 401));
            preencherSenha(d, QStringLiteral("chefe"), QStringLiteral("nova-1234"));
            clicar(d, QStringLiteral("Redefinir a senha"));
            pag = pagina(d);
            mensagem = erro(d);
            // Sem autorização, nem pede de novo ao servidor.
            d->findChild<QStackedWidget*>(QStringLiteral("paginas"))->setCurrentIndex(2);
            // Page 2 was forced open with its fields still filled in, so only the lost
            // authorization can hold the request back. An unchanged count shows that the dialog
            // forgot it after the 401.
            const int antes = m_sim->pedidosEm(kConcluir).size();
            clicar(d, QStringLiteral("Redefinir a senha"));
            if (m_sim->pedidosEm(kConcluir).size() != antes)
                mensagem = QStringLiteral("pediu de novo");
            clicar(d, QStringLiteral("Cancelar"));
        });
        QVERIFY(!SenhaDesktopDialog::executar(nullptr));
        QCOMPARE(pag, 0);
        QCOMPARE(mensagem, QStringLiteral("A confirmação venceu. Peça um código novo."));
        // The old password still works: the local change must wait for the server to accept the
        // conclusion.
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("abc-1234")));
    }

    void semTokenNadaEEnviado()
    {
        m_token.clear();
        CofreToken::invalidar();
        QString titulo, texto;
        // Without a token a message box appears instead of the dialog, so the box is what gets an
        // answer arranged, before executar blocks on it.
        Modais::responderCaixa(QMessageBox::Ok, &titulo, &texto);
        QVERIFY(!SenhaDesktopDialog::executar(nullptr));
        QCOMPARE(titulo, QStringLiteral("Esqueci minha senha"));
        QVERIFY2(texto.endsWith(QStringLiteral("\n\nFale com o suporte: suporte@vindara.invalid.")),
            qPrintable(texto));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    void codigoIncompletoNaoEnvia()
    {
        QString mensagem;
        // Starts at -1 so that a handler that never ran is not mistaken for zero requests sent.
        int pedidos = -1;
        quando(dialogoSenha, [&](QWidget* d) {
            clicar(d, QStringLiteral("Enviar o código"));
            QTest::keyClicks(campo(d, "codigo"), QStringLiteral("12345"));
            clicar(d, QStringLiteral("Confirmar o código"));
            mensagem = erro(d);
            pedidos = m_sim->pedidosEm(kConfirmar).size();
            clicar(d, QStringLiteral("Cancelar"));
        });
        SenhaDesktopDialog::executar(nullptr);
        QCOMPARE(mensagem, QStringLiteral("Digite os 6 números do código."));
        QCOMPARE(pedidos, 0);
    }

    void semRespostaATempo()
    {
        QString mensagem;
        int pag = -1;
        bool ocupadoRecusouCancelar = false;
        Simulador::Resposta lenta = Simulador::Resposta::json({{"email_mascarado", "x***@y"}});
        lenta.atrasoMs = 3000; // depois do limite de 1,5 s
        m_sim->roteirizar(kSolicitar, lenta);
        // The timeline from the click: Cancel is tried at 300 ms, the dialog gives up at 1500 ms,
        // and the late reply is due at 3000 ms. The 2000 ms wait then ends at about 3500 ms, after
        // that reply.
        quando(dialogoSenha, [&](QWidget* d) {
            // Cancelar enquanto espera: nada acontece.
            QTimer::singleShot(300, d, [&, d] {
                clicar(d, QStringLiteral("Cancelar"));
                ocupadoRecusouCancelar = d->isVisible();
            });
            // This click returns only when the wait is over, and events keep running meanwhile.
            // The timer above must therefore be started first, or Cancel would never be tried
            // while the dialog is busy.
            clicar(d, QStringLiteral("Enviar o código"));
            pag = pagina(d);
            mensagem = erro(d);
            // A resposta atrasada chega e não muda nada. De propósito um tempo de relógio:
            // o pedido já foi largado, e nada daqui diz quando o simulador respondeu.
            QTest::qWait(2000);
            if (pagina(d) != 0 || erro(d) != mensagem)
                mensagem = QStringLiteral("mudou depois");
            clicar(d, QStringLiteral("Cancelar"));
        });
        QVERIFY(!SenhaDesktopDialog::executar(nullptr));
        // Giving up leaves the dialog on the request page, so the user can try again. The 1500 ms
        // limit appears in the message rounded to 2 s.
        QCOMPARE(pag, 0);
        // O pedido foi largado pelo prazo daqui: não é a internet.
        QCOMPARE(mensagem,
            QStringLiteral("O servidor do Vindara não respondeu em 2 s, e o pedido foi "
                           "interrompido. Tente de novo daqui a pouco."));
        QVERIFY(ocupadoRecusouCancelar);
    }

    // Uma resposta que veio, mas grande demais, é dita assim, não como falta de internet.
    void respostaGrandeDemais()
    {
        Simulador::Resposta enorme;
        enorme.falha = Simulador::Falha::TamanhoEnorme;
        m_sim->roteirizar(kSolicitar, enorme);
        QString mensagem;
        quando(dialogoSenha, [&](QWidget* d) {
            clicar(d, QStringLiteral("Enviar o código"));
            mensagem = erro(d);
            clicar(d, QStringLiteral("Cancelar"));
        });
        SenhaDesktopDialog::executar(nullptr);
        QCOMPARE(mensagem,
            QStringLiteral("O servidor do Vindara mandou uma resposta grande demais (mais de "
                           "64 MB), e ela foi interrompida sem ser usada. Não é a internet: tente "
                           "de novo mais tarde e, se repetir, fale com o suporte."));
    }

    void servidorSemRedefinicao()
    {
        // On this path a 404 means the server does not offer the reset at all. In
        // autorizacaoValeUmaVez the simulator also gives 404 on kConfirmar, there for a code
        // already used, so the status has to be read by step.
        m_sim->roteirizar(kSolicitar, Simulador::Resposta::json({{"erro", "rota"}}, 404));
        QString mensagem;
        quando(dialogoSenha, [&](QWidget* d) {
            clicar(d, QStringLiteral("Enviar o código"));
            mensagem = erro(d);
            clicar(d, QStringLiteral("Cancelar"));
        });
        SenhaDesktopDialog::executar(nullptr);
        QCOMPARE(mensagem,
            QStringLiteral("O servidor do Vindara ainda não tem a redefinição da senha. "
                           "Fale com o suporte: suporte@vindara.invalid."));
    }

    // Checks the simulator's own rules without the dialog: a code can be confirmed once, and the
    // authorization it yields can be spent once and only before it expires.
    void autorizacaoValeUmaVez()
    {
        QJsonObject r;
        QCOMPARE(postar(kSolicitar, {}, &r), 200);
        QCOMPARE(postar(kConfirmar, {{"codigo", codigoPendente()}}, &r), 200);
        // Copied out because each later postar overwrites r, and the same authorization is needed
        // twice below.
        const QString autorizacao = r.value("autorizacao").toString();
        QVERIFY(!autorizacao.isEmpty());
        QCOMPARE(postar(kConfirmar, {{"codigo", QStringLiteral("123456")}}, &r), 404); // já usado
        QCOMPARE(postar(kConcluir, {{"autorizacao", autorizacao}}, &r), 200);
        QCOMPARE(postar(kConcluir, {{"autorizacao", autorizacao}}, &r), 401);
        QCOMPARE(r.value("erro").toString(), QStringLiteral("autorizacao_invalida"));
        // Autorização vencida também é recusada.
        QCOMPARE(postar(kSolicitar, {}, &r), 200);
        QCOMPARE(postar(kConfirmar, {{"codigo", codigoPendente()}}, &r), 200);
        m_sim->estado().insert(
            QStringLiteral("senha/autorizacao_expira"), QDateTime::currentMSecsSinceEpoch() - 1);
        // The authorization is read from r while the arguments are built, before postar replaces r
        // with the 401 reply.
        QCOMPARE(postar(kConcluir, {{"autorizacao", r.value("autorizacao").toString()}}, &r), 401);
    }

    // Pelo bloqueio: só destrava quando a senha redefinida é a de quem estava usando.
    void redefinirNoBloqueioSoDestravaOMesmoLogin()
    {
        // init signed in as chefe. The lock must belong to recepcao, so that resetting chefe's
        // password is the case that must not unlock.
        Usuarios::sair();
        QVERIFY(Usuarios::entrar(QStringLiteral("recepcao"), QStringLiteral("abc-1234")));
        auto* bloqueio = OrvalisAcesso::BloqueioInatividade::instancia();
        QString depoisDoOutro;
        bool aindaBloqueado = false;
        quando([] { return Modais::janela(QStringLiteral("dialogoBloqueio")); },
            [&](QWidget* lock) {
                // Primeira redefinição: a senha de outro login.
                quando(dialogoSenha, [&](QWidget* d) {
                    chegarNaSenhaNova(d);
                    preencherSenha(d, QStringLiteral("chefe"), QStringLiteral("da-chefe"));
                    concluir(d);
                    fecharSeAberto(d);
                });
                // Returns once the password dialog has closed, so the next lines see what the lock
                // screen made of the result.
                clicar(lock, QStringLiteral("Esqueci minha senha"));
                aindaBloqueado = lock->isVisible();
                depoisDoOutro = lock->findChild<QLabel*>(QStringLiteral("mensagem"))->text();
                // Segunda: a de quem estava usando.
                quando(dialogoSenha, [&](QWidget* d) {
                    chegarNaSenhaNova(d);
                    preencherSenha(d, QStringLiteral("recepcao"), QStringLiteral("da-recepcao"));
                    concluir(d);
                    fecharSeAberto(d);
                });
                clicar(lock, QStringLiteral("Esqueci minha senha"));
            });
        // Blocks until the screen is unlocked, so the handler for the lock window is registered
        // before it. The second reset, for recepcao, is what lets it return.
        bloqueio->bloquearAgora();
        QVERIFY(aindaBloqueado);
        QVERIFY2(depoisDoOutro.contains(QStringLiteral("(recepcao)")), qPrintable(depoisDoOutro));
        QVERIFY(!bloqueio->bloqueado());
        // The first reset did take effect although it did not unlock: changing a password and
        // unlocking the screen are decided separately.
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("chefe"), QStringLiteral("da-chefe")));
        QVERIFY(Usuarios::conferirSenha(QStringLiteral("recepcao"), QStringLiteral("da-recepcao")));
    }
};

// Creates the QApplication that the dialogs need and runs the tests. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TstUsuariosSenha)
#include "tst_usuarios_senha.moc"
