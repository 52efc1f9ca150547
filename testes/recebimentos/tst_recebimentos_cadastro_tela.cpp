// "Ligar no banco" na tela do notebook do escritório (1366 × 768): a janela
// cabe na tela e nenhum campo fica espremido; o que passa da altura rola.
#include "Apoio.h"
#include "ApoioRecebimentos.h"
#include "Caber.h"
#include "CadastroContaDialog.h"
#include "Caixas.h"
#include "CertificadoA1.h"
#include "Modais.h"
#include "OrvalisRecebimentos.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace ApoioRecebimentos;

// Measures the real layout of the dialog, so the windows are shown and given time to settle before
// sizes are compared.
class TesteCadastroTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Servico> m_servico;
    // Outlives the dialogs, which are local to each test and hold a pointer to it.
    QNetworkAccessManager m_rede;

    // "Ligar no banco" aberto, com a lista de bancos já carregada (nulo se não chegou).
    std::unique_ptr<CadastroContaDialog> abrir(const QString& ambiente)
    {
        auto d = std::make_unique<CadastroContaDialog>(&m_rede, ambiente, QString(), false,
            QStringLiteral("Aluguéis - Banco do escritório"), QStringLiteral("a@b.com.br"),
            QStringLiteral("email"), false, nullptr);
        d->show();
        auto* banco = d->findChild<QComboBox*>(QStringLiteral("banco"));
        // Waits for exposure first, because sizes are not final before the window is shown, and
        // then for the bank list, whose text can alter the layout.
        const bool pronto = QTest::qWaitForWindowExposed(d.get()) && Apoio::esperar([banco] {
            return !banco->currentText().startsWith(QStringLiteral("Buscando"));
        });
        // On a timeout the dialog is destroyed here and the caller gets null, which the tests
        // check before using it.
        return pronto ? std::move(d) : nullptr;
    }

