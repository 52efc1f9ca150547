/*
 * Calls the portal client against a simulated server and a test database, then checks both ends:
 * the request the simulator recorded and the rows left in the local tables. The simulator is
 * started once and shared, while the database is rebuilt for each test with the same small scene:
 * person 10 owns property 1, and person 11 is the tenant in contract 5. The client answers through
 * callbacks, so two helpers start the operation, wait for the callback and return its result as a
 * value, which lets the tests read in a straight line. The last two tests make no request and
 * compare only the texts built from given statuses and JSON.
 */
#include "ApoioChamados.h"

#include "ChamadosPortal.h"
#include "ContratosExtensoes.h"
#include "Dinheiro.h"
#include "OkExigido.h"
#include "Rescisao.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace ApoioChamados;

namespace {

// What one callback delivered. The helpers share it with the lambda they pass to the client and
// return a copy to the test.
struct Desfecho
{
    // Zero means that no answer has come yet, and the wait conditions rely on that. It is a
    // counter and not a flag so that a test can also check that the callback ran exactly once.
    int vezes = 0;
    bool ok = false;
    QString mensagem;
    QString link;
};

// A body that is not a JSON object comes back as an empty object, and every key then looks absent.
// A check that a key is missing therefore proves something only beside a check of a value that
// must be there, as the tests below do.
QJsonObject corpo(const Simulador::Pedido& p)
{
    return QJsonDocument::fromJson(p.corpo).object();
}

} // namespace

// O cliente do portal de ponta a ponta no simulador: os acessos, o andamento,
// o pedido de autorização, os textos dos erros e as escritas daqui depois de o
// portal aceitar.
class TstChamadosPortal : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Null outside a test: init() fills it and cleanup() empties it. Being a pointer, it lets each
    // test have a newly built database while the test object itself lives on.
    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Starts the creation of an access, waits for the callback and returns what it said. The link
    // is filled only by this callback shape, which is why creation does not go through esperar().
    Desfecho criar(const QString& papel, qint64 pessoa, qint64 contrato, const QString& enviar)
    {
        // The lambda keeps its own reference to the result. If the callback runs again after this
        // function has returned, it still writes to live memory, which a captured local variable
        // would not give.
        auto d = std::make_shared<Desfecho>();
        Chamados::criarAcesso(
            papel, pessoa, contrato, enviar, [d](bool ok, const QString& m, const QString& link) {
                ++d->vezes;
                d->ok = ok;
                d->mensagem = m;
                d->link = link;
            });
        Apoio::esperar([d] { return d->vezes > 0; });
        // A warning and not a QVERIFY, because the Qt check macros leave the function with a plain
        // return and cannot be used where a value has to be returned. Tests that care about the
        // count compare vezes themselves.
        if (d->vezes != 1)
            qWarning() << "respostas:" << d->vezes;
        return *d;
    }
    // The same wait for operations whose callback has no link. The caller passes a function that
    // receives the callback and starts the operation with it, so a single helper serves revoking,
    // progress and authorisation.
    template <typename F> Desfecho esperar(F pedir)
    {
        auto d = std::make_shared<Desfecho>();
        pedir([d](bool ok, const QString& m) {
            ++d->vezes;
            d->ok = ok;
            d->mensagem = m;
        });
        // The namespace must be written out: inside the class, the bare name would find this
        // member template first.
        Apoio::esperar([d] { return d->vezes > 0; });
        return *d;
    }
    // With no request recorded the index is -1, and value() then gives a default Pedido instead of
    // reading out of bounds. A test that expected a request fails on its comparison and does not
    // crash.
    Simulador::Pedido ultimo() const { return m_sim->pedidos().value(m_sim->pedidos().size() - 1); }
    // Makes a ticket that both sides know under the same portal id: a local row in chamados_portal
    // and an entry in the simulator's state, both starting as 'recebido'. A ticket made with
    // chamado() alone has no such row and counts as not coming from the portal.
    qint64 chamadoNoPortal(const QString& idPortal, const QString& autorizacao = QString())
    {
        const qint64 id = chamado(1, 5);
        Apoio::sql(QStringLiteral("INSERT INTO chamados_portal (id_chamado, id_portal, "
                                  "autorizacao, ultima_situacao) VALUES (?, ?, ?, 'recebido')"),
            {id, idPortal, autorizacao});
        // This is a copy of the stored map, so it has to be put back after the insertion or the
        // simulator would not see the new ticket. Starting from the current map also keeps the
        // tickets already there.
        QVariantMap chamados = m_sim->estado().value(QStringLiteral("portal.chamados")).toMap();
        chamados.insert(
            idPortal, QVariantMap{{QStringLiteral("situacao"), QStringLiteral("recebido")}});
        m_sim->estado().insert(QStringLiteral("portal.chamados"), chamados);
        return id;
    }

