// Avisos do fornecedor (/v1/avisos/email e /v1/avisos/whatsapp): o serviço que
// compõe e manda o e-mail e a mensagem do WhatsApp a partir de `tipo` e
// `dados`. Cada pedido fica gravado (Simulador::pedidos) para os testes
// conferirem o corpo; a resposta é {"ok": true}. As recusas do serviço (ok
// false com `erro`, 413, 500, sem resposta, conexão derrubada) por roteirizar.
#include "Simulador.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Resposta = Simulador::Resposta;

const bool registrado = Simulador::registrarServico(QStringLiteral("avisos"), [](Simulador& s) {
    s.rota("POST", QStringLiteral("/v1/avisos/(email|whatsapp)"),
        [](const Simulador::Pedido& p, const QStringList&) {
            const QJsonObject corpo = QJsonDocument::fromJson(p.corpo).object();
            if (corpo.value(QStringLiteral("destino")).toString().isEmpty())
                return Resposta::json({{QStringLiteral("ok"), false},
                                          {QStringLiteral("erro"), QStringLiteral("sem_destino")}},
                    400);
            return Resposta::json({{QStringLiteral("ok"), true}});
        });
});

} // namespace
