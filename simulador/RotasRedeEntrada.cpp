// Entrada na rede do escritório sem token (/v1/sync/pedidos, /v1/sync/entrar):
// o pedido que um computador novo faz e consulta, e a entrada com a prova do
// segredo do backup. Estado em Simulador::estado(), além do de RotasRede.cpp:
//   "rede/pedido_seq"              o último número de pedido dado (um só para todos)
//   "rede/<ID>/pedidos"            cada pedido leva também `segredo` e, aprovado,
//                                  `aprovado_por` (número de quem aprovou)
// Lê de RotasBackup.cpp "consultorios" (token atual), "backup/<ID>/recuperacao"
// (os comprovantes), "backup/<ID>/erros" (tentativas erradas, as mesmas da
// recuperação) e "backup/<ID>/chaveiro_versao".
// Um pedido aguardando vence em 15 min pelo relógio do serviço ("rede/relogio").
#include "RedeSimulada.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

using namespace RedeSimulada;
using Pedido = Simulador::Pedido;
using Resposta = Simulador::Resposta;

// The approval route in RotasRede.cpp has the same 900 written as a literal; changing one alone
// would make query and approval disagree about the same request.
constexpr qint64 kValidadeSegundos = 900;
// Counts the requests of one installation to one office within 3600 seconds, while the next limit
// counts the waiting requests of the whole office.
constexpr int kPedidosPorHora = 10;
constexpr int kPedidosAbertos = 10;
// Wrong proofs are counted per office, whatever the installation or the kind of proof.
constexpr int kTentativas = 5;

// Builds the keys shared with the backup routes: id "ABCDEF123456" and name "erros" give
// "backup/ABCDEF123456/erros".
QString backup(const QString& id, const char* nome)
{
    return QStringLiteral("backup/") + id + QLatin1Char('/') + QLatin1String(nome);
}

bool idValido(const QString& id)
{
    // Lower-case letters are refused, not converted. The expression is static so that it is
    // compiled once.
    static const QRegularExpression formato(QStringLiteral("^[A-Z0-9]{12}$"));
    return formato.match(id).hasMatch();
}

QString segredoNovo()
{
    // The two hex numbers are joined without zero padding, so the text has at most 32 digits and
    // its length can vary; compare it whole and do not assume a fixed size.
    return QString::number(QRandomGenerator::global()->generate64(), 16)
        + QString::number(QRandomGenerator::global()->generate64(), 16);
}

// O token atual do escritório (a recuperação pode ter trocado o de antes).
QString tokenDo(Simulador& s, const QString& id)
{
    // A missing office or field gives an empty text at the end of the chain, not an error.
    return s.estado()
        .value(QStringLiteral("consultorios"))
        .toMap()
        .value(id)
        .toMap()
        .value(QStringLiteral("token"))
        .toString();
}

// O escritório existe e já ligou a rede (algum computador registrado).
bool redeLigada(Simulador& s, const QString& id)
{
    return s.estado().value(QStringLiteral("consultorios")).toMap().contains(id)
        && !s.estado().value(chave(id, "computadores")).toMap().isEmpty();
}

bool vencido(Simulador& s, const QVariantMap& pedido)
{
    const QDateTime criado
        = QDateTime::fromString(pedido.value(QStringLiteral("criado_em")).toString(), Qt::ISODate);
    // Exactly 900 seconds is still valid, and a request with an unreadable date does not expire.
    // This only computes the answer; changing the stored state is left to the caller.
    return criado.isValid() && criado.secsTo(agora(s)) > kValidadeSegundos;
}

