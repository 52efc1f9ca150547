/*
 * Drives the notice test dialog through its widgets and checks what it shows and what it sends.
 * Some tests use a made-up product whose transport only stores the requests, so the test decides
 * when and in what order the replies arrive. The others use the real Vindara product against a
 * local simulator, which needs the database, the address and the token in place before the dialog
 * is created. Previews and sends finish through the event loop, so many checks poll with QTRY
 * macros instead of comparing at once. Two tests skip the dialog and call the parsing and
 * data-building functions directly.
 */
#include "Apoio.h"
#include "Avisos.h"
#include "CampoData.h"
#include "CofreToken.h"
#include "Simulador.h"
#include "TesteAvisoDialog.h"
#include "TesteAvisoVindara.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

// One call to the transport, kept with its reply callback so that a test can answer it late or
// after a newer one.
struct Pedido
{
    QString caminho;
    QJsonObject corpo;
    TesteAvisoDialog::Resposta resposta;
};

// Um produto mínimo cujo transporte guarda os pedidos para o teste responder.
TesteAvisoDialog::Produto produtoDeTeste(QList<Pedido>* pedidos)
{
    // The lambda below holds the raw list pointer, so the list must outlive the dialog. The tests
    // ensure this by declaring the list first.
    TesteAvisoDialog::Produto p;
    p.nome = QStringLiteral("Produto");
    p.tipos = {{QStringLiteral("lembrete_aluguel"), QStringLiteral("Lembrete"),
        {QStringLiteral("nome"), QStringLiteral("valor")}}};
    // The initial texts matter: the tests expect "Maria" and "10,00" in previews where nothing was
    // typed.
    p.campos = {{QStringLiteral("nome"), QStringLiteral("Nome de quem paga:"), 0,
                    QStringLiteral("Maria"), 120, {}},
        {QStringLiteral("valor"), QStringLiteral("Valor (R$):"), 3, QStringLiteral("10,00"), 0,
            {}}};
    // It accepts any values and returns true, so the refusals seen in valorZeroRecusado come from
    // the dialog itself and not from the product.
    p.montarDados = [](const QString&, const QString&, const QMap<QString, QString>& v,
                        QString& tipo, QJsonObject& dados, QJsonObject&, QString&) {
        tipo = QStringLiteral("lembrete");
        dados = QJsonObject{
            {"nome", v.value("nome")}, {"valor_centavos", v.value("valor").toLongLong()}};
        return true;
    };
    // Nothing is answered here. The dialog keeps waiting until the test calls the stored callback.
    p.requisitar
        = [pedidos](const QString& c, const QJsonObject& corpo, TesteAvisoDialog::Resposta r) {
              pedidos->append({c, corpo, r});
          };
    p.textoDoErro = [](int status, const QJsonObject&, const QString&) {
        return QStringLiteral("erro %1").arg(status);
    };
    return p;
}

// Builds the body of a successful WhatsApp preview. The position in the list gives the placeholder
// number: the first value is shown as {{1}}, the second as {{2}}.
QJsonObject modelo(const QString& nome, const QStringList& valores)
{
    return QJsonObject{{"ok", true},
        {"parametros",
            QJsonObject{{"template", nome}, {"valores", QJsonArray::fromStringList(valores)}}}};
}

// O produto do Vindara de verdade contra o simulador, com um token no cofre.
struct ComSimulador
{
    // Declared before the simulator because members are built in this order and destroyed in
    // reverse, so the simulator goes away before the database.
    Apoio::BancoTeste banco;
    std::unique_ptr<Simulador> sim = Apoio::iniciarSimulador();

    ComSimulador()
    {
        // Without a simulator nothing is configured, and pronto() then returns false so the test
        // stops at its first check.
        if (!sim)
            return;
        // Must be set before the dialog is created. The variable stays set in the process after
        // this struct is gone.
        qputenv("VINDARA_API", sim->url().toUtf8());
        // Reading the vault gives a fixed token and writing to it does nothing, so the test leaves
        // no credential behind.
        CofreToken::configurar(
            QStringLiteral("Vindara"), banco.pasta().raiz(), [] { return QStringLiteral("tk"); },
            [](const QString&) {});
    }
    bool pronto() const { return banco.aberto() && sim; }
};

} // namespace

