/*
 * Drives the certificate dialog through its widgets against a simulated service: read a .pfx,
 * extract the public certificate, send a notice to the team. The .pfx files are made once for the
 * whole run, while the database, the service and the dialog are rebuilt around each test. Message
 * boxes are collected as "title|text" instead of being shown, so a test can check what was said
 * and also that nothing was said. The steps depend on each other: extraction needs a file already
 * read, and the notice needs an extraction.
 */
#include "Apoio.h"
#include "ApoioRecebimentos.h"
#include "Caixas.h"
#include "CertificadoA1.h"
#include "CertificadoPublicoDialog.h"
#include "Temas.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace ApoioRecebimentos;

namespace {

// Tests append "/" to reach the notice route. recadoLongoDemais extracts first and still expects
// zero requests there, so the extraction's own request must stay out of that count.
const QString prefixo = QStringLiteral("/v1/certificado-publico");

} // namespace

// A parte pública do certificado, com .pfx feitos pela ferramenta openssl.
class TesteCertificado : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::PastaTeste> m_pfxs;
    // Paths filled by initTestCase and shared by the tests, which read them without changing the
    // files.
    QString m_valido, m_vencido, m_doisNomes;
    // init builds these three in the order database, service, dialog, and cleanup releases them in
    // the reverse order.
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Servico> m_servico;
    std::unique_ptr<CertificadoPublicoDialog> m_d;
    QStringList m_caixas;

    Simulador& sim() { return *m_servico->sim; }
    // Searches by visible text and gives null when no button carries it. enviarEsperar relies on
    // that null; the other callers dereference the result at once, so a label changed in the
    // dialog has to be changed here too.
    QPushButton* botao(const QString& texto)
    {
        for (QPushButton* b : m_d->findChildren<QPushButton*>())
            if (b->text() == texto)
                return b;
        return nullptr;
    }
    // The object name and the widget type must both match, otherwise findChild gives null.
    template <typename T> T* campo(const char* nome) { return m_d->findChild<T*>(nome); }

    // The default password is the one initTestCase puts in the .pfx files. Reading finishes inside
    // the click, so callers check the result without waiting.
    void ler(const QString& arquivo, const QString& senha = QStringLiteral("s3nha"))
    {
        campo<QLineEdit>("arquivo")->setText(arquivo);
        campo<QLineEdit>("senha")->setText(senha);
        botao("Ler o certificado")->click();
    }
    // Extraction talks to the simulator, so this waits for the link field to appear. isVisibleTo
    // asks about the field relative to the dialog, whatever the state of the window on screen.
    bool extrair()
    {
        ler(m_valido);
        botao("Extrair")->click();
        return Apoio::esperar([this] { return campo<QLineEdit>("link")->isVisibleTo(m_d.get()); });
    }
    // Waits until a button with the usual text can be found. That says nothing about success,
    // which is why avisoDaEquipe waits separately for the stored notice.
    bool enviarEsperar()
    {
        botao("Enviar para a equipe")->click();
        return Apoio::esperar([this] { return botao("Enviar para a equipe") != nullptr; });
    }

