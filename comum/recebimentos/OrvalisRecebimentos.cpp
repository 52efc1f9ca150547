/*
 * Builds the requests of the receivables API and hands each one to a transport function held in a
 * single stored configuration. An operation picks the verb, path and optional JSON body and calls
 * chamar, which wraps the caller's callback and goes through transportar. The raw answer then
 * passes through montarResultado, so callers get one Resultado for success and failure alike.
 * configurar has to run before the first request, or the callback gets a status 0 failure.
 */
#include "OrvalisRecebimentos.h"

#include <QUrl>
#include <QUuid>

namespace OrvalisRecebimentos {

namespace {

const QString prefixo = QStringLiteral("/v1/recebimentos/");

Configuracao& guardada()
{
    static Configuracao c;
    return c;
}

QString caminho(const char* resto)
{
    return prefixo + QLatin1String(resto);
}

// Only the id is encoded; resto keeps its slashes. "cobrancas/" with id "a/b" gives
// "/v1/recebimentos/cobrancas/a%2Fb".
QString caminhoComId(const char* resto, const QString& id)
{
    return prefixo + QLatin1String(resto) + trecho(id);
}

} // namespace

void configurar(const Configuracao& c)
{
    // Replaces the whole configuration; fields left empty in c are not merged with the earlier
    // ones.
    guardada() = c;
}

const Configuracao& configuracao()
{
    return guardada();
}

QString programa()
{
    const QString nome = guardada().programa;
    return nome.isEmpty() ? QStringLiteral("programa") : nome;
}

// Each call gives a new key, so a caller that repeats a charge as the same request has to keep the
// first key and pass it again.
QString novaChaveIdempotencia()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString trecho(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// corpo may point to a local of the calling function, as in criarCobranca, so the transport has to
// read it before returning. Without a transport, resposta runs at once, before this function
// returns.
void transportar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QJsonObject* corpo, Resposta resposta)
{
    // Cópia: o transporte pode trocar a configuração durante o pedido.
    const Transporte transporte = guardada().transporte;
    if (transporte) {
        transporte(rede, verbo, caminho, corpo, std::move(resposta));
        return;
    }
    if (resposta)
        resposta(0, QJsonObject(), QStringLiteral("recebimentos sem configurar"));
}

void chamar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QJsonObject* corpo, Retorno retorno)
{
    transportar(rede, verbo, caminho, corpo,
        [retorno = std::move(retorno)](int status, const QJsonObject& json, const QString& erro) {
            if (retorno)
                retorno(montarResultado(status, json, erro));
        });
}

Resultado montarResultado(int status, const QJsonObject& json, const QString& erroRede)
{
    Resultado r;
    r.status = status;
    r.json = json;
    // Any 2xx counts as success, so a 204 with no body is ok and leaves erro and mensagem empty.
    r.ok = status >= 200 && status <= 299;
    if (!r.ok) {
        r.erro = json.value(QStringLiteral("erro")).toString();
        r.mensagem = mensagemDoErro(status, json, erroRede);
    }
    return r;
}

void listarBancos(QNetworkAccessManager* rede, Retorno retorno)
{
    chamar(rede, "GET", caminho("bancos"), nullptr, std::move(retorno));
}

void criarCobranca(QNetworkAccessManager* rede, qint64 valorCentavos, const QString& referencia,
    const QString& competencia, const QString& idempotencia, const QString& contaId,
    Retorno retorno, const QJsonObject& encargos)
{
    QJsonObject ref{{QStringLiteral("id_paciente"), referencia}};
    // competencia and encargos are left out when empty instead of being sent as blank values; the
    // other fields are always present.
    if (!competencia.isEmpty())
        ref.insert(QStringLiteral("competencia"), competencia);
    QJsonObject corpo{
        {QStringLiteral("valor_centavos"), valorCentavos},
        {QStringLiteral("referencia"), ref},
        {QStringLiteral("idempotencia"), idempotencia},
        {QStringLiteral("conta_id"), contaId},
    };
    if (!encargos.isEmpty())
        corpo.insert(QStringLiteral("encargos"), encargos);
    chamar(rede, "POST", caminho("cobrancas"), &corpo, std::move(retorno));
}

void consultarCobranca(QNetworkAccessManager* rede, const QString& cobrancaId, Retorno retorno)
{
    chamar(rede, "GET", caminhoComId("cobrancas/", cobrancaId), nullptr, std::move(retorno));
}

void cancelarCobranca(QNetworkAccessManager* rede, const QString& cobrancaId, Retorno retorno)
{
    chamar(rede, "DELETE", caminhoComId("cobrancas/", cobrancaId), nullptr, std::move(retorno));
}

void listarContas(QNetworkAccessManager* rede, const QString& ambiente, Retorno retorno)
{
    chamar(rede, "GET", caminho("contas?ambiente=") + ambiente, nullptr, std::move(retorno));
}

void removerConta(QNetworkAccessManager* rede, const QString& contaId, Retorno retorno)
{
    chamar(rede, "DELETE", caminhoComId("contas/", contaId), nullptr, std::move(retorno));
}

void simularPagamento(QNetworkAccessManager* rede, const QString& cobrancaId, Retorno retorno)
{
    // An empty object, not nullptr, so the transport is given a body to send with this POST.
    const QJsonObject vazio;
    chamar(rede, "POST", caminhoComId("simulado/pagar/", cobrancaId), &vazio, std::move(retorno));
}

void simularDevolucao(
    QNetworkAccessManager* rede, const QString& cobrancaId, qint64 valorCentavos, Retorno retorno)
{
    const QJsonObject corpo{{QStringLiteral("valor_centavos"), valorCentavos}};
    chamar(
        rede, "POST", caminhoComId("simulado/devolver/", cobrancaId), &corpo, std::move(retorno));
}

void buscarPagamentos(QNetworkAccessManager* rede, const QString& desde, Retorno retorno)
{
    // Encoding matters here because a "+" in a time offset would otherwise be read as a space in a
    // query; it goes out as "%2B".
    chamar(rede, "GET", caminho("pagamentos?desde=") + trecho(desde), nullptr, std::move(retorno));
}

void renomearConta(
    QNetworkAccessManager* rede, const QString& contaId, const QString& apelido, Retorno retorno)
{
    // Trimming comes first so outer spaces do not use up the 40 characters. A blank name is still
    // sent, as an empty string.
    const QJsonObject corpo{{QStringLiteral("apelido"), apelido.trimmed().left(40)}};
    chamar(rede, "PATCH", caminhoComId("contas/", contaId), &corpo, std::move(retorno));
}

void confirmarConta(
    QNetworkAccessManager* rede, const QString& contaId, const QString& codigo, Retorno retorno)
{
    const QJsonObject corpo{{QStringLiteral("codigo"), codigo.trimmed()}};
    chamar(rede, "POST", caminhoComId("contas/", contaId) + QStringLiteral("/confirmar"), &corpo,
        std::move(retorno));
}

} // namespace OrvalisRecebimentos
