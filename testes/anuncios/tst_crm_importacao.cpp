/*
 * Runs Crm::importarDoSite against a local HTTP simulator and a fresh test database, and checks
 * the rows, the stored position crm_site_seq, the summary message and the requests that the
 * simulator recorded. A case either scripts the raw answer of /v1/interessados or puts people in
 * the simulator's queue, then waits for the import's callback. The simulator lives for the whole
 * run while the database is rebuilt for each test, so the setup clears the queues and the teardown
 * lets a running import end before the database goes. One rule ties the cases together: the
 * position moves only with a page that was written, and that position is what the POST sends back
 * as ate_seq.
 */
#include "Apoio.h"
#include "ApoioAnuncios.h"
#include "CfgApp.h"
#include "Crm.h"
#include "OkExigido.h"
#include "RotasInteressados.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace ApoioAnuncios;

namespace {

// What the import's callback delivered. novos starts at -1 so that a callback that never came
// can't be taken for an import that brought nobody.
struct Fim
{
    bool chegou = false;
    bool ok = false;
    int novos = -1;
    QString mensagem;
};

// Serves both as the simulator's queue key and as the token the import presents ("Bearer
// tk-anuncios"), so whatever is queued under it is what the import receives.
const QString fila = QStringLiteral("tk-anuncios");

// An empty id leaves the key out of the map instead of sending an empty one. The callers here all
// pass an empty id, and duasPaginas still counts 150 distinct id_servidor values, so those ids
// have to come from the queue's side.
QVariantMap lead(const QString& id, const QString& nome)
{
    QVariantMap m{{QStringLiteral("nome"), nome},
        {QStringLiteral("celular"), QStringLiteral("(48) 99999-0001")},
        {QStringLiteral("tipo"), QStringLiteral("procura")}};
    if (!id.isEmpty())
        m.insert(QStringLiteral("id"), id);
    return m;
}

// The body is built from a QJsonObject so that each value keeps its JSON type: 7 goes out as a
// number and "7" as text, a difference the id tests depend on.
Simulador::Resposta pagina(const QJsonObject& o)
{
    return Simulador::Resposta::texto(QJsonDocument(o).toJson(), 200, "application/json");
}

} // namespace

// A vinda dos interessados do site contra o simulador: a sequência, o que
// chega de cada um, as páginas, as falhas e a página que não grava.
class TstCrmImportacao : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Rebuilt in init and dropped in cleanup, so no rows or settings pass from one test, or one
    // data row, to the next.
    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Turns the asynchronous import into a plain call. If the wait gives up, the returned struct
    // still holds its defaults, with ok false, and the caller's check on ok fails.
    Fim importar()
    {
        // Shared with the callback, which keeps its own reference: a callback that fires after the
        // wait has given up still writes to live memory and not to a stack frame that is gone.
        auto f = std::make_shared<Fim>();
        Crm::importarDoSite([f](bool ok, int novos, const QString& m) {
            f->chegou = true;
            f->ok = ok;
            f->novos = novos;
            f->mensagem = m;
        });
        Apoio::esperar([f] { return f->chegou; }, 30000);
        return *f;
    }
    // Uma página servida pelo roteiro e a busca até o fim, que tem que dar certo.
    Fim importarPagina(const QJsonObject& o)
    {
        m_sim->roteirizar(QStringLiteral("/v1/interessados"), pagina(o));
        const Fim f = importar();
        // Only logs the reason. QVERIFY expands to a bare return, which doesn't fit a function
        // that returns a value, so the check on ok stays with each caller.
        if (!f.ok)
            qWarning().noquote() << f.mensagem;
        return f;
    }
    // The page request and the confirmation share one path, so the method is what tells them
    // apart. The recorded order is kept, which lets duasPaginas read index 1 as the request for
    // the second page.
    QList<Simulador::Pedido> pedidos(const QByteArray& metodo)
    {
        QList<Simulador::Pedido> r;
        for (const auto& p : m_sim->pedidosEm(QStringLiteral("/v1/interessados")))
            if (p.metodo == metodo)
                r << p;
        return r;
    }
    // A NULL result becomes 0 through toInt, so an aggregate such as MAX over no rows reads the
    // same as a true zero.
    static int contar(const QString& sql, const QVariantList& v = {})
    {
        return Apoio::valor(sql, v).toInt();
    }

