/*
 * Runs the NFS-e emitter against a local TLS simulator of the Sefin and checks the events it
 * reports, the rows it leaves in nfse_notas, the counters in nfse_config and the HTTP requests the
 * simulator received. The simulator and the certificate are built once and shared by the tests,
 * while the database is rebuilt and the simulator's script, request log and state are emptied
 * before each test or data row. A typical test scripts a failure or breaks the schema, runs
 * emitir() until the emitter ends, then compares events, SQL results and requests. Cancellation,
 * the listing of notes, the lookup of owners and the certificate check are tested on the same
 * base.
 */
#include "Apoio.h"
#include "CertificadoA1.h"
#include "Nfse.h"
#include "NfseEmissor.h"
#include "OkExigido.h"
#include "OrvalisNfse.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using Apoio::sql;
using Apoio::texto;
using Apoio::valor;
using Resp = Simulador::Resposta;

namespace {

// Prefix under which pedidos() and the scripted answers look for requests. Its first segment must
// stay equal to the one appended to VINDARA_NFSE_URL in initTestCase, or the request counts would
// come out as zero.
const QString caminho = QStringLiteral("/nfse-nacional/SefinNacional");
// Month handed to the emitter. It has to match the competencia of the rows inserted by montar(),
// which is written there as a literal.
const QString mes = QStringLiteral("2026-03");

// Condomínio 5 (CNPJ do certificado de teste) com as cotas 101, 102 e 103 de
// pagadores com CPF válido; a imobiliária com um repasse de Ana (taxa 150,00 e
// intermediação 200,00). Numeração de teste a partir de 7.
bool montar()
{
    // The && chain stops at the first insert that fails, and init() then fails the test. The
    // figures are chosen so that mistakes show: quota 101 has two entries, 300 + 30, which must
    // become one note of 330, and the test and production counters start far apart, at 7 and 50,
    // so that using the wrong one is visible. CPF and CNPJ appear both with and without
    // punctuation.
    return sql("INSERT INTO meu_cadastro (id, nome, cpf_cnpj) VALUES (1, 'Imobiliária Aurora', "
               "'11.222.333/0001-81')")
        && sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Diego Alves', "
               "'529.982.247-25'), (2, 'Carla Dias', '111.444.777-35'), (3, 'Érica Nunes', "
               "'52998224725'), (10, 'Ana Souza', '529.982.247-25')")
        && sql("INSERT INTO grupos (id, nome, tipo, cnpj, cep, endereco, nr, bairro) VALUES (5, "
               "'Residencial Ipê', 'condominio', '11222333000181', '13010-000', 'Alameda', '100', "
               "'Jardim')")
        && sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (51, 5, 'casa', "
               "'Casa 1'), (52, 5, 'casa', 'Casa 2'), (53, 5, 'casa', 'Casa 3'), (20, 0, "
               "'apartamento', 'Apto 101')")
        && sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (101, 51, 1), (102, 52, "
               "2), (103, 53, 3)")
        && sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_cota, tipo, valor, "
               "vencimento) VALUES (1, '2026-03', 1, 101, 'condominio', 300, '2026-03-10'), (2, "
               "'2026-03', 1, 101, 'fundo_reserva', 30, '2026-03-10'), (3, '2026-03', 2, 102, "
               "'condominio', 310, '2026-03-10'), (4, '2026-03', 3, 103, 'condominio', 320, "
               "'2026-03-10')")
        && sql("INSERT INTO contratos (id, id_imovel) VALUES (30, 20)")
        && sql("INSERT INTO repasses (id, competencia, id_contrato, id_pessoa, taxa_valor, "
               "intermediacao) VALUES (40, '2026-03', 30, 10, 150, 200)")
        && sql("INSERT INTO nfse_config (id_grupo, ambiente, cod_municipio, serie, proximo_teste, "
               "proximo_producao) VALUES (5, '2', '3509502', '1', 7, 50), (0, '2', '3509502', "
               "'1', 7, 50)")
        && sql("INSERT INTO cfg_app (chave, valor) VALUES ('nfse_adm_ibscbs', '0'), "
               "('nfse_int_ibscbs', '0')");
}

// What the cancellation callback delivered. vezes counts the calls, so a test can tell no answer
// (0) and a repeated answer (2 or more) from the single one expected.
struct Cancelamento
{
    int vezes = 0;
    bool cancelada = false;
    QString mensagem;
};

// One progress signal of the emitter, copied in the order it arrived. id is the line that was
// asked for, such as a quota or a payout beneficiary, not the id in nfse_notas.
struct Evento
{
    qint64 id;
    QString situacao;
    QString mensagem;
};

} // namespace

