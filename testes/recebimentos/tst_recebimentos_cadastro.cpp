/*
 * Drives the account registration dialog from the outside, as a user would, against a simulated
 * server and a test database. Before each test, init() builds the database and the server,
 * configures the client with that server's key fingerprint and installs a responder that answers
 * and records message boxes. A test then calls abrir(), which must come before campo() or botao()
 * because they search the open dialog, fills the form and clicks. Results are read from three
 * places: the dialog's labels and buttons, the recorded boxes in m_caixas, and the requests or
 * state held by the simulator.
 */
#include "Apoio.h"
#include "ApoioRecebimentos.h"
#include "BaixaAutomaticaDialog.h"
#include "CadastroContaDialog.h"
#include "Caixas.h"
#include "CertificadoA1.h"
#include "ContasRecebimentoWidget.h"
#include "Paginas.h"
#include "PessoasAbaPagar.h"
#include "RecebimentosLocal.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QtTest>

using namespace ApoioRecebimentos;

namespace {

// Matches by prefix in pedidosEm(), so it catches both the request that creates an account and the
// later ".../conta-5/confirmar".
const QString prefixoContas = QStringLiteral("/v1/recebimentos/contas");

} // namespace

// Qt Test runs the private slots as tests and calls init() and cleanup() around each data row too,
// so rows of one test do not share a server or a database.
class TesteCadastro : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::PastaTeste> m_arquivos;
    QString m_pfx;
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Servico> m_servico;
    // Declared before m_d because the dialog receives a pointer to it: members are destroyed in
    // reverse order, so the dialog goes first.
    QNetworkAccessManager m_rede;
    std::unique_ptr<CadastroContaDialog> m_d;
    // One "title|text" entry per message box, in the order shown; tests compare its size as well
    // as its content to prove that no extra box appeared.
    QStringList m_caixas;
    // Answer returned to each message box. 0 lets the sending go on after the summary, and 1
    // declines it.
    int m_resposta = 0;

    Simulador& sim() { return *m_servico->sim; }
    // Looks up by object name, so renaming a widget in the dialog makes this return null and
    // breaks the tests that dereference it.
    template <typename T> T* campo(const char* nome) { return m_d->findChild<T*>(nome); }
    // Searches by the text shown at this moment. The result is null when no button has that text,
    // which is why the waiting conditions test the pointer before using it.
    QPushButton* botao(const QString& texto)
    {
        for (QPushButton* b : m_d->findChildren<QPushButton*>())
            if (b->text() == texto)
                return b;
        return nullptr;
    }
    QString situacao() { return campo<QLabel>("situacao")->text(); }
    QString falta() { return campo<QLabel>("falta")->text(); }

    // Builds a fresh dialog and waits until the bank list stops saying "Buscando". A failed fetch
    // also replaces that text, so true means the fetch ended, not that it succeeded. With soCodigo
    // there is no bank list to wait for and it returns at once.
    bool abrir(const QString& ambiente = QStringLiteral("producao"),
        const QString& conta = QString(), bool soCodigo = false,
        const QString& chave = QStringLiteral("a@b.com.br"),
        const QString& tipo = QStringLiteral("email"))
    {
        m_d = std::make_unique<CadastroContaDialog>(&m_rede, ambiente, conta, false,
            QStringLiteral("Aluguéis - Banco"), chave, tipo, soCodigo, nullptr);
        m_d->show();
        if (soCodigo)
            return true;
        return Apoio::esperar(
            [this] { return !campo<QComboBox>("banco")->currentText().startsWith("Buscando"); });
    }
    // The default password is the one initTestCase() used to create the certificate; the key field
    // is left as abrir() filled it.
    void preencher(const QString& arquivo, const QString& senha = QStringLiteral("s3nha"))
    {
        campo<QLineEdit>("clientId")->setText(QStringLiteral("cli-123"));
        campo<QLineEdit>("arquivo")->setText(arquivo);
        campo<QLineEdit>("senha")->setText(senha);
    }
    // Writes exactly the requested number of 'x' bytes, for example b65536.pfx with 65536 of them:
    // the size is exact and the content is not a certificate. The QFile destructor closes the file
    // before the caller uses the path.
    QString arquivoDe(int bytes)
    {
        const QString caminho = m_arquivos->raiz() + QStringLiteral("/b%1.pfx").arg(bytes);
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(bytes, 'x'));
        return caminho;
    }
    // Returns once "Enviar" is back and the label no longer says "Conferindo". That does not tell
    // success from failure, so callers go on to wait for ✅ or ❌.
    bool enviarEsperar()
    {
        botao("Enviar")->click();
        return Apoio::esperar(
            [this] { return botao("Enviar") != nullptr && !situacao().startsWith("Conferindo"); });
    }

    // A tabela das contas e a janela da baixa automática dizem a mesma situação
    // da conta no servidor.
    void conferirSituacao(const QString& conta, const QString& status)
    {
        // The expected text comes from the production function, so this checks that both windows
        // agree, not the wording itself.
        const QString texto = BaixaAutomaticaDialog::textoDaSituacao(
            QJsonObject{{QStringLiteral("status"), status}});
        ContasRecebimentoWidget tabela(0, nullptr);
        // The status is fetched after the widget is built, hence the retrying comparison. The
        // account row must already be in the database, marked as default, for row 0 to carry this
        // text.
        QTRY_COMPARE(tabela.findChild<QTableWidget*>("contas")->item(0, 3)->text(),
            QStringLiteral("⭐ padrão · baixa automática (nº %1): ").arg(conta) + texto);
        BaixaAutomaticaDialog janela(1, nullptr);
        // The label holds rich text, so the expected status is HTML-escaped before being placed
        // between the bold tags.
        QTRY_VERIFY(janela.findChild<QLabel*>("situacao")
                        ->text()
                        .startsWith(QStringLiteral("<b>") + texto.toHtmlEscaped()
                            + QStringLiteral("</b>")));
    }

