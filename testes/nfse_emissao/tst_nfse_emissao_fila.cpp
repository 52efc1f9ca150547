/*
 * Drives the queue that e-mails issued notes to whoever pays the unit, with a local simulator
 * standing in for both the issuing service and the notice service. Before a test runs, a new
 * database is filled, three notes are issued through the real emitter, the one automatic e-mail is
 * awaited and the recorded requests are cleared. A test then queues a note, through the queue
 * object or by writing its status column, and checks the requests the simulator received, the
 * status stored in nfse_notas and what the note dialog shows. The queue, the token vault, the read
 * limit and the environment variables outlive a test, so the queue must be idle and changed
 * settings put back before the next one starts.
 */
#include "Apoio.h"
#include "Caixas.h"
#include "CertificadoA1.h"
#include "CofreToken.h"
#include "DanfseDialog.h"
#include "FilaEmail.h"
#include "LeituraHttp.h"
#include "Nfse.h"
#include "NfseEmissor.h"
#include "OkExigido.h"
#include "OrvalisNfse.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using Apoio::sql;
using Apoio::texto;
using Apoio::valor;
using Nfse::FilaEmail;
using Resp = Simulador::Resposta;

// Lets a scripted response travel as a column of the respostas table, since Qt Test keeps column
// values by metatype. It has to sit at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(Simulador::Resposta)

namespace {

// The same path serves to script answers and to pick out recorded requests, so a script set on it
// affects the very calls that emails() counts.
const QString rota = QStringLiteral("/v1/avisos/email");
// Must match the competencia of the charges inserted by montar, because the emitter is created for
// this month and conteudoDoEmail expects it back in the message.
const QString mes = QStringLiteral("2026-03");

// Três cotas do condomínio 5 emitidas no teste: 101 (Diego, com e-mail), 102
// (Carla, sem e-mail) e 103 (Érica, que não quer avisos por e-mail).
bool montar()
{
    // Parents go in before the rows that refer to them, and the && chain stops at the first failed
    // insert. The odd values are deliberate inputs: the spaces around Diego's address must be gone
    // when it is used, Carla's address has no dot in its domain and must count as no address, and
    // Érica's charge of 320 must reach the service as 32000 cents.
    return sql("INSERT INTO pessoas (id, nome, cpf_cnpj, email, avisar_email) VALUES (1, 'Diego "
               "Alves', '529.982.247-25', ' diego@exemplo.com.br ', 1), (2, 'Carla Dias', "
               "'111.444.777-35', 'carla@semponto', 1), (3, 'Érica Nunes', '52998224725', "
               "'erica@exemplo.com', 0)")
        && sql("INSERT INTO grupos (id, nome, tipo, cnpj, cep, endereco, nr, bairro) VALUES (5, "
               "'Residencial Ipê', 'condominio', '11222333000181', '13010-000', 'Alameda', '100', "
               "'Jardim')")
        && sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (51, 5, 'casa', "
               "'Casa 1'), (52, 5, 'casa', 'Casa 2'), (53, 5, 'casa', 'Casa 3')")
        && sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (101, 51, 1), (102, 52, "
               "2), (103, 53, 3)")
        && sql("INSERT INTO lancamentos (competencia, id_pessoa, id_cota, tipo, valor, "
               "vencimento) VALUES ('2026-03', 1, 101, 'condominio', 330, '2026-03-10'), "
               "('2026-03', 2, 102, 'condominio', 310, '2026-03-10'), ('2026-03', 3, 103, "
               "'condominio', 320, '2026-03-10')")
        && sql("INSERT INTO nfse_config (id_grupo, ambiente, cod_municipio) VALUES (5, '2', "
               "'3509502')");
}

} // namespace