// O escritório e o pedido dono do número e do segredo; vazio quando não há.
QPair<QString, QString> acharPedido(Simulador& s, const QString& pedidoId, const QString& segredo)
{
    // The query carries no office, so every office is searched. Request numbers come from one
    // counter for all offices, so a number points to a single request.
    for (const QString& id : s.estado().value(QStringLiteral("consultorios")).toMap().keys()) {
        const QVariantMap p
            = s.estado().value(chave(id, "pedidos")).toMap().value(pedidoId).toMap();
        // The test for an empty secret is needed because a request stored without that field also
        // reads as empty and would match a call without the header. A wrong secret and an unknown
        // number both end in the empty result.
        if (!p.isEmpty() && !segredo.isEmpty()
            && p.value(QStringLiteral("segredo")).toString() == segredo)
            return {id, pedidoId};
    }
    return {};
}

// O número desta instalação no escritório: o que ela já tinha ou o próximo.
qint64 numeroDa(Simulador& s, const QString& id, const QString& instalacao)
{
    QVariantMap computadores = s.estado().value(chave(id, "computadores")).toMap();
    qint64 n = computadores.value(instalacao).toLongLong();
    // Follows the same rule as registration and approval in RotasRede.cpp, which fill the same
    // map: a known installation keeps its number, and a new one among three gets 4.
    if (n <= 0) {
        n = computadores.size() + 1;
        computadores.insert(instalacao, n);
        s.estado().insert(chave(id, "computadores"), computadores);
    }
    return n;
}