// O emissor contra a Sefin do simulador (TLS mútuo): números, linhas de
// nfse_notas, reenvios, respostas perdidas e as falhas do banco.
class TstNfseEmissaoEmissor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Lives as long as the test object. Members are destroyed in reverse order, so the simulator
    // goes away before m_pasta removes the folder that was given to it.
    std::unique_ptr<Simulador> m_sim;
    // Shared by the tests. One that needs a different or damaged certificate must swap it back or
    // work on a copy, or the tests after it would inherit the change.
    std::shared_ptr<NfseCore::Certificado> m_cert;
    // Created in init() and dropped in cleanup(), so triggers and renamed tables never reach the
    // next test.
    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Roda o emissor até o fim; devolve os eventos de progresso.
    QList<Evento> emitir(
        qint64 chave, const QList<qint64>& ids, int* emitidas = nullptr, int* problemas = nullptr)
    {
        // Created without a parent, so this function owns it and deletes it at the end.
        auto* e = new Nfse::Emissor(m_cert, chave, mes, nullptr);
        // Replaces the emitter's own pauses. The messages still announce waits from 10 s up to 40
        // s, and real waits of that size would use up most of the 60 seconds allowed below.
        e->definirPausas(0, 5);
        QList<Evento> eventos;
        // The lambda holds a reference to the local list. Having e as the context ties the
        // connection to the emitter, which is deleted before the list leaves scope.
        connect(e, &Nfse::Emissor::progresso, e,
            [&eventos](qint64 id, const QString& s, const QString& m) {
                eventos.append({id, s, m});
            });
        // The spy must exist before iniciar(), so that the end signal cannot be missed.
        QSignalSpy fim(e, &Nfse::Emissor::terminou);
        e->iniciar(ids);
        // wait() counts only a signal that arrives while it is waiting, so it relies on terminou
        // coming from the event loop. A timeout only prints a warning here; the failure then shows
        // up in the comparisons made by the caller.
        if (!fim.wait(60000))
            qWarning() << "o emissor não terminou";
        // On a timeout the output counters keep the caller's values. This is why a caller that
        // compares them starts from a value it does not expect, such as -1 or 0.
        if (!fim.isEmpty()) {
            if (emitidas)
                *emitidas = fim.first().at(0).toInt();
            if (problemas)
                *problemas = fim.first().at(1).toInt();
        }
        // Deleting before returning cuts the connection that writes to the list and leaves no
        // emitter alive for the next call in the same test.
        delete e;
        return eventos;
    }

    // Filters the simulator's log by method and by path prefix, not by whole path. "/nfse"
    // therefore also matches "/nfse/" followed by anything, while "/nfse/" leaves out the plain
    // emission POST.
    QList<Simulador::Pedido> pedidos(const QByteArray& metodo, const QString& sufixo)
    {
        QList<Simulador::Pedido> r;
        for (const auto& p : m_sim->pedidosEm(caminho))
            if (p.metodo == metodo && p.caminho.startsWith(caminho + sufixo))
                r << p;
        return r;
    }

    // A nota 101 fica pendente (a Sefin não respondeu) e a configuração muda
    // depois; os pedidos até ali são esquecidos.
    bool pendenteEDepois(const std::function<void(Nfse::Config&)>& mudar)
    {
        // Five 503 answers use up the five attempts of one run, so the note ends as pendente. With
        // four, the fifth attempt would get the simulator's normal answer.
        m_sim->roteirizar(caminho + QStringLiteral("/nfse"), Resp::texto("", 503), 5);
        emitir(5, {101});
        // The configuration is changed only after the note was stored with its Id, which gives a
        // pending row that no longer agrees with the current settings. The request log is emptied
        // afterwards, so the caller sees only what the second run sends.
        Nfse::Config c = Nfse::carregarConfig(5, OkExigido());
        mudar(c);
        const bool salvou = Nfse::salvarConfig(c);
        m_sim->limparPedidos();
        return salvou;
    }

    // Reduces the events to text such as "101 enviando, 101 emitida", so that one comparison
    // checks lines, states and order. Messages are left out and are checked separately where they
    // matter.
    static QString situacoes(const QList<Evento>& eventos)
    {
        QStringList r;
        for (const Evento& e : eventos)
            r << QString::number(e.id) + QLatin1Char(' ') + e.situacao;
        return r.join(QStringLiteral(", "));
    }