// A fila dos e-mails das notas contra o serviço de avisos do simulador.
class TstNfseEmissaoFila : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Started once in initTestCase and shared by the tests; init clears its script, state and
    // recorded requests, so nothing scripted in one test answers a call in the next.
    std::unique_ptr<Simulador> m_sim;
    std::shared_ptr<NfseCore::Certificado> m_cert;
    // Lives for one test: init creates and fills it, cleanup destroys it once the queue is idle.
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // The token reader given to CofreToken captures this object and returns the member's current
    // value, so a test can change the token without configuring the vault again.
    QString m_token = QStringLiteral("tok-123");
    // Row ids given by the database, looked up again by init after each issue; the numbers in the
    // names are the unit ids from montar.
    qint64 m_nota101 = 0, m_nota102 = 0, m_nota103 = 0;

    // Requests received on the notice route since init last cleared the list; those for issuing
    // notes go to another route and don't count.
    QList<Simulador::Pedido> emails() { return m_sim->pedidosEm(rota); }

    // Espera a fila responder ao `n`-ésimo pedido (e não haver outro no ar).
    bool esperarPedidos(int n)
    {
        // Both conditions matter. The simulator records a request before the queue has handled the
        // answer, so looking at the count alone could read the old status from the database. The
        // count is a minimum, so a test that must rule out extra requests compares the size
        // itself. Gives false after 20 seconds.
        return Apoio::esperar(
            [this, n] { return emails().size() >= n && !FilaEmail::instancia()->enviando(); },
            20000);
    }

    // Os botões do diálogo habilitados, pelo texto, na ordem da tela.
    static QString habilitados(const DanfseDialog& d)
    {
        // The outer loop runs over the texts, so the result follows this fixed order whatever
        // order findChildren returns. A button that is missing and one that is disabled look the
        // same here: both are left out.
        QStringList r;
        for (const char* t : {"Abrir / imprimir", "Salvar PDF...", "Enviar por e-mail",
                 "Consulta pública", "Fechar"}) {
            for (QPushButton* b : d.findChildren<QPushButton*>()) {
                if (b->text() == QString::fromUtf8(t) && b->isEnabled())
                    r << b->text();
            }
        }
        return r.join(QStringLiteral(", "));
    }

    QString estado(qint64 id)
    {
        // The two columns come back joined by a bar, so "enviado|" is a sent note with no message
        // and "|" is a note that was not put in the queue.
        return texto("SELECT email_situacao, email_mensagem FROM nfse_notas WHERE id = ?", {id});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        // The external programs are demanded up front; conteudoDoEmail runs pdftotext itself to
        // read the attached PDF.
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmlsec1"));
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        QString erro;
        m_sim = Apoio::CertificadoA1::simuladorTls(m_pasta.path(), &erro);
        QVERIFY2(m_sim, qPrintable(erro));
        // Issuing goes to the simulator's TLS address and the notices to its plain one. Both
        // variables must be set before the first note is issued in init.
        qputenv("VINDARA_NFSE_URL", (m_sim->urlTls() + QStringLiteral("/nfse-nacional")).toUtf8());
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        // A value inherited from the shell could hold the queue back, as
        // semTokenOuForaDoResponsavel shows with "outro".
        qunsetenv("VINDARA_TESTE_REDE");
        Apoio::CertificadoA1::Pedido p;
        // Carries the same CNPJ that montar gives to group 5, so the certificate and the issuer of
        // the notes agree.
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
        const QString pfx
            = Apoio::CertificadoA1::criarPfx(m_pasta.path(), QStringLiteral("a1"), p, &erro);
        QVERIFY2(!pfx.isEmpty(), qPrintable(erro));
        m_cert = Nfse::abrirCertificado(pfx, p.senha, &erro);
        QVERIFY2(m_cert, qPrintable(erro));
        OrvalisNfse::Textos t;
        // Joined by the compiler as adjacent literals, so VINDARA_VERSAO has to be a quoted string
        // macro.
        t.versaoAplicativo = QStringLiteral("Vindara " VINDARA_VERSAO);
        OrvalisNfse::configurar(t);
        // The first callback supplies the token from m_token; the second ignores what it receives,
        // so nothing the vault hands to it is kept by the test.
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_pasta.path(), [this] { return m_token; },
            [](const QString&) {});
    }

    void init()
    {
        // O simulador é do próprio projeto: sem ele cada teste falha, nunca é pulado.
        QVERIFY2(m_sim, "o simulador não subiu (veja o initTestCase)");
        // The queue is a single object that survives from test to test. A request still in the air
        // would be answered after the simulator and the database had been changed under it.
        QVERIFY(Apoio::esperar([] { return !FilaEmail::instancia()->enviando(); }, 20000));
        m_sim->limparRoteiro();
        m_sim->estado().clear();
        // Puts back what semTokenOuForaDoResponsavel changes: the token in the member and in the
        // vault, and the network variable. Doing it here rather than at the end of that test also
        // covers the case where it stops halfway.
        m_token = QStringLiteral("tok-123");
        CofreToken::definirToken(m_token);
        qunsetenv("VINDARA_TESTE_REDE");
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(montar());
        // As notas saem da Sefin do simulador; a de Diego já vai para a fila.
        auto* e = new Nfse::Emissor(m_cert, 5, mes, nullptr);
        // Set before iniciar, so the pauses already hold for the first of the three notes.
        e->definirPausas(0, 5);
        // The spy must exist before iniciar, or an early signal would be lost. The wait below
        // needs the signal to arrive while it runs, so it relies on the emitter finishing through
        // the event loop and not inside iniciar.
        QSignalSpy fim(e, &Nfse::Emissor::terminou);
        e->iniciar({101, 102, 103});
        QVERIFY(fim.wait(30000));
        delete e;
        // The ids are looked up through the unit because the rows belong to a database created
        // moments ago and their numbers are the database's choice.
        m_nota101 = valor("SELECT id FROM nfse_notas WHERE id_cota = 101").toLongLong();
        m_nota102 = valor("SELECT id FROM nfse_notas WHERE id_cota = 102").toLongLong();
        m_nota103 = valor("SELECT id FROM nfse_notas WHERE id_cota = 103").toLongLong();
        // Issuing queues just one e-mail, Diego's. Waiting for it and then clearing the list is
        // what lets tests count from zero: the first request a test causes is number 1.
        QVERIFY(esperarPedidos(1));
        m_sim->limparPedidos();
    }

    void cleanup()
    {
        // The answer to a request is written to nfse_notas, so the database can be closed only
        // when nothing is in flight. The result is ignored because the next init makes the same
        // wait and fails there.
        Apoio::esperar([] { return !FilaEmail::instancia()->enviando(); }, 20000);
        m_banco.reset();
    }

    // Triggers nothing itself at first: it checks what the issue in init left behind. The later
    // part asks destinatario about each kind of payer.
    void avisoDepoisDaEmissao()
    {
        // Diego quer avisos e tem e-mail; Carla não tem e-mail; Érica não quer.
        QCOMPARE(valor("SELECT email_situacao FROM nfse_notas WHERE id = ?", {m_nota101}),
            QVariant(QStringLiteral("enviado")));
        QCOMPARE(estado(m_nota102), QStringLiteral("|"));
        QCOMPARE(estado(m_nota103), QStringLiteral("|"));
        QVERIFY(FilaEmail::situacaoTexto(m_nota101, OkExigido())
                    .startsWith(QStringLiteral("✅ Enviada por e-mail em ")));
        // The id is 1 because init empties the simulator's state, making Diego's the first notice
        // it accepts. The column gives text, hence the comparison with a string.
        QCOMPARE(valor("SELECT email_aviso_id FROM nfse_notas WHERE id = ?", {m_nota101}),
            QVariant(QStringLiteral("1")));
        QString erro;
        // Starts false so that the call has to set it. With lido true, a failed lookup means the
        // data was read and there is nobody to send to; leituraQueFalhaFicaParaDepois covers the
        // opposite case, where the read itself fails.
        bool lido = false;
        QVERIFY(!FilaEmail::destinatario(m_nota102, nullptr, &erro, &lido));
        QVERIFY(lido);
        QCOMPARE(erro, QStringLiteral("Carla Dias não tem e-mail no cadastro (Pessoas)."));
        // Breaks the link between the note and its payer, which must give a different message from
        // a payer who exists but has no usable address.
        QVERIFY(sql("UPDATE nfse_notas SET id_pessoa = 0 WHERE id = ?", {m_nota102}));
        QVERIFY(!FilaEmail::destinatario(m_nota102, nullptr, &erro, &lido));
        QCOMPARE(erro, QStringLiteral("Não encontrei quem paga a cota desta nota."));
        QString email;
        QVERIFY(FilaEmail::destinatario(m_nota101, &email, nullptr, &lido));
        QCOMPARE(email, QStringLiteral("diego@exemplo.com.br"));
    }

    void conteudoDoEmail()
    {
        // Érica has avisar_email 0 and the message still goes: enfileirar is the explicit request
        // and doesn't look at the preference, which matters only to enfileirarSeAvisar.
        FilaEmail::instancia()->enfileirar(m_nota103);
        QVERIFY(esperarPedidos(1));
        const Simulador::Pedido p = emails().first();
        QCOMPARE(p.cabecalho("Authorization"), QByteArray("Bearer tok-123"));
        QVERIFY(p.cabecalho("Content-Type").startsWith("application/json"));
        QVERIFY(p.cabecalho("X-Instalacao").isEmpty());
        const QJsonObject o = QJsonDocument::fromJson(p.corpo).object();
        QCOMPARE(o.value("tipo").toString(), QStringLiteral("nota_fiscal"));
        QCOMPARE(o.value("destino").toString(), QStringLiteral("erica@exemplo.com"));
        // The key in the message must be the one stored with the note, because resending under the
        // stored key is what lets the service recognise a repeat, as the end of this test checks.
        QCOMPARE(o.value("chave_envio").toString(),
            valor("SELECT email_chave FROM nfse_notas WHERE id = ?", {m_nota103}).toString());
        QCOMPARE(o.value("chave_envio").toString().size(), 36);
        const QJsonObject d = o.value("dados").toObject();
        QCOMPARE(d.value("nome").toString(), QStringLiteral("Érica Nunes"));
        QCOMPARE(d.value("unidade").toString(), QStringLiteral("Casa 3"));
        QCOMPARE(d.value("tipo_nota").toString(), QStringLiteral("condominio"));
        QCOMPARE(d.value("competencia").toString(), mes);
        // 320 in the charge becomes 320 x 100 = 32000, sent as a whole number of cents.
        QCOMPARE(d.value("valor_centavos").toInteger(), qint64(32000));
        QCOMPARE(d.value("nota_teste").toBool(), true);
        QVERIFY(!d.contains("emitente"));
        const QString numero = d.value("numero_nfse").toString();
        QVERIFY(!numero.isEmpty());
        QCOMPARE(d.value("chave_acesso").toString().size(), 50);
        const QJsonObject anexo = o.value("anexo").toObject();
        QVERIFY(anexo.value("nome").toString().endsWith(QStringLiteral(".pdf")));
        // O PDF anexado traz o número da NFS-e.
        const QString pdf = m_pasta.filePath(QStringLiteral("anexo.pdf"));
        // Closed before pdftotext starts, so that the whole decoded attachment is on disk when the
        // other process opens it.
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromBase64(anexo.value("conteudo_base64").toString().toLatin1()));
        f.close();
        QProcess t;
        // The dash makes pdftotext write to standard output, where the test can search for the
        // note number.
        t.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(t.waitForFinished(30000));
        QVERIFY2(QString::fromUtf8(t.readAllStandardOutput()).contains(numero), qPrintable(numero));
        QCOMPARE(estado(m_nota103), QStringLiteral("enviado|"));

        // A mesma chave de novo (o serviço já atendeu): mesmo aviso, nenhum e-mail a mais.
        const int mandados = m_sim->estado().value("avisos/emails").toList().size();
        const QVariant aviso
            = valor("SELECT email_aviso_id FROM nfse_notas WHERE id = ?", {m_nota103});
        // Goes back to the queue by SQL and not by enfileirar, which would create a new key (see
        // postaDeNovoDuranteOVoo). With the old key kept, a second request does go out, but the
        // simulator's list of sent e-mails stays the same size and the notice id doesn't change.
        QVERIFY(sql("UPDATE nfse_notas SET email_situacao = 'fila' WHERE id = ?", {m_nota103}));
        FilaEmail::instancia()->iniciar();
        QVERIFY(esperarPedidos(2));
        QCOMPARE(m_sim->estado().value("avisos/emails").toList().size(), mandados);
        QCOMPARE(valor("SELECT email_aviso_id FROM nfse_notas WHERE id = ?", {m_nota103}), aviso);
    }

    // Sem nota na fila, a fila nem pede o token: ler o cofre de senhas pode
    // demorar, e ela roda logo depois da entrada, antes de a janela aparecer.
    void filaVaziaNaoLeOToken()
    {
        QVERIFY(Apoio::esperar([] { return !FilaEmail::instancia()->enviando(); }, 20000));
        // Takes out of the queue whatever init may have left there, so the first rodar below
        // really finds nothing to send.
        QVERIFY(sql("UPDATE nfse_notas SET email_situacao = 'enviado' WHERE email_situacao = "
                    "'fila'"));
        int lidas = 0;
        // Swaps in a reader that counts its calls. It holds a reference to a local variable, so
        // the ordinary reader is configured again before the test ends.
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_pasta.path(),
            [this, &lidas] {
                ++lidas;
                return m_token;
            },
            [](const QString&) {});
        FilaEmail::instancia()->rodar();
        // The count is copied after each pass: 0 with an empty queue, then 1 once note 103 is
        // waiting. It is read right after rodar returns, so the token must be fetched inside that
        // call and not later in the event loop.
        const int semNada = lidas;
        QVERIFY(sql("UPDATE nfse_notas SET email_situacao = 'fila' WHERE id = ?", {m_nota103}));
        FilaEmail::instancia()->rodar();
        const int comNota = lidas;
        QVERIFY(Apoio::esperar([] { return !FilaEmail::instancia()->enviando(); }, 20000));
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_pasta.path(), [this] { return m_token; },
            [](const QString&) {});
        QCOMPARE(semNada, 0);
        QCOMPARE(comNota, 1);
    }

    void textosCortados()
    {
        // One name and one unit longer than the message allows: 130 letters must come out as 120
        // and 100 as 80. The cut is made on the way out and the e-mail still counts as sent.
        QVERIFY(sql("UPDATE pessoas SET nome = ? WHERE id = 3", {QString(130, QLatin1Char('n'))}));
        QVERIFY(sql("UPDATE imoveis SET identificacao = ? WHERE id = 53",
            {QString(100, QLatin1Char('u'))}));
        FilaEmail::instancia()->enfileirar(m_nota103);
        QVERIFY(esperarPedidos(1));
        const QJsonObject d
            = QJsonDocument::fromJson(emails().first().corpo).object().value("dados").toObject();
        QCOMPARE(d.value("nome").toString(), QString(120, QLatin1Char('n')));
        QCOMPARE(d.value("unidade").toString(), QString(80, QLatin1Char('u')));
        QCOMPARE(estado(m_nota103), QStringLiteral("enviado|"));
    }

    void respostas_data()
    {
        // Each row gives the scripted answer, how many times it is given, the beginning of the
        // expected status and message, and the wait before the next attempt. A wait of 0 means
        // that no retry is scheduled, either because it was sent or because the queue gave up.
        QTest::addColumn<Simulador::Resposta>("resposta");
        QTest::addColumn<int>("vezes");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<qint64>("espera"); // ms
        auto j = [](const QByteArray& corpo, int status) {
            return Resp::texto(corpo, status, "application/json");
        };
        QTest::newRow("200 com ok")
            << j(R"({"ok":true,"aviso_id":77})", 200) << 1 << "enviado|" << qint64(0);
        QTest::newRow("200 sem ok")
            << j("{}", 200) << 1 << "falhou|O servidor recusou o e-mail (código 200)." << qint64(0);
        QTest::newRow("400 com erro")
            << j(R"({"erro":"dados_invalidos"})", 400) << 1
            << "falhou|O servidor recusou o e-mail (código 400, dados_invalidos)." << qint64(0);
        QTest::newRow("401")
            << j("{}", 401) << 1
            << "falhou|O serviço de avisos não aceitou o acesso deste computador (confira o "
               "token da API nas Configurações)."
            << qint64(0);
        QTest::newRow("413") << j("{}", 413) << 1
                             << "falhou|O PDF da nota ficou grande demais para enviar por e-mail."
                             << qint64(0);
        // Too many requests and server trouble are passing conditions: the note stays in the queue
        // and waits 300000 ms, five minutes.
        QTest::newRow("429") << j("{}", 429) << 1
                             << "fila|Muitos e-mails em pouco tempo; o envio é tentado de novo "
                                "daqui a pouco."
                             << qint64(300000);
        QTest::newRow("503") << j("", 503) << 1
                             << "fila|O servidor do Vindara está com problema (código 503)."
                             << qint64(300000);
        // The answer's own tentar_de_novo outranks the status code. A 500 would normally be
        // retried, as the 503 above is, but "nao" makes it final; in the next row a 400, normally
        // final, is retried after 3600000 ms, one hour, because of "horas".
        QTest::newRow("500 sem tentar de novo")
            << j(R"({"tentar_de_novo":"nao"})", 500) << 1
            << "falhou|O servidor do Vindara está com problema (código 500)." << qint64(0);
        QTest::newRow("400 em horas, mensagem aparada")
            << j(R"({"tentar_de_novo":"horas","mensagem":"  Tente mais tarde  "})", 400) << 1
            << "fila|Tente mais tarde" << qint64(3600000);
        // An earlier attempt with the same key is still being handled, so the wait is the shortest
        // in the table, 30 seconds, and the note is not given up despite the 4xx code.
        QTest::newRow("409 em processamento")
            << j(R"({"erro":"chave_em_processamento"})", 409) << 1
            << "fila|o servidor ainda está terminando o envio anterior." << qint64(30000);
        // No HTTP answer at all. The expected text stops at the opening parenthesis because the
        // test compares just the beginning, leaving the detail of the network error free.
        Resp caiu;
        caiu.falha = Simulador::Falha::DerrubarConexao;
        QTest::newRow("sem resposta")
            << caiu << 2 << "fila|Sem conexão com o servidor do Vindara (" << qint64(300000);
    }

    void respostas()
    {
        QFETCH(Simulador::Resposta, resposta);
        QFETCH(int, vezes);
        QFETCH(QString, estado);
        QFETCH(qint64, espera);
        m_sim->roteirizar(rota, resposta, vezes);
        // Taken before the note is queued, so it is a true lower bound. The scheduled time must
        // fall between this instant plus the wait and the moment of checking plus the wait; for a
        // 429 that is a narrow window around five minutes ahead.
        const qint64 antes = QDateTime::currentMSecsSinceEpoch();
        FilaEmail::instancia()->enfileirar(m_nota103);
        QVERIFY(esperarPedidos(1));
        // The fetched column estado hides the method of the same name, hence the explicit this.
        const QString lido = this->estado(m_nota103);
        QVERIFY2(lido.startsWith(estado), qPrintable(lido));
        const qint64 ate = FilaEmail::proximaTentativa(m_nota103);
        if (espera == 0) {
            QCOMPARE(ate, qint64(0));
        } else {
            QVERIFY(ate >= antes + espera);
            QVERIFY(ate <= QDateTime::currentMSecsSinceEpoch() + espera);
        }
        if (estado.startsWith(QLatin1String("enviado")))
            QCOMPARE(valor("SELECT email_aviso_id FROM nfse_notas WHERE id = ?", {m_nota103}),
                QVariant(QStringLiteral("77")));
        // Uma nota posta de novo na fila não espera mais.
        const int feitos = emails().size();
        FilaEmail::instancia()->enfileirar(m_nota103);
        QCOMPARE(FilaEmail::proximaTentativa(m_nota103), qint64(0));
        QVERIFY(esperarPedidos(feitos + 1));
    }

    // O serviço que manda um corpo sem fim, promete um enorme ou goteja: a
    // leitura para no teto (1 MB) ou no prazo, a nota fica na fila para depois
    // e o texto diz o corte, não falta de conexão.
    void respostasHostis_data()
    {
        // The failure travels as an int and is cast back in the test, which spares registering the
        // enum as a metatype.
        QTest::addColumn<int>("falha");
        QTest::addColumn<int>("tetoMs"); // 0: o prazo da fila (5 min)
        QTest::addColumn<QString>("texto");
        const QString grande = QStringLiteral("A resposta do servidor passou de 1 MB e foi "
                                              "interrompida. O envio é tentado de novo daqui a "
                                              "pouco.");
        QTest::newRow("corpo sem fim") << int(Simulador::Falha::CorpoSemFim) << 0 << grande;
        QTest::newRow("tamanho enorme") << int(Simulador::Falha::TamanhoEnorme) << 0 << grande;
        // The limit is lowered to 800 ms to keep the test quick; the message shows it rounded up
        // to whole seconds, so 800 ms reads as 1 s.
        QTest::newRow("gotejamento")
            << int(Simulador::Falha::Gotejamento) << 800
            << QStringLiteral("A resposta do servidor não terminou em 1 s e foi interrompida. O "
                              "envio é tentado de novo daqui a pouco.");
    }

    void respostasHostis()
    {
        QFETCH(int, falha);
        QFETCH(int, tetoMs);
        QFETCH(QString, texto);
        LeituraHttp::definirTetoDoPrazo(tetoMs);
        // The limit is global, and a failing QVERIFY returns from the function at once; the guard
        // restores it on that path too.
        const auto voltar = qScopeGuard([] { LeituraHttp::definirTetoDoPrazo(0); });
        // Begins like a success but the JSON is never closed. Having read "ok":true before the cut
        // must not be enough to mark the note as sent.
        Resp r = Resp::texto("{\"ok\":true,\"aviso_id\":\"", 200, "application/json");
        r.falha = Simulador::Falha(falha);
        m_sim->roteirizar(rota, r, 1);
        const qint64 antes = QDateTime::currentMSecsSinceEpoch();
        FilaEmail::instancia()->enfileirar(m_nota103);
        QVERIFY(esperarPedidos(1));
        QCOMPARE(estado(m_nota103), QStringLiteral("fila|") + texto);
        QVERIFY(FilaEmail::proximaTentativa(m_nota103) >= antes + 300000);
        // Terminou no corte, não no prazo de 5 min da chamada.
        QVERIFY(QDateTime::currentMSecsSinceEpoch() - antes < 60000);
        // Posta de novo, sai sem esperar (e não deixa espera para o teste seguinte).
        FilaEmail::instancia()->enfileirar(m_nota103);
        // The hostile answer was scripted for one call, so this second request gets the
        // simulator's normal reply.
        QVERIFY(esperarPedidos(2));
        QVERIFY(estado(m_nota103).startsWith(QStringLiteral("enviado|")));
    }

    void prazoVencido()
    {
        FilaEmail* fila = FilaEmail::instancia();
        // Written straight to the table to age the note without waiting: the deadline is one
        // second in the past. The pass must give up without any request and keep the last known
        // reason, "Tente mais tarde", after its own text.
        QVERIFY(sql("UPDATE nfse_notas SET email_situacao = 'fila', email_mensagem = ?, "
                    "email_prazo = ? WHERE id = ?",
            {QStringLiteral("Tente mais tarde"),
                QDateTime::currentDateTime().addSecs(-1).toString("yyyy-MM-dd HH:mm:ss"),
                m_nota103}));
        fila->rodar();
        QVERIFY(emails().isEmpty());
        QCOMPARE(estado(m_nota103),
            QStringLiteral("falhou|não deu para enviar em 3 dias. Tente mais tarde"));
        QCOMPARE(FilaEmail::situacaoTexto(m_nota103, OkExigido()),
            QStringLiteral("❌ O e-mail não foi: não deu para enviar em 3 dias. Tente mais tarde"));
    }

    // Uma leitura que falha no meio não manda o que não leu nem dá a nota por
    // perdida: ela fica na fila e volta depois.
    void leituraQueFalhaFicaParaDepois_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        // Só a linha do e-mail lê a coluna.
        QTest::newRow("linha do e-mail") << "nfse_notas"
                                         << "lancamentos";
        QTest::newRow("e-mail de quem paga") << "pessoas"
                                             << "email";
        // Só a nota para o PDF lê o arquivo da Sefin.
        QTest::newRow("nota para o PDF") << "nfse_notas"
                                         << "nfse_xml_gz_b64";
    }

    void leituraQueFalhaFicaParaDepois()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        // Posta pela fila, sem a espera que a linha anterior deixou na mesma nota.
        FilaEmail::instancia()->enfileirar(m_nota103);
        // Still queued because control hasn't returned to the event loop since enfileirar. That
        // leaves room to remove the column before the queue has read the note.
        QVERIFY(estado(m_nota103).startsWith(QStringLiteral("fila|")));
        // Dropping a column makes just the queries that name it fail, which simulates a read error
        // at one chosen step while the rest of the database keeps working.
        QVERIFY(Apoio::tirarColuna(tabela, coluna));
        const qint64 antes = QDateTime::currentMSecsSinceEpoch();
        FilaEmail::instancia()->rodar();
        QVERIFY(emails().isEmpty());
        QVERIFY2(
            estado(m_nota103).startsWith(QStringLiteral("fila|")), qPrintable(estado(m_nota103)));
        // A time in the future shows that the failed read was scheduled for another attempt rather
        // than dropped or retried in a loop.
        QVERIFY(FilaEmail::proximaTentativa(m_nota103) > antes);
        if (coluna == QLatin1String("nfse_xml_gz_b64")) {
            // A janela da nota diz que não a leu, e não que ela não existe.
            DanfseDialog d(m_nota103, nullptr);
            const QString mostrado = d.findChild<QTextBrowser*>()->toPlainText();
            QVERIFY2(mostrado.startsWith(QStringLiteral("Não foi possível ler a nota: ")),
                qPrintable(mostrado));
            QVERIFY2(mostrado.endsWith(QStringLiteral("Isso não quer dizer que a nota não existe: "
                                                      "feche esta janela e abra a nota de novo "
                                                      "daqui a pouco.")),
                qPrintable(mostrado));
            // What needs the note's contents is disabled, sending by e-mail included; looking it
            // up on the public site and closing remain.
            QCOMPARE(habilitados(d), QStringLiteral("Consulta pública, Fechar"));
            return;
        }
        if (tabela != QLatin1String("pessoas"))
            return;
        // A janela da nota, ao mandar à mão, diz que não leu (e não que não achou).
        QString erro;
        // Starts true so that the call has to turn it false: this is how the caller tells a failed
        // read from a payer who was not found.
        bool lido = true;
        QVERIFY(!FilaEmail::destinatario(m_nota103, nullptr, &erro, &lido));
        QVERIFY(!lido);
        QVERIFY2(
            erro.startsWith(QStringLiteral("Não foi possível ler quem paga a cota desta nota: ")),
            qPrintable(erro));
    }

    // Sem ler se quem paga quer o e-mail, a nota não se perde nem vai sem
    // querer: fica para a fila decidir quando voltar a ler.
    void avisoQueNaoLeFicaParaDecidir_data()
    {
        // 1 and 0 are the preference found once the column is back; -1 leaves the column missing,
        // so the second pass fails to read as well.
        QTest::addColumn<int>("quer");
        QTest::addColumn<QString>("depois");
        QTest::newRow("quer o e-mail") << 1 << "enviado|";
        QTest::newRow("não quer") << 0 << "|";
        // A passada que ainda não lê deixa a nota esperando, sem mandar nada.
        QTest::newRow("ainda sem ler") << -1 << "decidir|";
    }

    void avisoQueNaoLeFicaParaDecidir()
    {
        QFETCH(int, quer);
        QFETCH(QString, depois);
        // Note 101 was already sent during init; clearing its status makes it look freshly issued,
        // so the decision is taken again.
        QVERIFY(sql("UPDATE nfse_notas SET email_situacao = '', email_mensagem = '' WHERE id = ?",
            {m_nota101}));
        QVERIFY(Apoio::tirarColuna(QStringLiteral("pessoas"), QStringLiteral("avisar_email")));
        // With the preference unreadable, the note goes to "decidir" and not to "fila". The
        // separate status matters: a queued note would be sent on the next pass without asking
        // what the payer wants.
        FilaEmail::instancia()->enfileirarSeAvisar(m_nota101);
        const QString aviso = QStringLiteral("Não foi possível ler se quem paga quer a nota por "
                                             "e-mail; tento de novo daqui a pouco.");
        QCOMPARE(estado(m_nota101), QStringLiteral("decidir|") + aviso);
        QCOMPARE(FilaEmail::situacaoTexto(m_nota101, OkExigido()), QStringLiteral("⏳ ") + aviso);
        if (quer >= 0) {
            // The column comes back empty of its old values, so the preference is written again
            // for Diego, the payer of note 101.
            QVERIFY(sql("ALTER TABLE pessoas ADD COLUMN avisar_email INTEGER DEFAULT 0"));
            QVERIFY(sql("UPDATE pessoas SET avisar_email = ? WHERE id = 1", {quer}));
        }
        const qint64 antes = QDateTime::currentMSecsSinceEpoch();
        FilaEmail::instancia()->rodar();
        if (quer == 1)
            QVERIFY(esperarPedidos(1));
        QVERIFY(Apoio::esperar([] { return !FilaEmail::instancia()->enviando(); }, 20000));
        QVERIFY2(estado(m_nota101).startsWith(depois), qPrintable(estado(m_nota101)));
        // Checked after the queue is idle, so that a request sent by mistake to someone who
        // declined has had time to show up.
        QCOMPARE(emails().size(), quer == 1 ? 1 : 0);
        if (quer < 0)
            QVERIFY(FilaEmail::proximaTentativa(m_nota101) > antes);
    }

    void notaQueEsperaEPassada()
    {
        // A 101 espera uma hora; a 103, posta depois, sai antes.
        m_sim->roteirizar(
            rota, Resp::texto(R"({"tentar_de_novo":"horas"})", 400, "application/json"), 1);
        FilaEmail::instancia()->enfileirar(m_nota101);
        QVERIFY(esperarPedidos(1));
        QVERIFY(FilaEmail::proximaTentativa(m_nota101) > QDateTime::currentMSecsSinceEpoch());
        FilaEmail::instancia()->enfileirar(m_nota103);
        QVERIFY(esperarPedidos(2));
        QCOMPARE(estado(m_nota103), QStringLiteral("enviado|"));
        QVERIFY(estado(m_nota101).startsWith(QStringLiteral("fila|")));
        QCOMPARE(emails().size(), 2);
    }

    void semTokenOuForaDoResponsavel()
    {
        FilaEmail* fila = FilaEmail::instancia();
        // With another value than "responsavel", nothing is sent, but the note keeps its place and
        // the dialog text still says it is being sent. Changing the variable and running the queue
        // again is enough to release it.
        qputenv("VINDARA_TESTE_REDE", "outro");
        fila->enfileirar(m_nota103);
        fila->rodar();
        QVERIFY(emails().isEmpty());
        QCOMPARE(FilaEmail::situacaoTexto(m_nota103, OkExigido()),
            QStringLiteral("⏳ Enviando por e-mail..."));
        qputenv("VINDARA_TESTE_REDE", "responsavel");
        fila->rodar();
        QVERIFY(esperarPedidos(1));
        QCOMPARE(estado(m_nota103), QStringLiteral("enviado|"));
        qunsetenv("VINDARA_TESTE_REDE");
        m_token.clear();
        // The vault holds its own token, so clearing the member alone would not do. Without a
        // token, disponivel is false and the count stays at the one request sent earlier.
        CofreToken::definirToken(QString());
        QVERIFY(!FilaEmail::disponivel());
        fila->enfileirar(m_nota103);
        fila->rodar();
        QCOMPARE(emails().size(), 1);
    }

    void naoEmitidaECanceladaNaoVao()
    {
        FilaEmail* fila = FilaEmail::instancia();
        QVERIFY(sql("UPDATE nfse_notas SET situacao = 'rejeitada' WHERE id = ?", {m_nota103}));
        // A rejected note isn't accepted into the queue and its status stays empty, yet mudou is
        // emitted once, so whoever shows the status can refresh it.
        QSignalSpy mudou(fila, &FilaEmail::mudou);
        fila->enfileirar(m_nota103);
        QCOMPARE(mudou.count(), 1);
        QCOMPARE(estado(m_nota103), QStringLiteral("|"));
        // Set by SQL to reproduce a note cancelled while it was already waiting, a case that
        // enfileirar doesn't see. The check belongs to the sending pass, which ends in "falhou"
        // with the reason.
        QVERIFY(sql("UPDATE nfse_notas SET situacao = 'cancelada', email_situacao = 'fila' WHERE "
                    "id = ?",
            {m_nota103}));
        fila->rodar();
        QCOMPARE(estado(m_nota103), QStringLiteral("falhou|a nota foi cancelada."));
        // Sem o arquivo da Sefin não há PDF: a fila desiste dizendo por quê.
        QVERIFY(sql("UPDATE nfse_notas SET situacao = 'emitida', nfse_xml_gz_b64 = '', "
                    "email_situacao = 'fila' WHERE id = ?",
            {m_nota103}));
        fila->rodar();
        QCOMPARE(estado(m_nota103),
            QStringLiteral("falhou|Esta nota não tem o arquivo da Sefin guardado no sistema."));
        QVERIFY(emails().isEmpty());
    }

    void dialogo_data()
    {
        // preparo is an UPDATE without its WHERE, which the test adds for note 103. titulo is the
        // end of the window title, and an empty texto means that the note must be displayed
        // normally.
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<bool>("outraNota");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("botoes");
        QTest::addColumn<QString>("texto"); // começo do texto mostrado (nota não lida)
        const QString todos = QStringLiteral(
            "Abrir / imprimir, Salvar PDF..., Enviar por e-mail, Consulta pública, Fechar");
        QTest::newRow("carregada") << "" << false << "  (TESTE)" << todos << "";
        QTest::newRow("na fila") << "UPDATE nfse_notas SET email_situacao = 'fila'" << false
                                 << "  (TESTE)"
                                 << "Abrir / imprimir, Salvar PDF..., Consulta pública, Fechar"
                                 << "";
        QTest::newRow("cancelada")
            << "UPDATE nfse_notas SET situacao = 'cancelada', cancelada_em = '2026-03-20 10:00:00'"
            << false << "  (TESTE)  (CANCELADA)"
            << "Abrir / imprimir, Salvar PDF..., Consulta pública, Fechar"
            << "";
        QTest::newRow("sem o XML")
            << "UPDATE nfse_notas SET nfse_xml_gz_b64 = ''" << false << "Nota fiscal"
            << "Consulta pública, Fechar"
            << "Esta nota não tem o arquivo da Sefin guardado no "
               "sistema.\n\nUse \"Consulta pública\" para ver a nota "
               "no site da NFS-e.";
        QTest::newRow("sem linha") << "" << true << "Nota fiscal"
                                   << "Fechar"
                                   << "Nota não encontrada.\n\nUse \"Consulta pública\"";
    }

    void dialogo()
    {
        QFETCH(QString, preparo);
        QFETCH(bool, outraNota);
        QFETCH(QString, titulo);
        QFETCH(QString, botoes);
        QFETCH(QString, texto);
        if (!preparo.isEmpty())
            QVERIFY(sql(preparo + QStringLiteral(" WHERE id = ?"), {m_nota103}));
        // 99999 is an id that no row has, since the new database holds just the three notes issued
        // by init.
        DanfseDialog d(outraNota ? 99999 : m_nota103, nullptr);
        QVERIFY2(d.windowTitle().endsWith(titulo), qPrintable(d.windowTitle()));
        // An expected title that begins with two spaces is a suffix added to a loaded note, so the
        // beginning with the NFS-e number is checked too. The rows for unread notes expect the
        // plain "Nota fiscal".
        if (titulo.startsWith(QLatin1String("  ")))
            QVERIFY(d.windowTitle().startsWith(QStringLiteral("Nota fiscal - NFS-e nº ")));
        QCOMPARE(habilitados(d), botoes);
        const QString mostrado = d.findChild<QTextBrowser*>()->toPlainText();
        if (!texto.isEmpty())
            QVERIFY2(mostrado.startsWith(texto), qPrintable(mostrado));
        else
            QVERIFY(mostrado.contains(QStringLiteral("Residencial Ipê")));
    }

    void dialogoPoeNaFila()
    {
        QStringList perguntas;
        // Answers the confirmation box in code, since a real one would block the test waiting for
        // a click. Returning 0 accepts the question, and its text is kept for comparison.
        Caixas::definirRespondedor([&perguntas](const Caixas::Pedido& p) {
            perguntas << p.titulo + QStringLiteral(": ") + p.texto;
            return 0;
        });
        DanfseDialog d(m_nota103, nullptr);
        QPushButton* email = nullptr;
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Enviar por e-mail"))
                email = b;
        QVERIFY(email && email->isEnabled());
        email->click();
        // Removed before the first comparison because it refers to the local list, and a failing
        // comparison would leave the function with it still installed.
        Caixas::definirRespondedor({});
        QCOMPARE(perguntas,
            QStringList{QStringLiteral("Enviar a nota por e-mail: Enviar esta nota (PDF) para "
                                       "erica@exemplo.com?\n\nAtenção: é uma nota de TESTE (sem "
                                       "valor fiscal).")});
        // Already disabled when click returns, before the event loop runs, so a second click can't
        // queue the same note twice. It is enabled again further down, when the queue reports that
        // the e-mail went.
        QVERIFY(!email->isEnabled());
        auto* situacao = d.findChild<QLabel*>(QStringLiteral("situacaoEmail"));
        QCOMPARE(situacao->text(), QStringLiteral("⏳ Enviando por e-mail..."));
        // A fila manda e o diálogo acompanha.
        QTRY_VERIFY_WITH_TIMEOUT(email->isEnabled(), 20000);
        QVERIFY(situacao->text().startsWith(QStringLiteral("✅ Enviada por e-mail em ")));
    }

    // A situação do e-mail que não se lê não fica como a última lida (nem em
    // branco ao abrir): o diálogo diz que não a leu.
    void situacaoQueNaoLe_data()
    {
        QTest::addColumn<bool>("aoAbrir");
        QTest::newRow("ao abrir") << true;
        QTest::newRow("depois de aberto") << false;
    }

    void situacaoQueNaoLe()
    {
        QFETCH(bool, aoAbrir);
        QVERIFY(sql("UPDATE nfse_notas SET email_situacao = 'enviado', email_enviado_em = "
                    "'2026-03-20 10:00:00' WHERE id = ?",
            {m_nota103}));
        // Só a situação do e-mail lê a coluna.
        const auto tirarColuna = [] {
            return Apoio::tirarColuna(
                QStringLiteral("nfse_notas"), QStringLiteral("email_mensagem"));
        };
        // The column is removed either before the dialog's first read or after it. In the second
        // case the dialog has a good text on screen, and mudou is emitted by hand to make it read
        // again; the old text must not survive that failed read.
        if (aoAbrir)
            QVERIFY(tirarColuna());
        DanfseDialog d(m_nota103, nullptr);
        auto* situacao = d.findChild<QLabel*>(QStringLiteral("situacaoEmail"));
        if (!aoAbrir) {
            QVERIFY(situacao->text().startsWith(QStringLiteral("✅ Enviada por e-mail em ")));
            QVERIFY(tirarColuna());
            emit FilaEmail::instancia()->mudou();
        }
        QCOMPARE(situacao->text(),
            QStringLiteral("Não foi possível ler a situação do e-mail desta nota."));
    }

    void postaDeNovoDuranteOVoo()
    {
        // A resposta do primeiro envio chega depois de a nota ir de novo para a
        // fila: ela não apaga o pedido novo, que sai com a chave nova.
        Resp lenta = Resp::texto(R"({"ok":true,"aviso_id":5})", 200, "application/json");
        // The 800 ms delay opens a window in which the first request has reached the simulator and
        // its answer has not come back.
        lenta.atrasoMs = 800;
        m_sim->roteirizar(rota, lenta, 1);
        FilaEmail* fila = FilaEmail::instancia();
        fila->enfileirar(m_nota103);
        // Waits for the count alone. esperarPedidos would also wait for the queue to become idle,
        // and the second enfileirar would then no longer fall in mid-flight.
        QVERIFY(Apoio::esperar([this] { return emails().size() == 1; }, 20000));
        QVERIFY(fila->enviando());
        fila->enfileirar(m_nota103);
        QVERIFY(esperarPedidos(2));
        const QList<Simulador::Pedido> e = emails();
        const QString primeira
            = QJsonDocument::fromJson(e.at(0).corpo).object().value("chave_envio").toString();
        const QString segunda
            = QJsonDocument::fromJson(e.at(1).corpo).object().value("chave_envio").toString();
        // Queuing again creates a new key, which is how a late answer to the first request can be
        // told from one to the second. The stored key must be that of the second request, and the
        // final status comes from its answer.
        QVERIFY(primeira != segunda);
        QCOMPARE(segunda,
            valor("SELECT email_chave FROM nfse_notas WHERE id = ?", {m_nota103}).toString());
        QCOMPARE(estado(m_nota103), QStringLiteral("enviado|"));
    }
};

// Supplies main with the application object that the dialog tests need and runs the private slots
// as tests. The moc output is included below because the class with Q_OBJECT is declared in this
// source and not in a header.
QTEST_MAIN(TstNfseEmissaoFila)
#include "tst_nfse_emissao_fila.moc"
