/*
 * Opens the inactivity lock's real modal dialog and checks when it appears, what dismisses it and
 * how its timer behaves. configurar() installs callbacks that read this object's fields, so a test
 * changes m_minutos, m_ligado or m_login and, where the timer must follow, calls
 * aplicarConfiguracao(). bloquearAgora() and bloquear() hold the caller while the dialog is open,
 * so a test first gives quando() a lambda that acts on the dialog and stores what it saw, then
 * asserts after the call returns. init() resets the fields and the fake clock, while the window
 * and the lock instance are shared by the whole run.
 */
#include "Apoio.h"
#include "BloqueioInatividadeTela.h"
#include "Modais.h"
#include "OrvalisAcesso.h"
#include "RelogioDeTeste.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using Modais::botao;
using Modais::quando;
using OrvalisAcesso::BloqueioInatividade;

namespace {

// Janela principal que pode recusar o fechamento (tela com mudanças não salvas).
class Janela : public QWidget
{
public:
    bool recusar = false;

protected:
    // An ignored close event leaves the window visible and makes close() report failure, which is
    // the refusal that fecharRecusadoBloqueiaDeNovo() needs.
    void closeEvent(QCloseEvent* e) override
    {
        if (recusar)
            e->ignore();
        else
            e->accept();
    }
};

// Serves as the finder for quando(). A null result means there is no such dialog yet, which
// semLoginNaoBloqueia() also uses as its test for absence.
QWidget* dialogoBloqueio()
{
    return Modais::janela(QStringLiteral("dialogoBloqueio"));
}

// Needs a QLabel named "mensagem" inside the dialog, since the result of findChild is used
// directly.
QString mensagem(QWidget* dlg)
{
    return dlg->findChild<QLabel*>(QStringLiteral("mensagem"))->text();
}

// Uma tentativa de desbloquear com a senha dada; devolve a mensagem que ficou.
QString tentar(QWidget* dlg, const QString& senha)
{
    // Replaces whatever the previous attempt left in the field. The login field is not touched, so
    // a test can set another login before calling.
    dlg->findChild<QLineEdit*>(QStringLiteral("senha"))->setText(senha);
    // click() runs the dialog's handler before returning, so the message can be read on the next
    // line. That also holds for the right password, so the dialog object has to outlive the click.
    botao(dlg, QStringLiteral("Desbloquear"))->click();
    return mensagem(dlg);
}

} // namespace

class TstUsuariosBloqueio : public QObject
{
    Q_OBJECT

    Janela m_janela;
    QString m_login = QStringLiteral("ana");
    int m_minutos = 10;
    bool m_ligado = false;
    // Counts calls to the password callback. Comparing it before and after an attempt shows
    // whether the lock refused the attempt without checking the password at all.
    int m_conferencias = 0;
    // The time reported by the fake clock set in init(). Adding seconds to it moves the pause
    // between attempts without waiting, but the QTimer keeps running on real time.
    QDateTime m_agora;

    void configurar()
    {
        OrvalisAcesso::Configuracao c;
        c.nomePrograma = QStringLiteral("Vindara");
        c.loginAtual = [this](bool* ok) {
            *ok = true;
            return m_login;
        };
        // Stands in for the real login check: the login is trimmed and compared without case, so "
        // ANA " matches "ana", while the password must be exactly "certa".
        c.conferirLoginESenha = [this](const QString& login, const QString& senha, QString* erro) {
            ++m_conferencias;
            if (login.trimmed().compare(m_login, Qt::CaseInsensitive) == 0
                && senha == QLatin1String("certa"))
                return true;
            if (erro)
                *erro = QStringLiteral("Login ou senha incorretos.");
            return false;
        };
        // The callbacks capture this and read the fields on each call, so later changes are seen
        // without calling configurar() again.
        c.minutosBloqueio = [this] { return m_minutos; };
        c.bloqueioLigado = [this] { return m_ligado; };
        OrvalisAcesso::configurar(c);
    }

