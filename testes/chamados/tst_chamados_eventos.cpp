/*
 * Runs Chamados::receberDoPortal against a simulated portal and a test database, then checks what
 * a search leaves behind: calls and notes in the database, photos on disk, the stored position and
 * the confirmation sent back. A test puts events in the simulator's state or scripts a raw page,
 * calls receber(), which waits for the result callback, and then reads the database, the photo
 * folder or the recorded requests. The simulator serves the whole run, while the database is
 * rebuilt for each test function and each data row with the same people, properties, contract and
 * tenant access. The event builders match that base data, so a refusal test changes just the
 * fields it is about.
 */
#include "Apoio.h"
#include "ApoioChamados.h"

#include "CfgApp.h"
#include "ImagensHostis.h"
#include "OkExigido.h"
#include "PortaoDaRede.h"
#include "RelogioDeTeste.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ApoioChamados;

namespace {

// What the callback of one search reported. The starting values tell a callback that never ran
// (vezes 0, novos -1) from a search that ran and found nothing (vezes 1, novos 0).
struct Desfecho
{
    // Counts calls instead of keeping a flag, so a test can also check that the callback came
    // exactly once.
    int vezes = 0;
    bool ok = false;
    int novos = -1;
    QString texto;
};

// Builds a new-call event that the base data accepts: property 1 and person 11 are those of the
// access ac-carla. The person goes as text and the contract as 0, so the receiver has to convert
// the first and take the contract from the access. idPortal is a QVariant because tests send it as
// text ("pc1"), as an integer (900) and as fractions.
QVariantMap novo(qint64 seq, const QVariant& idPortal, const QVariantList& fotos = {},
    const QString& categoria = QStringLiteral("hidraulica"))
{
    return {{QStringLiteral("seq"), seq}, {QStringLiteral("tipo"), QStringLiteral("chamado_novo")},
        {QStringLiteral("id_chamado"), idPortal}, {QStringLiteral("id_imovel"), 1},
        {QStringLiteral("id_contrato"), 0}, {QStringLiteral("id_pessoa"), QStringLiteral("11")},
        {QStringLiteral("categoria"), categoria},
        {QStringLiteral("urgencia"), QStringLiteral("urgente")},
        {QStringLiteral("descricao"), QStringLiteral("Pia vazando")},
        {QStringLiteral("horarios"), QStringLiteral("de manhã")}, {QStringLiteral("fotos"), fotos}};
}

QVariantMap foto(const QVariant& id)
{
    return {{QStringLiteral("id"), id}};
}

// Builds the other event types. The fixed keys are inserted after copying resto, so a seq, tipo or
// id_chamado inside resto is overwritten by the arguments.
QVariantMap evento(qint64 seq, const char* tipo, const char* idPortal, const QVariantMap& resto)
{
    QVariantMap m = resto;
    m.insert(QStringLiteral("seq"), seq);
    m.insert(QStringLiteral("tipo"), QString::fromLatin1(tipo));
    m.insert(QStringLiteral("id_chamado"), QString::fromLatin1(idPortal));
    return m;
}

// Texts of the call's notes in the order andamento gives them. Tests compare the whole list, so
// both a repeated note and a changed order make them fail.
QStringList notas(qint64 id)
{
    QStringList r;
    for (const auto& n : Chamados::andamento(id, OkExigido(), nullptr))
        r << n.texto;
    return r;
}

} // namespace

// Os eventos do portal, página por página: os chamados novos com as fotos, as
// respostas do locador, os comentários, a posição guardada e a confirmação.
class TstChamadosEventos : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Made in init() and dropped in cleanup(), so ids and the stored position start afresh and the
    // fixed ids 1, 5, 10 and 11 can be inserted again.
    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Replaces the whole event list of the simulator; it does not append. A test that wants old
    // events served again has to list them again.
    void feed(const QVariantList& eventos)
    {
        m_sim->estado().insert(QStringLiteral("portal.eventos"), eventos);
    }
    // Starts a search without waiting for it, which lets a test ask for a second one while the
    // first is under way. The callback holds its own share of the result, so a callback that
    // arrives after the test has returned still writes to live memory.
    std::shared_ptr<Desfecho> comecar()
    {
        auto d = std::make_shared<Desfecho>();
        Chamados::receberDoPortal([d](bool ok, int novos, const QString& texto) {
            ++d->vezes;
            d->ok = ok;
            d->novos = novos;
            d->texto = texto;
        });
        return d;
    }
    // Starts a search and waits for its callback. If the wait runs out, the untouched starting
    // values come back (ok false, novos -1), so the checks in the test fail instead of reading
    // half a result.
    Desfecho receber()
    {
        const auto d = comecar();
        Apoio::esperar([d] { return d->vezes > 0; }, 30000);
        return *d;
    }
    // The position is stored as text under portal_seq. With nothing stored it reads as 0, the same
    // value the first request sends as depois.
    static qint64 posicao() { return Apoio::cfg(QStringLiteral("portal_seq"), "0").toLongLong(); }
    // Method and encoded path of each recorded request, in order and without the query. Comparing
    // the whole list proves the sequence and also that no extra request went out.
    QStringList caminhos() const
    {
        QStringList r;
        for (const auto& p : m_sim->pedidos())
            r << QString::fromLatin1(p.metodo) + QLatin1Char(' ') + p.caminhoCodificado;
        return r;
    }
    // The ate_seq of each confirmation request, in order. toInteger() gives 0 when the field is
    // absent or is not a whole number, so an expected 0 does not prove by itself that the field
    // was sent.
    QList<qint64> confirmados() const
    {
        QList<qint64> r;
        for (const auto& p : m_sim->pedidosEm(QStringLiteral("/v1/portal/eventos/confirmar")))
            r << QJsonDocument::fromJson(p.corpo).object().value("ate_seq").toInteger();
        return r;
    }