private slots:
    // If this check fails, Qt Test runs none of the test functions, so the others can use m_sim
    // without testing it for null.
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }
    // Qt Test calls this before each test function and also before each row of a data-driven one,
    // so rows do not see each other's changes to the database.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        apontar(*m_banco, *m_sim);
        QVERIFY(pessoa(10, QStringLiteral("Ana Dona"), QStringLiteral(" ana@exemplo.com "),
            QStringLiteral("(11) 98765-4321")));
        // The tenant has no e-mail and a phone of 9 digits, without an area code. Neither may
        // reach the portal, and the refusal tests depend on both gaps.
        QVERIFY(
            pessoa(11, QStringLiteral("Carla Inquilina"), QString(), QStringLiteral("98765-4321")));
        // The order follows the references: the property names owner 10, and the contract then
        // names property 1 and tenant 11.
        QVERIFY(imovel(1, QStringLiteral("Casa 1"), 10));
        QVERIFY(contrato(5, 1, 11));
    }
    // Runs after failed tests too. Some tests rename tables or columns or install a trigger, and
    // discarding the whole database is what keeps those changes from the next one.
    void cleanup() { m_banco.reset(); }

    // A new access replaces the earlier one for the same person and contract. 'velho' belongs to
    // contract 5 and must end revoked; 'outro' has the same person but contract 9 and must stay as
    // it was.
    void acessoDoInquilinoTrocaOAnterior()
    {
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO portal_acessos (id_acesso, papel, "
                                          "id_pessoa, id_contrato, criado_em) VALUES ('velho', "
                                          "'inquilino', 11, 5, '2024-01-01 10:00:00'), ('outro', "
                                          "'inquilino', 11, 9, '2024-01-01 10:00:00')")));
        const Desfecho d = criar(QStringLiteral("inquilino"), 11, 5, QStringLiteral("nenhum"));
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        QCOMPARE(d.mensagem, QStringLiteral("✅ Acesso criado. Copie o link e mande à pessoa."));
        QVERIFY(d.link.startsWith(m_sim->url() + QStringLiteral("/portal/a/")));
        const Simulador::Pedido p = ultimo();
        QCOMPARE(p.caminho, QStringLiteral("/v1/portal/acessos"));
        const QJsonObject c = corpo(p);
        QCOMPARE(c.value("papel").toString(), QStringLiteral("inquilino"));
        QCOMPARE(c.value("id_pessoa").toInteger(), 11);
        QCOMPARE(c.value("id_contrato").toInteger(), 5);
        QCOMPARE(c.value("nome").toString(), QStringLiteral("Carla Inquilina"));
        QCOMPARE(c.value("enviar_link").toString(), QStringLiteral("nenhum"));
        // Missing contact data is left out of the request altogether, not sent as an empty string.
        QVERIFY(!c.contains("email"));
        QVERIFY(!c.contains("whatsapp")); // 9 dígitos não é número
        QCOMPARE(c.value("imoveis").toArray().size(), 1);
        QCOMPARE(c.value("imoveis").toArray().at(0).toObject().value("id_imovel").toInteger(), 1);
        QVERIFY(!p.cabecalho("X-Instalacao").isEmpty());
        // O id do acesso é aleatório, como num serviço de verdade: o link não se adivinha.
        const QString id = d.link.section(QLatin1Char('/'), -1);
        // The pattern is anchored at both ends: "ac" plus exactly 24 lowercase hexadecimal digits,
        // 26 characters in all.
        QVERIFY2(QRegularExpression(QStringLiteral("^ac[0-9a-f]{24}$")).match(id).hasMatch(),
            qPrintable(id));
        // The random id does not disturb the expected order: it begins with "ac", so it sorts
        // before 'outro' and 'velho'. Columns are joined by a bar and rows by a line break.
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT id_acesso, revogado FROM portal_acessos "
                                             "ORDER BY id_acesso")),
            id + QStringLiteral("|0\noutro|0\nvelho|1"));
        // This list is read before the second access is created, so it stays a picture of the
        // moment when the first one was current.
        const auto acessos = Chamados::acessosDaPessoa(11, OkExigido(), nullptr);
        QCOMPARE(acessos.first().id_acesso, id);
        const Desfecho outro = criar(QStringLiteral("inquilino"), 11, 5, QStringLiteral("nenhum"));
        QVERIFY2(outro.ok, qPrintable(outro.mensagem));
        QVERIFY(outro.link.section(QLatin1Char('/'), -1) != id);
        // The link kept in the local row is the same one that the callback handed over, so it can
        // be shown again later.
        QCOMPARE(acessos.first().link, d.link);
    }

    // Covers the owner's side: the limit on properties in one request, the contact data after
    // normalisation, and an id that the portal sends as a JSON number.
    void proprietarioPorWhatsAppComCinquentaImoveis()
    {
        // Creates lots 100 to 168, which is 69 properties. With property 1 from init() the owner
        // has 70, well above the 50 that the request is expected to carry.
        QVERIFY(Apoio::sql(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 168) "
            "INSERT INTO imoveis (id, identificacao, tipo) SELECT i, 'Lote ' || i, 'terreno' FROM "
            "n")));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, "
                                          "percentual) SELECT id, 10, 100 "
                                          "FROM imoveis WHERE id >= 100")));
        // Makes the simulator answer with a numeric id. A client that read the field only as a
        // string would store an empty id instead of "7001".
        m_sim->estado().insert(QStringLiteral("portal.id_numerico"), true);
        // Contract 5 is passed on purpose although the role is 'locador': the request must not
        // contain id_contrato, and the local row must hold 0.
        const Desfecho d = criar(QStringLiteral("locador"), 10, 5, QStringLiteral("whatsapp"));
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        QCOMPARE(d.mensagem, QStringLiteral("✅ Acesso criado.\n📱 O WhatsApp saiu."));
        const QJsonObject c = corpo(ultimo());
        QCOMPARE(c.value("imoveis").toArray().size(), 50);
        QVERIFY(!c.contains("id_contrato"));
        QCOMPARE(c.value("email").toString(), QStringLiteral("ana@exemplo.com"));
        // The 11 digits of "(11) 98765-4321" gain the country code 55 in front.
        QCOMPARE(c.value("whatsapp").toString(), QStringLiteral("5511987654321"));
        // O id que veio como número fica como o seu texto; o do proprietário não tem contrato.
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT id_acesso, papel, id_contrato FROM "
                                             "portal_acessos")),
            QStringLiteral("7001|locador|0"));
    }

    // O link que o programa diz mandado chega à caixa de e-mail, pelo canal escolhido.
    void linkMandadoChegaNaCaixa_data()
    {
        // Each row pairs a channel with the recipient expected in the simulator's mailbox.
        // WhatsApp messages land in the same mailbox, marked by a "WhatsApp " prefix before the
        // number.
        QTest::addColumn<QString>("papel");
        QTest::addColumn<QString>("enviar");
        QTest::addColumn<QString>("para");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("proprietário por e-mail") << "locador"
                                                 << "email"
                                                 << "ana@exemplo.com"
                                                 << "✅ Acesso criado e o link mandado por e-mail.";
        QTest::newRow("proprietário pelo WhatsApp") << "locador"
                                                    << "whatsapp"
                                                    << "WhatsApp 5511987654321"
                                                    << "✅ Acesso criado.\n📱 O WhatsApp saiu.";
    }
    void linkMandadoChegaNaCaixa()
    {
        QFETCH(QString, papel);
        QFETCH(QString, enviar);
        QFETCH(QString, para);
        QFETCH(QString, mensagem);
        // The mailbox belongs to the shared simulator, so the test counts from its present size
        // and does not assume that it starts empty.
        const qsizetype antes = m_sim->caixaDeEmail().size();
        const Desfecho d = criar(papel, 10, 5, enviar);
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        QCOMPARE(d.mensagem, mensagem);
        const QList<Simulador::Email> caixa = m_sim->caixaDeEmail();
        QCOMPARE(caixa.size(), antes + 1);
        QCOMPARE(caixa.last().para, para);
        QCOMPARE(caixa.last().assunto, QStringLiteral("O seu acesso ao portal do proprietário"));
        // The delivered text must contain the very link returned to the caller, so that what the
        // screen shows and what the person receives cannot differ.
        QVERIFY2(caixa.last().texto.contains(d.link), qPrintable(caixa.last().texto));
        QVERIFY(caixa.last().texto.startsWith(QStringLiteral("Olá, Ana Dona.")));
    }

    // Cases that the client can decide from local data alone. Person 99 and contract 77 do not
    // exist in the scene, and person 11 owns no property.
    void recusasAntesDoPedido_data()
    {
        QTest::addColumn<QString>("papel");
        QTest::addColumn<qint64>("pessoa");
        QTest::addColumn<qint64>("contrato");
        QTest::addColumn<QString>("enviar");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("sem celular válido")
            << "inquilino" << qint64(11) << qint64(5) << "whatsapp"
            << "Carla Inquilina não tem celular válido no cadastro (Pessoas).";
        QTest::newRow("sem e-mail") << "inquilino" << qint64(11) << qint64(5) << "email"
                                    << "Carla Inquilina não tem e-mail no cadastro (Pessoas).";
        QTest::newRow("sem pessoa") << "inquilino" << qint64(99) << qint64(5) << "nenhum"
                                    << "Pessoa não encontrada.";
        QTest::newRow("contrato sem imóvel") << "inquilino" << qint64(11) << qint64(77) << "nenhum"
                                             << "O contrato não tem imóvel.";
        QTest::newRow("não é dono") << "locador" << qint64(11) << qint64(0) << "nenhum"
                                    << "Esta pessoa não é proprietária de nenhum imóvel.";
    }
    void recusasAntesDoPedido()
    {
        QFETCH(QString, papel);
        QFETCH(qint64, pessoa);
        QFETCH(qint64, contrato);
        QFETCH(QString, enviar);
        QFETCH(QString, motivo);
        // Even a refusal made before any network use comes through the callback, once, with the
        // reason and without a link. A caller can therefore wait for the answer in the same way in
        // every one of these cases.
        const Desfecho d = criar(papel, pessoa, contrato, enviar);
        QCOMPARE(d.vezes, 1);
        QVERIFY(!d.ok);
        QCOMPARE(d.mensagem, motivo);
        QVERIFY(d.link.isEmpty());
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // The portal has already created the access when the local write fails. The result must be a
    // failure whose message says both things, because the access exists there but has no row here.
    void portalAceitaEAEscritaDaquiFalha()
    {
        // The trigger aborts each insertion into portal_acessos, and its text becomes the database
        // error that the message must quote.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON portal_acessos "
                                          "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END")));
        const Desfecho d = criar(QStringLiteral("inquilino"), 11, 5, QStringLiteral("nenhum"));
        QVERIFY(!d.ok);
        QVERIFY2(d.mensagem.startsWith(
                     QStringLiteral("O portal aceitou, mas não foi possível anotar aqui: "))
                && d.mensagem.contains(QStringLiteral("disco cheio")),
            qPrintable(d.mensagem));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM portal_acessos")).toInt(), 0);
    }

    // A 404 counts as success, since the portal has no such access left to revoke, and the local
    // row is marked too. After a 500 nothing is known to have changed, so the row must stay at 0.
    void revogar_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("revogado");
        QTest::newRow("204") << 204 << true << "1";
        QTest::newRow("404: o portal já não conhece") << 404 << true << "1";
        QTest::newRow("500") << 500 << false << "0";
    }
    void revogar()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        QFETCH(QString, revogado);
        // The slash in the id is there to exercise the escaping of the request path.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO portal_acessos (id_acesso, papel, "
                                          "id_pessoa) VALUES ('a/b', 'inquilino', 11)")));
        m_sim->roteirizar(QStringLiteral("/v1/portal/acessos/"),
            Simulador::Resposta::json({{QStringLiteral("erro"), QStringLiteral("x")}}, status));
        const Desfecho d = esperar(
            [](Chamados::Fim fim) { Chamados::revogarAcesso(QStringLiteral("a/b"), fim); });
        QCOMPARE(d.ok, ok);
        if (ok)
            QCOMPARE(d.mensagem, QStringLiteral("✅ Acesso revogado: o link não abre mais."));
        else
            QCOMPARE(d.mensagem, QStringLiteral("O servidor respondeu 500 (x)."));
        // O id vai como um pedaço só do caminho.
        QCOMPARE(ultimo().metodo, QByteArray("DELETE"));
        // The encoded form is compared because the decoded one would read "a/b" whether or not the
        // slash had been escaped. Unescaped, it would split the id into two path segments.
        QCOMPARE(ultimo().caminhoCodificado, QStringLiteral("/v1/portal/acessos/a%2Fb"));
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT revogado FROM portal_acessos")), revogado);
    }

    // O contrato encerrado leva os acessos do inquilino dele: revogados no
    // portal e aqui. O do locador e o de outro contrato ficam.
    void encerrarOContratoRevogaOAcessoDoInquilino()
    {
        // A second tenant with contract 6 serves as a control, beside the owner's access stored
        // with contract 0. Both must keep revogado at 0.
        QVERIFY(pessoa(12, QStringLiteral("Beto Outro")));
        QVERIFY(imovel(2, QStringLiteral("Casa 2"), 10));
        QVERIFY(contrato(6, 2, 12));
        QVERIFY(criar(QStringLiteral("inquilino"), 11, 5, QStringLiteral("nenhum")).ok);
        QVERIFY(criar(QStringLiteral("inquilino"), 12, 6, QStringLiteral("nenhum")).ok);
        QVERIFY(criar(QStringLiteral("locador"), 10, 0, QStringLiteral("nenhum")).ok);
        // The three creations above also made requests. Clearing them lets the later count of 1
        // refer to the closing alone.
        m_sim->limparPedidos();
        // The registration has to come before the closing, since it is what ties the portal
        // accesses to the end of a contract.
        Chamados::registrarNosContratos();
        QString erro;
        const bool encerrou = Rescisao::encerrar(5, QDate(2025, 3, 31), &erro);
        // Removed before the result is checked: QVERIFY2 leaves the function on failure, and the
        // registration would then remain for the tests that follow.
        ContratosExtensoes::limparRegistros();
        QVERIFY2(encerrou, qPrintable(erro));
        const QString doContrato = Apoio::texto(
            QStringLiteral("SELECT id_acesso FROM portal_acessos WHERE id_contrato = 5"));
        // The revocation goes through the portal and may finish after encerrar() has returned, so
        // the rows are polled for up to 30 seconds. Only the row of contract 5 may change to 1.
        QTRY_COMPARE_WITH_TIMEOUT(
            Apoio::texto(QStringLiteral("SELECT id_contrato, papel, revogado FROM portal_acessos "
                                        "ORDER BY id_contrato, papel")),
            QStringLiteral("0|locador|0\n5|inquilino|1\n6|inquilino|0"), 30000);
        QCOMPARE(m_sim->pedidos().size(), 1);
        QCOMPARE(ultimo().metodo, QByteArray("DELETE"));
        QCOMPARE(ultimo().caminho, QStringLiteral("/v1/portal/acessos/") + doContrato);
        // Looks at the simulator's own state as well, which shows that the request took effect
        // there and was not merely sent.
        QVERIFY(m_sim->estado()
                    .value(QStringLiteral("portal.acessos"))
                    .toMap()
                    .value(doContrato)
                    .toMap()
                    .value(QStringLiteral("revogado"))
                    .toBool());
    }

    // Percent-encoding leaves dots as they are, so ".." would survive it and mean the parent path:
    // "/v1/portal/acessos/.." resolves to "/v1/portal/". The id must be refused before any request
    // is made.
    void idInseguroNaoViraCaminho()
    {
        const Desfecho d = esperar(
            [](Chamados::Fim fim) { Chamados::revogarAcesso(QStringLiteral(".."), fim); });
        QVERIFY(!d.ok);
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // The situation sent to the portal is derived from two local fields. An open ticket with a
    // pending authorisation becomes 'aguardando_locador', and once answered it becomes
    // 'em_analise'. A concluded ticket stays 'concluido' even if the authorisation is still
    // pending.
    void andamentoDoChamado_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("autorizacao");
        QTest::addColumn<QString>("agendado");
        QTest::addColumn<QString>("enviada");
        QTest::addColumn<QString>("dia");
        QTest::newRow("esperando o locador") << "aberto"
                                             << "pendente"
                                             << ""
                                             << "aguardando_locador"
                                             << "";
        QTest::newRow("locador respondeu") << "aberto"
                                           << "autorizo"
                                           << ""
                                           << "em_analise"
                                           << "";
        QTest::newRow("agendado sem dia") << "agendado"
                                          << ""
                                          << ""
                                          << "agendado"
                                          << "";
        QTest::newRow("agendado com dia") << "agendado"
                                          << ""
                                          << "2025-03-14"
                                          << "agendado"
                                          << "2025-03-14";
        QTest::newRow("concluído") << "concluido"
                                   << "pendente"
                                   << ""
                                   << "concluido"
                                   << "";
    }
    void andamentoDoChamado()
    {
        QFETCH(QString, situacao);
        QFETCH(QString, autorizacao);
        QFETCH(QString, agendado);
        QFETCH(QString, enviada);
        QFETCH(QString, dia);
        const qint64 id = chamadoNoPortal(QStringLiteral("pc1"), autorizacao);
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE chamados SET situacao = ?, agendado_para = ? "
                                          "WHERE id = ?"),
            {situacao, agendado, id}));
        // A message of 400 characters is sent to show the cut at 300, checked below.
        const Desfecho d = esperar([id](Chamados::Fim fim) {
            Chamados::enviarAndamento(id, QString(400, QLatin1Char('m')), fim);
        });
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        QCOMPARE(d.mensagem,
            QStringLiteral("O inquilino já vê o andamento no portal.\n📱 O WhatsApp saiu."));
        const QJsonObject c = corpo(ultimo());
        QCOMPARE(ultimo().caminho, QStringLiteral("/v1/portal/chamados/pc1"));
        QCOMPARE(c.value("situacao").toString(), enviada);
        QCOMPARE(c.value("avisar").toBool(), true);
        QCOMPARE(c.value("agendado_para").toString(), dia);
        // Reading an absent key also gives an empty string, so the comparison above cannot tell a
        // missing date from an empty one. This line requires the key itself to be absent when
        // there is no day.
        QCOMPARE(c.contains("agendado_para"), !dia.isEmpty());
        QCOMPARE(c.value("mensagem").toString().size(), 300);
        // After the portal accepts, the local row remembers the situation as it was sent, not the
        // one stored in the ticket.
        QCOMPARE(
            Apoio::valor(QStringLiteral("SELECT ultima_situacao FROM chamados_portal")).toString(),
            enviada);
    }

    // A ticket without a row in chamados_portal is a normal case and not an error: the answer is
    // ok with an empty message, and nothing is sent.
    void andamentoForaDoPortalNaoVai()
    {
        const qint64 id = chamado(1, 5);
        const Desfecho d
            = esperar([id](Chamados::Fim fim) { Chamados::enviarAndamento(id, QString(), fim); });
        QCOMPARE(d.vezes, 1);
        QVERIFY(d.ok);
        QVERIFY(d.mensagem.isEmpty());
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // O que não se lê não vira "não veio do portal" nem uma situação inventada:
    // nada vai ao portal e o motivo volta.
    void andamentoQueNaoSeLe_data()
    {
        // Each row breaks the schema so that one of the two reads fails: renaming the table stops
        // the portal lookup, and renaming a column stops the reading of the ticket itself.
        QTest::addColumn<QString>("quebra");
        QTest::addColumn<QString>("dito");
        QTest::newRow("o portal do chamado") << "ALTER TABLE chamados_portal RENAME TO fora"
                                             << "Não foi possível ler se o chamado veio do portal";
        QTest::newRow("o chamado")
            << "ALTER TABLE chamados RENAME COLUMN competencia_desconto TO fora"
            << "Não foi possível ler o chamado";
    }
    void andamentoQueNaoSeLe()
    {
        QFETCH(QString, quebra);
        QFETCH(QString, dito);
        const qint64 id = chamadoNoPortal(QStringLiteral("pc1"));
        // The break comes after the ticket is made, because the helper has to write to these same
        // tables.
        QVERIFY(Apoio::sql(quebra));
        const Desfecho d
            = esperar([id](Chamados::Fim fim) { Chamados::enviarAndamento(id, QString(), fim); });
        QCOMPARE(d.vezes, 1);
        // This is the difference from a ticket that is not in the portal: there the lookup works
        // and finds nothing, which is ok; here the lookup itself fails, which must not be taken
        // for the same answer.
        QVERIFY(!d.ok);
        QVERIFY2(d.mensagem.startsWith(dito), qPrintable(d.mensagem));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // Follows one ticket through a refused request, an accepted one and its local traces, then
    // tries a ticket that the portal does not know. The steps depend on each other, so their order
    // matters.
    void pedirAutorizacaoAoLocador()
    {
        const qint64 id = chamadoNoPortal(QStringLiteral("pc7"));
        // Leaves an old refusal with a comment in the row, so that the later check can show that a
        // new request returns it to 'pendente' and empties the comment.
        QVERIFY(
            Apoio::sql(QStringLiteral("UPDATE chamados_portal SET autorizacao = 'nao_autorizo', "
                                      "autorizacao_comentario = 'caro' WHERE id_chamado = ?"),
                {id}));
        // Sem o acesso do proprietário, o portal recusa.
        Desfecho d = esperar([id](Chamados::Fim fim) {
            Chamados::pedirAutorizacao(id, 10, QStringLiteral("Troca do cano"), 100,
                QStringLiteral("Seu Zé"), QStringLiteral("proprietario"), QStringLiteral("email"),
                fim);
        });
        QVERIFY(!d.ok);
        QCOMPARE(d.mensagem,
            QStringLiteral("O proprietário ainda não tem acesso ao portal com este imóvel. Dê o "
                           "acesso a ele primeiro (Chamados → Portal...)."));
        // Gives the owner an access that covers property 1, which is what the portal lacked in the
        // attempt above. From here the request can be accepted.
        QVERIFY(criar(QStringLiteral("locador"), 10, 0, QStringLiteral("nenhum")).ok);

        // 0,125 no campo do orçamento são 13 centavos.
        const qint64 centavos = Dinheiro::deReais(0.125);
        // 0.125 has an exact binary form, so 12.5 cents is a true tie: it goes up to 13, where
        // rounding to the even neighbour would give 12.
        QCOMPARE(centavos, qint64(13));
        d = esperar([id, centavos](Chamados::Fim fim) {
            // The description of 700 characters and the provider's name of 90 exceed the limits on
            // purpose; the request must carry 600 and 80.
            Chamados::pedirAutorizacao(id, 10, QString(700, QLatin1Char('d')), centavos,
                QString(90, QLatin1Char('p')), QStringLiteral("proprietario"),
                QStringLiteral("os_dois"), fim);
        });
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        QCOMPARE(d.mensagem,
            QStringLiteral("✅ Pedido mandado: o locador recebe o aviso e responde no portal.\n📱 O "
                           "WhatsApp saiu."));
        const QJsonObject c = corpo(ultimo());
        QCOMPARE(ultimo().caminho, QStringLiteral("/v1/portal/chamados/pc7/autorizacao"));
        QCOMPARE(c.value("valor_centavos").toInteger(), 13);
        // The two sides use different words: the 'proprietario' passed by the caller travels as
        // 'locador'.
        QCOMPARE(c.value("quem_paga").toString(), QStringLiteral("locador"));
        QCOMPARE(c.value("descricao").toString().size(), 600);
        QCOMPARE(c.value("prestador").toString().size(), 80);
        QCOMPARE(c.value("id_pessoa_locador").toInteger(), 10);
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT id_autorizacao, autorizacao, "
                                             "autorizacao_comentario FROM chamados_portal")),
            QStringLiteral("1|pendente|"));
        // An accepted request also adds an entry to the ticket's history, and it must be the last
        // one.
        QCOMPARE(Chamados::andamento(id, OkExigido(), nullptr).last().texto,
            QStringLiteral("Pedida a autorização do conserto ao locador pelo portal."));

        // Um chamado que não veio do portal não tem a quem pedir.
        const qint64 daqui = chamado(1, 5);
        // Requests from the earlier steps are still recorded, so the list is emptied before
        // checking that this call sends nothing.
        m_sim->limparPedidos();
        d = esperar([daqui](Chamados::Fim fim) {
            Chamados::pedirAutorizacao(daqui, 10, QStringLiteral("x"), 100, QString(),
                QStringLiteral("inquilino"), QStringLiteral("email"), fim);
        });
        QCOMPARE(d.mensagem,
            QStringLiteral("Este chamado não está no portal (não foi aberto pelo inquilino lá)."));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // Two failures on the same ticket: an answer whose error code matters more than its status,
    // and a connection that drops before any answer.
    void respostaJaDadaEConexaoQueCai()
    {
        const qint64 id = chamadoNoPortal(QStringLiteral("pc8"));
        // The status is 404, which has a text of its own, so the message expected below appears
        // only if the code in the body is looked at first.
        m_sim->roteirizar(QStringLiteral("/v1/portal/chamados/"),
            Simulador::Resposta::json(
                {{QStringLiteral("erro"), QStringLiteral("ja_respondida")}}, 404));
        Desfecho d = esperar([id](Chamados::Fim fim) {
            Chamados::pedirAutorizacao(id, 10, QStringLiteral("x"), 100, QString(),
                QStringLiteral("inquilino"), QStringLiteral("email"), fim);
        });
        QCOMPARE(d.mensagem, QStringLiteral("O locador já respondeu este pedido."));
        Simulador::Resposta caiu;
        caiu.falha = Simulador::Falha::DerrubarConexao;
        m_sim->roteirizar(QStringLiteral("/v1/portal/chamados/"), caiu, -1);
        d = esperar([id](Chamados::Fim fim) { Chamados::enviarAndamento(id, QString(), fim); });
        // The script is cleared before the checks, since a failing check leaves the function and
        // the dropped connection would otherwise stay set in the shared simulator.
        m_sim->limparRoteiro();
        QVERIFY(!d.ok);
        QVERIFY2(d.mensagem.startsWith(QStringLiteral("Sem conexão com o servidor do Vindara (")),
            qPrintable(d.mensagem));
        // Without an answer from the portal, the local row keeps the last confirmed situation.
        QCOMPARE(
            Apoio::valor(QStringLiteral("SELECT ultima_situacao FROM chamados_portal")).toString(),
            QStringLiteral("recebido"));
    }

    // The rows fix the order of the decisions: a known error code wins over the status, then the
    // status chooses the text, and the rest fall into the general form with the number. Status 0
    // stands for no HTTP answer at all.
    void mensagemErro_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("texto");
        QTest::newRow("sem conexão")
            << 0 << "{}"
            << "Connection refused"
            << "Sem conexão com o servidor do Vindara (Connection refused). Confira a internet e "
               "tente de novo.";
        QTest::newRow("sem conexão, sem texto") << 0 << "{}"
                                                << ""
                                                << "Sem conexão com o servidor do Vindara. "
                                                   "Confira a internet e tente de novo.";
        QTest::newRow("código antes do status") << 404 << R"({"erro":"ja_respondida"})"
                                                << ""
                                                << "O locador já respondeu este pedido.";
        QTest::newRow("limite de acessos")
            << 429 << R"({"erro":"acessos_demais"})"
            << ""
            << "O limite de acessos ao portal foi atingido. Revogue os que não são mais usados.";
        QTest::newRow("503") << 503 << "{}"
                             << ""
                             << "O portal ainda não está pronto no servidor (falta instalar o "
                                "endereço https://portal.exemplo).";
        QTest::newRow("não configurado") << 400 << R"({"erro":"portal_nao_configurado"})"
                                         << ""
                                         << "O portal ainda não está pronto no servidor (falta "
                                            "instalar o endereço https://portal.exemplo).";
        QTest::newRow("404")
            << 404 << R"({"erro":"x"})"
            << ""
            << "O portal ainda não está no servidor (ou o chamado/acesso não existe mais lá).";
        // For refused data the detail comes from 'campo' in this row and from 'mensagem' in the
        // next, so either key is enough to tell the user what was rejected.
        QTest::newRow("campo") << 422 << R"({"erro":"dados_invalidos","campo":"email"})"
                               << ""
                               << "O servidor recusou algum dado: email";
        QTest::newRow("mensagem") << 422 << R"({"erro":"dados_invalidos","mensagem":"nome longo"})"
                                  << ""
                                  << "O servidor recusou algum dado: nome longo";
        QTest::newRow("sem token") << 401 << R"({"erro":"token_ausente"})"
                                   << ""
                                   << "O servidor respondeu 401 (token_ausente).";
        // With no code in the body, the network error text takes its place inside the parentheses.
        QTest::newRow("500 sem código") << 500 << "{}"
                                        << "Internal Server Error"
                                        << "O servidor respondeu 500 (Internal Server Error).";
    }
    void mensagemErro()
    {
        QFETCH(int, status);
        QFETCH(QString, json);
        QFETCH(QString, erro);
        QFETCH(QString, texto);
        // Set before the call because some of the messages quote this address. It ends in a slash
        // while the expected texts do not, so the slash has to be removed.
        qputenv("VINDARA_PORTAL_URL", "https://portal.exemplo/");
        QCOMPARE(
            Chamados::mensagemErro(status, QJsonDocument::fromJson(json.toUtf8()).object(), erro),
            texto);
    }

    // The server may report the delivery as plain text or as an object with a 'status' field, and
    // both shapes must be understood. An empty or absent value gives an empty line, so that
    // nothing is added to the message.
    void entregaDoWhatsApp_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("linha");
        QTest::newRow("vazio") << R"({"v":""})"
                               << "";
        QTest::newRow("sem valor") << R"({})"
                                   << "";
        QTest::newRow("enviado") << R"({"v":"enviado"})"
                                 << "📱 O WhatsApp saiu.";
        QTest::newRow("objeto")
            << R"({"v":{"status":"sem_whatsapp"}})"
            << "(Sem WhatsApp: a pessoa não tem celular no acesso do portal; só o e-mail.)";
        QTest::newRow("limite")
            << R"({"v":"limite"})"
            << "⚠️ O WhatsApp não saiu: o limite de mensagens das primeiras 24 "
               "h foi atingido. Tente de novo amanhã (o e-mail saiu normalmente).";
        // A value without a text of its own gets the general warning, so a failed delivery is not
        // passed over in silence.
        QTest::newRow("outro")
            << R"({"v":"falhou"})"
            << "⚠️ O WhatsApp não saiu (o servidor tentou e não conseguiu). O "
               "e-mail e o portal seguem normalmente.";
    }
    void entregaDoWhatsApp()
    {
        QFETCH(QString, json);
        QFETCH(QString, linha);
        // The value is wrapped under "v" so that a row can also express its absence: with {} the
        // lookup gives an undefined QJsonValue.
        QCOMPARE(Chamados::textoEntregaWhatsApp(
                     QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("v"))),
            linha);
    }
};

int main(int argc, char** argv)
{
    // Os horários do portal com o fuso fixo daqui, -03:00.
    qputenv("TZ", "America/Sao_Paulo");
    // Created after the time zone is set, so that dates are not converted with another zone first,
    // and before the tests, which need an application object for the event loop behind the
    // callbacks.
    QCoreApplication app(argc, argv);
    TstChamadosPortal t;
    // qExec returns the number of failed tests, so the process ends with zero only when none
    // failed.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_chamados_portal.moc"