private slots:
    // Runs once. When a check fails here, Qt Test skips the test functions, which is why they can
    // dereference m_sim without looking.
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }
    // Runs before each test and each data row. The database has to be open before apontar receives
    // it together with the simulator.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        apontar(*m_banco, *m_sim);
        // The simulator outlives the test, so its queues and its sequence counters are both
        // dropped. With old counters kept, duasPaginas could not expect its 150 people to end at
        // position 150.
        m_sim->estado().remove(QStringLiteral("interessados.filas"));
        m_sim->estado().remove(QStringLiteral("interessados.seqs"));
    }
    void cleanup()
    {
        // An import still in flight, for instance after a test stopped halfway, would come back to
        // a database that no longer exists. The reset below must therefore come after this wait.
        QTRY_VERIFY(!Crm::importando());
        // Scripted answers that were not used up would otherwise be served to the next test.
        m_sim->limparRoteiro();
        m_banco.reset();
    }

    // With no position stored and nothing queued, the request must ask for what comes after 0, in
    // pages of 100, and carry the token. An empty answer counts as success and has its own
    // message.
    void primeiraBuscaComecaDoZero()
    {
        const Fim f = importar();
        QVERIFY(f.ok);
        QCOMPARE(f.novos, 0);
        QCOMPARE(f.mensagem, QStringLiteral("Nenhum interessado novo do site."));
        const auto gets = pedidos("GET");
        QCOMPARE(gets.size(), 1);
        QCOMPARE(gets[0].consulta.queryItemValue(QStringLiteral("depois")), QStringLiteral("0"));
        QCOMPARE(gets[0].consulta.queryItemValue(QStringLiteral("limite")), QStringLiteral("100"));
        QCOMPARE(gets[0].cabecalho("Authorization"), QByteArray("Bearer tk-anuncios"));
    }

    // Sends a bare request with no Authorization header. The 401 shows that the simulator does
    // check the token, so the imports that succeed in the other tests prove that it was sent.
    void semTokenOSiteRecusa()
    {
        QNetworkAccessManager rede;
        QNetworkReply* r = rede.get(
            QNetworkRequest(QUrl(m_sim->url() + QStringLiteral("/v1/interessados?depois=0"))));
        QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 30000);
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        r->deleteLater();
    }

    // antes is the position stored before the import (empty means none is stored) and depois is
    // the one expected after it. novos counts the people written, which can differ from the number
    // of entries in the page.
    void sequencia_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("depois");
        QTest::addColumn<int>("novos");
        // The first entry jumps from 0 to 7 and is accepted, so gaps in the sequence are normal.
        // The id 8 comes as a number between two texts.
        QTest::newRow("7, 8 e 9")
            << QString()
            << QByteArray(R"({"interessados":[{"id":"a","seq":7,"nome":"A"},{"id":8,"seq":8,
               "nome":"B"},{"id":"c","seq":9,"nome":"C"}],"ultima_seq":9,"mais":false})")
            << QStringLiteral("9") << 3;
        // Só o que veio move a posição: o "ultima_seq" da resposta não.
        QTest::newRow("vazia com 12")
            << QStringLiteral("3") << QByteArray(R"({"interessados":[],"ultima_seq":12})")
            << QStringLiteral("3") << 0;
        // 9.2e18 still fits in a qint64, whose limit is about 9.22e18, so the type's range alone
        // would not stop it. The position follows the entry's own seq and goes from 5 to 6.
        QTest::newRow("ultima_seq absurda")
            << QStringLiteral("5") << QByteArray(R"({"interessados":[{"id":"a","seq":6,"nome":"A"}],
               "ultima_seq":9.2e18})")
            << QStringLiteral("6") << 1;
        // If 2^53 became the position, the next request would ask only for what comes after it and
        // the entry with seq 1 would be lost for good. The entry S is refused, T is written, and
        // the position ends at 1.
        QTest::newRow("seq 2^53 não esconde o que vem depois")
            << QString()
            << QByteArray(R"({"interessados":[{"id":"s","seq":9007199254740992,"nome":"S"},
               {"id":"t","seq":1,"nome":"T"}]})")
            << QStringLiteral("1") << 1;
        // The entry with seq 11 is below the stored 50 and is still written, because its id is
        // new. The position stays at the larger of the two, 50.
        QTest::newRow("nunca desce")
            << QStringLiteral("50")
            << QByteArray(R"({"interessados":[{"id":"x","seq":11,"nome":"X"}],"ultima_seq":10})")
            << QStringLiteral("50") << 1;
        // An entry without an id is not written, yet its seq 20 moves the position. Otherwise the
        // same entry would be asked for again at each import.
        QTest::newRow("sem id") << QString()
                                << QByteArray(R"({"interessados":[{"seq":20,"nome":"Sem id"}],
                                   "ultima_seq":4})")
                                << QStringLiteral("20") << 0;
        // O texto "8" já gravado; o mesmo id na mesma página, uma vez só.
        QTest::newRow("repetido")
            << QString()
            << QByteArray(R"({"interessados":[{"id":"8","seq":1,"nome":"De novo"},{"id":"n",
               "seq":2,"nome":"N"},{"id":"n","seq":3,"nome":"N"}],"ultima_seq":3})")
            << QStringLiteral("3") << 1;
    }
    // Checks four things that have to agree after one page: the summary, the stored position, the
    // rows with their activities, and the number confirmed to the site.
    void sequencia()
    {
        QFETCH(QString, antes);
        QFETCH(QByteArray, resposta);
        if (!antes.isEmpty())
            QVERIFY(CfgApp::gravar(QStringLiteral("crm_site_seq"), antes));
        // Filled in for each row but saved only for "repetido". It is saved without an origin from
        // the site, so the count on origem = 'site' below sees only what the import wrote: 1 in
        // that row, not 2.
        Crm::Interessado conhecido;
        conhecido.nome = QStringLiteral("Já veio");
        conhecido.idServidor = QStringLiteral("8");
        if (QTest::currentDataTag() == QLatin1String("repetido"))
            QVERIFY(Crm::salvar(conhecido) > 0);
        m_sim->roteirizar(QStringLiteral("/v1/interessados"),
            Simulador::Resposta::texto(resposta, 200, "application/json"));
        const Fim f = importar();
        QVERIFY2(f.ok, qPrintable(f.mensagem));
        QTEST(f.novos, "novos");
        QTEST(Apoio::cfg(QStringLiteral("crm_site_seq")), "depois");
        QCOMPARE(
            contar(QStringLiteral("SELECT COUNT(*) FROM crm_interessados WHERE origem = 'site'")),
            f.novos);
        // Each person imported gets exactly one activity. An entry that was refused or repeated
        // leaves none behind.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM crm_atividades")), f.novos);
        // The confirmation goes out even when nobody new came: in "vazia com 12" the POST carries
        // 3, the stored position, and not the 12 that the answer announced.
        const auto posts = pedidos("POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(posts[0].corpo).object().value("ate_seq").toInteger(),
            Apoio::cfg(QStringLiteral("crm_site_seq")).toLongLong());
        // A procura pelo id do site é uma busca no índice.
        QVERIFY(Apoio::texto(QStringLiteral("EXPLAIN QUERY PLAN SELECT 1 FROM crm_interessados "
                                            "WHERE id_servidor = ? LIMIT 1"),
            {QStringLiteral("x")})
                    .contains(QLatin1String("crm_interessados_servidor")));
    }

    // Two people with opposite content: p1 brings a full search profile, p2 brings only the number
    // of a property, and its profile has to be filled in from that property and its ad.
    void oQueChegaDeCadaUm()
    {
        QVERIFY(imovel(5, QStringLiteral("casa"), QStringLiteral("Trindade")));
        // The ad offers both rent and sale, which is where p2's negocio "ambos" comes from further
        // down.
        QVERIFY(Apoio::sql(QStringLiteral(
            "INSERT INTO anuncios (id_imovel, negocio) VALUES (5, 'aluguel_venda')")));
        // The values vary in form on purpose: valor_min and id_imovel come as text, valor_max as a
        // number, and contato_preferido as null in one entry and as an empty text in the other.
        const QByteArray resposta = R"({"interessados":[
            {"id":"p1","seq":1,"nome":" Ana  Souza ","email":"ana@x.com.br","contato_preferido":null,
             "consentimento_em":"2026-03-04T13:20:30.250Z","tipo":"procura","mensagem":"Tem pátio?",
             "perfil":{"negocio":"ambos","tipos":["casa","sobrado"],"cidade":"Florianópolis","uf":"sc",
                       "bairros":["Centro","Trindade"],"valor_min":"1000.5","valor_max":2500,
                       "quartos":2,"vagas":1}},
            {"id":"p2","seq":2,"nome":"Beto","contato_preferido":"","id_imovel":"5",
             "codigo_anuncio":"AB12","consentimento_em":"2026-03-04T10:00:00"}
            ],"ultima_seq":2})";
        m_sim->roteirizar(QStringLiteral("/v1/interessados"),
            Simulador::Resposta::texto(resposta, 200, "application/json"));
        const Fim f = importar();
        QVERIFY2(f.ok, qPrintable(f.mensagem));
        QCOMPARE(f.novos, 2);
        QCOMPARE(f.mensagem, QStringLiteral("2 interessado(s) novo(s) do site."));
        // Keyed by the site's id, so the checks don't depend on the order in which the list comes.
        QHash<QString, Crm::Interessado> porId;
        for (const auto& i : Crm::listar(QString(), QString(), false, OkExigido()))
            porId.insert(i.idServidor, i);
        const Crm::Interessado a = porId.value(QStringLiteral("p1"));
        // The outer spaces are dropped and the double space inside becomes one.
        QCOMPARE(a.nome, QStringLiteral("Ana Souza"));
        QCOMPARE(a.origem, QStringLiteral("site"));
        // A null preference becomes "whatsapp", while p2's empty text stays empty: null and empty
        // are two different answers.
        QCOMPARE(a.contatoPreferido, QStringLiteral("whatsapp"));
        QCOMPARE(a.negocio, QStringLiteral("aluguel")); // "ambos" do site é aluguel
        QCOMPARE(a.tipos, (QStringList{"casa", "sobrado"}));
        QCOMPARE(a.bairros, QStringLiteral("Centro, Trindade"));
        QCOMPARE(a.uf, QStringLiteral("SC"));
        // Amounts are kept in cents: the text "1000.5" becomes 100050 and the number 2500 becomes
        // 250000.
        QCOMPARE(a.valorMin, qint64(100050));
        QCOMPARE(a.valorMax, qint64(250000));
        QCOMPARE(a.quartos, 2);
        // The Z marks UTC, so the instant is the same whatever the machine's time zone, and the
        // 250 milliseconds sent are dropped.
        QCOMPARE(a.consentimentoEm,
            QDateTime(QDate(2026, 3, 4), QTime(13, 20, 30), Qt::UTC).toLocalTime());
        QCOMPARE(a.consentimentoTexto, Crm::consentimentoDoSite);
        // value(0) gives an empty activity when the history has none, so a missing record fails as
        // a wrong description instead of stopping the program.
        QCOMPARE(Crm::historico(a.id, OkExigido()).value(0).descricao,
            QStringLiteral("Pelo site: \"Procuro um imóvel\".\nMensagem: Tem pátio?"));

        const Crm::Interessado b = porId.value(QStringLiteral("p2"));
        QCOMPARE(b.contatoPreferido, QString());
        // The text "5" is read as the property's number. The type, district, city and state
        // checked next come from property 5, since p2 sent no profile.
        QCOMPARE(b.idImovelInteresse, qint64(5));
        QCOMPARE(b.negocio, QStringLiteral("ambos"));
        QCOMPARE(b.tipos, QStringList{QStringLiteral("casa")});
        QCOMPARE(b.bairros, QStringLiteral("Trindade"));
        QCOMPARE(b.cidade, QStringLiteral("Florianópolis"));
        QCOMPARE(b.uf, QStringLiteral("SC"));
        const auto h = Crm::historico(b.id, OkExigido());
        // p2 sent no message, so the description ends at the ad's code and has no "Mensagem" line.
        QCOMPARE(h.value(0).descricao, QStringLiteral("Pelo site: \"Tenho interesse\" no AB12."));
        QCOMPARE(h.value(0).idImovel, qint64(5));
        // The contact is recorded as already done, so it isn't left pending.
        QVERIFY(h.value(0).feito);
    }

    // Como o site manda: o número 7 e o texto "7" são dois; o sem id e o de id
    // que não cabe são contados e ditos; cada campo no tamanho da coluna e o
    // contato preferido só um dos códigos.
    void idsECamposComoVem()
    {
        // Far beyond the room of both fields that use it, which are treated differently: the
        // e-mail is left out whole, since a shortened address would be another address, while the
        // message is cut.
        const QString enorme(1000000, QLatin1Char('a'));
        // Six entries, four of them written: the number 7, the text "7", "grande" and "tel". The
        // one without an id and the one whose id has 41 characters are refused.
        QJsonArray lista{QJsonObject{{"id", 7}, {"seq", 1}, {"nome", "Número"}},
            QJsonObject{{"id", "7"}, {"seq", 2}, {"nome", "Texto"}},
            QJsonObject{{"seq", 3}, {"nome", "Sem id"}},
            QJsonObject{{"id", QString(41, QLatin1Char('x'))}, {"seq", 4}, {"nome", "Id longo"}},
            QJsonObject{{"id", "grande"}, {"seq", 5}, {"nome", QString(300, QLatin1Char('N'))},
                {"email", enorme + QStringLiteral("@x.com")}, {"celular", QString(40, '9')},
                {"contato_preferido", "whatsapp'; DELETE FROM pessoas;--"}, {"mensagem", enorme}},
            QJsonObject{
                {"id", "tel"}, {"seq", 6}, {"nome", "Tel"}, {"contato_preferido", "telefone"}}};
        const Fim f = importarPagina(QJsonObject{{"interessados", lista}, {"ultima_seq", 6}});
        QVERIFY(f.ok);
        QCOMPARE(f.novos, 4);
        // The last count is of people and not of fields: "grande" arrives with five values that
        // don't fit or don't match and still counts as 1.
        QCOMPARE(f.mensagem,
            QStringLiteral("4 interessado(s) novo(s) do site. 2 chegaram sem identificação (ou "
                           "com uma que não cabe) e não foram gravados. Em 1, algum campo veio "
                           "maior que o espaço dele (ou fora dos valores) e ficou cortado ou de "
                           "fora."));
        QHash<QString, Crm::Interessado> porId;
        for (const auto& i : Crm::listar(QString(), QString(), false, OkExigido()))
            porId.insert(i.idServidor, i);
        // A numeric id is stored with a "#" in front, which keeps it apart from the text "7".
        QCOMPARE(porId.value(QStringLiteral("#7")).nome, QStringLiteral("Número"));
        QCOMPARE(porId.value(QStringLiteral("7")).nome, QStringLiteral("Texto"));
        const Crm::Interessado g = porId.value(QStringLiteral("grande"));
        QCOMPARE(g.nome, QString(120, QLatin1Char('N')));
        QCOMPARE(g.email, QString());
        QCOMPARE(g.celular.size(), 25);
        // A value outside the known codes becomes empty. It doesn't fall back to "whatsapp", which
        // is what a null gives.
        QCOMPARE(g.contatoPreferido, QString());
        // The 4000 characters cover the whole description, including the fixed opening words that
        // come before the message.
        QCOMPARE(Crm::historico(g.id, OkExigido()).value(0).descricao.size(), 4000);
        QCOMPARE(porId.value(QStringLiteral("tel")).contatoPreferido, QStringLiteral("telefone"));
        // "grande" was the only one to send an e-mail, so a maximum length of 0 means that no part
        // of it was stored in any row.
        QCOMPARE(contar(QStringLiteral("SELECT MAX(LENGTH(email)) FROM crm_interessados")), 0);
        // Entries 3 and 4 were refused, but the position still passes over them.
        QCOMPARE(Apoio::cfg(QStringLiteral("crm_site_seq")), QStringLiteral("6"));
    }

    // O id pelo tipo e pelo valor: o número 7, o texto "#7" e o texto "7" são
    // três. O que fica de fora (o id repetido, o número de ordem que salta) é
    // contado no resumo, e o salto não vira a posição.
    void idsPeloTipoEOQueFicaDeFora()
    {
        // The text "#7" must be stored as "##7": kept as it is, it would be equal to the key that
        // the number 7 receives. Of the two entries with id "n", the first one wins.
        QJsonArray lista{QJsonObject{{"id", 7}, {"seq", 1}, {"nome", "Número"}},
            QJsonObject{{"id", "#7"}, {"seq", 2}, {"nome", "Cerquilha"}},
            QJsonObject{{"id", "7"}, {"seq", 3}, {"nome", "Texto"}},
            QJsonObject{{"id", "n"}, {"seq", 4}, {"nome", "Primeiro"}},
            QJsonObject{{"id", "n"}, {"seq", 5}, {"nome", "Outro com o mesmo id"}},
            QJsonObject{{"id", "z"}, {"seq", 9007199254740992.0}, {"nome", "Salto"}}};
        // The page's own ultima_seq repeats the jump to 2^53, so neither source of that number may
        // reach the stored position.
        const Fim f = importarPagina(
            QJsonObject{{"interessados", lista}, {"ultima_seq", 9007199254740992.0}});
        QVERIFY(f.ok);
        QCOMPARE(f.novos, 4);
        QCOMPARE(f.mensagem,
            QStringLiteral("4 interessado(s) novo(s) do site. 1 chegaram com a identificação de "
                           "um interessado que já está aqui e ficaram de fora. 1 chegaram com um "
                           "número de ordem além do que a página traz e foram recusados."));
        QHash<QString, QString> porId;
        for (const auto& i : Crm::listar(QString(), QString(), false, OkExigido()))
            porId.insert(i.idServidor, i.nome);
        QCOMPARE(porId.value(QStringLiteral("#7")), QStringLiteral("Número"));
        QCOMPARE(porId.value(QStringLiteral("##7")), QStringLiteral("Cerquilha"));
        QCOMPARE(porId.value(QStringLiteral("7")), QStringLiteral("Texto"));
        QCOMPARE(porId.value(QStringLiteral("n")), QStringLiteral("Primeiro"));
        QCOMPARE(porId.size(), 4);
        // The repeated entry at seq 5 moves the position although it isn't written. The refused
        // one at 2^53 doesn't, so both the setting and the POST say 5.
        QCOMPARE(Apoio::cfg(QStringLiteral("crm_site_seq")), QStringLiteral("5"));
        QCOMPARE(QJsonDocument::fromJson(pedidos("POST").value(0).corpo)
                     .object()
                     .value("ate_seq")
                     .toInteger(),
            5);
    }

    // With 150 people and pages of 100, the first request asks after 0 and brings 1 to 100, and
    // the second asks after 100 and brings 101 to 150. Each page is confirmed by its own POST.
    void duasPaginas()
    {
        for (int n = 1; n <= 150; ++n)
            adicionarInteressadoNaFila(*m_sim, fila, lead(QString(), QStringLiteral("L%1").arg(n)));
        const Fim f = importar();
        QVERIFY2(f.ok, qPrintable(f.mensagem));
        QCOMPARE(f.novos, 150);
        QCOMPARE(f.mensagem, QStringLiteral("150 interessado(s) novo(s) do site."));
        QCOMPARE(pedidos("GET").size(), 2);
        QCOMPARE(pedidos("GET")[1].consulta.queryItemValue(QStringLiteral("depois")),
            QStringLiteral("100"));
        QCOMPARE(pedidos("POST").size(), 2);
        QCOMPARE(Apoio::cfg(QStringLiteral("crm_site_seq")), QStringLiteral("150"));
        // The confirmations are what empties the site's queue; an entry left here would mean that
        // one page was not acknowledged up to its end.
        QVERIFY(m_sim->estado()
                    .value(QStringLiteral("interessados.filas"))
                    .toMap()
                    .value(fila)
                    .toList()
                    .isEmpty());
        // Nobody was written twice at the border between the pages, and no two people share an id.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(DISTINCT id_servidor) FROM crm_interessados")),
            150);
    }

    // A 404 has a message of its own, while the 500 is reported with its status and the "erro"
    // text taken from the body.
    void falhas_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<bool>("derrubar");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("404") << 404 << QByteArray(R"({"erro":"nao_ha"})") << false
                             << QStringLiteral("O servidor ainda não tem os interessados do site.");
        QTest::newRow("500") << 500 << QByteArray(R"({"erro":"x"})") << false
                             << QStringLiteral("O servidor respondeu 500 (x).");
        // The status and the body don't matter in this row, because the connection falls before
        // they can be used.
        QTest::newRow("sem resposta")
            << 200 << QByteArray() << true
            << QStringLiteral("Sem conexão com o servidor do Vindara (Connection "
                              "closed). Confira a internet e tente de "
                              "novo.");
    }
    void falhas()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(bool, derrubar);
        // A position other than 0 lets the check at the end tell "left alone" from "reset".
        QVERIFY(CfgApp::gravar(QStringLiteral("crm_site_seq"), QStringLiteral("7")));
        // Stays in the queue so that an import that wrongly went through would show up as one new
        // person.
        adicionarInteressadoNaFila(*m_sim, fila, lead(QString(), QStringLiteral("Fica")));
        Simulador::Resposta r = Simulador::Resposta::texto(corpo, status, "application/json");
        if (derrubar)
            r.falha = Simulador::Falha::DerrubarConexao;
        // Duas vezes: a rede do Qt pede de novo um GET cuja conexão caiu.
        m_sim->roteirizar(QStringLiteral("/v1/interessados"), r, derrubar ? 2 : 1);
        const Fim f = importar();
        QVERIFY(!f.ok);
        QCOMPARE(f.novos, 0);
        QTEST(f.mensagem, "mensagem");
        QCOMPARE(Apoio::cfg(QStringLiteral("crm_site_seq")), QStringLiteral("7"));
        // Without a confirmation the site keeps its queue, so the next import can still bring the
        // same people.
        QVERIFY(pedidos("POST").isEmpty());
    }

    // A second call made while one import is running is refused through its own callback, and must
    // neither disturb the first nor send another request.
    void umaBuscaPorVez()
    {
        Simulador::Resposta r
            = pagina(QJsonObject{{"interessados", QJsonArray()}, {"ultima_seq", 0}});
        // Holds the first answer back, so that the second call arrives while the first is still
        // waiting.
        r.atrasoMs = 300;
        m_sim->roteirizar(QStringLiteral("/v1/interessados"), r);
        auto primeira = std::make_shared<Fim>();
        Crm::importarDoSite([primeira](bool ok, int novos, const QString& m) {
            *primeira = Fim{true, ok, novos, m};
        });
        const Fim segunda = importar();
        QVERIFY(!segunda.ok);
        QCOMPARE(segunda.mensagem, QStringLiteral("Já estou buscando."));
        // The refusal came back before the first import had ended, which shows that the second
        // call was not put in line behind it.
        QVERIFY(!primeira->chegou);
        QTRY_VERIFY_WITH_TIMEOUT(primeira->chegou, 30000);
        QVERIFY(primeira->ok);
        QCOMPARE(pedidos("GET").size(), 1);
    }

    // A page is written whole or not at all. If one of its people fails, those before it are
    // undone, the position stays, and nothing is confirmed.
    void paginaQueNaoGravaVoltaInteira()
    {
        adicionarInteressadoNaFila(*m_sim, fila, lead(QString(), QStringLiteral("Primeiro")));
        adicionarInteressadoNaFila(*m_sim, fila, lead(QString(), QStringLiteral("Falha")));
        adicionarInteressadoNaFila(*m_sim, fila, lead(QString(), QStringLiteral("Terceiro")));
        // The trigger stops the second of three people, so one has already been inserted when the
        // failure comes and has to be rolled back.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER trava BEFORE INSERT ON crm_interessados "
                                          "WHEN NEW.nome = 'Falha' BEGIN SELECT RAISE(ABORT, "
                                          "'disco cheio'); END")));
        Fim f = importar();
        QVERIFY(!f.ok);
        QCOMPARE(f.novos, 0);
        QVERIFY2(f.mensagem.contains(QLatin1String("disco cheio")), qPrintable(f.mensagem));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM crm_interessados")), 0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM crm_atividades")), 0);
        // The "0" passed as a fallback covers the case where the position was never stored, which
        // is the expected one here.
        QCOMPARE(
            Apoio::cfg(QStringLiteral("crm_site_seq"), QStringLiteral("0")), QStringLiteral("0"));
        QVERIFY(pedidos("POST").isEmpty());

        QVERIFY(Apoio::sql(QStringLiteral("DROP TRIGGER trava")));
        // With the trigger gone, the same three people come again, because neither the position
        // nor the queue had moved.
        f = importar();
        QVERIFY2(f.ok, qPrintable(f.mensagem));
        QCOMPARE(f.novos, 3);
        // Now the position has passed them, so a further import brings nobody and the counts stay
        // at 3.
        f = importar();
        QCOMPARE(f.novos, 0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM crm_interessados")), 3);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM crm_atividades")), 3);
    }

    // A page that promises more but leaves the position at 5 would make the import ask the same
    // question without end. It has to stop with an error after the first request.
    void maisQueNaoAndaTermina()
    {
        QVERIFY(CfgApp::gravar(QStringLiteral("crm_site_seq"), QStringLiteral("5")));
        m_sim->roteirizar(QStringLiteral("/v1/interessados"),
            pagina(QJsonObject{{"interessados", QJsonArray()}, {"ultima_seq", 5}, {"mais", true}}),
            -1);
        const Fim f = importar();
        QVERIFY(!f.ok);
        QVERIFY(f.mensagem.contains(QStringLiteral("não andou")));
        QCOMPARE(pedidos("GET").size(), 1);
        // The empty page itself was handled and confirmed; what ends the import is the promise of
        // more without any advance.
        QCOMPARE(pedidos("POST").size(), 1);
    }

    // De ponta a ponta: o formulário do site põe na fila, a busca traz.
    void formularioDoSite()
    {
        // The slug "sol" is the one in the form's address, and the token links that form to the
        // queue that the import reads.
        m_sim->estado().insert(QStringLiteral("anuncios.config"),
            QVariantMap{{QStringLiteral("slug"), QStringLiteral("sol")}});
        m_sim->estado().insert(QStringLiteral("anuncios.token"), fila);
        QNetworkAccessManager rede;
        QNetworkRequest pedido(QUrl(m_sim->url() + QStringLiteral("/site/sol/contato")));
        pedido.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // In this encoding a plus sign is a space and %28 and %29 are the parentheses, so the
        // values arrive as "Carla Dias" and "(48) 98888-7777".
        QNetworkReply* r = rede.post(pedido,
            "nome=Carla+Dias&celular=%2848%29+98888-7777&consentimento=1&codigo_anuncio=ZX9&"
            "mensagem=Aceita+pet%3F");
        QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 30000);
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        r->deleteLater();

        const Fim f = importar();
        QCOMPARE(f.novos, 1);
        const auto lista = Crm::listar(QString(), QString(), false, OkExigido());
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0].nome, QStringLiteral("Carla Dias"));
        QCOMPARE(lista[0].celular, QStringLiteral("(48) 98888-7777"));
        QVERIFY(lista[0].consentimentoEm.isValid());
        QVERIFY(lista[0].consentimentoTexto.contains(QLatin1String("LGPD")));
        // The form sent no type, only an ad code, and that is recorded as interest in the ad ZX9.
        QCOMPARE(Crm::historico(lista[0].id, OkExigido()).value(0).descricao,
            QStringLiteral("Pelo site: \"Tenho interesse\" no ZX9.\nMensagem: Aceita pet?"));

        // E a conversa do WhatsApp mostra o número e o texto.
        qputenv(
            "VINDARA_WHATSAPP_URL", (m_sim->url() + QStringLiteral("/site/whatsapp/")).toUtf8());
        QNetworkReply* w = rede.get(QNetworkRequest(
            QUrl(Crm::linkWhatsApp(lista[0].celular, QStringLiteral("Olá, Carla & cia")))));
        QTRY_VERIFY_WITH_TIMEOUT(w->isFinished(), 30000);
        const QString html = QString::fromUtf8(w->readAll());
        // The digits of the mobile number with the country code in front: 55 and 48988887777.
        QVERIFY2(html.contains(QLatin1String("5548988887777")), qPrintable(html));
        // The "&" must be encoded in the link, or the text would end at "Olá, Carla ". It shows up
        // as &amp; because the page escapes it for HTML.
        QVERIFY2(html.contains(QStringLiteral("Olá, Carla &amp; cia")), qPrintable(html));
        w->deleteLater();
        // The variable belongs to the whole process, so it would still redirect links made after
        // this test.
        qunsetenv("VINDARA_WHATSAPP_URL");
    }
};

// Runs on QCoreApplication, with no graphical platform needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstCrmImportacao)
#include "tst_crm_importacao.moc"