private slots:
    // The server key is not configured here, since only the test that sends the form needs it.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_servico = std::make_unique<Servico>();
    }
    void cleanup()
    {
        m_servico.reset();
        m_banco.reset();
    }

    void cabeSemEspremer_data()
    {
        QTest::addColumn<QString>("ambiente");
        QTest::newRow("produção") << "producao";
        // The sandbox row adds the token field, so it asks for more height than production.
        QTest::newRow("teste, com o token") << "sandbox";
    }

    void cabeSemEspremer()
    {
        QFETCH(QString, ambiente);
        std::unique_ptr<CadastroContaDialog> aberto = abrir(ambiente);
        QVERIFY(aberto);
        CadastroContaDialog& d = *aberto;
        // O que falta é a lista mais longa: todos os campos vazios.
        d.findChild<QLineEdit*>(QStringLiteral("chave"))->clear();
        auto* falta = d.findChild<QLabel*>(QStringLiteral("falta"));
        // The label appears only when something is missing; the cleared key joins the other empty
        // fields to give its longest text.
        QTRY_VERIFY(falta->isVisible());

        const QRect tela = d.screen()->availableGeometry();
        // frameGeometry() counts the window frame too, which also has to fit. The check retries
        // because the layout may need several event rounds to settle.
        QTRY_VERIFY2(d.frameGeometry().height() <= tela.height(),
            qPrintable(
                QStringLiteral("%1 > %2").arg(d.frameGeometry().height()).arg(tela.height())));
        QVERIFY(d.frameGeometry().width() <= tela.width());
        for (QLineEdit* campo : d.findChildren<QLineEdit*>()) {
            // Fields hidden in this environment, such as the token in production, have no
            // meaningful height to measure.
            if (!campo->isVisibleTo(&d))
                continue;
            // A height under the size hint means that the layout squeezed the field instead of
            // letting the area scroll.
            QVERIFY2(campo->height() >= campo->sizeHint().height(),
                qPrintable(campo->objectName()
                    + QStringLiteral(": %1 < %2")
                          .arg(campo->height())
                          .arg(campo->sizeHint().height())));
        }
        auto* rolagem = d.findChild<QScrollArea*>(QStringLiteral("rolagem"));
        QVERIFY(rolagem);
        // The label wraps, so the height it needs depends on its current width. On failure the
        // message also gives the height of the scrolled body and the height it asks for.
        QTRY_VERIFY2(falta->height() >= falta->heightForWidth(falta->width()),
            qPrintable(QStringLiteral("%1 < %2 (corpo %3, pede %4)")
                           .arg(falta->height())
                           .arg(falta->heightForWidth(falta->width()))
                           .arg(rolagem->widget()->height())
                           .arg(rolagem->widget()->heightForWidth(rolagem->widget()->width()))));

        // Rolando até o fim, o "Enviar" e a situação aparecem.
        rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->maximum());
        QPushButton* enviar = nullptr;
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Enviar"))
                enviar = b;
        QVERIFY(enviar);
        // The button's corner is mapped into viewport coordinates so both rectangles share one
        // origin; contains() then demands the whole button, not just a part of it.
        const QRect visivel = rolagem->viewport()->rect();
        const QRect doEnviar(enviar->mapTo(rolagem->viewport(), QPoint(0, 0)), enviar->size());
        QVERIFY(visivel.contains(doEnviar));
    }

    // Depois do Enviar a janela cresce com a etapa do código: continua dentro da
    // tela, com o Fechar e o título do primeiro grupo inteiros.
    void depoisDoEnviarCabeNaTela()
    {
        // This test creates its own certificate, so it needs openssl, unlike the previous one.
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        Apoio::PastaTeste arquivos;
        Apoio::CertificadoA1::Pedido pedido;
        pedido.senha = QStringLiteral("s3nha");
        QString erro;
        const QString pfx = Apoio::CertificadoA1::criarPfx(arquivos.raiz(), "a1", pedido, &erro);
        QVERIFY2(!pfx.isEmpty(), qPrintable(erro));
        // The fingerprint must come from the server started by init() and be configured before the
        // dialog opens and sends.
        qputenv("VINDARA_RECEBIMENTOS_CHAVE",
            OrvalisRecebimentos::impressaoDigital(
                m_servico->sim->estado().value("recebimentos/chave_servidor").toString())
                .toUtf8());
        RecebimentosVindara::configurar();
        qunsetenv("VINDARA_RECEBIMENTOS_CHAVE");
        // Answers 0 to each box, which accepts the summary so that the sending goes on.
        Caixas::definirRespondedor([](const Caixas::Pedido&) { return 0; });
        std::unique_ptr<CadastroContaDialog> aberto = abrir(QStringLiteral("producao"));
        QVERIFY(aberto);
        CadastroContaDialog& d = *aberto;
        d.findChild<QLineEdit*>(QStringLiteral("clientId"))->setText(QStringLiteral("cli-123"));
        d.findChild<QLineEdit*>(QStringLiteral("arquivo"))->setText(pfx);
        d.findChild<QLineEdit*>(QStringLiteral("senha"))->setText(QStringLiteral("s3nha"));
        QPushButton* enviar = Modais::botao(&d, QStringLiteral("Enviar"));
        QVERIFY(enviar && enviar->isEnabled());
        enviar->click();
        auto* situacao = d.findChild<QLabel*>(QStringLiteral("situacao"));
        // The longer limit covers the whole exchange with the server; only after ✅ does the code
        // step enlarge the window.
        QTRY_VERIFY_WITH_TIMEOUT(situacao->text().startsWith(QStringLiteral("✅")), 20000);
        QTRY_VERIFY(d.findChild<QLineEdit*>(QStringLiteral("codigo"))->isVisible());
        // Saves a picture only when the variable names a folder, and the checks run the same
        // either way.
        if (const QString pasta = qEnvironmentVariable("VINDARA_FOTOS"); !pasta.isEmpty())
            d.grab().save(pasta + QStringLiteral("/baixa-automatica-enviada.png"));
        QTRY_VERIFY2(Caber::foraDaTela().isEmpty(), qPrintable(Caber::foraDaTela().join('\n')));
        QVERIFY2(
            Caber::botoesCortados(&d).isEmpty(), qPrintable(Caber::botoesCortados(&d).join('\n')));
        for (QGroupBox* g : d.findChildren<QGroupBox*>()) {
            if (!g->isVisible())
                continue;
            // The title's text width plus 16 pixels of allowance must fit in the group: a text of
            // 200 pixels needs a group at least 216 wide.
            const int titulo = g->fontMetrics().horizontalAdvance(g->title()) + 16;
            QVERIFY2(titulo <= g->width(),
                qPrintable(
                    QStringLiteral("%1: %2 > %3").arg(g->title()).arg(titulo).arg(g->width())));
            // Um caractere que a fonte do grupo não tem sai de outra fonte, mais largo do
            // que o estilo mediu, e corta o fim do título.
            for (const char32_t c : g->title().toUcs4())
                QVERIFY2(g->fontMetrics().inFontUcs4(c), qPrintable(g->title()));
        }
        Caixas::definirRespondedor({});
    }
};

// Replaces QTEST_MAIN because the platform has to be chosen before QApplication is constructed,
// which is when Qt loads the platform plugin.
int main(int argc, char** argv)
{
    // A tela do notebook do escritório, no lugar dos 800 × 600 do offscreen.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TELA_1366);
    QApplication app(argc, argv);
    // Created after the application and destroyed before it, as its network manager needs a living
    // application. The value returned by qExec() becomes the exit code, non-zero when a test
    // fails.
    TesteCadastroTela t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_recebimentos_cadastro_tela.moc"
