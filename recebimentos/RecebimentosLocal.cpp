/*
 * Turns a request to charge a reference for a month into a row of recebimento_cobrancas plus a
 * request to the service, and stores the answer. cobrar checks the account and the environment and
 * hands a Pedido to cobrarIntencao, which reuses or inserts the row before asking. gravarCobranca
 * takes the answer, cancels the month's other active charges and may go round once more.
 * Cancelling has its own network manager: cancelarAbertas sends the requests and aoCancelar takes
 * the answers, sharing the set of ids in flight. registrarNosLancamentos stores the callback that
 * aoCancelar uses for charges already paid.
 */
#include "RecebimentosLocal.h"

#include "CfgApp.h"
#include "Cobranca.h"
#include "ContasRecebimento.h"
#include "DbLocal.h"
#include "LancamentosServicos.h"
#include "RecebimentosJson.h"
#include "Relogio.h"
#include "Sql.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QSet>
#include <QSqlQuery>

namespace RecebimentosLocal {

namespace {

const QString chaveAmbiente = QStringLiteral("recebimentos_ambiente");

// O que a resposta do pedido precisa para gravar e, se for o caso, pedir de novo.
struct Pedido
{
    QNetworkAccessManager* rede = nullptr;
    QString referencia;
    QString competencia;
    qint64 centavos = 0;
    QString contaId;
    QString ambiente;
    // Set by gravarCobranca before the second try, so one call to cobrar sends at most two charge
    // requests.
    bool jaRepetiu = false;
    // Key of the row in use: cobrarIntencao fills it in, and gravarCobranca finds the row by it
    // when the answer comes.
    QString idempotencia;
    OrvalisRecebimentos::Retorno retorno;
};

// Declared early because gravarCobranca and cobrarIntencao call each other.
void cobrarIntencao(Pedido p);

OrvalisRecebimentos::Resultado recusa(const QString& erro, const QString& mensagem)
{
    OrvalisRecebimentos::Resultado r;
    r.erro = erro;
    r.mensagem = mensagem;
    return r;
}

// The callback is optional; without one the result is dropped here, after the row has been dealt
// with.
void responder(const Pedido& p, const OrvalisRecebimentos::Resultado& r)
{
    if (p.retorno)
        p.retorno(r);
}

// Data e hora ISO 8601 (com ou sem milissegundos, com fuso) em UTC, sem fração;
// vazio quando não se lê.
QString utcSemFracao(const QString& texto)
{
    QDateTime dt = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(texto, Qt::ISODate);
    if (!dt.isValid())
        return QStringLiteral("");
    // The fixed layout lets SQL compare expiry times as plain text. For example,
    // 2025-03-10T09:00:00.500-03:00 becomes 2025-03-10T12:00:00Z.
    return dt.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z');
}

// Saves the service's answer in the row, then decides by status: deliver the charge, refuse with a
// specific error, or try once with a new key. r is a copy because a successful answer may be
// turned into a refusal before it is delivered.
void gravarCobranca(Pedido p, OrvalisRecebimentos::Resultado r)
{
    // The row is left as it was, so a later call for the same charge can find it and send the same
    // key again.
    if (!r.ok) {
        responder(p, r);
        return;
    }
    const QString id = RecebimentosJson::texto(r.json.value(QStringLiteral("cobranca_id")));
    const QString status = RecebimentosJson::texto(r.json.value(QStringLiteral("status")));
    QString erro;
    // The row is matched by key because cobranca_id is one of the columns this update fills in. A
    // failed write is only logged, and the caller still gets an answer based on the status.
    if (!Sql::executar(
            QStringLiteral("UPDATE recebimento_cobrancas SET cobranca_id = ?, status = ?, "
                           "link = ?, link_expira_em = ?, atualizado_em = ? WHERE "
                           "idempotencia = ?"),
            {id, status, RecebimentosJson::texto(r.json.value(QStringLiteral("link"))),
                utcSemFracao(r.json.value(QStringLiteral("link_expira_em")).toString()),
                Relogio::agoraTexto(), p.idempotencia},
            &erro))
        qWarning() << "[Recebimentos] gravar a cobrança:" << erro;

    // A missing status is treated like ATIVA. This test comes first, so the "paga" flag below
    // counts only for other statuses.
    if (status.isEmpty() || status == QLatin1String("ATIVA")) {
        // An empty id passed as the one to keep would keep none, and the charge just created could
        // be cancelled with the others.
        if (!id.isEmpty())
            cancelarAbertas(p.referencia, p.competencia, id);
        responder(p, r);
        return;
    }
    if (status == QLatin1String("CONCLUIDA") || r.json.value(QStringLiteral("paga")).toBool()) {
        r.ok = false;
        r.erro = QStringLiteral("cobranca_paga");
        r.mensagem = QStringLiteral("Esta cobrança já foi PAGA pelo PIX. A baixa aparece em "
                                    "Cobranças na próxima busca dos pagamentos (até 5 minutos).");
        responder(p, r);
        return;
    }
    if (status == QLatin1String("VENCIDA_SEM_PAGAMENTO")) {
        r.ok = false;
        r.erro = QStringLiteral("pix_vencido_sem_pagamento");
        r.mensagem = QStringLiteral("O PIX deste aluguel venceu sem pagamento (passou o prazo "
                                    "depois do vencimento). O inquilino paga pelo link pessoal do "
                                    "portal, em \"Pagar aluguel em atraso\".");
        responder(p, r);
        return;
    }
    // Any other status gets one new try; if that also ends in such a status, the refusal below
    // stops the cycle.
    if (!p.jaRepetiu) {
        // A linha fica com a situação e não se reaproveita: a nova intenção tem outra chave.
        p.jaRepetiu = true;
        cobrarIntencao(std::move(p));
        return;
    }
    r.ok = false;
    r.erro = QStringLiteral("cobranca_nao_ativa");
    r.mensagem = QStringLiteral("Não foi possível criar uma cobrança ativa no banco (situação: ")
        + status + QStringLiteral(").");
    responder(p, r);
}

// Finds or creates the row for this charge and only then calls the service. Each local failure is
// answered with "falha_local" and nothing is sent. p is taken by value because the key is filled
// in here and the whole Pedido then moves into the callback.
void cobrarIntencao(Pedido p)
{
    bool encargosLidos = false;
    QString erroEncargos;
    const QJsonObject encargos
        = Cobranca::parametrosPix(p.referencia, p.competencia, &encargosLidos, &erroEncargos);
    if (!encargosLidos) {
        // Sem a multa e os juros lidos, o PIX sairia sem eles.
        qWarning().noquote() << "[Recebimentos]" << erroEncargos;
        responder(p, recusa(QStringLiteral("falha_local"), erroEncargos));
        return;
    }
    // Same layout as utcSemFracao, as the query below compares the two as text.
    const QString agoraUtc
        = Relogio::agoraUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z');
    bool ok = false;
    QString erroLido;
    // Reuse needs the same reference, month, amount, account and environment, and a link that has
    // not expired. A row for 150000 centavos does not serve a request for 155000, and a link
    // expiring at 2025-03-10T12:00:00Z no longer serves at that same second, since the comparison
    // is strict. The newest match wins.
    p.idempotencia = Sql::valor(
        QStringLiteral("SELECT idempotencia FROM recebimento_cobrancas WHERE "
                       "referencia = ? AND competencia = ? AND valor_centavos = ? AND "
                       "conta_id = ? AND ambiente = ? AND status IN ('', 'ATIVA') AND "
                       "(link_expira_em = '' OR link_expira_em > ?) "
                       "ORDER BY id DESC LIMIT 1"),
        {p.referencia, p.competencia, p.centavos, p.contaId, p.ambiente, agoraUtc}, &ok, &erroLido)
                         .toString();
    if (!ok) {
        // Sem saber se já há intenção, uma chave nova poderia cobrar duas vezes.
        qWarning() << "[Recebimentos] ler a intenção de cobrança:" << erroLido;
        responder(p, recusa(QStringLiteral("falha_local"), erroLido));
        return;
    }
    if (p.idempotencia.isEmpty()) {
        // Sem a linha da intenção não se pede nada: o cancelamento das outras
        // cobranças do mês não a acharia, e quem paga poderia receber duas.
        p.idempotencia = OrvalisRecebimentos::novaChaveIdempotencia();
        QString erro;
        const qint64 id = DbLocal::novoId(QStringLiteral("recebimento_cobrancas"), &erro);
        const QString quando = Relogio::agoraTexto();
        // An id of 0 or less means none was obtained, and the INSERT is skipped. The row is
        // written before the request, so the key survives even if the answer never arrives.
        // Status, link and service id are left to the column defaults until gravarCobranca fills
        // them in.
        if (id <= 0
            || !Sql::executar(QStringLiteral("INSERT INTO recebimento_cobrancas (id, referencia, "
                                             "competencia, valor_centavos, conta_id, ambiente, "
                                             "idempotencia, criado_em, atualizado_em) VALUES (?, "
                                             "?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, p.referencia, p.competencia, p.centavos, p.contaId, p.ambiente, p.idempotencia,
                    quando, quando},
                &erro)) {
            qWarning() << "[Recebimentos] gravar a intenção de cobrança:" << erro;
            responder(p, recusa(QStringLiteral("falha_local"), erro));
            return;
        }
    }
    // These copies are taken first because the lambda moves p in the same call, and the order in
    // which arguments are evaluated is not fixed; reading p.referencia there could give an emptied
    // string.
    QNetworkAccessManager* rede = p.rede;
    const qint64 centavos = p.centavos;
    const QString referencia = p.referencia;
    const QString competencia = p.competencia;
    const QString chave = p.idempotencia;
    const QString conta = p.contaId;
    OrvalisRecebimentos::criarCobranca(
        rede, centavos, referencia, competencia, chave, conta,
        [p = std::move(p)](const OrvalisRecebimentos::Resultado& r) { gravarCobranca(p, r); },
        encargos);
}

QNetworkAccessManager* redeDoCancelamento()
{
    // cancelarAbertas receives no network manager, so one is created on first use and kept for
    // later calls, owned by the application object.
    static QNetworkAccessManager* rede = new QNetworkAccessManager(QCoreApplication::instance());
    return rede;
}

// Cobranças com o cancelamento já pedido e sem resposta: um segundo pedido
// daria um segundo aviso de "já pago" para a mesma cobrança.
QSet<QString>& cancelando()
{
    static QSet<QString> ids;
    return ids;
}

AvisoJaPago& avisoJaPago()
{
    static AvisoJaPago aviso;
    return aviso;
}

// Handles the answer to one cancellation. The id leaves the in-flight set first, whatever the
// result, so that a later cancelarAbertas can ask again.
void aoCancelar(const QString& id, const OrvalisRecebimentos::Resultado& r)
{
    cancelando().remove(id);
    if (r.ok) {
        const QString status = RecebimentosJson::texto(r.json.value(QStringLiteral("status")));
        marcarStatus(id, status);
        // The service may accept the request and still report the charge as paid; the user is told
        // only if a callback was registered.
        if (status == QLatin1String("CONCLUIDA") && avisoJaPago())
            avisoJaPago()(id);
        return;
    }
    if (r.erro == QLatin1String("cobranca_paga")) {
        marcarStatus(id, QStringLiteral("CONCLUIDA"));
        return;
    }
    // The stored status does not change on other failures, so the row still counts as open the
    // next time the month is cancelled.
    qWarning("[Recebimentos] não foi possível cancelar a cobrança PIX %s: %s", qUtf8Printable(id),
        qUtf8Printable(r.mensagem));
}

} // namespace

// Both the environment setting and the fallback query report through lido, which must not be null
// because it is read here after each of them.
QString ambiente(bool* lido, QString* erro)
{
    const QString gravado = CfgApp::ler(chaveAmbiente, QString(), lido, erro);
    if (!*lido)
        return {};
    if (gravado == QLatin1String("sandbox"))
        return QStringLiteral("sandbox");
    // Only the exact text "sandbox" selects the test environment; any other stored text means
    // production.
    if (!gravado.isEmpty())
        return QStringLiteral("producao");
    // Sem escolha gravada, começa no teste; quem já ligou uma conta no banco
    // ligou em produção (o antigo padrão) e continua nela.
    const bool ligada = Sql::valor(QStringLiteral("SELECT 1 FROM contas_recebimento WHERE "
                                                  "conta_servidor <> '' LIMIT 1"),
        {}, lido, erro)
                            .isValid();
    if (!*lido)
        return {};
    return ligada ? QStringLiteral("producao") : QStringLiteral("sandbox");
}

bool definirAmbiente(const QString& valor, QString* erro)
{
    return CfgApp::gravar(chaveAmbiente,
        valor == QLatin1String("sandbox") ? QStringLiteral("sandbox") : QStringLiteral("producao"),
        erro);
}

void cobrar(QNetworkAccessManager* rede, const QString& referencia, const QString& competencia,
    qint64 centavos, OrvalisRecebimentos::Retorno retorno)
{
    ContasRecebimento::Conta conta;
    // Starts true so that skipping the lookup, for an amount of zero or less or an empty month, is
    // not taken for a failed read; the default Conta then goes to the check below.
    bool lida = true;
    if (centavos > 0 && !competencia.isEmpty())
        conta = ContasRecebimento::contaDaReferencia(referencia, &lida);
    if (!lida) {
        if (retorno)
            retorno(recusa(QStringLiteral("conta_nao_lida"),
                QStringLiteral("Não foi possível ler a conta que recebe esta cobrança.")));
        return;
    }
    // Both conditions are needed: the automatic type and an account id at the service, which
    // becomes contaId in the request.
    if (conta.tipo != QLatin1String("automatica") || conta.contaServidor.isEmpty()) {
        if (retorno)
            retorno(recusa(QStringLiteral("sem_baixa_automatica"),
                QStringLiteral("A conta desta cobrança não tem baixa automática ligada: vai o PIX "
                               "simples.")));
        return;
    }
    Pedido p;
    p.rede = rede;
    p.referencia = referencia;
    p.competencia = competencia;
    p.centavos = centavos;
    p.contaId = conta.contaServidor;
    bool ambienteLido = false;
    QString erroAmbiente;
    p.ambiente = ambiente(&ambienteLido, &erroAmbiente);
    if (!ambienteLido) {
        qWarning().noquote() << "[Recebimentos] a cobrança parou: o ambiente não foi lido:"
                             << erroAmbiente;
        if (retorno)
            retorno(recusa(QStringLiteral("falha_local"),
                QStringLiteral("Não foi possível ler o ambiente da baixa automática: ")
                    + erroAmbiente));
        return;
    }
    // Moved only at this point, because the refusals above still call retorno.
    p.retorno = std::move(retorno);
    cobrarIntencao(std::move(p));
}

// Returns -1 when the open charges could not be read, which differs from 0, when there was nothing
// to ask for.
int cancelarAbertas(const QString& referencia, const QString& competencia, const QString& manter)
{
    QSqlQuery q;
    QString erro;
    if (!Sql::executar(q,
            QStringLiteral("SELECT cobranca_id FROM recebimento_cobrancas WHERE referencia = ? "
                           "AND competencia = ? AND status = 'ATIVA' AND cobranca_id <> ''"),
            {referencia, competencia}, &erro)) {
        qWarning().noquote() << "[Recebimentos] cobranças abertas de" << referencia << competencia
                             << "não lidas:" << erro;
        return -1;
    }
    // The ids are collected before any request goes out, since aoCancelar writes to the same table
    // the query reads. Repeated ids, the one to keep and those already in flight are left out.
    // With rows A, A, B and manter B, only A is requested and the result is 1.
    QStringList ids;
    while (q.next()) {
        const QString id = q.value(0).toString();
        if (id != manter && !ids.contains(id) && !cancelando().contains(id))
            ids << id;
    }
    for (const QString& id : ids) {
        // Marked before the request, so the id is already in the set whenever aoCancelar comes to
        // remove it.
        cancelando().insert(id);
        OrvalisRecebimentos::cancelarCobranca(redeDoCancelamento(), id,
            [id](const OrvalisRecebimentos::Resultado& r) { aoCancelar(id, r); });
    }
    return int(ids.size());
}

bool marcarStatus(const QString& cobrancaId, const QString& status, QString* erro)
{
    if (cobrancaId.isEmpty())
        return true;
    // A null status is stored as '' because the reuse query tests for '' and would not match NULL.
    return Sql::executarPreparado(QStringLiteral("UPDATE recebimento_cobrancas SET status = ?, "
                                                 "atualizado_em = ? WHERE cobranca_id = ?"),
        {RecebimentosJson::naoNulo(status), Relogio::agoraTexto(), cobrancaId}, erro);
}

void registrarNosLancamentos(AvisoJaPago avisarJaPago)
{
    // The callback is stored before cancelarAbertas is registered, so it is in place for
    // cancellations that come through the entries.
    avisoJaPago() = std::move(avisarJaPago);
    LancamentosServicos::registrarCancelarAbertas(&cancelarAbertas);
    LancamentosServicos::registrarPixCopiaECola(&ContasRecebimento::pixCopiaECola);
}

} // namespace RecebimentosLocal