    // Looks the timer up by object name inside the singleton, because the tests check its interval
    // and state directly. Renaming the timer in the lock makes this return null.
    QTimer* temporizador()
    {
        return BloqueioInatividade::instancia()->findChild<QTimer*>(
            QStringLiteral("temporizadorInatividade"));
    }

    // Desbloqueia com a senha certa o diálogo que aparecer.
    void desbloquearQuandoAparecer()
    {
        quando(dialogoBloqueio, [](QWidget* d) { tentar(d, QStringLiteral("certa")); });
    }

private Q_SLOTS:
    // Runs once, before any test. The callbacks are in place before the lock instance is used, and
    // the window is already exposed when instalar() receives it.
    void initTestCase()
    {
        configurar();
        m_janela.resize(640, 480);
        m_janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_janela));
        BloqueioInatividade::instancia()->instalar(&m_janela);
    }

    // Qt Test calls this before every test function and every data row, so no row inherits a field
    // changed by the one before.
    void init()
    {
        m_login = QStringLiteral("ana");
        m_minutos = 10;
        m_ligado = false;
        m_conferencias = 0;
        m_janela.recusar = false;
        m_agora = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        RelogioDeTeste::definir([this] { return m_agora; });
        // Comes after the resets so that m_ligado == false stops a timer that an earlier test may
        // have left running.
        BloqueioInatividade::instancia()->aplicarConfiguracao();
    }

    // Zero and negative values fall back to 10 minutes, and values above 120 are cut to 120, so
    // 500 gives 120. The rows for 1 and 120 pin both ends of the accepted range.
    void minutos_data()
    {
        QTest::addColumn<int>("configurado");
        QTest::addColumn<int>("esperado");
        QTest::newRow("zero") << 0 << 10;
        QTest::newRow("negativo") << -5 << 10;
        QTest::newRow("um") << 1 << 1;
        QTest::newRow("cento e vinte") << 120 << 120;
        QTest::newRow("quinhentos") << 500 << 120;
    }

    void minutos()
    {
        QFETCH(int, configurado);
        QFETCH(int, esperado);
        m_minutos = configurado;
        m_ligado = true;
        BloqueioInatividade::instancia()->aplicarConfiguracao();
        QCOMPARE(BloqueioInatividade::instancia()->minutos(), esperado);
        // The interval is in milliseconds: 1 minute gives 60000 and 120 minutes give 7200000.
        QCOMPARE(temporizador()->interval(), esperado * 60000);
        QVERIFY(temporizador()->isActive());
        m_ligado = false;
        BloqueioInatividade::instancia()->aplicarConfiguracao();
        QVERIFY(!temporizador()->isActive());
    }

    // With no minutes callback at all, the lock must use the same default of 10 as for a zero.
    void semMinutosConfigurados()
    {
        OrvalisAcesso::Configuracao c = OrvalisAcesso::configuracao();
        c.minutosBloqueio = nullptr;
        OrvalisAcesso::configurar(c);
        QCOMPARE(BloqueioInatividade::instancia()->minutos(), 10);
        // The configuration is global and init() does not rebuild it, so the callback removed
        // above has to be put back here for the tests that follow.
        configurar();
    }

    // Presses, movement, the wheel and the start of a touch count as use. Releases do not, so
    // letting go of a key or button leaves the countdown as it was.
    void entradaReiniciaOTempo_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("reinicia");
        QTest::newRow("tecla apertada") << int(QEvent::KeyPress) << true;
        QTest::newRow("tecla solta") << int(QEvent::KeyRelease) << false;
        QTest::newRow("clique") << int(QEvent::MouseButtonPress) << true;
        QTest::newRow("botão solto") << int(QEvent::MouseButtonRelease) << false;
        QTest::newRow("mouse movido") << int(QEvent::MouseMove) << true;
        QTest::newRow("roda") << int(QEvent::Wheel) << true;
        QTest::newRow("toque") << int(QEvent::TouchBegin) << true;
        QTest::newRow("toque solto") << int(QEvent::TouchEnd) << false;
    }

    void entradaReiniciaOTempo()
    {
        QFETCH(int, tipo);
        QFETCH(bool, reinicia);
        m_minutos = 1;
        m_ligado = true;
        BloqueioInatividade::instancia()->aplicarConfiguracao();
        QTimer* t = temporizador();
        QVERIFY(t->isActive());
        // Lets at least 350 ms of the 60000 ms go by before the event is sent. Afterwards a
        // restarted timer shows more than 59800 and an untouched one still shows 59650 or less, so
        // the two outcomes cannot be confused.
        QTRY_VERIFY(t->remainingTime() <= 59650);

        // Static, so one touch device is registered and shared by all rows.
        static QPointingDevice* toque = QTest::createTouchDevice();
        const QPointF p(10, 10);
        const auto ev = static_cast<QEvent::Type>(tipo);
        switch (ev) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            QKeyEvent k(ev, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            // sendEvent delivers synchronously, so the event can live on the stack and its effect
            // on the timer is visible as soon as the switch ends.
            QApplication::sendEvent(&m_janela, &k);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            // The buttons argument describes the state after the event, so a release carries
            // NoButton while a press or a move still carries the left button.
            QMouseEvent m(ev, p, m_janela.mapToGlobal(p), Qt::LeftButton,
                ev == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&m_janela, &m);
            break;
        }
        case QEvent::Wheel: {
            QWheelEvent w(p, m_janela.mapToGlobal(p), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&m_janela, &w);
            break;
        }
        default: {
            // The state of the point has to agree with the event type: pressed for TouchBegin,
            // released for TouchEnd.
            QEventPoint ponto(1,
                ev == QEvent::TouchBegin ? QEventPoint::Pressed : QEventPoint::Released, p,
                m_janela.mapToGlobal(p));
            QTouchEvent te(ev, toque, Qt::NoModifier, {ponto});
            // Só um widget que aceita toques recebe o evento (os outros recebem o mouse
            // sintetizado).
            m_janela.setAttribute(Qt::WA_AcceptTouchEvents);
            QApplication::sendEvent(&m_janela, &te);
            break;
        }
        }
        if (reinicia)
            QVERIFY2(t->remainingTime() > 59800, qPrintable(QString::number(t->remainingTime())));
        else
            QVERIFY2(t->remainingTime() <= 59650, qPrintable(QString::number(t->remainingTime())));
        m_ligado = false;
        BloqueioInatividade::instancia()->aplicarConfiguracao();
    }

    // The lambda writes to locals by reference, which works because bloquearAgora() returns only
    // once the dialog is done and the locals are still alive until then.
    void bloqueioImediatoEDesbloqueio()
    {
        QString texto;
        QString login;
        bool bloqueadoDurante = false;
        quando(dialogoBloqueio, [&](QWidget* d) {
            texto = d->findChild<QLabel*>(QStringLiteral("textoBloqueio"))->text();
            login = d->findChild<QLineEdit*>(QStringLiteral("login"))->text();
            bloqueadoDurante = BloqueioInatividade::instancia()->bloqueado();
            // Return no campo da senha: uma tentativa só.
            auto* senha = d->findChild<QLineEdit*>(QStringLiteral("senha"));
            senha->setText(QStringLiteral("certa"));
            QTest::keyClick(senha, Qt::Key_Return);
        });
        BloqueioInatividade::instancia()->bloquearAgora();
        QCOMPARE(texto, QStringLiteral("Programa bloqueado.\nDigite a sua senha para continuar."));
        QCOMPARE(login, QStringLiteral("ana"));
        QVERIFY(bloqueadoDurante);
        // A Return that reached both the field and the default button would count 2 here.
        QCOMPARE(m_conferencias, 1);
        QVERIFY(!BloqueioInatividade::instancia()->bloqueado());
        // Ligado desligado: depois de responder, o tempo fica parado.
        QVERIFY(!temporizador()->isActive());
    }

    // Covers the singular and the plural of the minutes in the message.
    void textoDoBloqueioPorTempo_data()
    {
        QTest::addColumn<int>("minutos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("um minuto")
            << 1
            << QStringLiteral("Bloqueado após 1 minuto sem uso.\nDigite a sua "
                              "senha para continuar.");
        QTest::newRow("cinco minutos")
            << 5
            << QStringLiteral("Bloqueado após 5 minutos sem uso.\nDigite "
                              "a sua senha para continuar.");
    }

    // Calls bloquear() directly instead of waiting for the timeout. Unlike bloquearAgora(), it
    // shows the text that names the configured minutes.
    void textoDoBloqueioPorTempo()
    {
        QFETCH(int, minutos);
        QFETCH(QString, texto);
        m_minutos = minutos;
        m_ligado = true;
        BloqueioInatividade::instancia()->aplicarConfiguracao();
        QString visto;
        bool tempoParado = false;
        quando(dialogoBloqueio, [&](QWidget* d) {
            visto = d->findChild<QLabel*>(QStringLiteral("textoBloqueio"))->text();
            // Read while the dialog is open: the countdown must stand still during the lock, or it
            // could expire again behind the dialog.
            tempoParado = !temporizador()->isActive();
            tentar(d, QStringLiteral("certa"));
        });
        BloqueioInatividade::instancia()->bloquear();
        QCOMPARE(visto, texto);
        QVERIFY(tempoParado);
        // Ligado: volta a contar do zero depois do desbloqueio.
        QVERIFY(temporizador()->isActive());
        m_ligado = false;
        BloqueioInatividade::instancia()->aplicarConfiguracao();
    }

    // Each visible top-level window gets exactly one cover of its own size, and a window that was
    // never shown gets none.
    void capasSobreTodasAsJanelasVisiveis()
    {
        QWidget a, b, escondida;
        a.resize(400, 300);
        b.resize(200, 150);
        escondida.resize(100, 100);
        a.show();
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        // Restricted to direct children, so a cover nested deeper in the window would not be
        // counted.
        auto capas = [](QWidget* w) {
            return w->findChildren<QWidget*>(
                QStringLiteral("capaBloqueio"), Qt::FindDirectChildrenOnly);
        };
        // -1 marks a value that was never measured, so a lambda that did not run cannot pass for a
        // count of 0.
        int emA = -1, emB = -1, naPrincipal = -1, naEscondida = -1;
        QRect geoA, geoB, depoisDeCrescer;
        quando(dialogoBloqueio, [&](QWidget* d) {
            emA = capas(&a).size();
            emB = capas(&b).size();
            naPrincipal = capas(&m_janela).size();
            naEscondida = capas(&escondida).size();
            if (emA == 1)
                geoA = capas(&a).first()->geometry();
            if (emB == 1)
                geoB = capas(&b).first()->geometry();
            a.resize(500, 350);
            if (emA == 1) {
                // A capa acompanha no evento de tamanho, que pode vir num tique seguinte.
                QWidget* capa = capas(&a).first();
                // The result is dropped on purpose: if the cover never follows, the geometry
                // stored next is wrong and the comparison after the unlock fails.
                static_cast<void>(QTest::qWaitFor(
                    [&] { return capa->geometry() == QRect(0, 0, 500, 350); }, 5000));
                depoisDeCrescer = capa->geometry();
            }
            // Must come last in the lambda, since bloquearAgora() stays inside the dialog until
            // somebody unlocks it. For the same reason the comparisons sit outside: a failed one
            // in here would leave the lambda before this line.
            tentar(d, QStringLiteral("certa"));
        });
        BloqueioInatividade::instancia()->bloquearAgora();
        QCOMPARE(emA, 1);
        QCOMPARE(emB, 1);
        QCOMPARE(naPrincipal, 1);
        QCOMPARE(naEscondida, 0);
        QCOMPARE(geoA, QRect(0, 0, 400, 300));
        QCOMPARE(geoB, QRect(0, 0, 200, 150));
        QCOMPARE(depoisDeCrescer, QRect(0, 0, 500, 350));
        // As capas saem depois do desbloqueio.
        QTRY_VERIFY(capas(&a).isEmpty() && capas(&b).isEmpty() && capas(&m_janela).isEmpty());
    }

    // Errors 1 to 4 give the plain message and the 5th starts a 30 second pause. The same pattern
    // for errors 6 to 10 shows that the count starts over once a pause has run out.
    void cincoErrosDaoPausaDeTrintaSegundos()
    {
        QStringList vistas;
        int conferenciasNaPausa = -1;
        quando(dialogoBloqueio, [&](QWidget* d) {
            for (int i = 1; i <= 5; ++i)
                vistas << tentar(d, QStringLiteral("errada"));
            // 10 of the 30 seconds are gone, so the message must say 20.
            m_agora = m_agora.addSecs(10);
            const int antes = m_conferencias;
            vistas << tentar(d, QStringLiteral("certa")); // ainda na pausa: nem confere
            conferenciasNaPausa = m_conferencias - antes;
            // 10 + 21 = 31 seconds since the fifth error, just past the pause.
            m_agora = m_agora.addSecs(21);
            for (int i = 6; i <= 10; ++i)
                vistas << tentar(d, QStringLiteral("errada"));
            // The tenth error started another pause, so the clock has to pass it before the right
            // password is accepted.
            m_agora = m_agora.addSecs(31);
            tentar(d, QStringLiteral("certa"));
        });
        BloqueioInatividade::instancia()->bloquearAgora();
        const QString errada = QStringLiteral("Senha incorreta.");
        const QString pausa
            = QStringLiteral("Senha incorreta. Muitas tentativas: aguarde 30 segundos.");
        const QStringList esperado = {errada, errada, errada, errada, pausa,
            QStringLiteral("Muitas tentativas. Aguarde 20 segundos."), errada, errada, errada,
            errada, pausa};
        QCOMPARE(vistas, esperado);
        QCOMPARE(conferenciasNaPausa, 0);
        QVERIFY(!BloqueioInatividade::instancia()->bloqueado());
    }

    // The lock compares the login with the current user before it checks any password, so "bia"
    // with a valid password is refused with no call to the callback.
    void soQuemEstavaUsandoDesbloqueia()
    {
        QString outro;
        int conferenciasOutro = -1;
        bool soLeitura = false;
        quando(dialogoBloqueio, [&](QWidget* d) {
            auto* login = d->findChild<QLineEdit*>(QStringLiteral("login"));
            soLeitura = login->isReadOnly();
            // setText works on a read-only field, which lets the test enter a login that the user
            // could not type.
            login->setText(QStringLiteral("bia"));
            const int antes = m_conferencias;
            outro = tentar(d, QStringLiteral("certa"));
            conferenciasOutro = m_conferencias - antes;
            // Só a caixa diferente: desbloqueia.
            login->setText(QStringLiteral("  ANA "));
            tentar(d, QStringLiteral("certa"));
        });
        BloqueioInatividade::instancia()->bloquearAgora();
        QCOMPARE(outro,
            QStringLiteral("Só quem estava usando desbloqueia (ana). Outra pessoa: feche o "
                           "Vindara e entre com o seu login."));
        QCOMPARE(conferenciasOutro, 0);
        QVERIFY(soLeitura);
        QVERIFY(!BloqueioInatividade::instancia()->bloqueado());
    }

    void escEFecharDaJanelaNaoTiramOBloqueio()
    {
        bool visivelDepois = false;
        quando(dialogoBloqueio, [&](QWidget* d) {
            QTest::keyClick(d, Qt::Key_Escape);
            d->close();
            QVERIFY(Apoio::esvaziarFila());
            // Read before the unlock, because afterwards the dialog goes away in any case.
            visivelDepois = d->isVisible();
            tentar(d, QStringLiteral("certa"));
        });
        BloqueioInatividade::instancia()->bloquearAgora();
        QVERIFY(visivelDepois);
    }

    // The second and third calls come from inside the open dialog and must return at once. Windows
    // are counted by name whether visible or not, so a hidden duplicate would show up too.
    void bloquearAgoraDuasVezesNaoEmpilha()
    {
        int dialogos = 0;
        quando(dialogoBloqueio, [&](QWidget* d) {
            BloqueioInatividade::instancia()->bloquearAgora(); // já bloqueado: nada
            BloqueioInatividade::instancia()->bloquear();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("dialogoBloqueio"))
                    ++dialogos;
            tentar(d, QStringLiteral("certa"));
        });
        BloqueioInatividade::instancia()->bloquearAgora();
        QCOMPARE(dialogos, 1);
    }

    // With an empty current login nobody could unlock, so bloquearAgora() must return without
    // opening anything.
    void semLoginNaoBloqueia()
    {
        m_login.clear();
        bool apareceu = false, olhou = false;
        // No primeiro tique: dentro de um diálogo modal, se ele tivesse aparecido.
        QTimer::singleShot(0, [&] {
            olhou = true;
            // Should a dialog appear after all, it is unlocked here so that the test fails instead
            // of hanging.
            if (QWidget* d = dialogoBloqueio()) {
                apareceu = true;
                tentar(d, QStringLiteral("certa"));
            }
        });
        BloqueioInatividade::instancia()->bloquearAgora();
        QVERIFY(!BloqueioInatividade::instancia()->bloqueado());
        // Proves that the probe really ran; without it, apareceu == false would say nothing.
        QTRY_VERIFY(olhou);
        QVERIFY(!apareceu);
    }

    void fecharRecusadoBloqueiaDeNovo()
    {
        m_janela.recusar = true;
        // Differs from the default of 10, so the text checked below can only come from the
        // configured value.
        m_minutos = 7;
        QString segundoTexto;
        quando(dialogoBloqueio, [&](QWidget* d) {
            // Registered before the click, because the click opens the confirmation box and waits
            // there for an answer.
            Modais::responderCaixa(QMessageBox::Yes);
            botao(d, QStringLiteral("Fechar o Vindara"))->click();
        });
        BloqueioInatividade::instancia()->bloquearAgora();
        // A janela recusou: o bloqueio volta sozinho, contando os minutos configurados.
        quando(dialogoBloqueio, [&](QWidget* d) {
            segundoTexto = d->findChild<QLabel*>(QStringLiteral("textoBloqueio"))->text();
            tentar(d, QStringLiteral("certa"));
        });
        // The second lock comes from the event loop, not from a call made here, so the test has to
        // keep processing events until the new dialog has been seen.
        QTRY_VERIFY(!segundoTexto.isEmpty());
        QCOMPARE(segundoTexto,
            QStringLiteral("Bloqueado após 7 minutos sem uso.\nDigite a sua "
                           "senha para continuar."));
        // The text is stored before the password is entered, so the end of the lock is awaited
        // separately.
        QTRY_VERIFY(!BloqueioInatividade::instancia()->bloqueado());
        QVERIFY(m_janela.isVisible());
    }

    void fecharRespondidoNaoContinuaBloqueado()
    {
        bool bloqueadoDepois = true;
        quando(dialogoBloqueio, [&](QWidget* d) {
            Modais::responderCaixa(QMessageBox::No);
            botao(d, QStringLiteral("Fechar o Vindara"))->click();
            // The click returns after the box has been answered, so this shows whether the dialog
            // survived the "No".
            bloqueadoDepois = d->isVisible();
            tentar(d, QStringLiteral("certa"));
        });
        BloqueioInatividade::instancia()->bloquearAgora();
        QVERIFY(bloqueadoDepois); // "Não": o diálogo continua
    }
};

// Creates a QApplication, which the widgets in these tests require.
QTEST_MAIN(TstUsuariosBloqueio)
#include "tst_usuarios_bloqueio.moc"