private slots:
    // Order matters here: the simulator must be up before its address can go into the environment
    // variable, and the variable must be set before a test makes a request. A failure leaves m_sim
    // or m_cert empty.
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmlsec1"));
        EXIGIR_FERRAMENTA(QStringLiteral("xmllint"));
        QString erro;
        m_sim = Apoio::CertificadoA1::simuladorTls(m_pasta.path(), &erro);
        QVERIFY2(m_sim, qPrintable(erro));
        qputenv("VINDARA_NFSE_URL", (m_sim->urlTls() + QStringLiteral("/nfse-nacional")).toUtf8());
        Apoio::CertificadoA1::Pedido p;
        // The certificate carries the CNPJ 11222333000181, the same that montar() gives to group 5
        // and to meu_cadastro, so one certificate serves both issuers.
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
        // Made in the same folder as the simulator's own TLS files. certificadoDeOutraAutoridade
        // uses another folder precisely to obtain a certificate that the simulator refuses.
        const QString pfx
            = Apoio::CertificadoA1::criarPfx(m_pasta.path(), QStringLiteral("a1"), p, &erro);
        QVERIFY2(!pfx.isEmpty(), qPrintable(erro));
        m_cert = Nfse::abrirCertificado(pfx, p.senha, &erro);
        QVERIFY2(m_cert, qPrintable(erro));
        OrvalisNfse::Textos t;
        t.programa = QStringLiteral("Vindara");
        t.versaoAplicativo = QStringLiteral("Vindara " VINDARA_VERSAO);
        OrvalisNfse::configurar(t);
    }

    // Runs before each test and each data row. The leftover script is cleared as well as the log
    // and the state, because a test that used fewer scripted answers than it set would otherwise
    // pass them on to the next one.
    void init()
    {
        // O simulador é do próprio projeto: sem ele cada teste falha, nunca é pulado.
        QVERIFY2(m_sim, "o simulador não subiu (veja o initTestCase)");
        m_sim->limparRoteiro();
        m_sim->limparPedidos();
        m_sim->estado().clear();
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(montar());
    }

    // Discards the database even when the test failed halfway, along with any trigger, dropped
    // column or renamed table.
    void cleanup() { m_banco.reset(); }

    // Follows three notes from start to finish, then asks for one of them again.
    void tresNotasEmSequencia()
    {
        // O contador tem de estar gravado antes de cada linha nova.
        QVERIFY(sql("CREATE TRIGGER contador_antes BEFORE INSERT ON nfse_notas WHEN (SELECT "
                    "proximo_teste FROM nfse_config WHERE id_grupo = 5) <= CAST(NEW.n_dps AS "
                    "INTEGER) BEGIN SELECT RAISE(ABORT, 'contador não gravado'); END"));
        int emitidas = -1, problemas = -1;
        const QList<Evento> eventos = emitir(5, {101, 102, 103}, &emitidas, &problemas);
        QCOMPARE(situacoes(eventos),
            QStringLiteral("101 enviando, 101 emitida, 102 enviando, 102 emitida, 103 enviando, "
                           "103 emitida"));
        QCOMPARE(emitidas, 3);
        QCOMPARE(problemas, 0);
        // Quota 101 joins entries 1 and 2 into one note: value 300 + 30 = 330 and lancamentos
        // "1,2". The other two have a single entry each. Long or variable columns are compared
        // only by length or by not being empty.
        QCOMPARE(texto("SELECT id_grupo, id_cota, id_pessoa, competencia, ambiente, valor, serie, "
                       "n_dps, situacao, lancamentos, descricao, length(id_dps), "
                       "length(chave_acesso), dps_xml <> '', nfse_xml_gz_b64 <> '', emitida_em <> "
                       "'', criado_em <> '' FROM nfse_notas ORDER BY n_dps"),
            QStringLiteral("5|101|1|2026-03|2|330|1|7|emitida|1,2|Cota condominial de 03/2026 - "
                           "Casa 1 - Residencial Ipê|45|50|1|1|1|1\n"
                           "5|102|2|2026-03|2|310|1|8|emitida|3|Cota condominial de 03/2026 - "
                           "Casa 2 - Residencial Ipê|45|50|1|1|1|1\n"
                           "5|103|3|2026-03|2|320|1|9|emitida|4|Cota condominial de 03/2026 - "
                           "Casa 3 - Residencial Ipê|45|50|1|1|1|1"));
        // Numbers 7, 8 and 9 were used, so the test counter stops at 10, and the production one
        // stays at 50.
        QCOMPARE(valor("SELECT proximo_teste || '/' || proximo_producao FROM nfse_config WHERE "
                       "id_grupo = 5")
                     .toString(),
            QStringLiteral("10/50"));
        QCOMPARE(pedidos("POST", "/nfse").size(), 3);

        // De novo: já emitidas, nada vai.
        m_sim->limparPedidos();
        // 101 already has an issued row, so it is reported as emitida with no enviando before it.
        // 999 is not a quota in the database and is rejected, also without a request.
        QCOMPARE(situacoes(emitir(5, {101, 999})), QStringLiteral("101 emitida, 999 rejeitada"));
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
    }

    // Each row gives the HTTP status to script, how many times it is answered, the events of the
    // first and second runs, and the rows left at the end. After the 409 the old row has an empty
    // n_dps, hence the leading space in its expected text, and the new row takes 8.
    void respostas_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("vezes");
        QTest::addColumn<QString>("primeira");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<QString>("linhas"); // n_dps e situação de cada linha, por id
        QTest::newRow("recusada e reenviada na mesma linha")
            << 400 << 1 << "101 enviando, 101 rejeitada"
            << "101 enviando, 101 emitida"
            << "7 emitida";
        QTest::newRow("número já usado: linha e número novos")
            << 409 << 1 << "101 enviando, 101 rejeitada"
            << "101 enviando, 101 emitida"
            << " rejeitada\n8 emitida";
        QTest::newRow("cinco sem resposta")
            << 503 << 5
            << "101 enviando, 101 aguardando, 101 enviando, 101 aguardando, 101 enviando, 101 "
               "aguardando, 101 enviando, 101 aguardando, 101 enviando, 101 pendente"
            << "101 enviando, 101 emitida"
            << "7 emitida";
    }

    void respostas()
    {
        QFETCH(int, status);
        QFETCH(int, vezes);
        QFETCH(QString, primeira);
        QFETCH(QString, segunda);
        QFETCH(QString, linhas);
        // The same JSON error body is used with the three statuses, so the status is what makes
        // the emitter reject, renumber or retry.
        Resp r
            = Resp::texto(R"({"erros":[{"codigo":"E999","descricao":"Falha simulada"}]})", status);
        m_sim->roteirizar(caminho + QStringLiteral("/nfse"), r, vezes);
        int problemas = 0;
        const QList<Evento> um = emitir(5, {101}, nullptr, &problemas);
        QCOMPARE(situacoes(um), primeira);
        // A note left pendente counts as a problem just like a rejected one, so the expected value
        // is 1 in all the rows.
        QCOMPARE(problemas, 1);
        // Events alternate between enviando and aguardando, so index 1 is the first wait and index
        // 7 the fourth. They announce attempts 2 and 5, with waits of 10 s and 40 s.
        if (status == 503) {
            QCOMPARE(um.at(1).mensagem.section(QLatin1Char('\n'), 0, 0),
                QStringLiteral("A Sefin não respondeu direito; tentando de novo em 10 s "
                               "(tentativa 2 de 5)."));
            QVERIFY(um.at(7).mensagem.startsWith(QStringLiteral(
                "A Sefin não respondeu direito; tentando de novo em 40 s (tentativa 5 de 5).")));
        }
        m_sim->limparPedidos();
        QCOMPARE(situacoes(emitir(5, {101})), segunda);
        QCOMPARE(
            texto("SELECT n_dps, situacao FROM nfse_notas ORDER BY id").replace('|', ' '), linhas);
        // Starting from 7, a resend on the same row uses one number and leaves 8. The 409 case
        // uses 7 and then 8, and leaves 9.
        QCOMPARE(valor("SELECT proximo_teste FROM nfse_config WHERE id_grupo = 5").toInt(),
            status == 409 ? 9 : 8);
        // Só a nota pendente é consultada antes de ir de novo.
        QCOMPARE(pedidos("GET", "/dps/").size(), status == 503 ? 1 : 0);
    }

    // Covers a note that the Sefin stored while its answer was lost. The emitter must find it by
    // asking, not by sending a second one.
    void respostaPerdidaNaoDuplicaANota()
    {
        m_sim->estado().insert(QStringLiteral("nfse/guardarSemResponder"), 1);
        const OrvalisNfse::Servidores antes = OrvalisNfse::servidores();
        OrvalisNfse::Servidores curto = antes;
        // Shortens the time limit so that the unanswered request fails after 1.5 s.
        curto.limiteMs = 1500;
        OrvalisNfse::configurarServidores(curto);
        const QString eventos = situacoes(emitir(5, {101}));
        // The server settings are shared beyond this test, so they are restored before the first
        // comparison. A failing QCOMPARE returns at once and would leave the short limit in place
        // for the tests that follow.
        OrvalisNfse::configurarServidores(antes);
        QCOMPARE(
            eventos, QStringLiteral("101 enviando, 101 aguardando, 101 enviando, 101 emitida"));
        // One POST and one GET show that the second attempt queried the Id first and took the
        // stored note as its own, with no new submission.
        QCOMPARE(pedidos("POST", "/nfse").size(), 1);
        QCOMPARE(pedidos("GET", "/dps/").size(), 1);
        QCOMPARE(texto("SELECT n_dps, situacao, mensagens, length(chave_acesso) FROM nfse_notas"),
            QStringLiteral("7|emitida|Emitida (confirmada depois).|50"));

        // Uma recusada que já estava na Sefin: o 409 confirma a nota (sem outra).
        QVERIFY(sql("UPDATE nfse_notas SET situacao = 'rejeitada', chave_acesso = ''"));
        m_sim->limparPedidos();
        QCOMPARE(situacoes(emitir(5, {101})), QStringLiteral("101 enviando, 101 emitida"));
        QCOMPARE(texto("SELECT n_dps, situacao, mensagens FROM nfse_notas"),
            QStringLiteral("7|emitida|Emitida (já estava na Sefin)."));
        QCOMPARE(valor("SELECT COUNT(*) FROM nfse_notas").toInt(), 1);
    }

    void pendenteVaiComOIdGuardado()
    {
        Resp r = Resp::texto("", 503);
        m_sim->roteirizar(caminho + QStringLiteral("/nfse"), r, 5);
        emitir(5, {101});
        // The Id is read while the original series is still configured, to compare it later with
        // the path of the query and with the row after the resend.
        const QString id = valor("SELECT id_dps FROM nfse_notas").toString();
        QCOMPARE(id.size(), 45);
        QCOMPARE(valor("SELECT situacao FROM nfse_notas").toString(), QStringLiteral("pendente"));

        // A série mudou: a consulta e o reenvio vão com o Id e a série de antes.
        Nfse::Config c = Nfse::carregarConfig(5, OkExigido());
        c.serie = QStringLiteral("2");
        QVERIFY(Nfse::salvarConfig(c));
        m_sim->limparPedidos();
        QCOMPARE(situacoes(emitir(5, {101})), QStringLiteral("101 enviando, 101 emitida"));
        QCOMPARE(pedidos("GET", "/dps/").size(), 1);
        // The query has to name the stored Id. One rebuilt from series 2 would ask about a note
        // the Sefin never received and could lead to a second one being issued.
        QCOMPARE(pedidos("GET", "/dps/").first().caminho, caminho + QStringLiteral("/dps/") + id);
        QCOMPARE(texto("SELECT id_dps, serie, n_dps FROM nfse_notas"), id + QStringLiteral("|1|7"));
        QVERIFY(m_sim->estado().contains(QStringLiteral("nfse/dps/") + id));
    }

    // Changing the city, unlike changing the series, makes the emitter refuse the pending note: it
    // reports rejeitada without any request. The row itself stays pendente, since its fate at the
    // Sefin is still unknown.
    void pendenteComOutroIdERecusada()
    {
        QVERIFY(
            pendenteEDepois([](Nfse::Config& c) { c.codMunicipio = QStringLiteral("3550308"); }));
        const QList<Evento> e = emitir(5, {101});
        QCOMPARE(situacoes(e), QStringLiteral("101 rejeitada"));
        QVERIFY2(
            e.first().mensagem.contains(QStringLiteral("outro")), qPrintable(e.first().mensagem));
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
        QCOMPARE(valor("SELECT situacao FROM nfse_notas").toString(), QStringLiteral("pendente"));
    }

    // O Id guardado que não se lê não dá lugar ao de agora: nada vai à Sefin.
    void pendenteComOIdQueNaoSeLe()
    {
        // The series changes too, so the current settings no longer match those the note was sent
        // with. If the emitter fell back on them after the failed read, the request or the stored
        // series would give it away.
        QVERIFY(pendenteEDepois([](Nfse::Config& c) { c.serie = QStringLiteral("2"); }));
        QVERIFY(sql("ALTER TABLE nfse_notas RENAME COLUMN id_dps TO id_dps_fora"));
        const QList<Evento> e = emitir(5, {101});
        QCOMPARE(situacoes(e), QStringLiteral("101 rejeitada"));
        QCOMPARE(e.first().mensagem,
            QStringLiteral("Não foi possível ler com que Id esta nota foi enviada à Sefin; nada "
                           "foi enviado."));
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
        QCOMPARE(texto("SELECT situacao, serie FROM nfse_notas"), QStringLiteral("pendente|1"));
    }

    // Key 0 issues the fee note and key -1 the intermediation note for the same person. Both draw
    // on the counter of the row with id_grupo 0: the first takes 7, the second takes 8, and 9 is
    // left. No configuration row appears for -1.
    void intermediacaoUsaONumeroDaAdministracao()
    {
        QCOMPARE(situacoes(emitir(0, {10})), QStringLiteral("10 enviando, 10 emitida"));
        QCOMPARE(situacoes(emitir(-1, {10})), QStringLiteral("10 enviando, 10 emitida"));
        QCOMPARE(texto("SELECT id_grupo, n_dps, valor FROM nfse_notas ORDER BY id"),
            QStringLiteral("0|7|150\n-1|8|200"));
        QCOMPARE(texto("SELECT id_grupo, proximo_teste, proximo_producao FROM nfse_config ORDER BY "
                       "id_grupo"),
            QStringLiteral("0|9|50\n5|7|50"));

        // Na produção só o contador de produção anda.
        Nfse::Config c = Nfse::carregarConfig(5, OkExigido());
        // Group 5 still has both counters untouched. Issuing in production takes 50 and moves it
        // to 51, while the test counter stays at 7.
        c.ambiente = QStringLiteral("1");
        QVERIFY(Nfse::salvarConfig(c));
        QCOMPARE(situacoes(emitir(5, {101})), QStringLiteral("101 enviando, 101 emitida"));
        QCOMPARE(texto("SELECT ambiente, n_dps FROM nfse_notas WHERE id_grupo = 5"),
            QStringLiteral("1|50"));
        QCOMPARE(valor("SELECT proximo_teste || '/' || proximo_producao FROM nfse_config WHERE "
                       "id_grupo = 5")
                     .toString(),
            QStringLiteral("7/51"));
    }

    // A note that passes the local checks and breaks the schema: enviando is reported before the
    // rejection, and the same text must reach both the event and the mensagens column.
    void esquemaQuebradoVoltaComOsErros()
    {
        // 123 % de tributos do Simples passa na conferência local, mas o leiaute
        // só aceita dois algarismos antes da vírgula.
        Nfse::Config c = Nfse::carregarConfig(0, OkExigido());
        c.opSimpNac = QStringLiteral("3");
        c.regApTribSN = QStringLiteral("1");
        c.pTotTribSN = QStringLiteral("123");
        QVERIFY(Nfse::salvarConfig(c));
        const QList<Evento> e = emitir(0, {10});
        QCOMPARE(situacoes(e), QStringLiteral("10 enviando, 10 rejeitada"));
        // O código, o texto e o campo, como o serviço os escreve; nada da ferramenta.
        QCOMPARE(e.last().mensagem,
            QStringLiteral("E1235 - Falha na validação do documento contra o esquema XML. (campo "
                           "pTotTribSN)"));
        QCOMPARE(valor("SELECT situacao FROM nfse_notas").toString(), QStringLiteral("rejeitada"));
        QCOMPARE(valor("SELECT mensagens FROM nfse_notas").toString(), e.last().mensagem);
    }

    // O que entra na nota e não se lê (o emitente, os imóveis do NBS) não vira
    // um nome em branco nem o código residencial: a nota não vai.
    void leituraQueFalhaNaoEmite_data()
    {
        QTest::addColumn<qint64>("chave");
        QTest::addColumn<qint64>("linha");
        QTest::addColumn<QString>("quebra");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("nome do condomínio")
            << qint64(5) << qint64(101) << "ALTER TABLE grupos RENAME COLUMN cnpj TO cnpj_fora"
            << "Não foi possível ler o nome de quem emite a nota; nada foi enviado.";
        QTest::newRow("nome da imobiliária")
            << qint64(0) << qint64(10) << "ALTER TABLE meu_cadastro RENAME COLUMN nome TO fora"
            << "Não foi possível ler o nome de quem emite a nota; nada foi enviado.";
        QTest::newRow("imóveis do NBS")
            << qint64(0) << qint64(10) << "ALTER TABLE imovel_proprietarios RENAME TO fora"
            << "Não foi possível ler os imóveis do tomador para o código NBS; nada foi enviado.";
    }
    void leituraQueFalhaNaoEmite()
    {
        QFETCH(qint64, chave);
        QFETCH(qint64, linha);
        QFETCH(QString, quebra);
        QFETCH(QString, motivo);
        Nfse::Config c = Nfse::carregarConfig(chave, OkExigido());
        // Two different codes are configured so that the choice between them depends on the
        // taker's properties. They are saved before the schema is broken, because the failure
        // under test belongs to the emission and not to the saving.
        c.nbsRes = QStringLiteral("1.1001.11.00");
        c.nbsNres = QStringLiteral("1.1001.22.00");
        QVERIFY(Nfse::salvarConfig(c));
        QVERIFY(sql(quebra));
        const QList<Evento> e = emitir(chave, {linha});
        QVERIFY(!e.isEmpty());
        QCOMPARE(e.last().situacao, QStringLiteral("rejeitada"));
        QCOMPARE(e.last().mensagem, motivo);
        QVERIFY(pedidos("POST", "/nfse").isEmpty());
    }

    // Uma alíquota gravada antes de a tela conferir o campo ("12", "2,555") é
    // conferida quando é lida: a nota não sai, nada vai à Sefin, e a mensagem
    // diz a regra do campo e onde corrigir.
    void aliquotaGravadaForaDaRegra_data()
    {
        QTest::addColumn<QString>("gravada");
        QTest::newRow("dois algarismos") << "12";
        QTest::newRow("três casas") << "2.555";
        QTest::newRow("letras") << "dois";
    }
    // The value is refused before a row is created: there is no enviando event, no request and no
    // line in nfse_notas. The message quotes the rate just as it is stored.
    void aliquotaGravadaForaDaRegra()
    {
        QFETCH(QString, gravada);
        // Gravada como vinha, sem a conferência da tela.
        Nfse::Config c = Nfse::carregarConfig(0, OkExigido());
        c.aliquotaIss = gravada;
        QVERIFY(Nfse::salvarConfig(c));
        // Confirms that saving kept the text untouched. If salvarConfig changed or dropped it, the
        // rejection below would not be testing a bad value already in the database.
        QCOMPARE(valor("SELECT aliquota_iss FROM nfse_prestador WHERE id_grupo = 0").toString(),
            gravada);
        QCOMPARE(Nfse::carregarConfig(0, OkExigido()).tribIssqn, QStringLiteral("1"));
        const QList<Evento> e = emitir(0, {10});
        QCOMPARE(situacoes(e), QStringLiteral("10 rejeitada"));
        QCOMPARE(e.last().mensagem,
            QStringLiteral("A alíquota do ISS vai de 0 a 9,99, com até duas casas depois da "
                           "vírgula (ex.: 2 ou 2,5 ou 2,75). \"%1\" a nota nacional recusa. "
                           "Corrija a alíquota nas configurações da nota (\"Configurar a "
                           "nota...\", na tela da NFS-e) e emita de novo.")
                .arg(gravada));
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
        QCOMPARE(valor("SELECT COUNT(*) FROM nfse_notas").toInt(), 0);
    }

    // Uma alíquota de uma casa vai com as duas que o leiaute pede.
    void aliquotaDeUmaCasaEmite()
    {
        Nfse::Config c = Nfse::carregarConfig(0, OkExigido());
        c.aliquotaIss = QStringLiteral("2,5");
        QVERIFY(Nfse::salvarConfig(c));
        const QList<Evento> e = emitir(0, {10});
        QCOMPARE(situacoes(e), QStringLiteral("10 enviando, 10 emitida"));
        // "2,5", typed with a comma, must reach the XML as 2.50, with a point and two decimal
        // places.
        QVERIFY(valor("SELECT dps_xml FROM nfse_notas").toString().contains("<pAliq>2.50</pAliq>"));
    }

    // The three triggers stop the emission at successive writes: the counter, the row, then the
    // signed DPS. The expected counts show the order. A failed counter leaves 0 rows and 7; a
    // failed row leaves 0 rows and 8, a number lost but never reused; a failed DPS leaves 1 row
    // and 8.
    void falhasDoBanco_data()
    {
        QTest::addColumn<QString>("gatilho");
        QTest::addColumn<int>("linhas");
        QTest::addColumn<int>("contador");
        QTest::newRow("linha não entra: o número fica perdido")
            << "BEFORE INSERT ON nfse_notas" << 0 << 8;
        QTest::newRow("contador não grava: nenhuma linha")
            << "BEFORE INSERT ON nfse_config" << 0 << 7;
        QTest::newRow("a DPS assinada não grava: não vai")
            << "BEFORE UPDATE OF dps_xml ON nfse_notas" << 1 << 8;
    }

    void falhasDoBanco()
    {
        QFETCH(QString, gatilho);
        QFETCH(int, linhas);
        QFETCH(int, contador);
        // Created after montar() has filled the tables, so the trigger only affects writes made by
        // the emission.
        QVERIFY(sql(QStringLiteral("CREATE TRIGGER falhar %1 BEGIN SELECT RAISE(ABORT, 'falha de "
                                   "teste'); END")
                        .arg(gatilho)));
        // Only the counter case is expected to log a warning. ignoreMessage also fails the test
        // when the message does not appear, so it cannot be set for the other rows without a
        // reason.
        if (gatilho.contains(QLatin1String("nfse_config")))
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("falha de teste")));
        const QList<Evento> e = emitir(5, {101});
        QCOMPARE(e.last().situacao, QStringLiteral("rejeitada"));
        QVERIFY2(e.last().mensagem.startsWith(QStringLiteral("Erro ao gravar no banco: ")),
            qPrintable(e.last().mensagem));
        QVERIFY(e.last().mensagem.contains(QStringLiteral("falha de teste")));
        QCOMPARE(valor("SELECT COUNT(*) FROM nfse_notas").toInt(), linhas);
        QCOMPARE(
            valor("SELECT proximo_teste FROM nfse_config WHERE id_grupo = 5").toInt(), contador);
        // In all three cases nothing was sent, so no note can exist at the Sefin without a record
        // of it in the database.
        QVERIFY(pedidos("POST", "/nfse").isEmpty());
    }

    // Each row hides one of the two tables that hold the configuration. Losing either one must be
    // enough to stop the emission.
    void configuracaoQueNaoLe_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::newRow("numeração e certificado") << "nfse_config";
        QTest::newRow("dados do prestador") << "nfse_prestador";
    }

    // A configuração que não se lê não emite com os padrões (a nota 1, sem
    // prestador) nem grava por cima da que está no banco.
    void configuracaoQueNaoLe()
    {
        QFETCH(QString, tabela);
        QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        const QList<Evento> e = emitir(5, {101});
        QCOMPARE(situacoes(e), QStringLiteral("101 rejeitada"));
        QCOMPARE(e.last().mensagem,
            QStringLiteral(
                "Não foi possível ler a configuração da nota fiscal; nada foi enviado."));
        QVERIFY(pedidos("POST", "/nfse").isEmpty());
        QCOMPARE(valor("SELECT COUNT(*) FROM nfse_notas").toInt(), 0);
        // The table gets its name back so that the counter can be read. A value of 7 shows that
        // the emitter did not use up a number or write defaults over the saved configuration.
        QVERIFY(sql(QStringLiteral("ALTER TABLE %1_fora RENAME TO %1").arg(tabela)));
        QCOMPARE(valor("SELECT proximo_teste FROM nfse_config WHERE id_grupo = 5").toInt(), 7);
    }

    // Cancela e espera a resposta (que vem uma vez só).
    Cancelamento cancelar(
        qint64 idNota, std::shared_ptr<NfseCore::Certificado> certificado, bool esperar = true)
    {
        // The result is shared with the callback, which may still arrive after the 30 seconds have
        // passed. A local variable captured by reference would be gone by then.
        auto c = std::make_shared<Cancelamento>();
        Nfse::cancelarNota(idNota, std::move(certificado), QStringLiteral("1"),
            QStringLiteral("Valor da cota errado no mês"), [c](bool ok, const QString& m) {
                ++c->vezes;
                c->cancelada = ok;
                c->mensagem = m;
            });
        // With esperar false the copy is returned at once, so vezes is 1 only if the callback ran
        // inside cancelarNota.
        if (esperar)
            Apoio::esperar([c] { return c->vezes > 0; }, 30000);
        return *c;
    }

    // An id of 0 means the note issued by the test itself, and 999 one that does not exist.
    // situacao is written straight into the row, and semChave erases the private key from the
    // certificate.
    void cancelamentoRecusadoSemPedido_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("semChave");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("semColuna"); // a coluna de nfse_notas que some antes
        QTest::addColumn<QString>("mensagem"); // com semColuna, o começo dela
        QTest::newRow("não existe") << "emitida" << false << qint64(999) << ""
                                    << "Nota não encontrada.";
        QTest::newRow("não lida") << "emitida" << false << qint64(0) << "chave_acesso"
                                  << "Não foi possível ler a nota; nada foi pedido à Sefin.";
        QTest::newRow("rejeitada") << "rejeitada" << false << qint64(0) << ""
                                   << "Só dá para cancelar uma nota emitida.";
        QTest::newRow("pendente") << "pendente" << false << qint64(0) << ""
                                  << "Só dá para cancelar uma nota emitida.";
        QTest::newRow("certificado sem a chave") << "emitida" << true << qint64(0) << ""
                                                 << "O certificado não está aberto.";
    }

    void cancelamentoRecusadoSemPedido()
    {
        QFETCH(QString, situacao);
        QFETCH(bool, semChave);
        QFETCH(qint64, id);
        QFETCH(QString, semColuna);
        QFETCH(QString, mensagem);
        emitir(5, {101});
        const qint64 nota = valor("SELECT id FROM nfse_notas").toLongLong();
        // The state is set before the column is removed, so the refusal comes from the condition
        // under test and not from a note in some other state.
        QVERIFY(sql("UPDATE nfse_notas SET situacao = ?", {situacao}));
        if (!semColuna.isEmpty())
            QVERIFY(Apoio::tirarColuna(QStringLiteral("nfse_notas"), semColuna));
        // The key is erased on a separate object, because m_cert is needed by the tests that come
        // after.
        auto certificado = std::make_shared<NfseCore::Certificado>(*m_cert);
        if (semChave)
            certificado->apagarChave();
        // Forgets the requests of the emission, so that the check below covers the cancellation
        // alone.
        m_sim->limparPedidos();
        // As recusas respondem antes de a função voltar.
        const Cancelamento c = cancelar(id > 0 ? id : nota, certificado, false);
        QCOMPARE(c.vezes, 1);
        QVERIFY(!c.cancelada);
        if (semColuna.isEmpty())
            QCOMPARE(c.mensagem, mensagem);
        else
            QVERIFY2(c.mensagem.startsWith(mensagem), qPrintable(c.mensagem));
        QVERIFY(m_sim->pedidosEm(caminho).isEmpty());
        QCOMPARE(valor("SELECT situacao FROM nfse_notas").toString(), situacao);
    }

    // The environment of a cancellation comes from the note and not from the current settings. The
    // event sent is unpacked to check it.
    void cancelamentoNoAmbienteDaNota()
    {
        emitir(5, {101});
        const qint64 nota = valor("SELECT id FROM nfse_notas").toLongLong();
        // A configuração passou para produção; a nota de teste cancela no teste.
        Nfse::Config c = Nfse::carregarConfig(5, OkExigido());
        c.ambiente = QStringLiteral("1");
        QVERIFY(Nfse::salvarConfig(c));
        const Cancelamento r = cancelar(nota, m_cert);
        QCOMPARE(r.vezes, 1);
        QVERIFY2(r.cancelada, qPrintable(r.mensagem));
        // The trailing slash matters: the log still holds the emission POST to "/nfse", and only
        // the event goes to a path below it.
        const auto eventos = pedidos("POST", "/nfse/");
        QCOMPARE(eventos.size(), 1);
        // The event travels as base64 of a gzip inside a JSON field, so it is decoded in the
        // reverse order before the XML can be searched.
        const QString b64 = QJsonDocument::fromJson(eventos.first().corpo)
                                .object()
                                .value(QStringLiteral("pedidoRegistroEventoXmlGZipB64"))
                                .toString();
        std::string xml;
        QVERIFY(
            NfseCore::gunzip(QByteArray::fromBase64(b64.toLatin1()).toStdString(), xml, nullptr));
        QVERIFY2(xml.find("<tpAmb>2</tpAmb>") != std::string::npos, xml.c_str());
        // The cancellation adds its date, reason and XML but must keep the access key and the
        // original note. The stored reason joins the description of code 1 with the text the user
        // gave.
        QCOMPARE(texto("SELECT situacao, cancelada_em <> '', cancelamento_motivo, "
                       "cancelamento_xml_gz_b64 <> '', length(chave_acesso), nfse_xml_gz_b64 <> '' "
                       "FROM nfse_notas"),
            QStringLiteral("cancelada|1|Erro na emissão: Valor da cota errado no mês|1|50|1"));

        // Cancelada, a linha vai de novo com linha e número novos.
        QCOMPARE(situacoes(emitir(5, {101})), QStringLiteral("101 enviando, 101 emitida"));
        // The new note follows the current configuration, so it takes number 50 in production,
        // while the cancelled row keeps number 7 in the test environment.
        QCOMPARE(texto("SELECT ambiente, n_dps, situacao FROM nfse_notas ORDER BY id"),
            QStringLiteral("2|7|cancelada\n1|50|emitida"));
    }

    // The Sefin accepts the cancellation but the database refuses to record it. The callback still
    // says it was cancelled, since that is the truth at the Sefin, and its message has to warn
    // that the row was left as emitida.
    void cancelamentoNaoGuardadoEAvisado()
    {
        emitir(5, {101});
        const qint64 nota = valor("SELECT id FROM nfse_notas").toLongLong();
        QVERIFY(sql("CREATE TRIGGER falhar BEFORE UPDATE OF cancelada_em ON nfse_notas BEGIN "
                    "SELECT RAISE(ABORT, 'falha de teste'); END"));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^\\[Nfse\\] gravar o cancelamento:.*falha de teste")));
        const Cancelamento r = cancelar(nota, m_cert);
        QCOMPARE(r.vezes, 1);
        QVERIFY(r.cancelada);
        // O texto do banco vem em português, com o técnico (o do gatilho) depois.
        QVERIFY2(r.mensagem.contains(QStringLiteral("não foi possível guardar o cancelamento no "
                                                    "sistema: o banco de dados recusou a operação "
                                                    "(falha de teste")),
            qPrintable(r.mensagem));
        QCOMPARE(valor("SELECT situacao FROM nfse_notas").toString(), QStringLiteral("emitida"));
    }

    void notasDoGrupo()
    {
        emitir(5, {101, 102});
        emitir(0, {10});
        // Adds a row from another month and environment, with no n_dps, to exercise the month
        // filter and the blank field. The missing number gives the trailing space in the expected
        // line.
        QVERIFY(sql("INSERT INTO nfse_notas (id, id_grupo, id_cota, id_pessoa, competencia, "
                    "ambiente, situacao, valor) VALUES (900, 5, 103, 3, '2026-02', '1', "
                    "'rejeitada', 12.5)"));
        QStringList linhas;
        for (const Nfse::ResumoNota& r : Nfse::notasDoGrupo(5, QString(), OkExigido()))
            linhas << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                          .arg(QString::number(r.idCota), r.competencia, r.ambiente, r.unidade,
                              r.pagador, QString::number(r.valor), r.situacao, r.nDps);
        // Values come back in cents: 12.5 becomes 1250 and 310 becomes 31000. The expected order
        // here runs from the highest row id to the lowest, and the note of issuer 0 must not
        // appear.
        QCOMPARE(linhas,
            QStringList({"103 2026-02 1 Casa 3 Érica Nunes 1250 rejeitada ",
                "102 2026-03 2 Casa 2 Carla Dias 31000 emitida 8",
                "101 2026-03 2 Casa 1 Diego Alves 33000 emitida 7"}));
        // An empty month, as in the call above, lists all the months; a given one restricts the
        // list to it.
        QCOMPARE(Nfse::notasDoGrupo(5, QStringLiteral("2026-02"), OkExigido()).size(), 1);
        const QList<Nfse::ResumoNota> taxa = Nfse::notasDoGrupo(0, mes, OkExigido());
        QCOMPARE(taxa.size(), 1);
        QCOMPARE(taxa.first().unidade, QString());
        QCOMPARE(taxa.first().pagador, QStringLiteral("Ana Souza"));
        QCOMPARE(taxa.first().chaveAcesso.size(), 50);
        QVERIFY(!taxa.first().emitidaEm.isEmpty());
        // Uma leitura que falha não é um emissor sem notas.
        QVERIFY(sql("ALTER TABLE nfse_notas RENAME TO nfse_notas_fora"));
        // Starts as true so that the check passes only if the function itself reports the failure.
        // An empty list alone would look the same as an issuer without notes.
        bool ok = true;
        QVERIFY(Nfse::notasDoGrupo(5, QString(), &ok).isEmpty());
        QVERIFY(!ok);
    }

    // Of the five people added, only two qualify. 62 has 13 digits instead of 14, 63 has a CPF,
    // and 64 has a CNPJ but owns nothing.
    void proprietariosComCnpj()
    {
        QVERIFY(sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (60, 'Álvaro Lima', "
                    "'11.222.333/0001-81'), (61, 'alberto Dias', '98765432000198'), (62, 'Beto', "
                    "'1122233300018'), (63, 'Carla CPF', '529.982.247-25'), (64, 'Sem Imóvel', "
                    "'11222333000181')"));
        QVERIFY(sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (51, 60), "
                    "(52, 60), (51, 61), (52, 62), (53, 63)"));
        // 60 owns two properties and must appear only once. The order follows the name, so 61
        // comes before 60.
        QList<QPair<qint64, QString>> esperado{
            {61, QStringLiteral("alberto Dias")}, {60, QStringLiteral("Álvaro Lima")}};
        QCOMPARE(Nfse::proprietariosComCnpj(OkExigido()), esperado);
        QString erro;
        QVERIFY(Nfse::proprietarioComCnpj(60, OkExigido(), &erro));
        QVERIFY(!Nfse::proprietarioComCnpj(62, OkExigido(), &erro));
        QVERIFY(!Nfse::proprietarioComCnpj(64, OkExigido(), &erro));
        QVERIFY(!Nfse::proprietarioComCnpj(99, OkExigido(), &erro));
        // Uma leitura que falha não é "não é dono": diz que falhou.
        QVERIFY(sql("ALTER TABLE imovel_proprietarios RENAME TO imovel_proprietarios_fora"));
        bool ok = true;
        QVERIFY(!Nfse::proprietarioComCnpj(60, &ok, &erro));
        QVERIFY(!ok);
        QVERIFY(!erro.isEmpty());
    }

    // The certificate is tried with a single HEAD request on the DPS path, which issues nothing.
    // The QTRY macro keeps the event loop running until the callback arrives.
    void testeDoCertificado()
    {
        int vezes = 0;
        bool aceito = false;
        QString mensagem;
        Nfse::testarCertificado(
            QStringLiteral("2"), m_cert, [&vezes, &aceito, &mensagem](bool a, const QString& m) {
                ++vezes;
                aceito = a;
                mensagem = m;
            });
        QTRY_COMPARE_WITH_TIMEOUT(vezes, 1, 30000);
        QVERIFY(aceito);
        QCOMPARE(mensagem, QStringLiteral("A Sefin Nacional aceitou o certificado."));
        QCOMPARE(pedidos("HEAD", "/dps/").size(), 1);
    }

    void certificadoDeOutraAutoridade()
    {
        // A Sefin recusa o aperto de mão: nada chegou lá, a nota sai rejeitada na
        // primeira tentativa, com o que conferir.
        const QString outra = m_pasta.filePath(QStringLiteral("outra-ac"));
        QVERIFY(QDir().mkpath(outra));
        Apoio::CertificadoA1::Pedido p;
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
        QString erro;
        const QString pfx = Apoio::CertificadoA1::criarPfx(outra, QStringLiteral("a1"), p, &erro);
        QVERIFY2(!pfx.isEmpty(), qPrintable(erro));
        auto estranho = Nfse::abrirCertificado(pfx, p.senha, &erro);
        QVERIFY2(estranho, qPrintable(erro));
        // Takes the count before the run, because init() does not reset it and only an increase
        // proves that the handshake was refused here.
        const int recusas = m_sim->recusasTls();
        // emitir() always uses m_cert, so the foreign certificate takes its place for one run. It
        // is swapped back before any comparison, since a failed one would return and leave the
        // wrong certificate for the next test.
        std::swap(m_cert, estranho);
        int problemas = 0;
        const QList<Evento> e = emitir(5, {101}, nullptr, &problemas);
        std::swap(m_cert, estranho);
        QCOMPARE(e.last().situacao, QStringLiteral("rejeitada"));
        QVERIFY2(e.last().mensagem.startsWith(
                     QStringLiteral("A Sefin Nacional recusou o certificado na conexão segura")),
            qPrintable(e.last().mensagem));
        // A refused certificate would be refused again, so it must not enter the cycle of waits
        // and retries used when the Sefin gives no proper answer.
        for (const Evento& ev : e)
            QVERIFY(ev.situacao != QLatin1String("aguardando"));
        QCOMPARE(problemas, 1);
        QVERIFY(m_sim->recusasTls() > recusas);
        QVERIFY(m_sim->estado().isEmpty());
        QCOMPARE(valor("SELECT situacao FROM nfse_notas").toString(), QStringLiteral("rejeitada"));
    }

    // Does not use emitir(), which waits for the end signal and deletes the emitter itself. Here
    // the object goes away in the middle of its work.
    void emissorDestruidoNaoGravaMais()
    {
        auto* e = new Nfse::Emissor(m_cert, 5, mes, nullptr);
        e->definirPausas(0, 5);
        QPointer<Nfse::Emissor> vivo(e);
        // deleteLater() leaves the destruction to the event loop, so the emitter is still valid
        // when the signal returns to it. A direct delete would destroy the object while its own
        // code is running.
        connect(e, &Nfse::Emissor::progresso, e, [e](qint64, const QString& s, const QString&) {
            if (s == QLatin1String("enviando"))
                e->deleteLater();
        });
        e->iniciar({101, 102});
        QTRY_VERIFY_WITH_TIMEOUT(vivo.isNull(), 30000);
        // O pedido que já saiu termina sem ninguém para gravar a resposta.
        QTRY_COMPARE_WITH_TIMEOUT(OrvalisNfse::gerenciadoresAtivos(), 0, 30000);
        QCOMPARE(texto("SELECT n_dps, situacao, chave_acesso FROM nfse_notas"),
            QStringLiteral("7|pendente|"));
    }
};

// Starts the tests with an event loop but without a graphical interface. The .moc include after it
// is needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstNfseEmissaoEmissor)
#include "tst_nfse_emissao_emissor.moc"
