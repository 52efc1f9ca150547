/*
 * Checks an owner's monthly statement, from its HTML to the PDF kept in the database, and the
 * e-mail and WhatsApp notices that tell the owner about the transfer. Each test calls mes() for
 * the same March data and then varies what it needs: the PDF converter, a database trigger, a
 * person's record or the server's reply. The notices go to a local simulator, which records the
 * requests and plays scripted replies, while email() and whats() turn the callbacks into plain
 * results. The simulator serves all the tests, so init() empties it and sets the database, token
 * and hooks anew.
 */
#include "Apoio.h"
#include "ApoioRepasses.h"
#include "Avisos.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "OkExigido.h"
#include "Repasses.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ApoioRepasses;

namespace {

// Tells a failed send from a callback that never came: both leave ok false, but only the callback
// sets chegou and the message.
struct Email
{
    bool chegou = false;
    bool ok = false;
    QString mensagem;
};

// A notice has three outcomes: enviado when it went out, pulado when the person's record rules it
// out, and neither when the transfer is not marked or the server refuses.
struct Whats
{
    bool chegou = false;
    bool enviado = false;
    bool pulado = false;
    QString mensagem;
};

} // namespace

// O extrato do repasse (HTML e PDF guardado) e os avisos ao proprietário pelo
// serviço do fornecedor, de ponta a ponta no simulador.
class TstRepassesExtrato : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Started once in initTestCase() and kept between tests, along with its requests and script
    // until init() clears them.
    std::unique_ptr<Simulador> m_sim;

    // Makes the asynchronous send readable in one line. The callback writes into the local r by
    // reference, so the function must not return before chegou turns true. Warnings are not
    // collected here; avisosDoEmail() makes the call itself to get them.
    Email email(qint64 pessoa, const QString& competencia)
    {
        Email r;
        Repasses::enviarExtratoPorEmail(pessoa, competencia, [&r](bool ok, const QString& m) {
            r.chegou = true;
            r.ok = ok;
            r.mensagem = m;
        });
        Apoio::esperar([&r] { return r.chegou; });
        return r;
    }

    // Same waiting scheme as email(), with the extra flag for a notice that was skipped.
    Whats whats(qint64 pessoa, const QString& competencia)
    {
        Whats r;
        Repasses::avisarPorWhatsApp(
            pessoa, competencia, [&r](bool enviado, bool pulado, const QString& m) {
                r.chegou = true;
                r.enviado = enviado;
                r.pulado = pulado;
                r.mensagem = m;
            });
        Apoio::esperar([&r] { return r.chegou; });
        return r;
    }

    // Ana (10) com dois imóveis; o 1 dividido com o Bruno. Repasse de Ana no imóvel 1 feito.
    void mes()
    {
        // The spaces around the address and the "&" in the name are deliberate: the address must
        // reach the server trimmed, and the name must be escaped in the HTML but stay as it is in
        // the messages and the file name.
        QVERIFY(pessoa(10, "Ana & Filhos", " ana@exemplo.com.br ", "(48) 99999-0000"));
        // Bruno has no e-mail and a number too short to be a phone; Caio has both, but his last
        // argument, 0, turns WhatsApp notices off. Each one stops at a different condition in the
        // sending tests.
        QVERIFY(pessoa(11, "Bruno", "", "123", 1));
        QVERIFY(pessoa(12, "Caio", "caio@exemplo.com.br", "48 98888-0000", 0));
        QVERIFY(pessoa(20, "Inês <Inquilina>"));
        QVERIFY(Apoio::sql("UPDATE pessoas SET cpf_cnpj = '111.222.333-44' WHERE id = 10"));
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (id, nome, cpf_cnpj) VALUES "
                           "(1, 'Imobiliária Boa', '12.345.678/0001-99')"));
        QVERIFY(imovel(1, "Casa 1"));
        QVERIFY(imovel(2, "Sala 2"));
        QVERIFY(dono(1, 10, "50"));
        QVERIFY(dono(1, 11, "50"));
        QVERIFY(dono(2, 10, "100"));
        QVERIFY(contrato(5, 1, "10", "0", 20));
        QVERIFY(contrato(6, 2, "10"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "1000.00", "2025-03-05"));
        // The amount is in cents, 2000 for 20.00, unlike the decimal text of the receipts. The
        // angle brackets test the escaping of free text.
        QVERIFY(Repasses::incluirDesconto("2025-03", 6, "conserto", "Cano <cozinha>", 2000));
        const QList<Repasses::Linha> l = Repasses::linhasDoContrato("2025-03", 5, OkExigido());
        // Bruno's line of the same contract stays open on purpose, so his statement must show no
        // transfer.
        for (const Repasses::Linha& x : l)
            if (x.idPessoa == 10)
                QVERIFY(Repasses::marcarRepassado(
                    "2025-03", x, QDate(2025, 4, 2), "pix", "nota 7", nullptr));
    }

