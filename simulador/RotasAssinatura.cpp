// Serviço de assinatura eletrônica (/assinatura/v2/graphql), GraphQL sobre HTTP.
// A conta conhecida: Simulador::estado()["assinatura/chave"] (padrão
// "chave-de-teste"); "query { me { name email } }" com ela responde a conta e,
// com qualquer outra chave, 401 {"errors":[{"message":"Unauthenticated."}]}.
// Falhas (500, TOKEN nas mensagens, demora, conexão derrubada) por roteirizar.
#include "Simulador.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Resposta = Simulador::Resposta;

Resposta erros(const QStringList& mensagens, int status)
{
    QJsonArray lista;
    for (const QString& m : mensagens)
        lista.append(QJsonObject{{QStringLiteral("message"), m}});
    Resposta r;
    r.status = status;
    r.corpo = QJsonDocument(QJsonObject{{QStringLiteral("errors"), lista}}).toJson();
    return r;
}

const bool registrado = Simulador::registrarServico(QStringLiteral("assinatura"), [](Simulador& s) {
    s.estado().insert(QStringLiteral("assinatura/chave"), QStringLiteral("chave-de-teste"));
    Simulador* sim = &s;
    s.rota("POST", QStringLiteral("/assinatura/v2/graphql"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            const QByteArray esperado = QByteArray("Bearer ")
                + sim->estado().value(QStringLiteral("assinatura/chave")).toString().toUtf8();
            if (p.cabecalho("Authorization") != esperado)
                return erros({QStringLiteral("Unauthenticated.")}, 401);
            const QString query = QJsonDocument::fromJson(p.corpo)
                                      .object()
                                      .value(QStringLiteral("query"))
                                      .toString();
            if (query.startsWith(QLatin1String("query { me { name email } }")))
                return Resposta::json({{QStringLiteral("data"),
                    QVariantMap{{QStringLiteral("me"),
                        QVariantMap{{QStringLiteral("name"), QStringLiteral("Sol & Lua")},
                            {QStringLiteral("email"), QStringLiteral("contato@sol.com.br")}}}}}});
            return erros({QStringLiteral("Consulta desconhecida.")}, 400);
        });
});

} // namespace
