// Rede do escritório do fornecedor (/v1/sync/...): guarda e numera lotes e
// fotos cifrados, sem entender o que levam. Usa os escritórios e tokens de
// "consultorios" (das rotas do backup). Estado em Simulador::estado():
//   "rede/seq"                     o último seq dado (um só para todos)
//   "rede/lotes"                   lista de {seq, escritorio, computador, sha256, arquivo, lote_id}
//   "rede/<ID>/computadores"       X-Instalacao -> número; "rede/<ID>/nomes" número -> nome
//   "rede/<ID>/responsavel"        número do responsável; "rede/<ID>/revogados" números
//   "rede/<ID>/fotos"              lista de {foto_id, ate_seq, sha256, arquivo}, a mais nova no fim
//   "rede/<ID>/eventos"            lista de {id, acao, computador, nome, alvo, alvo_nome, em}
//   "rede/<ID>/pedidos"            pedido_id -> {pedido_id, nome, chave_publica, instalacao,
//                                  estado, criado_em, chave_embrulhada, computador}
//   "rede/<ID>/contatos"           número -> último contato (ISO)
//   "rede/relogio"                 a hora do serviço (ISO), quando o teste a fixa
// Chave que os testes ligam:
//   "rede/<ID>/guardados_desde"    lotes com seq abaixo disto foram jogados fora
//   "rede/<ID>/eventos_falham_depois"  a lista de eventos depois deste id responde 503
// As falhas de transporte (sem resposta, 500, corpo cortado) por roteirizar.
#include "RedeSimulada.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

using namespace RedeSimulada;
using Pedido = Simulador::Pedido;
using Resposta = Simulador::Resposta;

