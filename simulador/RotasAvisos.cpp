// Avisos por e-mail do serviço do fornecedor (POST /v1/avisos/email).
// Confere o token ("Bearer ..."), o tipo do corpo e, para "nota_fiscal", as
// chaves de `dados` com os seus cortes e o anexo (um PDF em base64). A
// `chave_envio` já atendida responde 200 com o mesmo `aviso_id` e não manda
// outro e-mail. Estado em Simulador::estado():
//   "avisos/proximo"          último aviso_id dado
//   "avisos/chave/<chave>"    aviso_id de uma chave já atendida
//   "avisos/emails"           lista dos e-mails mandados (o corpo de cada um)
// O resto (409 "chave_em_processamento", 4xx, 5xx, tentar_de_novo, sem
// resposta) os testes roteirizam.
#include "Simulador.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

namespace {

using Resposta = Simulador::Resposta;

Resposta recusa(int status, const QString& erro, const QString& mensagem)
{
    return Resposta::json(
        {{QStringLiteral("erro"), erro}, {QStringLiteral("mensagem"), mensagem}}, status);
}

// O que falta ou sobra na nota fiscal; vazio quando está tudo certo.
QString conferirNota(const QJsonObject& o)
{
    static const QStringList chaves = {QStringLiteral("tipo"), QStringLiteral("destino"),
        QStringLiteral("dados"), QStringLiteral("anexo"), QStringLiteral("chave_envio")};
    for (const QString& k : o.keys()) {
        if (!chaves.contains(k))
            return QStringLiteral("chave a mais: ") + k;
    }
    if (!o.value(QStringLiteral("destino")).toString().contains(QLatin1Char('@')))
        return QStringLiteral("destino sem e-mail");
    const QJsonObject d = o.value(QStringLiteral("dados")).toObject();
    for (const char* k :
        {"nome", "unidade", "tipo_nota", "competencia", "numero_nfse", "chave_acesso"}) {
        if (!d.value(QLatin1String(k)).isString())
            return QStringLiteral("dados sem ") + QLatin1String(k);
    }
    if (!d.value(QStringLiteral("valor_centavos")).isDouble()
        || !d.value(QStringLiteral("nota_teste")).isBool())
        return QStringLiteral("dados com valor_centavos ou nota_teste fora do tipo");
    if (d.value(QStringLiteral("nome")).toString().size() > 120
        || d.value(QStringLiteral("unidade")).toString().size() > 80
        || d.value(QStringLiteral("emitente")).toString().size() > 120)
        return QStringLiteral("texto maior que o limite");
    const QJsonObject a = o.value(QStringLiteral("anexo")).toObject();
    const QByteArray pdf
        = QByteArray::fromBase64(a.value(QStringLiteral("conteudo_base64")).toString().toLatin1());
    if (a.value(QStringLiteral("tipo")).toString() != QLatin1String("application/pdf")
        || !pdf.startsWith("%PDF") || a.value(QStringLiteral("nome")).toString().isEmpty())
        return QStringLiteral("anexo sem o PDF");
    return QString();
}

const bool registrado = Simulador::registrarServico(QStringLiteral("avisos"), [](Simulador& s) {
    Simulador* sim = &s;
    s.rota("POST", QStringLiteral("/v1/avisos/email"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            const QByteArray token = p.cabecalho("Authorization");
            if (!token.startsWith("Bearer ") || token.size() <= 7)
                return recusa(401, QStringLiteral("token_invalido"), QString());
            if (!p.cabecalho("Content-Type").startsWith("application/json"))
                return recusa(415, QStringLiteral("tipo_invalido"), QString());
            const QJsonObject o = QJsonDocument::fromJson(p.corpo).object();
            if (o.value(QStringLiteral("tipo")).toString() == QLatin1String("nota_fiscal")) {
                const QString problema = conferirNota(o);
                if (!problema.isEmpty())
                    return recusa(400, QStringLiteral("dados_invalidos"), problema);
            }
            QVariantMap& e = sim->estado();
            const QString chave = o.value(QStringLiteral("chave_envio")).toString();
            const QString lembrada = QStringLiteral("avisos/chave/") + chave;
            if (!chave.isEmpty() && e.contains(lembrada))
                return Resposta::json({{QStringLiteral("ok"), true},
                    {QStringLiteral("aviso_id"), e.value(lembrada)}});
            const int aviso = e.value(QStringLiteral("avisos/proximo")).toInt() + 1;
            e.insert(QStringLiteral("avisos/proximo"), aviso);
            if (!chave.isEmpty())
                e.insert(lembrada, aviso);
            QVariantList emails = e.value(QStringLiteral("avisos/emails")).toList();
            emails << p.corpo;
            e.insert(QStringLiteral("avisos/emails"), emails);
            return Resposta::json(
                {{QStringLiteral("ok"), true}, {QStringLiteral("aviso_id"), aviso}});
        });
});

} // namespace