private slots:
    void initTestCase()
    {
        // The expected texts use Brazilian month names, dates and decimal commas; with a fixed
        // default, the locale of the machine cannot change what is formatted with it.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }

    void init()
    {
        // A new database for each test, so triggers and changed rows do not reach the next one. It
        // has to exist before the token store is configured below, which uses its folder.
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // Points the client at the simulator, so the notices of these tests do not leave the
        // machine.
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        // The reader always hands over "tk", the value that corpoDoEmail() expects after "Bearer";
        // the writer discards what it gets.
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(), [] { return QStringLiteral("tk"); },
            [](const QString&) {});
        // Several tests count the requests or take the first one, so those of an earlier test
        // would give wrong results.
        m_sim->limparPedidos();
        m_sim->limparRoteiro();
        // O PDF de verdade só onde o teste pede; as caixas não abrem.
        Repasses::definirConversorPdf([](const QString&) { return QByteArray("%PDF-1.4 teste"); });
        Caixas::definirRespondedor([](const Caixas::Pedido&) { return 0; });
    }

    // Removes the hooks set by init() or by the test, so neither the false PDF nor the automatic
    // answer outlives it.
    void cleanup()
    {
        Repasses::definirConversorPdf({});
        Caixas::definirRespondedor({});
        m_banco.reset();
    }

    void extratoComDoisImoveis()
    {
        mes();
        // One statement covers both of Ana's properties, each under its own heading, with the
        // month's total at the end.
        const QString h = Repasses::extratoHtml(10, "2025-03");
        QVERIFY(h.contains("<h2>Extrato de repasse · março de 2025</h2>"));
        QVERIFY(h.contains("Proprietário(a): <b>Ana &amp; Filhos</b> · 111.222.333-44"));
        QVERIFY(h.contains("Administração: Imobiliária Boa · 12.345.678/0001-99</span>"));
        QVERIFY(h.contains("Inquilino(a): Inês &lt;Inquilina&gt; · a sua parte: 50,00%</p>"));
        QVERIFY(h.contains("<td>05/03/2025</td>"));
        QVERIFY(h.contains("(−) Taxa de administração: 10,00% sobre R$\u00a0500,00</td>"
                           "<td class='v'>R$\u00a050,00</td>"));
        QVERIFY(h.contains("Repassado em 02/04/2025 · PIX · nota 7</td>"));
        // O imóvel 2 não recebeu nada e tem um desconto.
        QVERIFY(h.contains("<h3>Sala 2</h3><table"));
        QVERIFY(h.contains("Nada recebido neste mês."));
        QVERIFY(h.contains("(−) Cano &lt;cozinha&gt;</td><td class='v'>R$\u00a020,00</td>"));
        // A discount with nothing received gives a negative net amount, which is shown as it is
        // and not cut to zero.
        QVERIFY(h.contains("Líquido a repassar</td><td class='v'>R$\u00a0-20,00</td>"));
        QVERIFY(h.contains("<h3>Total do mês</h3>"));
        // 450.00 - 20.00 = 430.00: the negative property lowers the total.
        QVERIFY(h.contains("(todos os imóveis)</td><td class='v'>R$\u00a0430,00</td>"));

        // Bruno owns part of one property, so there is no total to add up, and his transfer is
        // still open.
        const QString bruno = Repasses::extratoHtml(11, "2025-03");
        QVERIFY(!bruno.contains("Total do mês"));
        QVERIFY(!bruno.contains("Repassado em"));
        // Caio owns no property here: he still gets a statement, with a sentence in place of the
        // tables.
        QVERIFY(
            Repasses::extratoHtml(12, "2025-03").contains("<p>Nenhum recebimento neste mês.</p>"));
    }

    void pdfDeVerdadeFicaEmDocumentos()
    {
        mes();
        Repasses::definirConversorPdf({});
        const Repasses::Extrato extrato = Repasses::gerarExtratoPdf(10, "2025-03");
        const QByteArray& pdf = extrato.pdf;
        QVERIFY(pdf.startsWith("%PDF"));
        QVERIFY(extrato.guardado);
        QVERIFY(extrato.aviso.isEmpty());
        // The last column compares the stored size with the length of the returned bytes inside
        // the query, so 1 means that they match. The file name keeps the "&" unescaped.
        QCOMPARE(Apoio::texto("SELECT contexto, id_registro, nome_arquivo, tamanho = ? "
                              "FROM documentos_emitidos",
                     {qint64(pdf.size())}),
            QStringLiteral("repasse|10|Repasse 2025-03 - Ana & Filhos.pdf|1"));
    }

    void pdfQueNaoFicaEmDocumentosNaoDizQueFicou()
    {
        mes();
        // The trigger makes each insert into this table fail with a known text. That hits the
        // storing step alone: the PDF still has to come back, erro stays empty, and the database's
        // text must turn up in aviso.
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE INSERT ON documentos_emitidos "
                           "BEGIN SELECT RAISE(ABORT, 'sem lugar'); END"));
        const Repasses::Extrato extrato = Repasses::gerarExtratoPdf(10, "2025-03");
        QVERIFY(!extrato.pdf.isEmpty());
        QVERIFY(extrato.erro.isEmpty());
        QVERIFY(!extrato.guardado);
        QVERIFY(extrato.aviso.startsWith("O extrato não foi guardado em Documentos:\n"));
        QVERIFY(extrato.aviso.contains("sem lugar"));
    }

    // Bruno has neither an address nor a marked transfer and hears about the address, so that is
    // checked first. Caio has the address and stops at the transfer. Ana passes both and stops at
    // the PDF. None of them may reach the server.
    void emailCondicoesNaOrdem()
    {
        mes();
        Email r = email(11, "2025-03");
        QCOMPARE(r.mensagem, QStringLiteral("Bruno não tem e-mail no cadastro (Pessoas)."));
        // Nobody has the id 99: the name comes out empty, which is why the message starts with a
        // space.
        r = email(99, "2025-03");
        QCOMPARE(r.mensagem, QStringLiteral(" não tem e-mail no cadastro (Pessoas)."));
        r = email(12, "2025-03");
        QCOMPARE(r.mensagem,
            QStringLiteral(
                "Marque o repasse do mês como feito (Repassar...) antes de mandar o extrato."));
        // An empty array is how a converter reports that it failed.
        Repasses::definirConversorPdf([](const QString&) { return QByteArray(); });
        r = email(10, "2025-03");
        QVERIFY(!r.ok);
        QCOMPARE(r.mensagem, QStringLiteral("Não foi possível gerar o PDF do extrato."));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // O que não impede o e-mail vai para quem mostra; o PDF que não sai o impede.
    void avisosDoEmail_data()
    {
        QTest::addColumn<bool>("semLugar");
        QTest::addColumn<bool>("semPdf");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<bool>("vai");
        QTest::newRow("sem lugar em Documentos")
            << true << false << "O extrato não foi guardado em Documentos:\n"
            << true;
        QTest::newRow("sem PDF") << false << true << "Não foi possível gerar o PDF." << false;
        QTest::newRow("tudo certo") << false << false << "" << true;
    }

    void avisosDoEmail()
    {
        QFETCH(bool, semLugar);
        QFETCH(bool, semPdf);
        QFETCH(QString, aviso);
        QFETCH(bool, vai);
        mes();
        if (semLugar)
            QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE INSERT ON documentos_emitidos "
                               "BEGIN SELECT RAISE(ABORT, 'sem lugar'); END"));
        if (semPdf)
            Repasses::definirConversorPdf([](const QString&) { return QByteArray(); });
        // Calls the function directly, because the warnings come through a fourth argument that
        // email() does not pass.
        Email r;
        QStringList avisos;
        Repasses::enviarExtratoPorEmail(
            10, "2025-03",
            [&r](bool ok, const QString& m) {
                r.chegou = true;
                r.ok = ok;
                r.mensagem = m;
            },
            [&avisos](const QString& a) { avisos << a; });
        Apoio::esperar([&r] { return r.chegou; });
        QVERIFY2(r.ok == vai, qPrintable(r.mensagem));
        // The count at the server confirms the result: a send that was stopped must not have made
        // a request.
        QCOMPARE(m_sim->pedidos().size(), vai ? 1 : 0);
        QCOMPARE(avisos.size(), aviso.isEmpty() ? 0 : 1);
        if (!aviso.isEmpty())
            QVERIFY2(avisos.first().startsWith(aviso), qPrintable(avisos.first()));
        // The cause given by the database has to follow the general sentence in the warning.
        if (semLugar)
            QVERIFY(avisos.first().contains("sem lugar"));
    }

    void corpoDoEmail()
    {
        mes();
        // Outro repasse feito de Ana no mês: a soma é de todos os contratos.
        QVERIFY(Apoio::sql("INSERT INTO repasses (competencia, id_contrato, id_pessoa, valor, "
                           "repassado_em) VALUES ('2025-03', 77, 10, '0.29', '2025-04-05')"));
        QVERIFY(Apoio::sql("UPDATE repasses SET valor = '0.00' WHERE id_contrato = 5"));
        const QByteArray pdf(1000, 'p');
        Repasses::definirConversorPdf([pdf](const QString&) { return pdf; });
        Email r = email(10, "2025-03");
        QVERIFY2(r.ok, qPrintable(r.mensagem));
        QCOMPARE(
            r.mensagem, QStringLiteral("✅ Extrato enviado por e-mail para ana@exemplo.com.br."));
        // One request for one send, made before the second send below adds its own.
        QCOMPARE(m_sim->pedidos().size(), 1);
        const Simulador::Pedido p = m_sim->pedidos().first();
        QCOMPARE(p.caminho, QStringLiteral("/v1/avisos/email"));
        QCOMPARE(p.cabecalho("Authorization"), QByteArray("Bearer tk"));
        const QJsonObject c = QJsonDocument::fromJson(p.corpo).object();
        // QJsonObject returns its keys sorted, so this compares the whole set of fields: one
        // missing or one too many fails.
        QCOMPARE(c.keys(),
            QStringList({"anexo", "chave_envio", "dados", "destino", "referencia", "tipo"}));
        QCOMPARE(c["tipo"].toString(), QStringLiteral("repasse"));
        QCOMPARE(c["destino"].toString(), QStringLiteral("ana@exemplo.com.br"));
        const QJsonObject d = c["dados"].toObject();
        QCOMPARE(d["nome"].toString(), QStringLiteral("Ana & Filhos"));
        QCOMPARE(d["competencia"].toString(), QStringLiteral("2025-03"));
        QCOMPARE(d["valor_centavos"].toInteger(), qint64(29));
        // The amount must travel as a JSON number and not as text; Qt answers true here for whole
        // numbers too.
        QVERIFY(d["valor_centavos"].isDouble());
        // The later of the two transfer dates, 2 and 5 April.
        QCOMPARE(d["repasse_iso"].toString(), QStringLiteral("2025-04-05"));
        const QJsonObject a = c["anexo"].toObject();
        QCOMPARE(a["nome"].toString(), QStringLiteral("extrato-2025-03.pdf"));
        QCOMPARE(a["tipo"].toString(), QStringLiteral("application/pdf"));
        // Decoded and compared byte by byte with what the converter returned, so the attachment is
        // the PDF itself.
        QCOMPARE(QByteArray::fromBase64(a["conteudo_base64"].toString().toLatin1()), pdf);
        QCOMPARE(c["referencia"].toObject()["id_paciente"].toString(), QStringLiteral("10"));
        QCOMPARE(c["referencia"].toObject()["competencia"].toString(), QStringLiteral("2025-03"));
        const QString chave = c["chave_envio"].toString();
        // 36 characters is the length of a UUID with its hyphens; with braces it would have 38,
        // hence the next check.
        QCOMPARE(chave.size(), 36);
        QVERIFY(!chave.contains('{'));
        // Cada envio guarda o PDF e leva uma chave nova.
        QVERIFY(email(10, "2025-03").ok);
        const QJsonObject c2 = QJsonDocument::fromJson(m_sim->pedidos().last().corpo).object();
        QVERIFY(c2["chave_envio"].toString() != chave);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 2);
    }

    // The limit is inclusive and counts the bytes of the PDF, not the longer base64 text that is
    // sent. The larger file must be refused before any request is made.
    void limiteDoAnexo_data()
    {
        QTest::addColumn<qint64>("tamanho");
        QTest::addColumn<bool>("vai");
        QTest::newRow("2 MiB") << Repasses::limiteAnexo << true;
        QTest::newRow("um byte a mais") << Repasses::limiteAnexo + 1 << false;
    }

    void limiteDoAnexo()
    {
        QFETCH(qint64, tamanho);
        QFETCH(bool, vai);
        mes();
        Repasses::definirConversorPdf(
            [tamanho](const QString&) { return QByteArray(tamanho, 'x'); });
        const Email r = email(10, "2025-03");
        QCOMPARE(r.ok, vai);
        QCOMPARE(m_sim->pedidos().size(), vai ? 1 : 0);
        if (!vai)
            QCOMPARE(r.mensagem,
                QStringLiteral("O PDF do extrato ficou com mais de 2 MB (o limite do e-mail)."));
    }

    // The first row shows that a 200 without the field "ok" counts as sent: it takes an explicit
    // false to refuse. Known codes have their own sentence, others are quoted beside the status,
    // and a status such as 500 without a code appears alone. A 413 reads the same as anexo_grande.
    void respostasDoEmail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<int>("falha"); // Simulador::Falha
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("200 sem ok") << 200 << QByteArray("{}") << 0 << true
                                    << "✅ Extrato enviado por e-mail para ana@exemplo.com.br.";
        QTest::newRow("anexo_grande")
            << 200 << QByteArray(R"({"ok":false,"erro":"anexo_grande"})") << 0 << false
            << "O PDF do extrato ficou grande demais para o e-mail.";
        QTest::newRow("smtp_recusou")
            << 200 << QByteArray(R"({"ok":false,"erro":"smtp_recusou"})") << 0 << false
            << "O servidor de e-mail do destinatário recusou a mensagem. Confira o e-mail do "
               "proprietário.";
        QTest::newRow("outro código")
            << 200 << QByteArray(R"({"ok":false,"erro":"tipo_indisponivel"})") << 0 << false
            << "O servidor não aceitou (200, tipo_indisponivel).";
        QTest::newRow("413") << 413 << QByteArray("{}") << 0 << false
                             << "O PDF do extrato ficou grande demais para o e-mail.";
        QTest::newRow("500") << 500 << QByteArray("{}") << 0 << false
                             << "O servidor não aceitou (500).";
        QTest::newRow("resposta cortada")
            << 200 << QByteArray() << int(Simulador::Falha::RespostaQuebrada) << false
            << "Sem conexão com o servidor do Vindara";
        QTest::newRow("conexão derrubada")
            << 200 << QByteArray() << int(Simulador::Falha::DerrubarConexao) << false
            << "Sem conexão com o servidor do Vindara";
    }

    void respostasDoEmail()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(int, falha);
        // Both kinds of broken connection must give the same sentence, so the test treats them
        // alike.
        const bool derrubar = falha != 0;
        QFETCH(bool, ok);
        QFETCH(QString, mensagem);
        mes();
        Simulador::Resposta resp = Simulador::Resposta::texto(corpo, status, "application/json");
        resp.falha = Simulador::Falha(falha);
        // Sempre: o cliente de rede tenta de novo uma vez quando a conexão cai.
        m_sim->roteirizar(QStringLiteral("/v1/avisos/email"), resp, derrubar ? -1 : 1);
        const Email r = email(10, "2025-03");
        QCOMPARE(r.ok, ok);
        // The part in parentheses comes from the network error and can vary, so only the text
        // before and after it is compared.
        if (derrubar) {
            QVERIFY2(r.mensagem.startsWith(mensagem + " ("), qPrintable(r.mensagem));
            QVERIFY(r.mensagem.endsWith(QStringLiteral("). Confira a internet e tente de novo.")));
        } else {
            QCOMPARE(r.mensagem, mensagem);
        }
    }

    void whatsapp()
    {
        mes();
        // Bruno has no marked transfer either, but the phone is checked before that.
        Whats r = whats(11, "2025-03"); // celular "123"
        QVERIFY(r.pulado);
        QVERIFY(!r.enviado);
        QCOMPARE(r.mensagem,
            QStringLiteral(
                "Bruno não tem celular válido no cadastro (Pessoas): o WhatsApp não foi."));
        r = whats(12, "2025-03"); // avisar_whats 0
        QVERIFY(r.pulado);
        QCOMPARE(r.mensagem,
            QStringLiteral(
                "Caio não recebe avisos pelo WhatsApp (ficha da pessoa): o WhatsApp não foi."));
        // With notices allowed, Caio gets past his record and stops at the unmarked transfer,
        // which is a failure and not a skip: pulado is now false.
        QVERIFY(Apoio::sql("UPDATE pessoas SET avisar_whats = 1 WHERE id = 12"));
        r = whats(12, "2025-03");
        QVERIFY(!r.pulado);
        QCOMPARE(r.mensagem,
            QStringLiteral("Marque o repasse do mês como feito (Repassar...) antes de avisar."));
        QVERIFY(m_sim->pedidos().isEmpty());

        r = whats(10, "2025-03");
        QVERIFY2(r.enviado, qPrintable(r.mensagem));
        QCOMPARE(r.mensagem,
            QStringLiteral("✅ Aviso do repasse enviado pelo WhatsApp para Ana & Filhos."));
        const Simulador::Pedido p = m_sim->pedidos().first();
        QCOMPARE(p.caminho, QStringLiteral("/v1/avisos/whatsapp"));
        const QJsonObject c = QJsonDocument::fromJson(p.corpo).object();
        // The same envelope as the e-mail, but without the attachment.
        QCOMPARE(c.keys(), QStringList({"chave_envio", "dados", "destino", "referencia", "tipo"}));
        // "(48) 99999-0000" is reduced to its digits and gets the country code 55 in front.
        QCOMPARE(c["destino"].toString(), QStringLiteral("5548999990000"));
        // 450.00 from house 1, the transfer marked in mes(). The -20.00 of Sala 2 was not marked
        // and stays out, so the notice differs from the 430.00 of the statement.
        QCOMPARE(c["dados"].toObject()["valor_centavos"].toInteger(), qint64(45000));
        QCOMPARE(c["dados"].toObject()["repasse_iso"].toString(), QStringLiteral("2025-04-02"));
        QCOMPARE(c["chave_envio"].toString().size(), 36);
    }

    // The codes are read differently for each channel: tipo_indisponivel has its own sentence here
    // and a general one in the e-mail, and anexo_grande is the reverse.
    void respostasDoWhatsapp_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("tipo_indisponivel")
            << 200 << QByteArray(R"({"ok":false,"erro":"tipo_indisponivel"})")
            << "O modelo do aviso de repasse ainda não está liberado no WhatsApp.";
        QTest::newRow("whatsapp_nao_configurado")
            << 200 << QByteArray(R"({"ok":false,"erro":"whatsapp_nao_configurado"})")
            << "O WhatsApp do Vindara ainda não está configurado no servidor.";
        QTest::newRow("anexo_grande no whatsapp")
            << 200 << QByteArray(R"({"ok":false,"erro":"anexo_grande"})")
            << "O servidor não aceitou o WhatsApp (200, anexo_grande).";
        QTest::newRow("500") << 500 << QByteArray("{}")
                             << "O servidor não aceitou o WhatsApp (500).";
    }

    void respostasDoWhatsapp()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, mensagem);
        mes();
        m_sim->roteirizar(QStringLiteral("/v1/avisos/whatsapp"),
            Simulador::Resposta::texto(corpo, status, "application/json"));
        const Whats r = whats(10, "2025-03");
        // A refusal by the server is neither sent nor skipped, since the person's record allowed
        // the notice.
        QVERIFY(!r.enviado);
        QVERIFY(!r.pulado);
        QCOMPARE(r.mensagem, mensagem);
    }
};

QTEST_MAIN(TstRepassesExtrato)
#include "tst_repasses_extrato.moc"