private slots:
    // Runs once before the tests. When a check fails here, Qt Test skips the test functions, so
    // none of them meets a null m_sim.
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }
    // Runs before each test function and each data row. Person 10 owns properties 1 and 2, and
    // person 11 is the tenant of contract 5 on property 1. Many expected values below depend on
    // these ids.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        apontar(*m_banco, *m_sim);
        QVERIFY(pessoa(10, QStringLiteral("Ana Dona")));
        QVERIFY(pessoa(11, QStringLiteral("Carla Inquilina")));
        QVERIFY(imovel(1, QStringLiteral("Casa 1"), 10));
        QVERIFY(imovel(2, QStringLiteral("Casa 2"), 10));
        QVERIFY(contrato(5, 1, 11));
        // O acesso que o escritório deu à inquilina do contrato 5.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO portal_acessos (id_acesso, papel, "
                                          "id_pessoa, id_contrato) VALUES ('ac-carla', "
                                          "'inquilino', 11, 5)")));
    }
    // Runs after each test, also after a failed check, which returns from the test early. The
    // fixed clock and the environment variable belong to the process, so without this they would
    // leak into the next test. The database is dropped here because the assignment in init() would
    // otherwise build the new one while the old one still exists.
    void cleanup()
    {
        RelogioDeTeste::soltar();
        qunsetenv("VINDARA_TESTE_REDE");
        m_banco.reset();
    }

    // Follows three calls through a complete search: one plain, one with two photos and one whose
    // category is free text.
    void chamadoNovoComFotosUmaDepoisDaOutra()
    {
        feed({novo(1, QStringLiteral("pc1")),
            novo(2, 900, {foto(QStringLiteral("f1")), foto(QStringLiteral("f2"))}),
            novo(3, QStringLiteral("pc3"), {}, QStringLiteral("porta emperrada"))});
        const QByteArray um = ImagensHostis::jpegDe(QColor(200, 0, 0));
        m_sim->estado().insert(QStringLiteral("portal.fotos"),
            QVariantMap{{QStringLiteral("f1"), um},
                {QStringLiteral("f2"), ImagensHostis::jpegDe(QColor(0, 0, 200))}});
        const Desfecho d = receber();
        QVERIFY2(d.ok, qPrintable(d.texto));
        QCOMPARE(d.novos, 3);
        QCOMPARE(d.texto, QStringLiteral("3 chamado(s) novo(s) pelo portal."));
        // One page is enough for three events, so there is a single GET. The photos are fetched
        // one after the other in the order of the event, and the confirmation goes last, after the
        // photos have been asked for.
        QCOMPARE(caminhos(),
            (QStringList{QStringLiteral("GET /v1/portal/eventos"),
                QStringLiteral("GET /v1/portal/fotos/f1"),
                QStringLiteral("GET /v1/portal/fotos/f2"),
                QStringLiteral("POST /v1/portal/eventos/confirmar")}));
        // The query is checked apart because caminhos() leaves it out. The stored position goes as
        // depois, here 0 on an empty database.
        QCOMPARE(m_sim->pedidos().first().consulta.query(), QStringLiteral("depois=0&limite=100"));
        QCOMPARE(confirmados(), QList<qint64>{3});
        QCOMPARE(posicao(), qint64(3));

        // The portal sent the number 900, yet the call is found by the text "900": numeric ids are
        // stored in their text form.
        const qint64 id = ApoioChamados::doPortal(QStringLiteral("900"));
        QVERIFY(id > 0);
        const Chamados::Chamado c = Chamados::carregar(id, OkExigido(), nullptr);
        QCOMPARE(c.id_contrato, qint64(5)); // o evento veio sem contrato: o do acesso
        QCOMPARE(c.id_solicitante, qint64(11));
        QCOMPARE(c.prioridade, QStringLiteral("urgente"));
        QCOMPARE(c.categoria, QStringLiteral("hidraulica"));
        QCOMPARE(c.aberto_em, QDate::currentDate());
        // The visiting times have no field of their own in this check; they are joined to the
        // description on a second line, in brackets.
        QCOMPARE(c.descricao,
            QStringLiteral("Pia vazando\n(Melhores horários para a visita: de manhã)"));
        QCOMPARE(
            Chamados::portalDoChamado(id, OkExigido(), nullptr).fotos, (QStringList{"f1", "f2"}));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT ultima_situacao FROM chamados_portal WHERE "
                                             "id_chamado = ?"),
                     {id})
                     .toString(),
            QStringLiteral("recebido"));
        QCOMPARE(Chamados::andamento(id, OkExigido(), nullptr).first().texto,
            QStringLiteral("Aberto pelo inquilino no portal, com 2 foto(s)."));
        // The file name is the photo id plus .jpg, and the bytes on disk must equal the bytes
        // served, so the image is not encoded again on the way.
        QFile f1(Chamados::pastaFotos(id) + QStringLiteral("/f1.jpg"));
        QVERIFY(f1.open(QIODevice::ReadOnly));
        QCOMPARE(f1.readAll(), um);
        QVERIFY(QFile::exists(Chamados::pastaFotos(id) + QStringLiteral("/f2.jpg")));
        // The free text "porta emperrada" is stored as the category code "fechadura", and a call
        // without photos leaves the photo count out of its opening note.
        const qint64 semFoto = ApoioChamados::doPortal(QStringLiteral("pc3"));
        QCOMPARE(Chamados::carregar(semFoto, OkExigido(), nullptr).categoria,
            QStringLiteral("fechadura"));
        QCOMPARE(Chamados::andamento(semFoto, OkExigido(), nullptr).first().texto,
            QStringLiteral("Aberto pelo inquilino no portal."));
    }

    // A second event for a known portal id and an event marked as deleted create no call, but both
    // still move the position. Here events 1, 2 and 7 give one call and position 7; if skipped
    // events did not count, the portal would be asked for them again in later searches.
    void repetidoEApagadoNaoCriam()
    {
        QVariantMap apagado = novo(7, QStringLiteral("pc9"));
        apagado.insert(QStringLiteral("apagado"), true);
        feed({novo(1, QStringLiteral("pc1")), novo(2, QStringLiteral("pc1")), apagado});
        Desfecho d = receber();
        QCOMPARE(d.novos, 1);
        QCOMPARE(posicao(), qint64(7));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamados")).toInt(), 1);
        // Na busca seguinte o mesmo chamado de novo (o portal reenviou) não duplica.
        feed({novo(1, QStringLiteral("pc1")), novo(2, QStringLiteral("pc1")), apagado,
            novo(8, QStringLiteral("pc1"))});
        d = receber();
        QVERIFY(d.ok);
        QCOMPARE(d.novos, 0);
        QCOMPARE(d.texto, QStringLiteral("Nada novo no portal."));
        // The path matches as a prefix, so the confirmation is in this list too. Index 0 is the
        // first GET, 1 its confirmation and 2 the GET of the second search, which must start from
        // 7.
        QCOMPARE(m_sim->pedidosEm(QStringLiteral("/v1/portal/eventos"))
                     .at(2)
                     .consulta.queryItemValue(QStringLiteral("depois")),
            QStringLiteral("7"));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamados")).toInt(), 1);
        QCOMPARE(posicao(), qint64(8));
    }

    // A posição anda só pelos eventos que chegaram; um número absurdo não entra.
    void posicaoPelosEventos_data()
    {
        QTest::addColumn<qint64>("antes");
        QTest::addColumn<QString>("pagina");
        QTest::addColumn<qint64>("depois");
        QTest::newRow("evento depois da ultima_seq")
            << qint64(0) << R"({"eventos":[{"seq":45,"tipo":"outro"}],"ultima_seq":40})"
            << qint64(45);
        QTest::newRow("sem eventos, ultima_seq não conta")
            << qint64(0) << R"({"eventos":[],"ultima_seq":12})" << qint64(0);
        // 9.2e18 still fits in a qint64, whose limit is about 9.22e18, so a plain overflow check
        // would let it through.
        QTest::newRow("ultima_seq absurda")
            << qint64(3) << R"({"eventos":[],"ultima_seq":9.2e18})" << qint64(3);
        QTest::newRow("nunca volta")
            << qint64(20) << R"({"eventos":[{"seq":12,"tipo":"outro"}],"ultima_seq":12})"
            << qint64(20);
        QTest::newRow("seq absurda")
            << qint64(0)
            << R"({"eventos":[{"seq":9.2e18,"tipo":"outro"},{"seq":4,"tipo":"outro"}]})"
            << qint64(4);
        // 2^53 is 9007199254740992. From there on a double cannot tell neighbouring integers
        // apart, since 2^53 + 1 reads back as 2^53, so the value is not taken as a position. The
        // valid event 4 that comes after it on the page still counts.
        QTest::newRow("seq 2^53 e um evento de verdade depois")
            << qint64(0)
            << R"({"eventos":[{"seq":9007199254740992,"tipo":"outro"},{"seq":4,"tipo":"outro"}]})"
            << qint64(4);
        // The number is an exact integer, but it lies far beyond what a page starting at 10 could
        // reach. Accepting it would make later searches ask for events after 5000000 and miss
        // those in between.
        QTest::newRow("salto além da página")
            << qint64(10) << R"({"eventos":[{"seq":5000000,"tipo":"outro"}],"ultima_seq":5000000})"
            << qint64(10);
        QTest::newRow("seq negativa")
            << qint64(0) << R"({"eventos":[{"seq":-5,"tipo":"outro"}]})" << qint64(0);
        QTest::newRow("seq quebrada")
            << qint64(0) << R"({"eventos":[{"seq":2.5,"tipo":"outro"}]})" << qint64(0);
        // A number written as text is not converted for seq, although the person id of an event
        // may come as text.
        QTest::newRow("seq em texto")
            << qint64(0) << R"({"eventos":[{"seq":"7","tipo":"outro"}]})" << qint64(0);
    }
    // Sets the starting position directly under the key that posicao() reads, then serves the page
    // exactly as written. The raw text matters: values such as 2.5, "7" and 9.2e18 have to reach
    // the receiver in that very JSON form. Odd numbers are no error, so ok is true in each row.
    void posicaoPelosEventos()
    {
        QFETCH(qint64, antes);
        QFETCH(QString, pagina);
        QFETCH(qint64, depois);
        QVERIFY(CfgApp::gravar(QStringLiteral("portal_seq"), QString::number(antes)));
        m_sim->roteirizar(QStringLiteral("/v1/portal/eventos"),
            Simulador::Resposta::texto(pagina.toUtf8(), 200, "application/json"));
        const Desfecho d = receber();
        QVERIFY(d.ok);
        QCOMPARE(posicao(), depois);
        // A single confirmation goes out even when the position did not move, and it carries the
        // stored position, not the number from the page. For the row that jumps to 5000000 that is
        // 10.
        QCOMPARE(confirmados(), QList<qint64>{depois});
    }

    // Covers how answers and comments turn into notes, and who is named in them. The authorization
    // is first set to 'pendente' by hand, because an answer is taken while a request is waiting
    // for one.
    void respostaDoLocadorEComentario()
    {
        feed({novo(1, QStringLiteral("pc1"))});
        QVERIFY(receber().ok);
        const qint64 id = ApoioChamados::doPortal(QStringLiteral("pc1"));
        QVERIFY(id > 0);
        const auto pedir = [id] {
            return Apoio::sql(QStringLiteral("UPDATE chamados_portal SET autorizacao = 'pendente' "
                                             "WHERE id_chamado = ?"),
                {id});
        };
        QVERIFY(pedir());
        // Two of these events point to a call that does not exist here. They are passed over
        // without a refusal in the final text, unlike a new call that is turned down, and the
        // search still ends well.
        feed({evento(2, "autorizacao", "pc1",
                  {{"id_pessoa", 10}, {"resposta", "autorizo"}, {"comentario", "pode fazer <já>"}}),
            evento(3, "comentario_inquilino", "pc1", {{"texto", "continua pingando"}}),
            evento(4, "comentario_inquilino", "nao_existe", {{"texto", "perdido"}}),
            evento(5, "autorizacao", "nao_existe", {{"resposta", "autorizo"}})});
        Desfecho d = receber();
        QVERIFY(d.ok);
        QCOMPARE(d.texto, QStringLiteral("Nada novo no portal."));
        QCOMPARE(Chamados::portalDoChamado(id, OkExigido(), nullptr).autorizacao,
            QStringLiteral("autorizo"));
        // Pelo acesso de locador da dona, sem comentário, num pedido novo.
        QVERIFY(pedir());
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO portal_acessos (id_acesso, papel, "
                                          "id_pessoa) VALUES ('ac-dona', 'locador', 10)")));
        // With the name empty, the note has to fall back on "O locador". The empty comment in the
        // next event likewise must leave the note ending in a full stop, with no colon and nothing
        // after it.
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE pessoas SET nome = '' WHERE id = 10")));
        feed({evento(6, "autorizacao", "pc1",
            {{"id_acesso", "ac-dona"}, {"resposta", "nao_autorizo"}, {"comentario", ""}})});
        QVERIFY(receber().ok);
        // The comment keeps its angle brackets as typed: the note stores plain text, not escaped
        // markup.
        QCOMPARE(notas(id),
            (QStringList{QStringLiteral("Aberto pelo inquilino no portal."),
                QStringLiteral("Ana Dona AUTORIZOU o conserto pelo portal: pode fazer <já>"),
                QStringLiteral("Comentário do inquilino no portal: continua pingando"),
                QStringLiteral("O locador NÃO autorizou o conserto pelo portal.")}));
        QCOMPARE(Chamados::portalDoChamado(id, OkExigido(), nullptr).autorizacao,
            QStringLiteral("nao_autorizo"));
        QCOMPARE(posicao(), qint64(6));
    }

    // O mesmo evento servido de novo, com o número antigo ou com um novo, não
    // desfaz a resposta do locador nem repete o comentário.
    void eventosRepetidos_data()
    {
        QTest::addColumn<QVariantList>("repeticao");
        QTest::addColumn<int>("recusados");
        const QVariantMap sim{{"id_pessoa", 10}, {"resposta", "autorizo"}};
        const QVariantMap comentario{{"texto", "continua pingando"}};
        QTest::newRow("mesmos números") << QVariantList{evento(2, "autorizacao", "pc1", sim),
            evento(3, "comentario_inquilino", "pc1", comentario)}
                                        << 0;
        QTest::newRow("números abaixo da posição")
            << QVariantList{evento(1, "autorizacao", "pc1", sim),
                   evento(1, "comentario_inquilino", "pc1", comentario)}
            << 0;
        QTest::newRow("resposta com número novo")
            << QVariantList{evento(9, "autorizacao", "pc1", sim)} << 1;
        QTest::newRow("número absurdo")
            << QVariantList{evento(qint64(9.2e18), "autorizacao", "pc1", sim),
                   evento(-5, "comentario_inquilino", "pc1", comentario)}
            << 2;
    }
    // The first answer is nao_autorizo and the repeated ones say autorizo, so a replay that got
    // through would show up as a changed answer and not just as one more note.
    void eventosRepetidos()
    {
        QFETCH(QVariantList, repeticao);
        QFETCH(int, recusados);
        feed({novo(1, QStringLiteral("pc1"))});
        QVERIFY(receber().ok);
        const qint64 id = ApoioChamados::doPortal(QStringLiteral("pc1"));
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE chamados_portal SET autorizacao = 'pendente' "
                                          "WHERE id_chamado = ?"),
            {id}));
        feed({evento(2, "autorizacao", "pc1", {{"id_pessoa", 10}, {"resposta", "nao_autorizo"}}),
            evento(3, "comentario_inquilino", "pc1", {{"texto", "continua pingando"}})});
        QVERIFY(receber().ok);
        const QStringList antes = notas(id);
        // The opening note, the answer and the comment. Checking the count first makes sure the
        // comparison further down starts from a complete list.
        QCOMPARE(antes.size(), 3);
        const qint64 posicaoAntes = posicao();

        // O serviço serve a página como quiser, também números já passados.
        m_sim->roteirizar(QStringLiteral("/v1/portal/eventos"),
            Simulador::Resposta::json({{QStringLiteral("eventos"), repeticao}}));
        const Desfecho d = receber();
        QVERIFY2(d.ok, qPrintable(d.texto));
        QCOMPARE(notas(id), antes);
        QCOMPARE(Chamados::portalDoChamado(id, OkExigido(), nullptr).autorizacao,
            QStringLiteral("nao_autorizo"));
        QVERIFY(posicao() >= posicaoAntes);
        // The row with seq 9.2e18 is why there is an upper limit as well. The real numbers here go
        // no higher than 9, so a position of 100 or more could only come from the impossible one.
        QVERIFY(posicao() < 100);
        // A refusal is written as the call's portal id followed by the reason in brackets, so
        // counting "pc1 (" counts the refused events.
        QCOMPARE(d.texto.count(QStringLiteral("pc1 (")), recusados);
        for (const qint64 c : confirmados())
            QVERIFY(c < 100);
    }

    // Um chamado novo só para o imóvel e a pessoa de um acesso dado aqui, com o
    // contrato só quando é desse imóvel; o resto é recusado e dito ao usuário.
    void chamadoSoDeAcessoDado_data()
    {
        QTest::addColumn<QVariantMap>("troca");
        QTest::addColumn<QString>("motivo"); // vazio: o chamado entra
        QTest::newRow("imóvel que não existe")
            << QVariantMap{{"id_imovel", 99999999}} << "o imóvel ou a pessoa não são os do acesso";
        QTest::newRow("contrato de outro imóvel")
            << QVariantMap{{"id_contrato", 6}} << "o contrato não é o do acesso";
        QTest::newRow("pessoa desconhecida")
            << QVariantMap{{"id_pessoa", 777}} << "nenhum acesso de inquilino dado aqui";
        QTest::newRow("acesso que não foi dado")
            << QVariantMap{{"id_acesso", "ac-falso"}} << "nenhum acesso de inquilino dado aqui";
        QTest::newRow("acesso de outra pessoa") << QVariantMap{{"id_acesso", "ac-carla"},
            {"id_pessoa", 12}} << "o imóvel ou a pessoa não são os do acesso";
        QTest::newRow("acesso do locador") << QVariantMap{{"id_acesso", "ac-dona"},
            {"id_pessoa", 10}} << "nenhum acesso de inquilino dado aqui";
        QTest::newRow("pelo acesso, sem pessoa nem imóvel") << QVariantMap{
            {"id_acesso", "ac-carla"}, {"id_pessoa", QVariant()},
            {"id_imovel", QVariant()}} << "";
        QTest::newRow("o contrato do imóvel") << QVariantMap{{"id_contrato", 5}} << "";
    }
    // Adds what the refusal rows need: contract 6 on property 2 with tenant 12, and an owner's
    // access for person 10. Contract 6 really exists, so its row tests the link to the access and
    // not a missing contract.
    void chamadoSoDeAcessoDado()
    {
        QFETCH(QVariantMap, troca);
        QFETCH(QString, motivo);
        QVERIFY(pessoa(12, QStringLiteral("Beto Vizinho")));
        QVERIFY(contrato(6, 2, 12));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO portal_acessos (id_acesso, papel, "
                                          "id_pessoa, id_contrato) VALUES ('ac-dona', "
                                          "'locador', 10, 5)")));
        QVariantMap ev = novo(1, QStringLiteral("pc1"));
        // A null QVariant takes the key out instead of sending a JSON null, so the receiver sees
        // an event that never had the field and must fill it in from the access.
        for (auto it = troca.cbegin(); it != troca.cend(); ++it) {
            if (it.value().isNull())
                ev.remove(it.key());
            else
                ev.insert(it.key(), it.value());
        }
        feed({ev});
        const Desfecho d = receber();
        QVERIFY2(d.ok, qPrintable(d.texto));
        // A refused event also moves the position. Otherwise the same event would come back and be
        // refused again in each later search.
        QCOMPARE(posicao(), qint64(1));
        const qint64 id = ApoioChamados::doPortal(QStringLiteral("pc1"));
        if (!motivo.isEmpty()) {
            QCOMPARE(d.novos, 0);
            QCOMPARE(id, qint64(0));
            QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamados")).toInt(), 0);
            QCOMPARE(d.texto,
                QStringLiteral("Nada novo no portal. Recusei 1 evento do portal: chamado novo pc1 "
                               "(%1).")
                    .arg(motivo));
            return;
        }
        QCOMPARE(d.novos, 1);
        const Chamados::Chamado c = Chamados::carregar(id, OkExigido(), nullptr);
        // These values must hold also for the row whose event names neither person nor property:
        // they are then those of ac-carla.
        QCOMPARE(c.id_imovel, qint64(1));
        QCOMPARE(c.id_contrato, qint64(5));
        QCOMPARE(c.id_solicitante, qint64(11));
    }

    // Um acesso revogado, vencido ou de um contrato que terminou não dá nada,
    // saiba o portal disso ou não: o evento é recusado e dito.
    void acessoQueNaoValeNaoAbreChamado_data()
    {
        QTest::addColumn<QStringList>("mudancas");
        QTest::addColumn<QString>("motivo"); // vazio: o chamado entra
        QTest::newRow("revogado") << QStringList{"UPDATE portal_acessos SET revogado = 1"}
                                  << "o acesso foi revogado";
        QTest::newRow("vencido")
            << QStringList{"UPDATE portal_acessos SET expira_em = '2020-06-15T12:00:00.000Z'"}
            << "o acesso venceu em 15/06/2020";
        QTest::newRow("validade ilegível")
            << QStringList{"UPDATE portal_acessos SET expira_em = 'amanhã'"}
            << "a validade do acesso não se lê";
        QTest::newRow("ainda vale")
            << QStringList{"UPDATE portal_acessos SET expira_em = '2025-06-15T12:00:00Z'"} << "";
        // A mudança: o contrato 5 acabou e o 7, de outra pessoa, é o ativo do imóvel.
        QTest::newRow("contrato do acesso terminou") << QStringList{
            "UPDATE contratos SET situacao = 'encerrado' WHERE id = 5",
            "INSERT INTO pessoas (id, nome) VALUES (12, 'Beto Novo')",
            "INSERT INTO contratos (id, id_imovel, inicio, situacao) VALUES (7, 1, "
            "'2025-01-01', 'ativo')",
            "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (7, 12, "
            "'locatario')"} << "o contrato do acesso já terminou";
    }
    // Sends the same call without a contract (0) and with contract 5, because naming the contract
    // must not get round the check on the access.
    void acessoQueNaoValeNaoAbreChamado()
    {
        QFETCH(QStringList, mudancas);
        QFETCH(QString, motivo);
        RelogioDeTeste::fixar(QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
        for (const QString& m : mudancas)
            QVERIFY2(Apoio::sql(m), qPrintable(m));
        // Com e sem o contrato no evento.
        QVariantMap comContrato = novo(2, QStringLiteral("pc2"));
        comContrato.insert(QStringLiteral("id_contrato"), 5);
        feed({novo(1, QStringLiteral("pc1")), comContrato});
        const Desfecho d = receber();
        // The clock is released before the checks, since it was needed just for the search;
        // cleanup() releases it again in case an earlier check returned first.
        RelogioDeTeste::soltar();
        QVERIFY2(d.ok, qPrintable(d.texto));
        QCOMPARE(posicao(), qint64(2));
        if (motivo.isEmpty()) {
            QCOMPARE(d.novos, 2);
            return;
        }
        QCOMPARE(d.novos, 0);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamados")).toInt(), 0);
        // Two refusals use the plural and are joined by a semicolon. arg() fills both %1 marks
        // with the same reason.
        QCOMPARE(d.texto,
            QStringLiteral("Nada novo no portal. Recusei 2 eventos do portal: chamado novo pc1 "
                           "(%1); chamado novo pc2 (%1).")
                .arg(motivo));
    }

    // O chamado fica com o contrato do acesso que o mandou, não com o contrato
    // mais novo do imóvel.
    void chamadoFicaComOContratoDoAcesso()
    {
        QVERIFY(pessoa(12, QStringLiteral("Beto Outro")));
        QVERIFY(contrato(9, 1, 12, QStringLiteral("2025-01-01")));
        feed({novo(1, QStringLiteral("pc1"))});
        const Desfecho d = receber();
        QVERIFY2(d.ok, qPrintable(d.texto));
        QCOMPARE(d.novos, 1);
        const Chamados::Chamado c = Chamados::carregar(
            ApoioChamados::doPortal(QStringLiteral("pc1")), OkExigido(), nullptr);
        QCOMPARE(c.id_contrato, qint64(5));
        QCOMPARE(c.id_solicitante, qint64(11));
    }

    // A resposta do locador só vale de um dono do imóvel do chamado (pela
    // pessoa ou pelo acesso de locador que ainda vale) e só como um dos dois
    // valores; o resto é recusado e dito, e o pedido segue esperando.
    void respostaSoDoDono_data()
    {
        QTest::addColumn<QVariantMap>("resposta");
        QTest::addColumn<QString>("motivo"); // vazio: a resposta entra
        QTest::newRow("a dona") << QVariantMap{{"id_pessoa", 10}, {"resposta", "autorizo"}} << "";
        QTest::newRow("pelo acesso da dona")
            << QVariantMap{{"id_acesso", "ac-dona"}, {"resposta", "nao_autorizo"}} << "";
        QTest::newRow("a inquilina") << QVariantMap{{"id_pessoa", 11}, {"resposta", "autorizo"}}
                                     << "quem respondeu não é dono do imóvel";
        QTest::newRow("pessoa desconhecida") << QVariantMap{{"id_pessoa", 777},
            {"resposta", "autorizo"}} << "quem respondeu não é dono do imóvel";
        QTest::newRow("sem ninguém")
            << QVariantMap{{"resposta", "autorizo"}} << "a resposta não diz quem é o locador";
        QTest::newRow("talvez") << QVariantMap{{"id_pessoa", 10}, {"resposta", "talvez"}}
                                << "a resposta \"talvez\" não é autorizo nem nao_autorizo";
        QTest::newRow("vazia") << QVariantMap{{"id_pessoa", 10}, {"resposta", ""}}
                               << "a resposta \"\" não é autorizo nem nao_autorizo";
        QTest::newRow("acesso da dona revogado") << QVariantMap{{"id_acesso", "ac-dona-velho"},
            {"resposta", "autorizo"}} << "o acesso foi revogado";
        QTest::newRow("acesso de locador de outro imóvel") << QVariantMap{{"id_acesso", "ac-beto"},
            {"resposta", "autorizo"}} << "quem respondeu não é dono do imóvel";
        QTest::newRow("acesso da dona com outra pessoa") << QVariantMap{{"id_acesso", "ac-dona"},
            {"id_pessoa", 11}, {"resposta", "autorizo"}} << "a pessoa não é a do acesso";
        QTest::newRow("acesso da inquilina") << QVariantMap{{"id_acesso", "ac-carla"},
            {"resposta", "autorizo"}} << "nenhum acesso de locador dado aqui";
    }
    // Person 12 owns property 3 but not property 1, so the access ac-beto is a valid owner's
    // access for the wrong property. The call is opened through a normal search first, and its
    // authorization is then set to waiting.
    void respostaSoDoDono()
    {
        QFETCH(QVariantMap, resposta);
        QFETCH(QString, motivo);
        QVERIFY(pessoa(12, QStringLiteral("Beto Dono de Outro")));
        QVERIFY(imovel(3, QStringLiteral("Casa 3"), 12));
        QVERIFY(Apoio::sql(QStringLiteral(
            "INSERT INTO portal_acessos (id_acesso, papel, id_pessoa, revogado) VALUES ('ac-dona', "
            "'locador', 10, 0), ('ac-dona-velho', 'locador', 10, 1), ('ac-beto', 'locador', 12, "
            "0)")));
        feed({novo(1, QStringLiteral("pc1"))});
        QVERIFY(receber().ok);
        const qint64 id = ApoioChamados::doPortal(QStringLiteral("pc1"));
        QVERIFY(id > 0);
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE chamados_portal SET autorizacao = 'pendente' "
                                          "WHERE id_chamado = ?"),
            {id}));
        feed({evento(2, "autorizacao", "pc1", resposta)});
        const Desfecho d = receber();
        QVERIFY2(d.ok, qPrintable(d.texto));
        // An accepted answer is not news for the final text, which counts new calls; it shows in
        // the stored authorization and in a second note next to the opening one.
        if (motivo.isEmpty()) {
            QCOMPARE(d.texto, QStringLiteral("Nada novo no portal."));
            QCOMPARE(Chamados::portalDoChamado(id, OkExigido(), nullptr).autorizacao,
                resposta.value("resposta"));
            QCOMPARE(notas(id).size(), 2);
            return;
        }
        QCOMPARE(d.texto,
            QStringLiteral("Nada novo no portal. Recusei 1 evento do portal: resposta do locador "
                           "pc1 (%1).")
                .arg(motivo));
        // After a refusal the request is still waiting and there is just the opening note, so the
        // owner can still answer in a later event. The position moves on all the same.
        QCOMPARE(Chamados::portalDoChamado(id, OkExigido(), nullptr).autorizacao,
            QStringLiteral("pendente"));
        QCOMPARE(notas(id).size(), 1);
        QCOMPARE(posicao(), qint64(2));
    }

    // O número do chamado que o JSON não guarda como inteiro exato (fração,
    // negativo, além de 2^53) não vira o número de outro chamado: é recusado.
    void numeroDoChamadoQueNaoServe_data()
    {
        QTest::addColumn<QVariant>("idPortal");
        QTest::newRow("fração") << QVariant(2.5);
        QTest::newRow("negativo") << QVariant(-3.0);
        QTest::newRow("além de 2^53") << QVariant(1e300);
    }
    void numeroDoChamadoQueNaoServe()
    {
        QFETCH(QVariant, idPortal);
        feed({novo(1, idPortal)});
        const Desfecho d = receber();
        QVERIFY2(d.ok, qPrintable(d.texto));
        QCOMPARE(posicao(), qint64(1));
        QCOMPARE(d.novos, 0);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamados")).toInt(), 0);
        // With no usable id to print, the refusal goes without one and the reason takes its place;
        // the other refusals name the call, such as "chamado novo pc1 (...)".
        QCOMPARE(d.texto,
            QStringLiteral("Nada novo no portal. Recusei 1 evento do portal: chamado novo (sem "
                           "número do chamado)."));
    }

    // Pairs of portal text and category code. They cover codes sent as they are, labels, accents
    // present or missing, capitals and free sentences. "eletrodoméstico" begins like "eletrica"
    // but must give "aparelhos", so the order or length of the matched word parts matters. Text
    // that matches nothing gives "outros".
    void categoriaDoPortal_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("categoria");
        QTest::newRow("código") << "hidraulica"
                                << "hidraulica";
        QTest::newRow("janela") << "janela quebrada"
                                << "vidros";
        QTest::newRow("porta") << "porta emperrada"
                               << "fechadura";
        QTest::newRow("hidráulico") << "vazamento hidráulico"
                                    << "hidraulica";
        QTest::newRow("infiltração") << "infiltração na laje"
                                     << "telhado";
        QTest::newRow("eletrodoméstico") << "eletrodoméstico queimou"
                                         << "aparelhos";
        QTest::newRow("eletrico") << "fio eletrico solto"
                                  << "eletrica";
        QTest::newRow("com acento") << "parte elétrica"
                                    << "eletrica";
        QTest::newRow("maiúscula") << "Janela quebrada"
                                   << "vidros";
        QTest::newRow("vidro") << "Vidro quebrado"
                               << "vidros";
        QTest::newRow("escolhido no portal") << "Hidráulica"
                                             << "hidraulica";
        QTest::newRow("rótulo do programa") << "Telhado e infiltração"
                                            << "telhado";
        QTest::newRow("pintura") << "Pintura"
                                 << "pintura";
        QTest::newRow("outro assunto") << "Barulho do vizinho"
                                       << "outros";
    }
    void categoriaDoPortal()
    {
        QFETCH(QString, texto);
        QFETCH(QString, categoria);
        QCOMPARE(Chamados::categoriaDoPortal(texto), categoria);
    }

    // With pages of two events, pc1 and pc2 arrive on page one and the request for page two fails.
    // The work of the first page is kept: ok is false, yet novos is 2 and the position is 2.
    void segundaPaginaFalha()
    {
        m_sim->estado().insert(QStringLiteral("portal.pagina"), 2);
        m_sim->estado().insert(QStringLiteral("portal.falha_na_pagina"), 2);
        feed({novo(1, QStringLiteral("pc1")), novo(2, QStringLiteral("pc2")),
            novo(3, QStringLiteral("pc3"))});
        const Desfecho d = receber();
        QVERIFY(!d.ok);
        QCOMPARE(d.novos, 2);
        QCOMPARE(d.texto, QStringLiteral("O servidor respondeu 500 (erro_interno)."));
        QCOMPARE(posicao(), qint64(2));
        // A failed search must also clear its running mark, or the next one would be turned away
        // with "Já estou buscando.".
        QVERIFY(!Chamados::buscando());
        // A próxima busca continua de onde parou.
        const Desfecho depois = receber();
        QVERIFY(depois.ok);
        QCOMPARE(depois.novos, 1);
        QCOMPARE(posicao(), qint64(3));
    }

    // Names are checked before a request is made, and the image content after the download. A
    // photo that fails either check does not fail the search.
    void nomesDeFotoInsegurosNuncaSaoPedidos()
    {
        // Sete fotos mandadas: só as de nome que vira arquivo e cabe na lista
        // (sem vírgula, sem controle, até 60 letras) ficam no chamado.
        feed({novo(1, QStringLiteral("pc1"),
            {foto(QStringLiteral("..")), foto(QStringLiteral("../../segredo")),
                foto(QStringLiteral("a\\b")), foto(QString()), foto(QStringLiteral("boa")),
                foto(QStringLiteral("sumiu")), foto(QString(300, QLatin1Char('n'))),
                foto(QStringLiteral("uma,duas")), foto(QStringLiteral("linha\nquebrada")),
                foto(QStringLiteral("gigante"))})});
        // Um arquivo que diz ter 20000 × 20000 pixels não chega ao disco.
        m_sim->estado().insert(QStringLiteral("portal.fotos"),
            QVariantMap{{QStringLiteral("boa"), ImagensHostis::jpegDe(QColor(0, 200, 0))},
                {QStringLiteral("gigante"), ImagensHostis::jpegQueDizTer(20000, 20000)}});
        const Desfecho d = receber();
        QVERIFY(d.ok);
        // The three names that passed are requested: boa, sumiu and gigante. Just one of them ends
        // up as a file, while the call keeps all three in its list, in the order of the event.
        QCOMPARE(m_sim->pedidosEm(QStringLiteral("/v1/portal/fotos/")).size(), 3);
        const QString pasta = Chamados::pastaFotos(ApoioChamados::doPortal(QStringLiteral("pc1")));
        QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList{QStringLiteral("boa.jpg")});
        // Só os nomes que passaram ficam no chamado.
        QCOMPARE(Chamados::portalDoChamado(
                     ApoioChamados::doPortal(QStringLiteral("pc1")), OkExigido(), nullptr)
                     .fotos,
            (QStringList{
                QStringLiteral("boa"), QStringLiteral("sumiu"), QStringLiteral("gigante")}));
        QVERIFY(!QFile::exists(Chamados::pastaFotos(0) + QStringLiteral("/segredo.jpg")));
    }

    // A write that fails in the middle of a page stops there. pc1 stays, pc2 is undone and pc3 is
    // not tried, because moving past pc2 would lose it.
    void chamadoQueNaoGravaParaAPagina()
    {
        // The trigger refuses the row in chamados_portal, not the one in chamados. The count of 1
        // further down therefore shows that a call's rows in the different tables are saved
        // together or not at all.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON chamados_portal "
                                          "WHEN NEW.id_portal = 'pc2' BEGIN SELECT RAISE(ABORT, "
                                          "'sem espaço'); END")));
        feed({novo(1, QStringLiteral("pc1")), novo(2, QStringLiteral("pc2")),
            novo(3, QStringLiteral("pc3"))});
        Desfecho d = receber();
        QVERIFY(!d.ok);
        QCOMPARE(d.novos, 1);
        QVERIFY2(d.texto.contains(QStringLiteral("sem espaço")), qPrintable(d.texto));
        // Nada do chamado que falhou ficou pela metade, e nada depois dele foi confirmado.
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamados")).toInt(), 1);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM chamado_andamento")).toInt(), 1);
        QCOMPARE(posicao(), qint64(1));
        // The part that was saved is confirmed even though the search failed, and the number stops
        // before the failed event.
        QCOMPARE(confirmados(), QList<qint64>{1});

        QVERIFY(Apoio::sql(QStringLiteral("DROP TRIGGER recusa")));
        d = receber();
        QVERIFY(d.ok);
        // The search resumes after position 1, so pc2 and pc3 arrive now and pc1 is not counted
        // again.
        QCOMPARE(d.novos, 2);
        QVERIFY(ApoioChamados::doPortal(QStringLiteral("pc2")) > 0);
        QCOMPARE(posicao(), qint64(3));
    }

    // Two reasons to turn a search away before it starts: another one is running, or this machine
    // is not the one in charge of the network.
    void umaBuscaPorVezESoNoResponsavel()
    {
        feed({novo(1, QStringLiteral("pc1"))});
        const auto primeira = comecar();
        // The second request is answered while the first is still running. The refusal must not
        // disturb the first, which goes on to finish and bring its call.
        const Desfecho segunda = receber();
        QCOMPARE(segunda.vezes, 1);
        QVERIFY(!segunda.ok);
        QCOMPARE(segunda.texto, QStringLiteral("Já estou buscando."));
        QVERIFY(Apoio::esperar([primeira] { return primeira->vezes > 0; }));
        QVERIFY(primeira->ok);
        QCOMPARE(primeira->novos, 1);

        // Clears the requests of the first search, so that the empty list at the end speaks for
        // the refused one alone.
        m_sim->limparPedidos();
        Apoio::redeDeTeste("outro");
        const Desfecho fora = receber();
        QVERIFY(!fora.ok);
        QCOMPARE(fora.texto, PortaoDaRede::soNoResponsavel(QStringLiteral("Buscar do portal")));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    // When the first page itself fails, there is nothing to keep: novos is 0 and not -1, the
    // position stays at 0 and no confirmation goes out. Confirming here would tell the portal that
    // events were received when none were.
    void paginaQueFalhaNaoGuardaNada()
    {
        feed({novo(1, QStringLiteral("pc1"))});
        m_sim->roteirizar(QStringLiteral("/v1/portal/eventos"),
            Simulador::Resposta::json({{QStringLiteral("erro"), QStringLiteral("x")}}, 503));
        const Desfecho d = receber();
        QVERIFY(!d.ok);
        QCOMPARE(d.novos, 0);
        QVERIFY(d.texto.startsWith(QStringLiteral("O portal ainda não está pronto no servidor")));
        QCOMPARE(posicao(), qint64(0));
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/portal/eventos/confirmar")).isEmpty());
    }
};

// Runs the tests with QCoreApplication, so no display is needed while the event loop is still
// there for the searches. The moc include after it is required because the class with Q_OBJECT is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TstChamadosEventos)
#include "tst_chamados_eventos.moc"