// O teste dos avisos: a leitura dos valores, a prévia que só mostra a resposta
// mais nova e o pedido de teste de verdade no simulador.
class TstAvisosTeste : public QObject
{
    Q_OBJECT

private slots:
    void lerCentavos_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("centavos");
        QTest::newRow("1.500,00") << "1.500,00" << true << qint64(150000);
        QTest::newRow("R$ 150") << "R$ 150" << true << qint64(15000);
        QTest::newRow("1,5") << "1,5" << true << qint64(150);
        // Reading and accepting are separate steps: zero is parsed here as a number, and the
        // dialog refuses it later.
        QTest::newRow("0,00 lê, mas é zero") << "0,00" << true << qint64(0);
        QTest::newRow("três casas") << "1,505" << false << qint64(0);
        QTest::newRow("letras") << "dez" << false << qint64(0);
        QTest::newRow("10 dígitos") << "1234567890" << false << qint64(0);
        // Nine digits of reais is the longest accepted input. In centavos it becomes 12345678900,
        // which no longer fits in 32 bits, hence the qint64 column.
        QTest::newRow("9 dígitos") << "123456789" << true << qint64(12345678900);
    }

    void lerCentavos()
    {
        QFETCH(QString, texto);
        qint64 c = 0;
        QTEST(TesteAvisoDialog::lerCentavos(texto, c), "ok");
        QFETCH(bool, ok);
        // The amount is compared only after a successful read, so the zeros in the failing rows
        // say nothing about what is left in the output parameter.
        if (ok)
            QTEST(c, "centavos");
    }

    void valorZeroRecusado()
    {
        QList<Pedido> pedidos;
        TesteAvisoDialog d(produtoDeTeste(&pedidos), "(49) 99999-0000", "", nullptr);
        auto* valor = d.findChild<QLineEdit*>("campo_valor");
        valor->setText("0,00");
        // Changing a field delays the preview, so the message is polled for. The quoted label has
        // lost the colon it has in the field definition.
        QTRY_COMPARE(d.findChild<QTextEdit*>("previa")->toPlainText(),
            QStringLiteral(
                "⚠ Preencha um valor válido em \"Valor (R$)\" (ex.: 150,00 ou 1.500,00)."));
        // Two spaces count as an empty name. The value is made valid next, so that the name is the
        // only thing left to complain about.
        d.findChild<QLineEdit*>("campo_nome")->setText("  ");
        valor->setText("5");
        QTRY_COMPARE(d.findChild<QTextEdit*>("previa")->toPlainText(),
            QStringLiteral("⚠ Preencha \"Nome de quem paga\"."));
        QVERIFY(!d.findChild<QPushButton*>("enviar")->isEnabled());
    }

    void duasPreviasForaDeOrdem()
    {
        QList<Pedido> pedidos;
        TesteAvisoDialog d(
            produtoDeTeste(&pedidos), "(49) 99999-0000", "eu@exemplo.com.br", nullptr);
        QCOMPARE(pedidos.size(), 1); // a primeira prévia, na hora
        // Changing the channel skips the typing delay, so the second request is already in the
        // list on the next line.
        d.findChild<QComboBox*>("canal")->setCurrentIndex(1); // e-mail: prévia na hora
        QCOMPARE(pedidos.size(), 2);
        QVERIFY(pedidos[1].corpo["simular"].toBool());
        QCOMPARE(pedidos[1].caminho, QStringLiteral("/v1/avisos/email"));
        auto* previa = d.findChild<QTextEdit*>("previa");
        // The newer request is answered first, while the older one is still pending.
        pedidos[1].resposta(200, QJsonObject{{"ok", true}, {"assunto", "Assunto novo"}}, {});
        QVERIFY(previa->toPlainText().contains(QStringLiteral("Assunto: Assunto novo")));
        // The reply carries only the subject, so this line is built from the field's own value.
        QVERIFY(previa->toPlainText().contains(QStringLiteral("  Valor (R$): R$ 10,00")));
        // The older answer arrives last and must be dropped. If it were accepted, the WhatsApp
        // model would replace the e-mail the user has selected.
        pedidos[0].resposta(200, modelo("velho", {"a"}), {});
        QVERIFY(previa->toPlainText().contains(QStringLiteral("Assunto novo")));
        QVERIFY(d.findChild<QPushButton*>("enviar")->isEnabled());
    }

    void previaDoModelo()
    {
        QList<Pedido> pedidos;
        TesteAvisoDialog d(produtoDeTeste(&pedidos), "(49) 99999-0000", "", nullptr);
        pedidos[0].resposta(200, modelo("lembrete_aluguel", {"Maria", "10,00"}), {});
        QCOMPARE(d.findChild<QTextEdit*>("previa")->toPlainText(),
            QStringLiteral("Modelo: lembrete_aluguel\n\n{{1}} = Maria\n{{2}} = 10,00"));
        // The mask is removed and the country code put in front: "(49) 99999-0000" gives
        // 49999990000 and then 5549999990000.
        QCOMPARE(pedidos[0].corpo["destino"].toString(), QStringLiteral("5549999990000"));
        // Digitar agenda uma prévia só, 500 ms depois, e desliga o envio até ela.
        auto* nome = d.findChild<QLineEdit*>("campo_nome");
        // Two keystrokes turn "Maria" into "Mariana". They must produce one request with the final
        // text, not one per key.
        QTest::keyClicks(nome, "na");
        QVERIFY(!d.findChild<QPushButton*>("enviar")->isEnabled());
        QCOMPARE(pedidos.size(), 1);
        QTRY_COMPARE(pedidos.size(), 2);
        QCOMPARE(
            pedidos[1].corpo["dados"].toObject()["nome"].toString(), QStringLiteral("Mariana"));
    }

    // De ponta a ponta com o produto do Vindara: o pedido de teste não leva
    // referência, chave nem portal, e o resultado não nomeia empresa.
    void envioDeVerdade()
    {
        ComSimulador ambiente;
        QVERIFY(ambiente.pronto());
        TesteAvisoDialog d(TesteAvisoVindara::produto(), "(49) 99999-0000", "", nullptr);
        d.findChild<QComboBox*>("tipo")->setCurrentIndex(1); // cobrança do aluguel
        auto* enviar = d.findChild<QPushButton*>("enviar");
        // The send button is enabled only once the preview has been answered, so this also waits
        // for the simulator.
        QTRY_VERIFY_WITH_TIMEOUT(enviar->isEnabled(), 10000);
        QVERIFY(d.findChild<QTextEdit*>("previa")->toPlainText().startsWith(
            QStringLiteral("⚠ Sem o PIX: não há conta de recebimento")));
        enviar->click();
        auto* resultado = d.findChild<QPlainTextEdit*>("resultado");
        QTRY_VERIFY_WITH_TIMEOUT(!resultado->toPlainText().isEmpty(), 10000);
        const QString r = resultado->toPlainText();
        QVERIFY2(r.startsWith(QStringLiteral("✅ Enviado! O WhatsApp aceitou a mensagem")),
            qPrintable(r));
        QVERIFY(r.contains(QStringLiteral("ID da mensagem no WhatsApp: wamid.")));
        QVERIFY(r.contains(QStringLiteral("Saiu sem o link do PIX.")));
        const QList<Simulador::Pedido> p = ambiente.sim->pedidosEm("/v1/avisos/whatsapp");
        // At least one preview came before the send, and the send is the last request in the list.
        QVERIFY(p.size() >= 2);
        const QJsonObject corpo = QJsonDocument::fromJson(p.last().corpo).object();
        QVERIFY(corpo["teste"].toBool());
        // Previews carry "simular"; the real send must not have the key at all, not even as false.
        QVERIFY(!corpo.contains("simular"));
        QCOMPARE(corpo["tipo"].toString(), QStringLiteral("cobranca"));
        for (const char* k : {"referencia", "chave_envio"})
            QVERIFY(!corpo.contains(QLatin1String(k)));
        for (const char* k : {"portal", "recebimento_cobranca_id"})
            QVERIFY(!corpo["dados"].toObject().contains(QLatin1String(k)));
        // The default value of R$ 1.500,00 travels as whole centavos.
        QCOMPARE(corpo["dados"].toObject()["valor_centavos"].toInteger(), 150000);
    }

    // A prévia do WhatsApp é o texto que o inquilino lê: a data digitada no campo
    // como dd/MM/yyyy e o valor em reais, sem parâmetros crus.
    void previaComoOInquilinoLe()
    {
        ComSimulador ambiente;
        QVERIFY(ambiente.pronto());
        TesteAvisoDialog d(TesteAvisoVindara::produto(), "(49) 99999-0000", "", nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* vencimento = qobject_cast<CampoData*>(d.findChild<QWidget*>("campo_vencimento"));
        QVERIFY(vencimento);
        // The click gives the field the keyboard focus, which is why the window had to be shown
        // and exposed first.
        QTest::mouseClick(vencimento, Qt::LeftButton);
        // Only digits are typed; the field supplies the slashes, so 30122026 is read as
        // 30/12/2026.
        QTest::keyClicks(vencimento, "30122026");
        QCOMPARE(vencimento->date(), QDate(2026, 12, 30));
        auto* previa = d.findChild<QTextEdit*>("previa");
        QTRY_VERIFY_WITH_TIMEOUT(previa->toPlainText().contains("30/12/2026"), 10000);
        const QString t = previa->toPlainText();
        QVERIFY2(t.contains(QStringLiteral("Olá, Maria! Lembrete: o aluguel de Sala 3 - Rua de "
                                           "Exemplo, 100 vence em 30/12/2026, no valor de "
                                           "R$ 1.500,00.")),
            qPrintable(t));
        // None of the raw forms may leak into the text: a placeholder, the ISO date or the amount
        // in centavos.
        QVERIFY2(
            !t.contains("{{") && !t.contains("2026-12-30") && !t.contains("150000"), qPrintable(t));
    }

    void avisoDoPix()
    {
        // Two separate problems in one reply give two lines, and the reason "crc" is placed inside
        // the second.
        const QStringList a = TesteAvisoVindara::avisoDoPix(
            {{"pix_ignorado", "template_desligado"}, {"erro", "pix_invalido"}, {"motivo", "crc"}});
        QCOMPARE(a.size(), 2);
        QVERIFY(a[0].startsWith(QStringLiteral("O modelo do WhatsApp com o botão do PIX")));
        QCOMPARE(a[1],
            QStringLiteral("O código PIX da conta não passou na conferência do servidor "
                           "(crc). Confira a chave em Contas de recebimento."));
        QString tipo, erro;
        QJsonObject dados;
        // The 130-letter name is cut to 120, and the month of reference comes from the due date:
        // 2026-03-10 gives 2026-03.
        QVERIFY(TesteAvisoVindara::montarDados("lembrete_aluguel",
            {{"nome", QString(130, 'n')}, {"imovel", "i"}, {"vencimento", "2026-03-10"},
                {"valor", "5"}},
            tipo, dados, erro));
        QCOMPARE(tipo, QStringLiteral("lembrete"));
        QCOMPARE(dados["nome"].toString().size(), 120);
        QCOMPARE(dados["competencia"].toString(), QStringLiteral("2026-03"));
        QVERIFY(!TesteAvisoVindara::montarDados(
            "lembrete_aluguel", {{"vencimento", "x"}}, tipo, dados, erro));
        QCOMPARE(erro, QStringLiteral("Escolha o vencimento."));
    }
};

// Widgets need a full QApplication, which this macro creates. The .moc include is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstAvisosTeste)
#include "tst_avisos_teste.moc"
