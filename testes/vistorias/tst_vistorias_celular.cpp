/*
 * Drives the phone link of an inspection through its two windows, the editor and the link dialog,
 * and through the VistoriaCampo calls beneath them. One simulator serves the whole run, while each
 * test gets a new database, user, contract and inspection. Tests script the simulator's replies or
 * edit its stored state to stand for the phone, then wait for labels, callbacks or the saved
 * session to change. Message boxes are answered by a responder that records them. The link itself
 * is checked from the outside as well, by a QR reader and by running the phone page in node.
 */
#include "Apoio.h"
#include "ApoioVistorias.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "Navegador.h"
#include "OkExigido.h"
#include "Paginas.h"
#include "Simulador.h"
#include "Usuarios.h"
#include "VistoriaCampo.h"
#include "VistoriaCelularDialog.h"
#include "VistoriaDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

using Apoio::sql;
using Apoio::valor;

namespace {

// Searches all descendants of the window for an exact label and returns the first match, or null.
// Tests use the result directly, so a label changed in the dialogs has to be changed here too.
QPushButton* botao(QWidget* w, const QString& texto)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

} // namespace

// O link do celular contra o serviço simulado em 127.0.0.1, pela janela.
class TstVistoriasCelular : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Boxes shown during the current test, in order; filled by the responder and emptied in init.
    QList<Caixas::Pedido> m_caixas;
    qint64 m_id = 0;

    // Reads the saved session on every call, so a test that needs the code after the link is
    // closed must keep a copy beforehand, as encerrar does.
    QString codigo() { return VistoriaCampo::carregarSessao(m_id, OkExigido()).codigo; }

