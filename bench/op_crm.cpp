/*
 * Prepares three separate data sets and times an operation on each against hand-written SQL or
 * requests that do the same work. The list and the matching benchmarks fill the local database
 * directly, with explicit ids starting at 1, so they need tables where those ids are free. The
 * import benchmark talks over HTTP to a simulator in place of the site, whose queue recomecar
 * refills. The simulator and the network manager are file-level because the timed code, the reset
 * and the cleanup share them.
 */
#include "Apoio.h"
#include "Bench.h"
#include "CfgApp.h"
#include "CofreToken.h"
#include "ComSimulador.h"
#include "Crm.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "Imoveis.h"
#include "OkExigido.h"
#include "Relogio.h"
#include "RotasInteressados.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

// Os interessados: a lista de 10.000 com 60.000 atividades contra uma
// consulta agrupada crua; a vinda de 1.000 do site (10 páginas) contra 20
// pedidos crus e os mesmos INSERTs numa transação; e os imóveis que combinam
// entre 8.000 contra uma consulta crua das mesmas ofertas.
namespace {

std::unique_ptr<Simulador> sim;
std::unique_ptr<QNetworkAccessManager> rede;
// One string plays two roles: the name of the simulator's queue and the bearer token of the
// requests, so the raw requests read the same queue that encherFila fills.
const QString fila = QStringLiteral("tk-bench");

bool rodar(QSqlQuery& q, QString* erro)
{
    if (q.exec())
        return true;
    *erro = Sql::textoDoErro(q);
    return false;
}

// --- A lista ---

bool prepararLista(const Bench::Parametros&, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    Transacao t;
    QSqlQuery i;
    i.prepare(QStringLiteral("INSERT INTO crm_interessados (id, nome, celular, email, etapa, "
                             "bairros, atualizado_em) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery a;
    a.prepare(QStringLiteral("INSERT INTO crm_atividades (id, id_interessado, em, tipo, "
                             "agendado_para, feito) VALUES (?, ?, ?, ?, ?, ?)"));
    const QStringList etapas = {"novo", "contato", "visita", "proposta", "fechado", "perdido"};
    const QDateTime agora = QDateTime::currentDateTime();
    qint64 idAtividade = 0;
    for (int n = 1; n <= 10000; ++n) {
        i.addBindValue(n);
        i.addBindValue(QStringLiteral("Interessado %1").arg(n));
        i.addBindValue(QStringLiteral("(48) 9%1").arg(10000000 + n));
        i.addBindValue(QStringLiteral("i%1@x.com.br").arg(n));
        i.addBindValue(etapas.at(n % etapas.size()));
        i.addBindValue(QStringLiteral("Bairro %1").arg(n % 40));
        // Each person is one minute older than the one before: id 1 was updated a minute ago and
        // id 10000 almost seven days ago. Sorting by latest update therefore gives the ids in
        // rising order.
        i.addBindValue(Crm::textoDataHora(agora.addSecs(-n * 60)));
        if (!rodar(i, erro))
            return false;
        // Six activities per person: k = 0 to 3 are finished calls, the latest 15 days ago, and k
        // = 4 and 5 are pending visits.
        for (int k = 0; k < 6; ++k) {
            const bool marcada = k >= 4;
            a.addBindValue(++idAtividade);
            a.addBindValue(n);
            a.addBindValue(Crm::textoDataHora(agora.addDays(-30 + k * 5)));
            a.addBindValue(marcada ? QStringLiteral("visita") : QStringLiteral("ligacao"));
            // The visit of k = 4 was due two days ago and does not count as next; that of k = 5
            // falls 3 to 9 days ahead (n = 10 gives 6). Each person thus has exactly one upcoming
            // activity, which the timed part relies on.
            a.addBindValue(marcada ? Crm::textoDataHora(agora.addDays(k == 4 ? -2 : 3 + n % 7))
                                   : QString(QStringLiteral("")));
            a.addBindValue(marcada ? 0 : 1);
            if (!rodar(a, erro))
                return false;
        }
    }
    return t.confirmar();
}

struct Linha
{
    qint64 id;
    QString nome, ultimo, proxima;
};

// A mesma consulta agrupada, lida direto, sem montar o interessado.
void listaCrua()
{
    QSqlQuery q;
    q.setForwardOnly(true);
    // The activities are grouped in one subquery instead of one lookup per person. MAX and MIN
    // skip the NULL that CASE gives for rows that do not qualify, and the LEFT JOIN would keep a
    // person without activities.
    q.prepare(QStringLiteral(
        "SELECT i.id, i.nome, u.ultimo, u.proxima FROM crm_interessados i LEFT JOIN (SELECT "
        "id_interessado, MAX(CASE WHEN feito = 1 THEN em END) AS ultimo, MIN(CASE WHEN feito = 0 "
        "AND agendado_para >= ? THEN agendado_para END) AS proxima FROM crm_atividades GROUP BY "
        "id_interessado) u ON u.id_interessado = i.id ORDER BY i.atualizado_em DESC, i.id DESC"));
    q.addBindValue(Relogio::agoraTexto());
    q.exec();
    QList<Linha> linhas;
    while (q.next())
        linhas << Linha{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString()};
    // Also catches a failed exec(), which leaves the list empty.
    if (linhas.size() != 10000)
        qWarning() << "[Bench] a consulta crua deu" << linhas.size() << "linhas";
}

const bool lista = Bench::registrar({
    QStringLiteral("interessados: listar 10.000 com 60.000 atividades"),
    prepararLista,
    [] {
        const auto l = Crm::listar(QString(), QString(), false, OkExigido());
        // The size test comes first, so first() is not called on an empty list. A valid next
        // activity shows that the activities were read along with the people.
        if (l.size() != 10000 || !l.first().proximaAtividade.isValid())
            qWarning() << "[Bench] a lista deu" << l.size() << "interessados";
    },
    listaCrua,
    {},
    [] { EscritorioSintetico::fecharPadrao(); },
    QStringLiteral("abaixo de 150 ms e até 3× a consulta agrupada (sem consulta por interessado)"),
});

// --- A vinda do site ---

void encherFila()
{
    // Removing the sequences along with the queues restarts the numbering, so the 1,000 entries
    // match the ranges that vindaCrua asks for and confirms.
    sim->estado().remove(QStringLiteral("interessados.filas"));
    sim->estado().remove(QStringLiteral("interessados.seqs"));
    for (int n = 1; n <= 1000; ++n)
        adicionarInteressadoNaFila(*sim, fila,
            {{QStringLiteral("nome"), QStringLiteral("Do site %1").arg(n)},
                {QStringLiteral("celular"), QStringLiteral("(48) 9%1").arg(20000000 + n)},
                {QStringLiteral("tipo"), QStringLiteral("procura")},
                {QStringLiteral("mensagem"), QStringLiteral("Procuro apartamento")}});
}

bool prepararVinda(const Bench::Parametros&, QString* erro)
{
    return ComSimulador::abrir(
        sim, rede, QStringLiteral("Vindara-bench"), [] { return fila; }, erro);
}

// Runs before each measure, because an import uses up its own input: a second one would start from
// an advanced cursor and a confirmed queue, and the expected 1,000 new people would not come.
// Activities go before the people they point to, the cursor returns to 0 and the queue is
// refilled.
void recomecar()
{
    if (!Sql::executar(QStringLiteral("DELETE FROM crm_atividades")))
        qWarning() << "[Bench] atividades não apagadas";
    if (!Sql::executar(QStringLiteral("DELETE FROM crm_interessados")))
        qWarning() << "[Bench] interessados não apagados";
    CfgApp::gravar(QStringLiteral("crm_site_seq"), QStringLiteral("0"));
    encherFila();
}

// Turns an asynchronous request into a blocking one: a local event loop runs until finished is
// emitted. The body is ignored for GET.
QByteArray cru(const QByteArray& verbo, const QString& caminho, const QByteArray& corpo)
{
    QNetworkRequest r(QUrl(sim->url() + caminho));
    r.setRawHeader("Authorization", "Bearer " + fila.toUtf8());
    r.setRawHeader("X-Instalacao", "00000000-0000-0000-0000-000000000000");
    r.setRawHeader("Content-Type", "application/json");
    QEventLoop laco;
    QNetworkReply* resposta
        = verbo == "GET" ? rede->get(r) : rede->sendCustomRequest(r, verbo, corpo);
    QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    laco.exec();
    const QByteArray lido = resposta->readAll();
    resposta->deleteLater();
    return lido;
}

// As 10 páginas e as 10 confirmações cruas, e os mesmos INSERTs (interessado e
// primeira nota) numa transação.
void vindaCrua()
{
    QList<QJsonObject> paginas;
    // Page p asks for what follows sequence p × 100 and then confirms up to (p + 1) × 100: for p =
    // 3, depois=300 and ate_seq=400. Ten rounds make the 20 requests and cover 1,000 entries.
    for (int p = 0; p < 10; ++p) {
        paginas << QJsonDocument::fromJson(
            cru("GET", QStringLiteral("/v1/interessados?depois=%1&limite=100").arg(p * 100), {}))
                       .object();
        cru("POST", QStringLiteral("/v1/interessados/confirmar"),
            QJsonDocument(QJsonObject{{QStringLiteral("ate_seq"), (p + 1) * 100}}).toJson());
    }
    Transacao t;
    QSqlQuery i;
    i.prepare(QStringLiteral("INSERT INTO crm_interessados (id, nome, celular, origem, "
                             "id_servidor, criado_em, atualizado_em) VALUES (?, ?, ?, 'site', ?, "
                             "?, ?)"));
    QSqlQuery a;
    a.prepare(QStringLiteral("INSERT INTO crm_atividades (id, id_interessado, em, tipo, "
                             "descricao) VALUES (?, ?, ?, 'nota', ?)"));
    for (const QJsonObject& pagina : paginas) {
        for (const QJsonValue& v : pagina.value(QStringLiteral("interessados")).toArray()) {
            const QJsonObject e = v.toObject();
            // The same id goes into the note below as id_interessado, so it is drawn first and
            // kept.
            const qint64 id = DbLocal::novoId(QStringLiteral("crm_interessados"));
            i.addBindValue(id);
            i.addBindValue(e.value(QStringLiteral("nome")).toString());
            i.addBindValue(e.value(QStringLiteral("celular")).toString());
            i.addBindValue(e.value(QStringLiteral("id")).toString());
            i.addBindValue(Relogio::agoraTexto());
            i.addBindValue(Relogio::agoraTexto());
            i.exec();
            a.addBindValue(DbLocal::novoId(QStringLiteral("crm_atividades")));
            a.addBindValue(id);
            a.addBindValue(Relogio::agoraTexto());
            a.addBindValue(e.value(QStringLiteral("mensagem")).toString());
            a.exec();
        }
    }
    t.confirmar();
}

const bool vinda = Bench::registrar({
    QStringLiteral("interessados: trazer 1.000 do site (10 páginas)"),
    prepararVinda,
    [] {
        // importarDoSite answers through a callback, so the local loop keeps the timed part open
        // until the answer arrives. Capturing laco by reference works because this lambda stays in
        // exec() until quit() is called.
        QEventLoop laco;
        Crm::importarDoSite([&laco](bool ok, int novos, const QString& m) {
            if (!ok || novos != 1000)
                qWarning() << "[Bench] a vinda deu" << novos << m;
            laco.quit();
        });
        laco.exec();
    },
    vindaCrua,
    recomecar,
    [] {
        // The network manager goes before the simulator it talks to, and the variable is cleared
        // so that a later benchmark in the same process does not inherit it.
        rede.reset();
        sim.reset();
        qunsetenv("VINDARA_API");
        EscritorioSintetico::fecharPadrao();
    },
    QStringLiteral("até 2× os 20 pedidos crus e os INSERTs numa transação; id_servidor pelo "
                   "índice"),
});

// --- Os imóveis que combinam ---

bool prepararImoveis(const Bench::Parametros&, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    Transacao t;
    QSqlQuery im;
    im.prepare(QStringLiteral("INSERT INTO imoveis (id, tipo, identificacao, endereco, nr, "
                              "bairro, cidade, quartos, vagas, ativo) VALUES (?, ?, ?, ?, ?, ?, "
                              "'Florianópolis', ?, 1, 1)"));
    QSqlQuery an;
    an.prepare(QStringLiteral("INSERT INTO anuncios (id_imovel, situacao, negocio, valor_aluguel, "
                              "valor_venda, url) VALUES (?, ?, ?, ?, ?, ?)"));
    QSqlQuery ct;
    ct.prepare(
        QStringLiteral("INSERT INTO contratos (id, id_imovel, situacao) VALUES (?, ?, 'ativo')"));
    QSqlQuery cp;
    cp.prepare(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) "
                              "VALUES (?, 1, 'locatario')"));
    // Person 1 is the tenant of all 1,600 contracts. The raw query treats a unit as rented if its
    // active contract has a tenant, so a contract alone would not be enough.
    if (!Sql::executar(
            QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Inquilino')"), {}, erro))
        return false;
    const QStringList tipos = {"apartamento", "casa", "sobrado", "sala", "kitnet"};
    const QStringList negocios = {"aluguel", "venda", "aluguel_venda"};
    // Out of 8,000 units, 4,000 (even n) get an ad and 1,600 (multiples of 5) an active contract.
    // As n % 5 also picks the type, the rented ones are all apartments, while houses and sobrados
    // stay vacant.
    for (int n = 1; n <= 8000; ++n) {
        im.addBindValue(n);
        im.addBindValue(tipos.at(n % tipos.size()));
        im.addBindValue(QStringLiteral("Unidade %1").arg(n));
        im.addBindValue(QStringLiteral("Rua %1").arg(n % 200));
        im.addBindValue(QString::number(n));
        im.addBindValue(QStringLiteral("Bairro %1").arg(n % 30));
        im.addBindValue(n % 4);
        if (!rodar(im, erro))
            return false;
        if (n % 2 == 0) {
            an.addBindValue(n);
            an.addBindValue(n % 6 == 0 ? QStringLiteral("publicado") : QStringLiteral("rascunho"));
            an.addBindValue(negocios.at(n % negocios.size()));
            an.addBindValue(QStringLiteral("%1.00").arg(800 + n % 3000));
            an.addBindValue(QStringLiteral("%1.00").arg(200000 + n * 10));
            an.addBindValue(QStringLiteral("https://sol.x/%1").arg(n));
            if (!rodar(an, erro))
                return false;
        }
        if (n % 5 == 0) {
            ct.addBindValue(n);
            ct.addBindValue(n);
            cp.addBindValue(n);
            if (!rodar(ct, erro) || !rodar(cp, erro))
                return false;
        }
    }
    return t.confirmar();
}

// Um perfil de verdade: dois tipos, a cidade, três bairros, a faixa de valor,
// quartos e vagas; combinam algumas centenas das 8.000.
Crm::Interessado perfil()
{
    Crm::Interessado p;
    p.negocio = QStringLiteral("ambos");
    p.tipos = {QStringLiteral("apartamento"), QStringLiteral("casa")};
    p.cidade = QStringLiteral("Florianópolis");
    // Free text with uneven spacing after the commas; ofertasCruas binds the same three names one
    // by one, so a change here must be made there too.
    p.bairros = QStringLiteral("Bairro 3, Bairro 7,Bairro 12");
    // In centavos, as the raw query compares them: from 1,000.00 to 3,000.00.
    p.valorMin = 100000;
    p.valorMax = 300000;
    p.quartos = 2;
    p.vagas = 1;
    return p;
}

// As mesmas ofertas (aluguel dos vagos sem anúncio de venda, venda dos
// anúncios que não são só de aluguel) do mesmo perfil numa consulta crua, com
// a descrição: os ids e negócios, na ordem do id.
QList<QPair<qint64, QString>> ofertasCruas()
{
    QSqlQuery q;
    q.setForwardOnly(true);
    // Works in three stages. base filters the units and marks the rented ones; ofertas turns a
    // unit into a rental offer, a sale offer or both; v converts the price to whole centavos. The
    // last filter allows 10% either way, so this profile accepts 90000 to 330000 centavos, and
    // lets offers without a price through, as a missing value becomes 0. Ordering by id and oferta
    // matches the sort of pairs in prepararEConferirImoveis.
    q.prepare(QStringLiteral(
        "WITH base AS (SELECT i.id, i.tipo, i.identificacao, i.endereco, i.nr, i.bairro, i.cidade, "
        "i.quartos, i.vagas, COALESCE(a.situacao, '') AS situacao, COALESCE(NULLIF(a.negocio, ''), "
        "'aluguel') AS negocio, a.valor_aluguel, a.valor_venda, a.url, EXISTS (SELECT 1 FROM "
        "contratos c JOIN contrato_pessoas cp ON cp.id_contrato = c.id AND cp.papel = "
        "'locatario' WHERE c.id_imovel = i.id AND c.situacao = 'ativo') AS alugado FROM imoveis "
        "i LEFT JOIN anuncios a ON a.id_imovel = i.id WHERE i.ativo = 1 AND i.tipo IN (SELECT "
        "value "
        "FROM json_each(?)) AND "
        "i.cidade = ? AND i.bairro IN (?, ?, ?) AND i.quartos >= ? AND i.vagas >= ?), "
        "ofertas AS (SELECT id, identificacao, 'aluguel' AS oferta, valor_aluguel AS valor, url "
        "FROM base WHERE NOT alugado AND NOT (situacao <> '' AND negocio = 'venda') UNION ALL "
        "SELECT id, identificacao, 'venda', valor_venda, url FROM base WHERE situacao <> '' AND "
        "negocio <> 'aluguel'), v AS (SELECT *, CAST(ROUND(COALESCE(valor, 0) * 100) AS INTEGER) "
        "AS centavos FROM ofertas) SELECT * FROM v WHERE centavos <= 0 OR NOT (centavos * 10 > ? "
        "* 11 OR ? * 9 > centavos * 10) ORDER BY id, oferta"));
    const Crm::Interessado p = perfil();
    // Os tipos do perfil e os que têm um deles por base (o sobrado é casa).
    QJsonArray tipos;
    for (const auto& [codigo, rotulo] : Imoveis::tipos())
        if (p.tipos.contains(codigo) || p.tipos.contains(Imoveis::tipoBase(codigo)))
            tipos.append(codigo);
    // Nine values in placeholder order, where the maximum comes before the minimum. The types
    // travel as one JSON array that json_each unfolds, so the query does not depend on how many
    // there are.
    for (const QVariant& v :
        QVariantList{QString::fromUtf8(QJsonDocument(tipos).toJson(QJsonDocument::Compact)),
            p.cidade, QStringLiteral("Bairro 3"), QStringLiteral("Bairro 7"),
            QStringLiteral("Bairro 12"), p.quartos, p.vagas, p.valorMax, p.valorMin})
        q.addBindValue(v);
    if (!q.exec())
        qWarning().noquote() << "[Bench] ofertas cruas:" << q.lastError().text();
    QList<Crm::ImovelCompativel> r;
    while (q.next()) {
        Crm::ImovelCompativel c;
        c.idImovel = q.value(0).toLongLong();
        c.descricao = q.value(1).toString();
        c.negocio = q.value(2).toString();
        c.valor = qRound64(q.value(3).toDouble() * 100);
        c.url = q.value(4).toString();
        r << c;
    }
    QList<QPair<qint64, QString>> ids;
    for (const Crm::ImovelCompativel& c : r)
        ids.append({c.idImovel, c.negocio});
    return ids;
}

bool prepararEConferirImoveis(const Bench::Parametros& p, QString* erro)
{
    if (!prepararImoveis(p, erro))
        return false;
    const QList<QPair<qint64, QString>> crua = ofertasCruas();
    QList<QPair<qint64, QString>> programa;
    for (const Crm::ImovelCompativel& c : Crm::imoveisCompativeis(perfil(), OkExigido()))
        programa.append({c.idImovel, c.negocio});
    // The comparison must not depend on the order the program returns; sorting the pairs by id and
    // business puts them in the raw query's order, with 'aluguel' before 'venda'.
    std::sort(programa.begin(), programa.end());
    // Requires the same offers on both sides and at least 100 of them, because two empty lists
    // would also be equal.
    if (crua != programa || crua.size() < 100) {
        *erro = QStringLiteral("ofertas: a crua deu %1 e a do programa %2 (diferentes ou poucas)")
                    .arg(crua.size())
                    .arg(programa.size());
        return false;
    }
    std::printf("  %lld ofertas combinam\n", static_cast<long long>(crua.size()));
    return true;
}

const bool combinam = Bench::registrar({
    QStringLiteral("interessados: imóveis que combinam entre 8.000"),
    prepararEConferirImoveis,
    [] { Crm::imoveisCompativeis(perfil(), OkExigido()); },
    [] { ofertasCruas(); },
    {},
    [] { EscritorioSintetico::fecharPadrao(); },
    QStringLiteral("abaixo de 100 ms e até 3× a consulta crua das ofertas"),
});

} // namespace