const bool registrado = Simulador::registrarServico(
    QStringLiteral("rede-entrada"), [](Simulador& s) {
        Simulador* sim = &s;

        s.rota(
            "POST", QStringLiteral("/v1/sync/pedidos"), [sim](const Pedido& p, const QStringList&) {
                const QJsonObject corpo = QJsonDocument::fromJson(p.corpo).object();
                const QString id = corpo.value(QStringLiteral("id_sistema")).toString();
                const QString instalacao = QString::fromLatin1(p.cabecalho("X-Instalacao"));
                const QByteArray chavePublica = QByteArray::fromBase64(
                    corpo.value(QStringLiteral("chave_publica")).toString().toLatin1());
                if (!idValido(id))
                    return erro(400, QStringLiteral("id_sistema_invalido"));
                // The first computer of an office cannot come in this way: it has to register with
                // the token, since a request needs someone already inside to approve it.
                if (!redeLigada(*sim, id))
                    return erro(404, QStringLiteral("nao_encontrado"));
                // The key is measured after decoding, so it must hold exactly 32 bytes.
                if (chavePublica.size() != 32 || instalacao.isEmpty())
                    return erro(400, QStringLiteral("payload_invalido"));
                QVariantMap pedidos = sim->estado().value(chave(id, "pedidos")).toMap();
                int destaInstalacao = 0, abertos = 0;
                for (const QVariant& v : std::as_const(pedidos)) {
                    const QVariantMap antigo = v.toMap();
                    const QDateTime criado = QDateTime::fromString(
                        antigo.value(QStringLiteral("criado_em")).toString(), Qt::ISODate);
                    // Requests in any state count here, so refused or expired ones still use up
                    // the hourly allowance of the installation.
                    if (antigo.value(QStringLiteral("instalacao")).toString() == instalacao
                        && criado.isValid() && criado.secsTo(agora(*sim)) < 3600)
                        ++destaInstalacao;
                    // An old request may still be stored as waiting because nobody queried it.
                    // Checking the age as well keeps such leftovers from filling the office's
                    // places.
                    if (antigo.value(QStringLiteral("estado")) == QLatin1String("aguardando")
                        && !vencido(*sim, antigo))
                        ++abertos;
                }
                // With ten requests in the last hour, the eleventh is refused.
                if (destaInstalacao >= kPedidosPorHora)
                    return erro(429, QStringLiteral("muitas_requisicoes"));
                if (abertos >= kPedidosAbertos)
                    return erro(429, QStringLiteral("pedidos_demais"));
                // The number is taken after all the checks, so refused calls do not use any up.
                const qint64 numero
                    = sim->estado().value(QStringLiteral("rede/pedido_seq")).toLongLong() + 1;
                sim->estado().insert(QStringLiteral("rede/pedido_seq"), numero);
                const QString segredo = segredoNovo();
                // The map key is the number as text, which is how it arrives in the URL, while the
                // pedido_id field keeps it as a number.
                pedidos.insert(QString::number(numero),
                    QVariantMap{{QStringLiteral("pedido_id"), numero},
                        {QStringLiteral("nome"), corpo.value(QStringLiteral("nome")).toString()},
                        {QStringLiteral("chave_publica"),
                            QString::fromLatin1(chavePublica.toBase64())},
                        {QStringLiteral("instalacao"), instalacao},
                        {QStringLiteral("estado"), QStringLiteral("aguardando")},
                        {QStringLiteral("criado_em"), agora(*sim).toString(Qt::ISODate)},
                        {QStringLiteral("segredo"), segredo}});
                sim->estado().insert(chave(id, "pedidos"), pedidos);
                // The requester has to keep this secret: without it in X-Segredo-Pedido the query
                // answers 404.
                return Resposta::json({{QStringLiteral("pedido_id"), numero},
                                          {QStringLiteral("segredo_consulta"), segredo}},
                    201);
            });

        s.rota("GET", QStringLiteral("/v1/sync/pedidos/([^/]+)"),
            [sim](const Pedido& p, const QStringList& c) {
                const auto [id, pedidoId] = acharPedido(
                    *sim, c.value(0), QString::fromLatin1(p.cabecalho("X-Segredo-Pedido")));
                if (id.isEmpty())
                    return erro(404, QStringLiteral("nao_encontrado"));
                QVariantMap pedidos = sim->estado().value(chave(id, "pedidos")).toMap();
                QVariantMap pedido = pedidos.value(pedidoId).toMap();
                const QString estado = pedido.value(QStringLiteral("estado")).toString();
                // Changes the state in the local copies and stores the whole map back. The text in
                // estado was copied before, so the tests below still see the state found on
                // arrival.
                const auto mudar = [&](const QString& novo) {
                    pedido.insert(QStringLiteral("estado"), novo);
                    pedidos.insert(pedidoId, pedido);
                    sim->estado().insert(chave(id, "pedidos"), pedidos);
                };
                // Expiry is recorded when the requester asks, with no timer involved. From then on
                // an approval attempt finds the stored state and answers 410.
                if (estado == QLatin1String("aguardando") && vencido(*sim, pedido)) {
                    mudar(QStringLiteral("expirado"));
                    return Resposta::json({{QStringLiteral("estado"), QStringLiteral("expirado")}});
                }
                // Waiting, refused, expired and already delivered requests return the state alone,
                // without token or key.
                if (estado != QLatin1String("aprovado"))
                    return Resposta::json({{QStringLiteral("estado"), estado}});
                // A aprovação sai uma vez só; depois o pedido fica "entregue".
                const qint64 novo = pedido.value(QStringLiteral("computador")).toLongLong();
                const QVariantMap nomes = sim->estado().value(chave(id, "nomes")).toMap();
                // The token, the role and the keyring version are read now, at delivery, so a
                // change made after the approval is already reflected. The answer says "aprovado"
                // although the stored state becomes "entregue" just below.
                const QVariantMap r{{QStringLiteral("estado"), QStringLiteral("aprovado")},
                    {QStringLiteral("chave_embrulhada"),
                        pedido.value(QStringLiteral("chave_embrulhada"))},
                    {QStringLiteral("token"), tokenDo(*sim, id)},
                    {QStringLiteral("computador"), novo},
                    {QStringLiteral("responsavel"), ehResponsavel(*sim, id, novo)},
                    {QStringLiteral("nome"), pedido.value(QStringLiteral("nome"))},
                    {QStringLiteral("chaveiro_versao"),
                        sim->estado().value(backup(id, "chaveiro_versao")).toLongLong()},
                    {QStringLiteral("aprovado_por"),
                        QVariantMap{{QStringLiteral("nome"),
                            nomes.value(
                                pedido.value(QStringLiteral("aprovado_por")).toString())}}}};
                mudar(QStringLiteral("entregue"));
                // Approval left its own event earlier; this one marks the moment the computer
                // actually collected its entry.
                registrarEvento(*sim, id, QStringLiteral("entrou_pedido"), novo);
                return Resposta::json(r);
            });

        s.rota(
            "POST", QStringLiteral("/v1/sync/entrar"), [sim](const Pedido& p, const QStringList&) {
                const QJsonObject corpo = QJsonDocument::fromJson(p.corpo).object();
                const QString id = corpo.value(QStringLiteral("id_sistema")).toString();
                const QString tipo = corpo.value(QStringLiteral("tipo")).toString();
                const QString instalacao = QString::fromLatin1(p.cabecalho("X-Instalacao"));
                if (!idValido(id)
                    || (tipo != QLatin1String("senha") && tipo != QLatin1String("chave"))
                    || instalacao.isEmpty())
                    return erro(400, QStringLiteral("payload_invalido"));
                const int erros = sim->estado().value(backup(id, "erros")).toInt();
                // After five wrong proofs the sixth call is refused before its proof is compared,
                // so even a correct one does not get through or reset the counter.
                if (erros >= kTentativas)
                    return erro(429, QStringLiteral("muitas_tentativas"));
                const QString esperado = sim->estado()
                                             .value(backup(id, "recuperacao"))
                                             .toMap()
                                             .value(tipo == QLatin1String("senha")
                                                     ? QStringLiteral("comprovante_senha")
                                                     : QStringLiteral("comprovante_chave"))
                                             .toString();
                // Without a stored proof the expected text is empty; testing that first keeps an
                // empty proof in the body from matching it. The attempt counts as an error in both
                // cases.
                if (esperado.isEmpty()
                    || esperado != corpo.value(QStringLiteral("comprovante")).toString()) {
                    sim->estado().insert(backup(id, "erros"), erros + 1);
                    return erro(403, QStringLiteral("recuperacao_recusada"));
                }
                // A correct proof clears the counter even when one of the checks below still
                // refuses the entry: after four errors it goes back to 0.
                sim->estado().insert(backup(id, "erros"), 0);
                if (!redeLigada(*sim, id))
                    return erro(409, QStringLiteral("rede_nao_ligada"));
                // Numbering comes before the revocation check because the revoked list holds
                // numbers, not installations. A revoked computer finds its old number and is
                // stopped on the next line.
                const qint64 n = numeroDa(*sim, id, instalacao);
                if (sim->estado().value(chave(id, "revogados")).toList().contains(n))
                    return erro(403, QStringLiteral("computador_revogado"));
                const QString nome = corpo.value(QStringLiteral("nome")).toString();
                QVariantMap nomes = sim->estado().value(chave(id, "nomes")).toMap();
                nomes.insert(QString::number(n), nome);
                sim->estado().insert(chave(id, "nomes"), nomes);
                registrarEvento(*sim, id, QStringLiteral("entrou_senha"), n);
                // The previous responsible is read before the change so that the event can name it
                // as target. If this computer already has the role, asking to take it over changes
                // nothing and leaves no event.
                const qint64 antes = sim->estado().value(chave(id, "responsavel")).toLongLong();
                if (corpo.value(QStringLiteral("assumir")).toBool() && antes != n) {
                    sim->estado().insert(chave(id, "responsavel"), n);
                    registrarEvento(*sim, id, QStringLiteral("responsavel_assumido"), n, antes);
                }
                // The role is evaluated after the possible takeover, so a computer that has just
                // assumed it receives true.
                return Resposta::json({{QStringLiteral("token"), tokenDo(*sim, id)},
                    {QStringLiteral("computador"), n},
                    {QStringLiteral("responsavel"), ehResponsavel(*sim, id, n)},
                    {QStringLiteral("chaveiro_versao"),
                        sim->estado().value(backup(id, "chaveiro_versao")).toLongLong()},
                    {QStringLiteral("nome"), nome}});
            });
    });

} // namespace