private slots:
    void initTestCase()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        m_pfxs = std::make_unique<Apoio::PastaTeste>();
        QString erro;
        // One request object serves the three files, so each change carries over to the next call.
        Apoio::CertificadoA1::Pedido p;
        p.senha = QStringLiteral("s3nha");
        m_valido = Apoio::CertificadoA1::criarPfx(m_pfxs->raiz(), "valido", p, &erro);
        QVERIFY2(!m_valido.isEmpty(), qPrintable(erro));
        // A negative validity puts the end date in the past: the certificate is already expired
        // when it is made.
        p.dias = -1;
        m_vencido = Apoio::CertificadoA1::criarPfx(m_pfxs->raiz(), "vencido", p, &erro);
        QVERIFY2(!m_vencido.isEmpty(), qPrintable(erro));
        // Back to a valid period, or the file with two names would be expired as well and could
        // not be extracted.
        p.dias = 365;
        // The "/CN=" inside the value ends the first common name and opens a second one, giving
        // PRIMEIRO and SEGUNDO in the same subject.
        p.nomeComum = QStringLiteral("PRIMEIRO/CN=SEGUNDO");
        m_doisNomes = Apoio::CertificadoA1::criarPfx(m_pfxs->raiz(), "dois", p, &erro);
        QVERIFY2(!m_doisNomes.isEmpty(), qPrintable(erro));
    }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_servico = std::make_unique<Servico>();
        m_caixas.clear();
        // The responder holds this object and writes to m_caixas, so it is installed before the
        // dialog exists and removed after the dialog is gone.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p.titulo + QLatin1Char('|') + p.texto;
            return 0;
        });
        m_d = std::make_unique<CertificadoPublicoDialog>(nullptr);
        m_d->show();
    }
    void cleanup()
    {
        m_d.reset();
        Caixas::definirRespondedor({});
        m_servico.reset();
        m_banco.reset();
    }
    void cleanupTestCase() { m_pfxs.reset(); }

    // A wrong password gives one box, empties the password field and leaves both buttons disabled
    // until something is typed again.
    void senhaErrada()
    {
        ler(m_valido, "errada");
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY(m_caixas.first().startsWith("Certificado|Não foi possível abrir o certificado."));
        QVERIFY(campo<QLineEdit>("senha")->text().isEmpty());
        QVERIFY(!botao("Ler o certificado")->isEnabled());
        QVERIFY(!botao("Extrair")->isEnabled());
    }

    // The file opens normally here, so the expiry is told in the details label and no box appears;
    // what is blocked is the extraction.
    void vencidoNaoExtrai()
    {
        ler(m_vencido);
        QVERIFY(campo<QLabel>("detalhes")->text().contains("Este certificado está VENCIDO."));
        QVERIFY(!botao("Extrair")->isEnabled());
        QVERIFY(m_caixas.isEmpty());
    }

    void doisNomesComuns()
    {
        ler(m_doisNomes);
        // Os dois valores, na ordem em que o certificado os dá, com um branco entre eles.
        const QString detalhes = campo<QLabel>("detalhes")->text();
        QVERIFY2(detalhes.startsWith("<b>Titular:</b> PRIMEIRO SEGUNDO<br>")
                || detalhes.startsWith("<b>Titular:</b> SEGUNDO PRIMEIRO<br>"),
            qPrintable(detalhes));
        // Having two common names is a matter of display and does not prevent extraction.
        QVERIFY(botao("Extrair")->isEnabled());
    }

    void extraiSoOCertificado()
    {
        QVERIFY(extrair());
        // Checks what the simulator received, not what the dialog displays. The .pfx also holds
        // the private key, so one PEM block that starts as a certificate shows that neither the
        // key nor another certificate went along.
        const QByteArray pem = sim().estado().value("certificado/ultimo_pem").toByteArray();
        QCOMPARE(pem.count("-----BEGIN"), 1);
        QVERIFY(pem.startsWith("-----BEGIN CERTIFICATE-----"));
        QVERIFY(!pem.contains("PRIVATE"));
        QVERIFY(campo<QLineEdit>("link")->text().startsWith(
            "https://certificado.simulado.invalid/cert-"));
        QVERIFY(campo<QLabel>("detalhes")->text().contains("✅ Certificado extraído."));
        QVERIFY(!botao("Extrair")->isEnabled());
        QVERIFY(botao("Enviar para a equipe")->isEnabled());
        QVERIFY(m_caixas.isEmpty());
    }

    void avisoDaEquipe()
    {
        QVERIFY(extrair());
        QCOMPARE(campo<QLabel>("contador")->text(), QStringLiteral("0/500"));
        // 500 caracteres com brancos em volta passam; o corpo leva o recado aparado.
        campo<QPlainTextEdit>("recado")->setPlainText("  " + QString(500, 'r') + "  ");
        // The typed text has 2 + 500 + 2 = 504 characters: the counter is red although the message
        // will be accepted once trimmed.
        QVERIFY(
            campo<QLabel>("contador")->styleSheet().contains(Temas::tomNome(Temas::Tom::Vermelho)));
        QVERIFY(enviarEsperar());
        QVERIFY(
            Apoio::esperar([this] { return sim().estado().contains("certificado/ultimo_aviso"); }));
        QCOMPARE(
            QJsonDocument::fromJson(sim().estado().value("certificado/ultimo_aviso").toByteArray())
                .object()
                .value("observacao")
                .toString(),
            QString(500, 'r'));
        QVERIFY(Apoio::esperar(
            [this] { return campo<QLabel>("avisoEquipe")->isVisibleTo(m_d.get()); }));
        const QString aviso = campo<QLabel>("avisoEquipe")->text();
        QVERIFY(aviso.startsWith(Temas::legivelNoHtml(
            QStringLiteral("<b style='color:#2f9e44;'>✅ Enviado para a equipe do "
                           "Vindara.</b><br>Último envio para a equipe: "))));
        QVERIFY(aviso.contains("Você poderá enviar novamente em"));
        QVERIFY(!botao("Enviar para a equipe")->isEnabled());
        QVERIFY(m_caixas.isEmpty());
    }

    // 501 is the first length over the limit. The refusal comes from the dialog itself, so no
    // request reaches the notice route.
    void recadoLongoDemais()
    {
        QVERIFY(extrair());
        campo<QPlainTextEdit>("recado")->setPlainText(QString(501, 'r'));
        botao("Enviar para a equipe")->click();
        QCOMPARE(m_caixas, QStringList{"Recado|O recado pode ter até 500 caracteres."});
        QCOMPARE(sim().pedidosEm(prefixo + "/").size(), 0);
    }

    void recusasDoAviso_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariantMap>("resposta");
        QTest::addColumn<QString>("texto");
        // True when the dialog must go back to the start: link hidden and extraction enabled
        // again.
        QTest::addColumn<bool>("reinicia");
        // The notice does not accept every 2xx code as success, unlike the general client, where
        // 201 is fine.
        QTest::newRow("201 não é sucesso")
            << 201 << QVariantMap{} << "Erro no servidor (código 201)." << false;
        QTest::newRow("link vencido")
            << 410 << QVariantMap{{"erro", "link_vencido"}}
            << "O prazo de 7 dias terminou. Extraia o certificado de novo." << true;
        QTest::newRow("smtp com mensagem")
            << 502 << QVariantMap{{"erro", "smtp_recusou"}, {"mensagem", "caixa cheia"}}
            << "caixa cheia" << false;
        QTest::newRow("smtp sem mensagem") << 500 << QVariantMap{{"erro", "smtp_recusou"}}
                                           << "Erro no servidor (código 500)." << false;
        // Two hours ahead in UTC. The expected text is converted to local time, so the row holds
        // in any time zone.
        const QDateTime depois = QDateTime::currentDateTimeUtc().addSecs(7200);
        QTest::newRow("muitos avisos")
            << 429
            << QVariantMap{{"erro", "muitos_avisos"}, {"pode_avisar_equipe_em", isoMs(depois)}}
            << "O certificado já foi enviado para a equipe muitas vezes hoje. Você poderá enviar "
               "novamente em "
                + CertificadoPublicoDialog::dataHoraCurta(depois.toLocalTime()) + "."
            << false;
    }
    void recusasDoAviso()
    {
        QFETCH(int, status);
        QFETCH(QVariantMap, resposta);
        QFETCH(QString, texto);
        QFETCH(bool, reinicia);
        QVERIFY(extrair());
        // Scripted after the extraction has succeeded, so that this answer goes to the notice.
        sim().roteirizar(prefixo + "/", Simulador::Resposta::json(resposta, status));
        botao("Enviar para a equipe")->click();
        QVERIFY(Apoio::esperar([this] { return !m_caixas.isEmpty(); }));
        QCOMPARE(m_caixas.first(), "Enviar para a equipe|" + texto);
        QCOMPARE(campo<QLineEdit>("link")->isVisibleTo(m_d.get()), !reinicia);
        QCOMPARE(botao("Extrair")->isEnabled(), reinicia);
        const bool muitos = resposta.value("erro") == QLatin1String("muitos_avisos");
        // After a 201 or an SMTP refusal the user may try again at once; an expired link needs a
        // new extraction first, and too many notices need waiting.
        QCOMPARE(botao("Enviar para a equipe")->isEnabled(), !reinicia && !muitos);
    }

    void textosDoErro_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("texto");
        QTest::newRow("sem resposta")
            << 0 << ""
            << "Sem conexão com o servidor do Vindara (recusada). Confira a "
               "internet e tente de novo.";
        QTest::newRow("autoridade")
            << 422 << "certificado_de_autoridade"
            << "Este arquivo é de uma autoridade certificadora, não o seu certificado. Escolha o "
               ".pfx da sua empresa (e-CNPJ) ou o seu (e-CPF).";
        QTest::newRow("429") << 429 << ""
                             << "Muitas tentativas em pouco tempo. Aguarde alguns minutos.";
        QTest::newRow("payload") << 400 << "payload_invalido"
                                 << "O recado pode ter até 500 caracteres.";
        QTest::newRow("muitos sem data") << 429 << "muitos_avisos"
                                         << "O certificado já foi enviado para a equipe muitas "
                                            "vezes hoje. Você poderá enviar novamente em -.";
    }
    void textosDoErro()
    {
        QFETCH(int, status);
        QFETCH(QString, erro);
        QFETCH(QString, texto);
        QJsonObject r;
        // With an empty code the key is left out altogether, so those rows cover an answer without
        // "erro".
        if (!erro.isEmpty())
            r.insert("erro", erro);
        QCOMPARE(CertificadoPublicoDialog::textoDoErro(status, r, "recusada"), texto);
    }

    void datas()
    {
        // Day, month, hour and minute are padded to two digits and the year is left out: 5 March,
        // 9:07 gives "05/03 às 09h07". An invalid date gives "-".
        QCOMPARE(CertificadoPublicoDialog::dataHoraCurta(QDateTime(QDate(2026, 3, 5), QTime(9, 7))),
            QStringLiteral("05/03 às 09h07"));
        QCOMPARE(CertificadoPublicoDialog::dataHoraCurta(QDateTime()), QStringLiteral("-"));
        QCOMPARE(CertificadoPublicoDialog::dataCurta(QJsonValue("nada")), QStringLiteral("-"));
    }
};

// The dialog has widgets, so the test needs the full application object. The .moc include that
// follows is required because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TesteCertificado)
#include "tst_recebimentos_certificado.moc"