private slots:
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }
    // Builds the state a test starts from. The order matters: the token store is given the folder
    // of the new database, and the inspection can be created only after its contract 5 is there.
    // Scripted replies left by the previous test are dropped because the simulator outlives it.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_sim->limparRoteiro();
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(),
            [] { return QStringLiteral("tk-vistorias"); }, [](const QString&) {});
        m_caixas.clear();
        // Every box is answered with 0 at once, which the dialogs take as the go-ahead, so no test
        // stops at a modal window.
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p;
            return 0;
        });
        // User 2 may write; direitos switches to user 1, who may only look.
        Usuarios::definirAtual(ApoioVistorias::usuario(2));
        QVERIFY(ApoioVistorias::contrato(5, 50));
        m_id = Vistorias::criar(5, QStringLiteral("entrada"));
        QVERIFY(m_id > 0);
    }
    void cleanup()
    {
        // The responder captures this test object, so it is removed before the rest is taken down.
        Caixas::definirRespondedor({});
        Usuarios::sair();
        m_banco.reset();
    }

    void dataHora_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        const QDateTime utc(QDate(2025, 3, 5), QTime(17, 7, 30), Qt::UTC);
        // The expected text is computed in the local zone of the machine, so the test holds in any
        // zone. At UTC-3, for example, 17:07:30 UTC becomes "05/03/2025 às 14h07"; seconds are
        // dropped.
        const QString local = utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'às' HH'h'mm"));
        QTest::newRow("milésimos") << "2025-03-05T17:07:30.250Z" << local;
        QTest::newRow("sem milésimos") << "2025-03-05T17:07:30Z" << local;
        // Text that is no date, and empty text, both give an empty result rather than an error.
        QTest::newRow("ilegível") << "ontem"
                                  << "";
        QTest::newRow("vazio") << ""
                               << "";
    }
    void dataHora()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(VistoriaCelular::dataHoraDoServidor(texto), esperado);
    }

    void criarMostraOQrEOLink()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("zbarimg"));
        VistoriaDialog d(nullptr, m_id);
        auto* status = d.findChild<QLabel*>(QStringLiteral("celular"));
        QVERIFY(status->text().isEmpty());
        VistoriaCelularDialog j(&d, m_id);
        // The dialog is never shown here, so isVisible() would be false for every button.
        // isVisibleTo(&j) tells whether the button would appear if the dialog were shown.
        QVERIFY(botao(&j, "Criar o link do celular")->isVisibleTo(&j));
        QVERIFY(
            botao(&j, "Copiar o link")->isHidden() || !botao(&j, "Copiar o link")->isVisibleTo(&j));
        botao(&j, "Criar o link do celular")->click();
        // Creating the link is asynchronous: the click returns before the service has answered,
        // and the saved session is the sign that it did.
        QTRY_VERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
        QTRY_VERIFY(status->text().contains(QStringLiteral("aberta no celular")));
        const VistoriaCampo::Sessao s = VistoriaCampo::carregarSessao(m_id, OkExigido());
        QCOMPARE(s.chave.size(), 32);
        const QString link = VistoriaCampo::link(s);
        QVERIFY(link.startsWith(m_sim->url() + QStringLiteral("/v/")));
        QVERIFY(link.contains(QLatin1Char('#')));
        // Plain base64 of 32 bytes ends in "=" and may hold "+"; the key in the link must be
        // written without either.
        QVERIFY(!link.contains(QLatin1Char('=')) && !link.contains(QLatin1Char('+')));
        // This sentence depends on the service's answer about the link, so it may come later than
        // the link itself.
        QTRY_VERIFY(j.findChild<QLabel*>(QStringLiteral("validade"))
                        ->text()
                        .contains(QStringLiteral("O celular ainda não abriu o link.")));
        QVERIFY(botao(&j, "Buscar agora")->isVisibleTo(&j));
        QVERIFY(!botao(&j, "Criar o link do celular")->isVisibleTo(&j));

        const QString png = QDir(m_banco->pasta().raiz()).filePath(QStringLiteral("qr.png"));
        // The picture goes through a real decoder, which proves that the QR can be read and
        // carries exactly the same text as the link, key included.
        QVERIFY(j.findChild<QLabel*>(QStringLiteral("qr"))->pixmap().save(png, "png"));
        QProcess z;
        // With --raw the output is the bare content, without the code type in front; trimmed()
        // below removes the final line break.
        z.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(z.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(z.readAllStandardOutput()).trimmed(), link);

        // O WhatsApp recebe o link inteiro, com o "#" codificado.
        Navegador navegador;
        qputenv("VINDARA_WHATSAPP_URL", "https://wa.exemplo.test/");
        // From here on https addresses go to the abrir slot of the local object and no browser
        // opens. The handler must be unset before that object goes out of scope.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &navegador, "abrir");
        botao(&j, "Mandar pelo meu WhatsApp")->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        qunsetenv("VINDARA_WHATSAPP_URL");
        QCOMPARE(navegador.abertos.size(), 1);
        const QString enviado = navegador.abertos.first().toString(QUrl::FullyEncoded);
        QVERIFY2(enviado.startsWith(QStringLiteral("https://wa.exemplo.test/?text=")),
            qPrintable(enviado));
        // A bare "#" would start the fragment of the WhatsApp address, and the key after it would
        // drop out of the text parameter. Hence it must travel as %23.
        QVERIFY(enviado.contains(QStringLiteral("%23")) && !enviado.contains(QLatin1Char('#')));
        QCOMPARE(QUrlQuery(navegador.abertos.first())
                     .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
            QStringLiteral("Vistoria do imóvel: abra no celular ") + link);

        botao(&j, "Copiar o link")->click();
        QCOMPARE(QApplication::clipboard()->text(), link);
        // After copying, the button changes its own label, so it is now found under the new one.
        QCOMPARE(botao(&j, "✅ Copiado") != nullptr, true);
    }

    // A página do celular, rodada de verdade (no node): um link com a chave
    // estragada diz em português o que houve, sem a exceção crua do navegador.
    void paginaComAChaveEstragada_data()
    {
        QTest::addColumn<QString>("chave"); // o que vai depois do "#"
        QTest::addColumn<QString>("situacao");
        const QString comeco = QStringLiteral("Não consegui abrir a vistoria: ");
        // None of these characters belongs to the base64 alphabet, so decoding itself is what
        // fails.
        QTest::newRow("caracteres que não são da chave") << "@@!!%%"
                                                         << comeco
                + "a chave do link veio estragada (a parte depois do #); peça o link de novo à "
                  "imobiliária.";
        // "AAAA" is well-formed base64 but stands for just 3 bytes, far from the 32 of a key, so a
        // different message is expected.
        QTest::newRow("cortada") << "AAAA"
                                 << comeco + "o link veio sem a chave (a parte depois do #).";
    }
    void paginaComAChaveEstragada()
    {
        QFETCH(QString, chave);
        QFETCH(QString, situacao);
        EXIGIR_FERRAMENTA(QStringLiteral("node"));
        VistoriaDialog d(nullptr, m_id);
        VistoriaCelularDialog j(&d, m_id);
        botao(&j, "Criar o link do celular")->click();
        QTRY_VERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
        const QString link = VistoriaCampo::link(VistoriaCampo::carregarSessao(m_id, OkExigido()));
        const QUrl url(link);
        // Asks for the address up to the "#". The fragment is not part of an HTTP request, and the
        // damaged key is given to the script further down instead.
        const Apoio::Pagina pagina = Apoio::abrirPagina(link.section(QLatin1Char('#'), 0, 0));
        QCOMPARE(pagina.status, 200);
        // The tag "<script>" has 8 characters, so the script starts 8 past its position. If the
        // tag is missing, indexOf gives -1 and inicio becomes 7, which the check below rejects.
        const qsizetype inicio = pagina.html.indexOf(QStringLiteral("<script>")) + 8;
        const qsizetype fim = pagina.html.indexOf(QStringLiteral("</script>"));
        QVERIFY(inicio > 8 && fim > inicio);
        // O mínimo do navegador que a página usa até abrir o pacote.
        const QString roteiro
            = QStringLiteral("const situacoes = [];\n"
                             "globalThis.location = {pathname: %1, hash: %2};\n"
                             "globalThis.document = {getElementById: () => ({set textContent(t) "
                             "{ situacoes.push(t); }})};\n"
                             "process.on('beforeExit', () => console.log(situacoes.at(-1)));\n")
                  .arg(QStringLiteral("'%1'").arg(url.path()), QStringLiteral("'#%1'").arg(chave))
            + pagina.html.mid(inicio, fim - inicio);
        // The stub gives the same object for every element and collects each text written to it.
        // Node emits beforeExit when it has no work left, so the text printed is the last one,
        // after the page's asynchronous steps. Both values go in through a single arg() call, so
        // the "%" signs of the damaged key are not taken for placeholders.
        QProcess node;
        node.start(QStringLiteral("node"), {QStringLiteral("-e"), roteiro});
        QVERIFY(node.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(node.readAllStandardOutput()).trimmed(), situacao);
    }

    void abertoComEnviosEsperando()
    {
        bool fim = false;
        VistoriaCampo::criar(m_id, 3, [&fim](bool ok, const QString& e) {
            QVERIFY2(ok, qPrintable(e));
            fim = true;
        });
        QTRY_VERIFY(fim);
        // Os envios aparecem depois da busca que o editor faz sozinho ao abrir:
        // quem os traz é o "Buscar agora", e a busca do fim não cai calada nela.
        VistoriaDialog d(nullptr, m_id);
        // The editor's own first fetch has to be over before the entries are added, or it would
        // take them and leave none waiting.
        QVERIFY(ApoioVistorias::esperarAPrimeiraBusca(*m_sim, codigo()));
        QVariantMap e = m_sim->estado().value(QStringLiteral("vistoria_campo/") + codigo()).toMap();
        e.insert(QStringLiteral("aberto_em"), QStringLiteral("2025-03-05T17:07:30.000Z"));
        // Three entries are announced but no arquivos are stored for them, so asking for each file
        // gets a 404.
        e.insert(QStringLiteral("lancamentos"),
            QVariantList{QVariantMap{{"seq", 1}, {"id", "a"}, {"tipo", "item"}},
                QVariantMap{{"seq", 2}, {"id", "b"}, {"tipo", "foto"}},
                QVariantMap{{"seq", 3}, {"id", "c"}, {"tipo", "estranho"}}});
        m_sim->estado().insert(QStringLiteral("vistoria_campo/") + codigo(), e);
        VistoriaCelularDialog j(&d, m_id);
        QTRY_VERIFY2(
            j.findChild<QLabel*>(QStringLiteral("validade"))
                ->text()
                .endsWith(QStringLiteral("✅ O celular abriu em %1. 3 envio(s) esperando para "
                                         "chegar aqui.")
                              .arg(VistoriaCelular::dataHoraDoServidor(
                                  QStringLiteral("2025-03-05T17:07:30.000Z")))),
            qPrintable(j.findChild<QLabel*>(QStringLiteral("validade"))->text()));

        // Buscar conta o que chegou (aqui, envios sem arquivo) e não busca de novo o que já veio.
        botao(&j, "Buscar agora")->click();
        auto* aviso = d.findChild<QLabel*>(QStringLiteral("aviso"));
        QTRY_COMPARE(aviso->text(),
            QStringLiteral("<b>📱 Nada novo do celular. 3 envio(s) não puderam ser lidos: "
                           "&quot;a&quot; (o serviço respondeu 404 ao pedir o arquivo); "
                           "&quot;b&quot; (o serviço respondeu 404 ao pedir o arquivo); "
                           "&quot;c&quot; (o serviço respondeu 404 ao pedir o arquivo).</b>"));
        // The position moves to 3 even though none of the three could be read. That is why the
        // next fetch asks for nothing old and reports nothing new.
        QCOMPARE(VistoriaCampo::carregarSessao(m_id, OkExigido()).ultimaSeq, 3);
        d.receberDoCelular(true);
        QTRY_COMPARE(aviso->text(), QStringLiteral("<b>📱 Nada novo do celular.</b>"));
    }

    // O serviço esqueceu o link: a consulta o tira daqui também.
    void linkEsquecidoNoServidor()
    {
        bool fim = false;
        VistoriaCampo::criar(m_id, 3, [&fim](bool, const QString&) { fim = true; });
        QTRY_VERIFY(fim);
        // Deleting the entry from the simulator's state stands for a link that expired or was
        // closed on the server.
        m_sim->estado().remove(QStringLiteral("vistoria_campo/") + codigo());
        bool respondeu = false;
        QString erro;
        VistoriaCampo::situacao(m_id, [&](bool ok, const QString&, int, const QString& e) {
            QVERIFY(!ok);
            erro = e;
            respondeu = true;
        });
        QTRY_VERIFY(respondeu);
        QCOMPARE(erro,
            QStringLiteral(
                "Este link do celular não existe mais no servidor (venceu ou foi encerrado)."));
        // The failed answer also removed the local session, so a new link can be offered.
        QVERIFY(!VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
    }

    void recusasDoServico_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("texto");
        QTest::newRow("grande demais")
            << 413 << "A vistoria ficou grande demais para mandar ao celular (mais de 5 MB).";
        QTest::newRow("fora do ar") << 503 << "O servidor respondeu 503";
    }
    void recusasDoServico()
    {
        QFETCH(int, status);
        QFETCH(QString, texto);
        bool fim = false;
        VistoriaCampo::criar(m_id, 3, [&fim](bool, const QString&) { fim = true; });
        QTRY_VERIFY(fim);
        // Scripted after criar has finished; otherwise the refusal could hit the creation and
        // there would be no link to update.
        m_sim->roteirizar(
            QStringLiteral("/v1/vistorias/campo/"), Simulador::Resposta::json({}, status));
        QString erro;
        fim = false;
        VistoriaCampo::atualizarPacote(m_id, [&](bool ok, const QString& e) {
            QVERIFY(!ok);
            erro = e;
            fim = true;
        });
        QTRY_VERIFY(fim);
        // Compares the beginning alone, since the message may go on after the given text.
        QVERIFY2(erro.startsWith(texto), qPrintable(erro));
        // Unlike a link the server has forgotten, a refused package leaves the session in place,
        // so sending can be tried again.
        QVERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
    }

    // Quem só consulta vê o link aberto, mas nada que escreve.
    void direitos()
    {
        Usuarios::definirAtual(ApoioVistorias::usuario(1));
        VistoriaDialog d(nullptr, m_id);
        auto* fazer = botao(&d, QStringLiteral("📱 Fazer pelo celular..."));
        QVERIFY(!fazer->isEnabled());
        Usuarios::definirAtual(ApoioVistorias::usuario(2));
        // Changing the current user does not by itself touch an open editor; the button follows
        // the new rights after this call.
        d.atualizarCelular();
        QVERIFY(fazer->isEnabled());
        // Ticks the box that marks the inspection as concluded. With no link open, there is
        // nothing left to do on the phone, and the button goes off even for a user who may write.
        d.findChild<QCheckBox*>()->setChecked(true);
        QVERIFY(!fazer->isEnabled());

        bool fim = false;
        VistoriaCampo::criar(m_id, 3, [&fim](bool, const QString&) { fim = true; });
        QTRY_VERIFY(fim);
        Usuarios::definirAtual(ApoioVistorias::usuario(1));
        d.atualizarCelular();
        // With a link open the button works again, although the user may only look and the
        // inspection is concluded: the window still serves to see and copy the link.
        QVERIFY(fazer->isEnabled());
        VistoriaCelularDialog j(&d, m_id);
        for (const char* t : {"Mandar as mudanças", "Buscar agora", "Encerrar o celular"})
            QVERIFY2(!botao(&j, QString::fromUtf8(t))->isEnabled(), t);
        QVERIFY(botao(&j, "Copiar o link")->isEnabled());
    }

    // A resposta que chega depois de a janela fechar não mexe em nada.
    void respostaAtrasada()
    {
        bool fim = false;
        VistoriaCampo::criar(m_id, 3, [&fim](bool, const QString&) { fim = true; });
        QTRY_VERIFY(fim);
        Simulador::Resposta lenta
            = Simulador::Resposta::json({{QStringLiteral("expira_em"), QString()},
                {QStringLiteral("pendentes"), 0}, {QStringLiteral("aberto_em"), QString()}});
        // The delay keeps the replies on their way while the windows are destroyed. Three are
        // scripted: two for the requests of the closed window and one for the query made
        // afterwards.
        lenta.atrasoMs = 400;
        m_sim->roteirizar(QStringLiteral("/v1/vistorias/campo/"), lenta, 3);
        m_sim->limparPedidos();
        {
            VistoriaDialog d(nullptr, m_id);
            auto* j = new VistoriaCelularDialog(&d, m_id);
            delete j;
        }
        // Uma consulta feita depois volta depois das duas da janela fechada.
        bool voltou = false;
        VistoriaCampo::situacao(
            m_id, [&voltou](bool, const QString&, int, const QString&) { voltou = true; });
        QTRY_VERIFY(voltou);
        // Confirms that the two early requests really went out; without them the test would prove
        // nothing about late replies.
        QCOMPARE(m_sim->pedidos().size(), 3);
        QVERIFY(VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
    }

    void encerrar()
    {
        bool fim = false;
        VistoriaCampo::criar(m_id, 3, [&fim](bool, const QString&) { fim = true; });
        QTRY_VERIFY(fim);
        // Kept now because the session, where the code is read from, is gone after closing.
        const QString c = codigo();
        VistoriaDialog d(nullptr, m_id);
        VistoriaCelularDialog j(&d, m_id);
        botao(&j, "Encerrar o celular")->click();
        QTRY_VERIFY(!VistoriaCampo::carregarSessao(m_id, OkExigido()).existe);
        QTRY_VERIFY(!m_caixas.isEmpty() && m_caixas.last().icone == QMessageBox::Information);
        // The result of the last fetch may come before this sentence in the same box, so the end
        // of the text is compared.
        QVERIFY(
            m_caixas.last().texto.endsWith(QStringLiteral("✅ O link do celular foi encerrado.")));
        QVERIFY(!m_sim->estado().contains(QStringLiteral("vistoria_campo/") + c));
        QVERIFY(d.findChild<QLabel*>(QStringLiteral("celular"))->text().isEmpty());
        QVERIFY(botao(&j, "Criar o link do celular")->isVisibleTo(&j));
    }
};

QTEST_MAIN(TstVistoriasCelular)
#include "tst_vistorias_celular.moc"