private slots:
    // The certificate is generated once with openssl and shared, since tests only read it. An
    // empty path means the creation failed, and erro then explains why.
    void initTestCase()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        m_arquivos = std::make_unique<Apoio::PastaTeste>();
        QString erro;
        Apoio::CertificadoA1::Pedido p;
        p.senha = QStringLiteral("s3nha");
        m_pfx = Apoio::CertificadoA1::criarPfx(m_arquivos->raiz(), "a1", p, &erro);
        QVERIFY2(!m_pfx.isEmpty(), qPrintable(erro));
    }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_servico = std::make_unique<Servico>();
        // The fingerprint is computed from the key of the server just created, so this has to
        // follow the creation of Servico. A new server is built for each test, and the
        // configuration is redone with it.
        qputenv("VINDARA_RECEBIMENTOS_CHAVE",
            OrvalisRecebimentos::impressaoDigital(
                sim().estado().value("recebimentos/chave_servidor").toString())
                .toUtf8());
        RecebimentosVindara::configurar();
        // Removed right after configurar() so that the value does not stay in the process
        // environment for later code.
        qunsetenv("VINDARA_RECEBIMENTOS_CHAVE");
        m_caixas.clear();
        m_resposta = 0;
        // Reads m_resposta when a box is shown, not when the responder is installed, so a test may
        // change the answer after init().
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p.titulo + QLatin1Char('|') + p.texto;
            return m_resposta;
        });
    }
    void cleanup()
    {
        // The dialog goes first because it may still be talking to the server, and the server and
        // database are dropped only afterwards. The responder captures this, so it is replaced as
        // well.
        m_d.reset();
        Caixas::definirRespondedor({});
        m_servico.reset();
        m_banco.reset();
    }
    void cleanupTestCase() { m_arquivos.reset(); }

    void tiposDaChaveComoNaPessoa()
    {
        QVERIFY(abrir());
        // A conta e a ficha da pessoa oferecem a mesma lista, na mesma ordem.
        PessoasAbaPagar aba;
        auto* daPessoa = aba.findChild<QComboBox*>(QStringLiteral("tipoPix"));
        auto* daConta = campo<QComboBox>("tipoChave");
        QVERIFY(daPessoa && daConta);
        QStringList pessoa, contaLista;
        // The person's list has one extra entry at index 0, so the comparison starts at 1. Each
        // entry becomes "label=value", such as "CPF=cpf", which makes a wrong label, value or
        // order fail.
        for (int i = 1; i < daPessoa->count(); ++i)
            pessoa << daPessoa->itemText(i) + QLatin1Char('=') + daPessoa->itemData(i).toString();
        for (int i = 0; i < daConta->count(); ++i)
            contaLista << daConta->itemText(i) + QLatin1Char('=') + daConta->itemData(i).toString();
        QCOMPARE(contaLista, pessoa);
        // Pins a real first entry, so that two lists agreeing on wrong content do not pass.
        QCOMPARE(pessoa.first(), QStringLiteral("CPF=cpf"));
    }

    void bancosPorAmbiente_data()
    {
        QTest::addColumn<QString>("ambiente");
        QTest::addColumn<QStringList>("itens");
        QTest::addColumn<bool>("certificado");
        QTest::addColumn<bool>("token");
        // Production offers only Banco A, with a certificate and no token. The sandbox row also
        // frees Banco B and asks for the token.
        QTest::newRow("produção") << "producao"
                                  << QStringList{"Banco A", "Banco B (em breve)",
                                         "Banco C (em breve)"}
                                  << true << false;
        QTest::newRow("teste") << "sandbox"
                               << QStringList{"Banco A", "Banco B", "Banco C (em breve)"} << true
                               << true;
    }
    void bancosPorAmbiente()
    {
        QFETCH(QString, ambiente);
        QFETCH(QStringList, itens);
        QFETCH(bool, certificado);
        QFETCH(bool, token);
        QVERIFY(abrir(ambiente));
        auto* box = campo<QComboBox>("banco");
        QStringList vistos;
        for (int i = 0; i < box->count(); ++i)
            vistos << box->itemText(i);
        QCOMPARE(vistos, itens);
        // Whether a single entry can be chosen is stored in the combo's model, not in the combo,
        // hence the cast. Entry 2 is disabled in both environments, while entry 1 depends on the
        // environment.
        auto* modelo = qobject_cast<QStandardItemModel*>(box->model());
        QVERIFY(!modelo->item(2)->isEnabled());
        QCOMPARE(modelo->item(1)->isEnabled(), ambiente == QLatin1String("sandbox"));
        QVERIFY(box->isEnabled());
        QCOMPARE(m_d->exigeCertificado(), certificado);
        QCOMPARE(m_d->exigeTokenSandbox(), token);
        // isVisibleTo() tells whether the field would show inside the dialog, independent of
        // whether the window itself is on screen.
        QCOMPARE(campo<QLineEdit>("token")->isVisibleTo(m_d.get()), token);
        // The whole tooltip is compared because Banco A has its own three scopes; the default list
        // used by Banco B further down also includes the webhook ones.
        QCOMPARE(campo<QLineEdit>("clientId")->toolTip(),
            QStringLiteral("O client_id do aplicativo criado no portal de desenvolvedores do "
                           "banco, só com os escopos cob.read, cob.write, pix.read."));
        QVERIFY(
            campo<QLabel>("portal")->text().contains("https://desenvolvedores.banco-a.invalid"));
        // Comparing two booleans checks both directions: the suffix must be present in sandbox and
        // absent in production.
        QCOMPARE(m_d->windowTitle().endsWith(" — TESTE"), ambiente == QLatin1String("sandbox"));
        if (ambiente == QLatin1String("sandbox")) {
            // Banco B: sem certificado, sem portal e com os escopos padrão.
            box->setCurrentIndex(1);
            // Choosing another bank must rearrange the form at once, without reopening the dialog.
            QVERIFY(!m_d->exigeCertificado());
            QVERIFY(!campo<QLineEdit>("senha")->isVisibleTo(m_d.get()));
            QVERIFY(!campo<QLabel>("portal")->isVisibleTo(m_d.get()));
            QVERIFY(campo<QLineEdit>("clientId")
                        ->toolTip()
                        .endsWith("cob.read, cob.write, pix.read, webhook.read, webhook.write."));
        }
    }

    void nenhumBanco_data()
    {
        QTest::addColumn<QVariantList>("bancos");
        QTest::addColumn<QString>("item");
        QTest::newRow("lista vazia") << QVariantList{} << "(nenhum banco)";
        // A list holding only unavailable banks must block the form just like an empty one,
        // although it still shows the bank's name.
        QTest::newRow("só em breve")
            << QVariantList{QVariantMap{{"id", "x"}, {"nome", "Banco X"}, {"disponivel", false}}}
            << "Banco X (em breve)";
    }
    void nenhumBanco()
    {
        QFETCH(QVariantList, bancos);
        QFETCH(QString, item);
        // Must be set before abrir(), since the dialog asks for the list while opening.
        sim().estado().insert("recebimentos/bancos", bancos);
        QVERIFY(abrir());
        QCOMPARE(campo<QComboBox>("banco")->currentText(), item);
        QVERIFY(!campo<QComboBox>("banco")->isEnabled());
        QVERIFY(falta().startsWith("Falta: um banco liberado para este ambiente (ainda não há)"));
        QVERIFY(!botao("Enviar")->isEnabled());
    }

    void listaQueFalha()
    {
        // Scripts a 429 reply for the bank list, so the dialog has to turn the error code into a
        // readable message plus the advice to reopen the window.
        sim().roteirizar("/v1/recebimentos/bancos",
            Simulador::Resposta::json({{"erro", "muitas_requisicoes"}}, 429));
        QVERIFY(abrir());
        QCOMPARE(campo<QComboBox>("banco")->currentText(),
            QStringLiteral("(não foi possível buscar os bancos)"));
        QCOMPARE(situacao(),
            QStringLiteral("❌ Muitas chamadas ao servidor em pouco tempo. Aguarde alguns "
                           "minutos.\n\nFeche esta janela e abra de novo para tentar outra vez."));
    }

    void oQueFalta()
    {
        QVERIFY(abrir());
        // The PIX key is not listed because abrir() already filled in a valid e-mail key.
        QCOMPARE(falta(),
            QStringLiteral("Falta: o client_id, o certificado (.pfx), a senha do certificado."));
        campo<QComboBox>("tipoChave")
            ->setCurrentIndex(campo<QComboBox>("tipoChave")->findData("cpf"));
        QVERIFY(falta().startsWith("Falta: uma chave PIX válida para o tipo escolhido, "));
        campo<QComboBox>("tipoChave")
            ->setCurrentIndex(campo<QComboBox>("tipoChave")->findData("email"));
        preencher(m_pfx);
        QVERIFY(falta().isEmpty());
        QVERIFY(campo<QLabel>("falta")->isHidden());
        QVERIFY(botao("Enviar")->isEnabled());
    }

    void tamanhoDoArquivo_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("enviado");
        // The limit is inclusive: 65536 bytes go through and 65537 are stopped.
        QTest::newRow("65.536") << 65536 << true;
        QTest::newRow("65.537") << 65537 << false;
    }
    void tamanhoDoArquivo()
    {
        QFETCH(int, bytes);
        QFETCH(bool, enviado);
        QVERIFY(abrir());
        preencher(arquivoDe(bytes));
        if (enviado) {
            // At the limit the file does reach the server, and it is refused for its content, not
            // for its size.
            QVERIFY(enviarEsperar());
            QVERIFY(Apoio::esperar([this] { return situacao().startsWith("❌"); }));
            QCOMPARE(situacao(),
                QStringLiteral(
                    "❌ O arquivo não é um certificado válido (.pfx corrompido ou de outro tipo)."));
            QCOMPARE(m_caixas.size(), 1); // o resumo
        } else {
            botao("Enviar")->click();
            // Comparing the whole list also proves that the summary box was not shown: the size
            // check comes before it.
            QCOMPARE(m_caixas,
                QStringList{
                    "Certificado|O arquivo escolhido tem 65.537 bytes, e um certificado .pfx "
                    "não passa de 65.536 bytes: ele não foi lido. Confira se escolheu o arquivo "
                    "certo."});
        }
        // One request for the accepted size and none for the oversized file, so the refusal
        // happens before anything is sent.
        QCOMPARE(sim().pedidosEm(prefixoContas).size(), enviado ? 1 : 0);
    }

    void naoNoResumoGuardaTudo()
    {
        QVERIFY(abrir());
        preencher(m_pfx);
        // Set before the click, because the summary box is answered during it.
        m_resposta = 1;
        botao("Enviar")->click();
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY(m_caixas.first().startsWith(
            "Enviar a conta|Conferir antes de enviar:\n\nBanco: Banco A\n"
            "Chave PIX (E-mail): a@b.com.br\nclient_id: cli-123\nCertificado: a1.pfx"));
        // Declining must keep even the password, so the user can correct one field and send again.
        QCOMPARE(campo<QLineEdit>("senha")->text(), QStringLiteral("s3nha"));
        QCOMPARE(sim().pedidos().size(), 1); // só a lista dos bancos
    }

    // A chave de CPF ou CNPJ aparece com pontos, barra e traço, no campo e no resumo.
    void chaveDeDocumentoFormatada_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("gravada");
        QTest::addColumn<QString>("mostrada");
        QTest::newRow("CNPJ") << "cnpj"
                              << "11222333000181"
                              << "11.222.333/0001-81";
        QTest::newRow("CPF") << "cpf"
                             << "52998224725"
                             << "529.982.247-25";
    }

    void chaveDeDocumentoFormatada()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, gravada);
        QFETCH(QString, mostrada);
        // The key is passed as plain digits, for example 52998224725, and the field must show
        // 529.982.247-25.
        QVERIFY(abrir(QStringLiteral("producao"), QString(), false, gravada, tipo));
        QCOMPARE(campo<QLineEdit>("chave")->text(), mostrada);
        preencher(m_pfx);
        // Declining the summary ends the test there, as only its text matters.
        m_resposta = 1;
        botao("Enviar")->click();
        QCOMPARE(m_caixas.size(), 1);
        // The "): " before and the line break after tie the match to the complete key line of the
        // summary, so a partly formatted key would not match.
        QVERIFY2(m_caixas.first().contains(QStringLiteral("): ") + mostrada + QLatin1Char('\n')),
            qPrintable(m_caixas.first()));
    }

    void senhaErrada()
    {
        QVERIFY(abrir());
        preencher(m_pfx, "errada");
        QVERIFY(enviarEsperar());
        QVERIFY(Apoio::esperar([this] { return situacao().startsWith("❌"); }));
        QCOMPARE(situacao(),
            QStringLiteral("❌ A senha não abre o certificado. Confira a senha do arquivo .pfx."));
        // A refused password is erased, so it shows up again among the missing items and has to be
        // typed anew. No account id is kept.
        QVERIFY(campo<QLineEdit>("senha")->text().isEmpty());
        QVERIFY(falta().contains("a senha do certificado"));
        QVERIFY(m_d->contaServidor().isEmpty());
    }

    void envioECodigo()
    {
        QVERIFY(abrir());
        preencher(m_pfx);
        QVERIFY(enviarEsperar());
        QVERIFY(Apoio::esperar([this] { return situacao().startsWith("✅"); }));
        const QString conta = m_d->contaServidor();
        QVERIFY(conta.startsWith("conta-"));
        // A senha e o token foram limpos depois de aceitos: nada "falta".
        QVERIFY2(campo<QLabel>("falta")->isHidden(), qPrintable(falta()));
        // Once the server accepts the data, the first group is disabled and only the code step is
        // left to use.
        QVERIFY(
            m_d->findChild<QGroupBox*>() && !m_d->findChildren<QGroupBox*>().first()->isEnabled());
        QVERIFY(campo<QLabel>("textoCodigo")
                    ->text()
                    .startsWith("Enviamos um código de 6 números para <b>"));
        auto* codigo = campo<QLineEdit>("codigo");
        // Typed key by key so that the field's own filtering runs: "12a345" loses the letter and
        // leaves five digits, one short of enabling "Confirmar".
        QTest::keyClicks(codigo, "12a345");
        QCOMPARE(codigo->text(), QStringLiteral("12345"));
        QVERIFY(!botao("Confirmar")->isEnabled());
        // The simulator keeps the code under the account id, so the id must already be known here.
        const QString certo = sim().estado().value("recebimentos/codigo/" + conta).toString();
        // Guarantees a wrong code even if the simulator drew 000000, in which case 111111 is used.
        const QString errado = certo == "000000" ? "111111" : "000000";
        codigo->setText(errado);
        botao("Confirmar")->click();
        QVERIFY(Apoio::esperar([this] { return situacao().startsWith("❌"); }));
        QCOMPARE(situacao(), QStringLiteral("❌ Código incorreto. Tentativas restantes: 2."));
        codigo->setText(certo);
        // click() on a disabled button does nothing, so the second attempt has to wait until the
        // button is usable again.
        QVERIFY(Apoio::esperar(
            [this] { return botao("Confirmar") && botao("Confirmar")->isEnabled(); }));
        botao("Confirmar")->click();
        QVERIFY(Apoio::esperar([this] { return !m_d->isVisible(); }));
        QCOMPARE(m_d->result(), int(QDialog::Accepted));
        // The summary box was recorded earlier, so the closing message is the last entry, not the
        // only one.
        QVERIFY(m_caixas.last().startsWith(
            "Conta enviada|Tudo certo com o certificado e com o banco."));
        QCOMPARE(m_d->contaServidor(), conta);
    }

    // Quem experimenta lê o código na caixa de e-mail do simulador e liga a conta.
    void codigoDaCaixaDeEmail()
    {
        QVERIFY(abrir());
        preencher(m_pfx);
        QVERIFY(enviarEsperar());
        QVERIFY(Apoio::esperar([this] { return situacao().startsWith("✅"); }));
        // The dialog shows the address masked, while the message in the mailbox carries the full
        // one.
        QVERIFY(campo<QLabel>("textoCodigo")->text().contains("f***@exemplo.com.br"));
        const QList<Apoio::EmailLido> caixa = Apoio::lerCaixaDeEmail(sim().url());
        QCOMPARE(caixa.size(), 1);
        QCOMPARE(caixa.first().para, QStringLiteral("financeiro@exemplo.com.br"));
        QCOMPARE(caixa.first().assunto, QStringLiteral("Código para ligar a conta de recebimento"));
        QVERIFY(caixa.first().texto.contains(m_d->contaServidor()));
        // The word boundaries accept a run of exactly six digits and ignore six digits inside a
        // longer number.
        const auto numero
            = QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(caixa.first().texto);
        QVERIFY2(numero.hasMatch(), qPrintable(caixa.first().texto));
        auto* codigo = campo<QLineEdit>("codigo");
        codigo->setFocus();
        QTest::keyClicks(codigo, numero.captured(1));
        QVERIFY(Apoio::esperar(
            [this] { return botao("Confirmar") && botao("Confirmar")->isEnabled(); }));
        botao("Confirmar")->click();
        QVERIFY(Apoio::esperar([this] { return !m_d->isVisible(); }));
        QCOMPARE(m_d->result(), int(QDialog::Accepted));
        QVERIFY(m_caixas.last().startsWith("Conta enviada|"));
    }

    // Depois do código, a conta fica em análise no servidor, e a tabela das
    // contas e a janela da baixa automática dizem o mesmo; a equipe a libera
    // pelo link da caixa de e-mail ou sozinha, e o e-mail de liberada chega.
    void analiseDaEquipeAteLiberar_data()
    {
        QTest::addColumn<bool>("peloLink");
        QTest::newRow("pelo link do e-mail") << true;
        QTest::newRow("sozinha depois da espera") << false;
    }
    void analiseDaEquipeAteLiberar()
    {
        QFETCH(bool, peloLink);
        // With -1 the account stays under review until the link is opened; with 300 the simulator
        // releases it by itself after that many milliseconds.
        sim().estado().insert("recebimentos/espera_equipe_ms", peloLink ? -1 : 300);
        QVERIFY(RecebimentosLocal::definirAmbiente(QStringLiteral("producao")));
        QVERIFY(abrir());
        preencher(m_pfx);
        QVERIFY(enviarEsperar());
        QVERIFY(Apoio::esperar([this] { return situacao().startsWith("✅"); }));
        const QString conta = m_d->contaServidor();
        campo<QLineEdit>("codigo")->setText(
            sim().estado().value("recebimentos/codigo/" + conta).toString());
        botao("Confirmar")->click();
        QVERIFY(Apoio::esperar([this] { return !m_d->isVisible(); }));
        // The windows checked below read accounts from the database, so the test writes the row
        // itself. conta_servidor ties it to the account just created, and padrao = 1 gives the
        // "padrão" text that conferirSituacao() expects.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO contas_recebimento (id, id_grupo, nome, "
                                          "tipo, pix_tipo, pix_chave, conta_servidor, padrao, "
                                          "ativo) VALUES (1, 0, 'Banco', 'automatica', 'email', "
                                          "'a@b.com.br', ?, 1, 1)"),
            {conta}));

        // The waiting state is checked only for the link, since in the other case the release
        // could come before the windows are read.
        if (peloLink) {
            conferirSituacao(conta, QStringLiteral("aguardando_equipe"));
            // A failed check inside the helper returns only from the helper, so the test has to
            // stop itself here.
            if (QTest::currentTestFailed())
                return;
            // The newest message comes first: the review request now, and the release notice later
            // on.
            const QList<Apoio::EmailLido> caixa = Apoio::lerCaixaDeEmail(sim().url());
            QCOMPARE(caixa.first().assunto, QStringLiteral("Conta %1 para analisar").arg(conta));
            const auto link = QRegularExpression(QStringLiteral("(http://\\S+/liberar/\\S+)"))
                                  .match(caixa.first().texto);
            QVERIFY2(link.hasMatch(), qPrintable(caixa.first().texto));
            // Opening the link is what releases the account, so this is an action as well as a
            // check.
            QCOMPARE(Apoio::abrirPagina(link.captured(1)).status, 200);
        }
        // The mailbox is read again on each retry, and the empty check comes first because first()
        // needs at least one message.
        QTRY_VERIFY_WITH_TIMEOUT(!Apoio::lerCaixaDeEmail(sim().url()).isEmpty()
                && Apoio::lerCaixaDeEmail(sim().url()).first().assunto
                    == QStringLiteral("Conta de recebimento liberada"),
            10000);
        QVERIFY(Apoio::lerCaixaDeEmail(sim().url()).first().texto.contains(conta));
        conferirSituacao(conta, QStringLiteral("ativa"));
    }

    void soOCodigo()
    {
        // Nothing is sent in this test, so the expected code is planted directly in the simulator.
        sim().estado().insert("recebimentos/codigo/conta-5", "123456");
        QVERIFY(abrir("producao", "conta-5", true));
        QVERIFY(!m_d->findChildren<QGroupBox*>().first()->isVisibleTo(m_d.get()));
        QVERIFY(campo<QLabel>("textoCodigo")->text().startsWith("Digite o código de 6 números"));
        campo<QLineEdit>("codigo")->setText("123456");
        botao("Confirmar")->click();
        QVERIFY(Apoio::esperar([this] { return !m_d->isVisible(); }));
        // In code-only mode the bank list must not be requested, and the first account request is
        // already the confirmation.
        QCOMPARE(sim().pedidosEm("/v1/recebimentos/bancos").size(), 0);
        QCOMPARE(sim().pedidosEm(prefixoContas).first().caminho,
            QStringLiteral("/v1/recebimentos/contas/conta-5/confirmar"));
    }

    // Fechar durante o envio espera a resposta: o id que o serviço criou chega a quem abriu.
    void fecharDuranteOEnvio()
    {
        QVERIFY(abrir());
        preencher(m_pfx);
        // The id is sent as the number 991 and must come out of contaServidor() as the text "991".
        Simulador::Resposta lenta = Simulador::Resposta::json(
            {{"conta_id", 991}, {"codigo_enviado_para", "x"}, {"certificado", QVariantMap{}}}, 201);
        // The delay leaves time to press "Fechar" while the reply is still pending.
        lenta.atrasoMs = 500;
        sim().roteirizar(prefixoContas, lenta);
        botao("Enviar")->click();
        // The request for the public key shows that the sending has begun; closing before that
        // would test an ordinary close.
        QVERIFY(Apoio::esperar(
            [this] { return sim().pedidosEm("/v1/recebimentos/chave-publica").size() == 1; }));
        // The click is only noted: the window stays open with the button disabled, then closes by
        // itself when the reply arrives. The result is Rejected, yet the id is kept.
        botao("Fechar")->click();
        QVERIFY(m_d->isVisible());
        QVERIFY(!botao("Fechar")->isEnabled());
        QVERIFY(Apoio::esperar([this] { return !m_d->isVisible(); }));
        QCOMPARE(m_d->result(), int(QDialog::Rejected));
        QCOMPARE(m_d->contaServidor(), QStringLiteral("991"));
    }
};

// Creates the application object that the widgets need and runs the slots of the class.
QTEST_MAIN(TesteCadastro)
#include "tst_recebimentos_cadastro.moc"