// The constant exists for its initialiser: registering runs during static initialisation, so no
// other code has to call into this unit. The lambda receives a simulator and adds the routes to
// it. Lotes, photos, events and computer numbers all live in the state map, and the handlers keep
// nothing between calls, so a test can prepare or change any key between two requests.
const bool registrado = Simulador::registrarServico(QStringLiteral("rede"), [](Simulador& s) {
    // The handlers capture this pointer by value and run long after this lambda has returned, so
    // the simulator must outlive its routes.
    Simulador* sim = &s;

    // These two wrappers bind the simulator and fix the shape of a handler. Under comToken it gets
    // the office id, the request and the captured path parts; under comComputador it also gets the
    // number of the calling computer, placed second. Registration uses the first because the
    // caller may not have a number yet.
    const auto comToken = [sim](auto rota) { return RedeSimulada::comToken(sim, rota); };
    const auto comComputador = [sim](auto rota) { return RedeSimulada::comComputador(sim, rota); };

    // Registration can be repeated: the same X-Instalacao gets the same number back, while the
    // name is replaced by the one in the newest body.
    s.rota("POST", QStringLiteral("/v1/sync/computadores"),
        comToken([sim](const QString& id, const Pedido& p, const QStringList&) {
            const QString instalacao = QString::fromLatin1(p.cabecalho("X-Instalacao"));
            if (instalacao.isEmpty())
                return erro(400, QStringLiteral("payload_invalido"));
            QVariantMap computadores = sim->estado().value(chave(id, "computadores")).toMap();
            // An unknown installation reads as 0, which is why numbers start at 1. With two
            // computers stored, a third installation gets 2 + 1 = 3. This holds as long as entries
            // stay in the map: deleting one would make size + 1 hand out a number already in use.
            qint64 n = computadores.value(instalacao).toLongLong();
            if (n <= 0) {
                n = computadores.size() + 1;
                computadores.insert(instalacao, n);
                // value() returned a copy, so the changed map has to be inserted back or the new
                // number would be lost. The same read, change and insert pattern repeats in the
                // other routes.
                sim->estado().insert(chave(id, "computadores"), computadores);
            }
            // A revoked computer keeps its entry in the map, so registering again finds the old
            // number and stops here instead of receiving a fresh one. The check comes before the
            // responsible and the name are touched.
            if (sim->estado().value(chave(id, "revogados")).toList().contains(n))
                return erro(403, QStringLiteral("computador_revogado"));
            // The first computer accepted while the office has no responsible takes that role;
            // later ones leave it as it is.
            if (sim->estado().value(chave(id, "responsavel")).toLongLong() <= 0)
                sim->estado().insert(chave(id, "responsavel"), n);
            // Names are keyed by the number as text. A body that is not JSON, or has no name,
            // stores an empty string over the previous name.
            QVariantMap nomes = sim->estado().value(chave(id, "nomes")).toMap();
            nomes.insert(QString::number(n),
                QJsonDocument::fromJson(p.corpo).object().value(QStringLiteral("nome")).toString());
            sim->estado().insert(chave(id, "nomes"), nomes);
            // The responsible is read again here, after the possible insert above, so the first
            // computer of an office already gets true.
            return Resposta::json({{QStringLiteral("computador"), n},
                {QStringLiteral("responsavel"),
                    sim->estado().value(chave(id, "responsavel")).toLongLong() == n}});
        }));

    s.rota("GET", QStringLiteral("/v1/sync/lotes"),
        comComputador([sim](const QString& id, qint64, const Pedido& p, const QStringList&) {
            // A missing or unreadable parameter becomes 0, which means from the beginning, since
            // seq starts at 1.
            const qint64 depois = p.consulta.queryItemValue(QStringLiteral("depois")).toLongLong();
            qint64 limite = p.consulta.queryItemValue(QStringLiteral("limite")).toLongLong();
            // Zero, negative and too large values all become the maximum page of 200; they are not
            // errors.
            if (limite <= 0 || limite > 200)
                limite = 200;
            const qint64 desde = sim->estado().value(chave(id, "guardados_desde")).toLongLong();
            // The caller needs depois + 1 next, so the test is whether that seq may already be
            // gone. With guardados_desde at 10, depois = 9 goes on normally (10 < 10 is false),
            // but depois = 8 needs lote 9 and is told to begin from the photo. A missing key reads
            // as 0 and turns this off.
            if (desde > 0 && depois + 1 < desde)
                return Resposta::json({{QStringLiteral("lotes"), QVariantList()},
                    {QStringLiteral("mais"), false}, {QStringLiteral("comecar_pela_foto"), true}});
            QVariantList lotes;
            bool mais = false;
            for (const QVariant& v : sim->estado().value(QStringLiteral("rede/lotes")).toList()) {
                const QVariantMap l = v.toMap();
                // The list is shared by all offices, so both the owner and the seq must be
                // filtered here.
                if (l.value(QStringLiteral("escritorio")).toString() != id
                    || l.value(QStringLiteral("seq")).toLongLong() <= depois)
                    continue;
                // The page is closed only on meeting one more matching lote, so mais is exact.
                // With limite = 2, matches 3, 5 and 8 return 3 and 5 with mais true; matches 3 and
                // 5 alone return mais false. Continuing from the last seq works because lotes are
                // appended in rising seq order.
                if (lotes.size() >= limite) {
                    mais = true;
                    break;
                }
                // Only the description goes out; the body is fetched one lote at a time through
                // the route below.
                lotes << QVariantMap{{QStringLiteral("seq"), l.value(QStringLiteral("seq"))},
                    {QStringLiteral("computador"), l.value(QStringLiteral("computador"))},
                    {QStringLiteral("sha256"), l.value(QStringLiteral("sha256"))}};
            }
            return Resposta::json({{QStringLiteral("lotes"), lotes}, {QStringLiteral("mais"), mais},
                {QStringLiteral("comecar_pela_foto"), false}});
        }));

    s.rota("GET", QStringLiteral("/v1/sync/lotes/(\\d+)"),
        comComputador([sim](const QString& id, qint64, const Pedido&, const QStringList& c) {
            const qint64 seq = c.value(0).toLongLong();
            for (const QVariant& v : sim->estado().value(QStringLiteral("rede/lotes")).toList()) {
                const QVariantMap l = v.toMap();
                // Seq numbers are common to all offices, so the owner is compared too. A lote of
                // another office gets the same 404 as one that does not exist.
                if (l.value(QStringLiteral("escritorio")).toString() == id
                    && l.value(QStringLiteral("seq")).toLongLong() == seq)
                    return Resposta::texto(ler(l.value(QStringLiteral("arquivo")).toString()), 200,
                        "application/octet-stream");
            }
            return erro(404, QStringLiteral("nao_encontrado"));
        }));

    // The order matters: validate, look for a repeat, write the file, and only then change the
    // state. A refusal at any step leaves the counter and the list untouched.
    s.rota("POST", QStringLiteral("/v1/sync/lotes"),
        comComputador([sim](const QString& id, qint64 n, const Pedido& p, const QStringList&) {
            const QString loteId = QString::fromLatin1(p.cabecalho("X-Lote-Id"));
            if (loteId.isEmpty() || p.corpo.isEmpty())
                return erro(400, QStringLiteral("payload_invalido"));
            // The header is lowercased first, so hex digits in upper case also match. A missing
            // header gives an empty text and ends in the same 400.
            if (QString::fromLatin1(p.cabecalho("X-Lote-Sha256")).toLower() != sha(p.corpo))
                return erro(400, QStringLiteral("sha256_divergente"));
            QVariantList lotes = sim->estado().value(QStringLiteral("rede/lotes")).toList();
            for (const QVariant& v : lotes) {
                const QVariantMap l = v.toMap();
                // A client that lost the answer can send the lote again with the same X-Lote-Id:
                // it gets the first seq back, and no second lote is stored or number spent. The
                // match is by office and lote_id, so two offices may use the same id.
                if (l.value(QStringLiteral("escritorio")).toString() == id
                    && l.value(QStringLiteral("lote_id")).toString() == loteId)
                    return Resposta::json(
                        {{QStringLiteral("seq"), l.value(QStringLiteral("seq"))}});
            }
            // One counter serves every office, so gaps inside an office are normal: if A sends,
            // then B, then A again, A owns 1 and 3. Clients must not read a gap as a lost lote.
            const qint64 seq = sim->estado().value(QStringLiteral("rede/seq")).toLongLong() + 1;
            const QString arquivo = QStringLiteral("lote-%1.bin").arg(seq);
            // The body is written before the counter moves. If writing fails, the next attempt
            // computes the same seq and the same file name, and no list entry points to a file
            // that was not written.
            if (!gravar(arquivo, p.corpo))
                return erro(500, QStringLiteral("falha_ao_guardar"));
            sim->estado().insert(QStringLiteral("rede/seq"), seq);
            lotes << QVariantMap{{QStringLiteral("seq"), seq}, {QStringLiteral("escritorio"), id},
                {QStringLiteral("computador"), n}, {QStringLiteral("sha256"), sha(p.corpo)},
                {QStringLiteral("arquivo"), arquivo}, {QStringLiteral("lote_id"), loteId}};
            sim->estado().insert(QStringLiteral("rede/lotes"), lotes);
            return Resposta::json({{QStringLiteral("seq"), seq}});
        }));

    s.rota("GET", QStringLiteral("/v1/sync/pedidos"),
        comComputador([sim](const QString& id, qint64, const Pedido&, const QStringList&) {
            QVariantList lista;
            const QVariantMap pedidos = sim->estado().value(chave(id, "pedidos")).toMap();
            // The map is walked in the order of its text keys, so request "10" comes before
            // request "2".
            for (const QVariant& v : pedidos) {
                const QVariantMap p = v.toMap();
                if (p.value(QStringLiteral("estado")) != QLatin1String("aguardando"))
                    continue;
                // The fields are picked one by one because the stored request also holds the query
                // secret and the installation, which must not reach the other computers.
                lista << QVariantMap{
                    {QStringLiteral("pedido_id"), p.value(QStringLiteral("pedido_id"))},
                    {QStringLiteral("nome"), p.value(QStringLiteral("nome"))},
                    {QStringLiteral("chave_publica"), p.value(QStringLiteral("chave_publica"))}};
            }
            return Resposta::json({{QStringLiteral("pedidos"), lista}});
        }));

    // The first captured part is the request number and the second is the decision. Both decisions
    // share the checks on existence, state and age; only approval reads the body.
    s.rota("POST", QStringLiteral("/v1/sync/pedidos/([^/]+)/(aprovar|recusar)"),
        comComputador([sim](const QString& id, qint64 n, const Pedido& p, const QStringList& c) {
            QVariantMap pedidos = sim->estado().value(chave(id, "pedidos")).toMap();
            if (!pedidos.contains(c.value(0)))
                return erro(404, QStringLiteral("nao_encontrado"));
            QVariantMap pedido = pedidos.value(c.value(0)).toMap();
            const QDateTime criado = QDateTime::fromString(
                pedido.value(QStringLiteral("criado_em")).toString(), Qt::ISODate);
            // Vencido na consulta de quem pediu: continua vencido, não decidido.
            if (pedido.value(QStringLiteral("estado")) == QLatin1String("expirado"))
                return erro(410, QStringLiteral("expirado"));
            // Only a waiting request can be decided, so repeating an approval or a refusal gives
            // 409. This comes before the age check: an old request that was already decided
            // answers 409, not 410.
            if (pedido.value(QStringLiteral("estado")) != QLatin1String("aguardando"))
                return erro(409, QStringLiteral("pedido_ja_decidido"));
            // Exactly 900 seconds is still accepted and 901 is not, the same limit as
            // kValidadeSegundos in RotasRedeEntrada.cpp, so the two must change together. The
            // state is not rewritten here; the query by the requester is what marks it as expired.
            // An unreadable date does not expire.
            if (criado.isValid() && criado.secsTo(agora(*sim)) > 900)
                return erro(410, QStringLiteral("expirado"));
            if (c.value(1) == QLatin1String("recusar")) {
                pedido.insert(QStringLiteral("estado"), QStringLiteral("recusado"));
                pedidos.insert(c.value(0), pedido);
                sim->estado().insert(chave(id, "pedidos"), pedidos);
                registrarEvento(*sim, id, QStringLiteral("recusou_pedido"), n);
                return Resposta::json({});
            }
            // The size is checked on the decoded bytes, not on the base64 text. A missing field
            // decodes to nothing and is refused with 400, leaving the request waiting for another
            // try.
            const QByteArray selada
                = QByteArray::fromBase64(QJsonDocument::fromJson(p.corpo)
                                             .object()
                                             .value(QStringLiteral("chave_embrulhada"))
                                             .toString()
                                             .toLatin1());
            if (selada.size() != 80)
                return erro(400, QStringLiteral("payload_invalido"));
            QVariantMap computadores = sim->estado().value(chave(id, "computadores")).toMap();
            const QString instalacao = pedido.value(QStringLiteral("instalacao")).toString();
            qint64 novo = computadores.value(instalacao).toLongLong();
            // The installation may have had a number before. If that number is revoked, approval
            // stops before anything is written, so the computer must be reactivated first and the
            // request stays waiting.
            if (novo > 0 && sim->estado().value(chave(id, "revogados")).toList().contains(novo))
                return erro(403, QStringLiteral("computador_revogado"));
            // Same numbering rule as in registration: reuse the known number, otherwise take size
            // + 1. The two must stay equal because they fill the same map.
            if (novo <= 0) {
                novo = computadores.size() + 1;
                computadores.insert(instalacao, novo);
                sim->estado().insert(chave(id, "computadores"), computadores);
            }
            pedido.insert(QStringLiteral("estado"), QStringLiteral("aprovado"));
            pedido.insert(
                QStringLiteral("chave_embrulhada"), QString::fromLatin1(selada.toBase64()));
            // The number and the approver are kept in the request because the requester collects
            // the result later, through the query route in RotasRedeEntrada.cpp, which reads both.
            pedido.insert(QStringLiteral("computador"), novo);
            pedido.insert(QStringLiteral("aprovado_por"), n);
            pedidos.insert(c.value(0), pedido);
            sim->estado().insert(chave(id, "pedidos"), pedidos);
            QVariantMap nomes = sim->estado().value(chave(id, "nomes")).toMap();
            // The name given in the request replaces any earlier name of a reused number.
            nomes.insert(QString::number(novo), pedido.value(QStringLiteral("nome")));
            sim->estado().insert(chave(id, "nomes"), nomes);
            registrarEvento(*sim, id, QStringLiteral("aprovou_pedido"), n, novo);
            return Resposta::json({{QStringLiteral("computador"), novo}});
        }));

    s.rota("GET", QStringLiteral("/v1/sync/computadores"),
        comComputador([sim](const QString& id, qint64, const Pedido&, const QStringList&) {
            const QVariantMap computadores = sim->estado().value(chave(id, "computadores")).toMap();
            const QVariantMap nomes = sim->estado().value(chave(id, "nomes")).toMap();
            const QVariantMap contatos = sim->estado().value(chave(id, "contatos")).toMap();
            const QVariantList revogados = sim->estado().value(chave(id, "revogados")).toList();
            QVariantList lista;
            // The map is keyed by installation, so the list follows the order of those keys and
            // not of the numbers. Revoked computers stay in it, marked by their own field.
            for (const QVariant& v : computadores) {
                const qint64 n = v.toLongLong();
                lista << QVariantMap{{QStringLiteral("computador"), n},
                    {QStringLiteral("nome"), nomes.value(QString::number(n))},
                    {QStringLiteral("ultimo_contato_em"), contatos.value(QString::number(n))},
                    {QStringLiteral("revogado"), revogados.contains(n)},
                    {QStringLiteral("responsavel"), ehResponsavel(*sim, id, n)}};
            }
            return Resposta::json({{QStringLiteral("computadores"), lista}});
        }));

    s.rota("POST", QStringLiteral("/v1/sync/computadores/(\\d+)/(revogar|reativar)"),
        comComputador([sim](const QString& id, qint64 n, const Pedido&, const QStringList& c) {
            const qint64 alvo = c.value(0).toLongLong();
            // The role is checked before the action is looked at, so reactivating is also reserved
            // to the responsible.
            if (!ehResponsavel(*sim, id, n))
                return erro(403, QStringLiteral("so_responsavel"));
            QVariantList revogados = sim->estado().value(chave(id, "revogados")).toList();
            if (c.value(1) == QLatin1String("revogar")) {
                // The caller is the responsible, so this also stops it from revoking itself. The
                // role has to be passed to another computer first, which keeps the office from
                // ending up with a revoked responsible.
                if (ehResponsavel(*sim, id, alvo))
                    return erro(409, QStringLiteral("revogar_responsavel"));
                // The number goes in once, but the event is recorded on every call, even when the
                // target was already revoked.
                if (!revogados.contains(alvo))
                    revogados << alvo;
                registrarEvento(*sim, id, QStringLiteral("revogou"), n, alvo);
            } else {
                // Removing a number that is not in the list changes nothing; the call still
                // succeeds and leaves an event.
                revogados.removeAll(alvo);
                registrarEvento(*sim, id, QStringLiteral("reativou"), n, alvo);
            }
            // Both branches worked on a local copy, so this single insert is what makes either
            // change take effect.
            sim->estado().insert(chave(id, "revogados"), revogados);
            return Resposta::json({});
        }));

    s.rota("PUT", QStringLiteral("/v1/sync/responsavel"),
        comComputador([sim](const QString& id, qint64 n, const Pedido& p, const QStringList&) {
            const QJsonObject corpo = QJsonDocument::fromJson(p.corpo).object();
            const qint64 alvo = corpo.value(QStringLiteral("computador")).toInteger();
            const bool forcar = corpo.value(QStringLiteral("forcar")).toBool();
            // Numbers are the values of the map and installations its keys, hence values(). A
            // missing or non-numeric field reads as 0 and is refused by the first test.
            if (alvo <= 0
                || !sim->estado().value(chave(id, "computadores")).toMap().values().contains(alvo))
                return erro(400, QStringLiteral("payload_invalido"));
            const qint64 atual = sim->estado().value(chave(id, "responsavel")).toLongLong();
            // The current responsible may hand the role over freely. Anyone else must ask for
            // force, and then depends on how long the current one has been silent.
            if (atual != n) {
                if (!forcar)
                    return erro(403, QStringLiteral("so_responsavel"));
                const QDateTime visto = QDateTime::fromString(sim->estado()
                                                                  .value(chave(id, "contatos"))
                                                                  .toMap()
                                                                  .value(QString::number(atual))
                                                                  .toString(),
                    Qt::ISODate);
                // A contact 119 seconds ago still blocks the takeover and one 120 seconds ago does
                // not. With no recorded contact, or an unreadable one, the takeover goes ahead.
                if (visto.isValid() && visto.secsTo(agora(*sim)) < 120)
                    return erro(409, QStringLiteral("responsavel_ativo"));
            }
            sim->estado().insert(chave(id, "responsavel"), alvo);
            // The target of the event depends on the case: a handover names the new responsible, a
            // forced change names the one who lost the role. If 3 forces itself over 1, the event
            // has computer 3 and target 1.
            registrarEvento(*sim, id,
                atual == n ? QStringLiteral("responsavel_trocado")
                           : QStringLiteral("responsavel_forcado"),
                n, atual == n ? alvo : atual);
            return Resposta::json({});
        }));

    s.rota("GET", QStringLiteral("/v1/sync/eventos"),
        comComputador([sim](const QString& id, qint64, const Pedido& p, const QStringList&) {
            const qint64 depois = p.consulta.queryItemValue(QStringLiteral("depois")).toLongLong();
            qint64 limite = p.consulta.queryItemValue(QStringLiteral("limite")).toLongLong();
            if (limite <= 0 || limite > 500)
                limite = 500;
            const QVariant falha = sim->estado().value(chave(id, "eventos_falham_depois"));
            // isValid() separates a missing key from a stored 0. With the key at 5, depois = 4 is
            // answered normally and depois = 5 gets 503, so a test can let the first pages through
            // and fail a later one; with 0 even the first page fails.
            if (falha.isValid() && depois >= falha.toLongLong())
                return erro(503, QStringLiteral("fora_do_ar"));
            QVariantList eventos;
            // Events are taken in stored order until the page is full. Unlike the lotes, the
            // answer has no field saying that more remain.
            for (const QVariant& v : sim->estado().value(chave(id, "eventos")).toList())
                if (v.toMap().value(QStringLiteral("id")).toLongLong() > depois
                    && eventos.size() < limite)
                    eventos << v;
            return Resposta::json({{QStringLiteral("eventos"), eventos}});
        }));

    s.rota("GET", QStringLiteral("/v1/sync/fotos/ultima"),
        comComputador([sim](const QString& id, qint64, const Pedido&, const QStringList&) {
            const QVariantList fotos = sim->estado().value(chave(id, "fotos")).toList();
            // An office without photos gets its own error code, distinct from the one for an
            // unknown photo id.
            if (fotos.isEmpty())
                return erro(404, QStringLiteral("sem_foto"));
            // New photos are appended, so the last entry is the newest; reordering the list would
            // break this route.
            const QVariantMap f = fotos.last().toMap();
            return Resposta::json({{QStringLiteral("foto_id"), f.value(QStringLiteral("foto_id"))},
                {QStringLiteral("ate_seq"), f.value(QStringLiteral("ate_seq"))},
                {QStringLiteral("sha256"), f.value(QStringLiteral("sha256"))}});
        }));

    s.rota("POST", QStringLiteral("/v1/sync/fotos"),
        comComputador([sim](const QString& id, qint64 n, const Pedido& p, const QStringList&) {
            // Any computer of the office may read photos, but only the responsible may send one.
            if (sim->estado().value(chave(id, "responsavel")).toLongLong() != n)
                return erro(403, QStringLiteral("so_responsavel"));
            // An empty body gets the same code as a wrong hash.
            if (p.corpo.isEmpty()
                || QString::fromLatin1(p.cabecalho("X-Conteudo-Sha256")).toLower() != sha(p.corpo))
                return erro(400, QStringLiteral("sha256_divergente"));
            // Id128 writes the UUID as 32 lower-case hex digits without braces or dashes, which is
            // exactly what the download route accepts. Every upload gets a new id, so sending the
            // same photo twice stores two.
            const QString fotoId = QUuid::createUuid().toString(QUuid::Id128);
            if (!gravar(QStringLiteral("foto-") + fotoId, p.corpo))
                return erro(500, QStringLiteral("falha_ao_guardar"));
            QVariantList fotos = sim->estado().value(chave(id, "fotos")).toList();
            // The entry is added only after the file was written, so a listed photo has a body. A
            // missing X-Ate-Seq is stored as 0.
            fotos << QVariantMap{{QStringLiteral("foto_id"), fotoId},
                {QStringLiteral("ate_seq"), p.cabecalho("X-Ate-Seq").toLongLong()},
                {QStringLiteral("sha256"), sha(p.corpo)}};
            sim->estado().insert(chave(id, "fotos"), fotos);
            return Resposta::json({{QStringLiteral("foto_id"), fotoId}});
        }));

    s.rota("GET", QStringLiteral("/v1/sync/fotos/([0-9a-f]{32})"),
        comComputador([sim](const QString& id, qint64, const Pedido&, const QStringList& c) {
            // File names carry no office, so finding the id in this office's own list is what ties
            // the photo to the caller before the file is read.
            for (const QVariant& v : sim->estado().value(chave(id, "fotos")).toList())
                if (v.toMap().value(QStringLiteral("foto_id")).toString() == c.value(0))
                    return Resposta::texto(
                        ler(QStringLiteral("foto-") + c.value(0)), 200, "application/octet-stream");
            return erro(404, QStringLiteral("nao_encontrado"));
        }));
});

} // namespace
