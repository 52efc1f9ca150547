// Serviço de CEP (/cep/ws/<8 dígitos>/json/).
// Endereços conhecidos em Simulador::estado()["cep/<8 dígitos>"] (QVariantMap com
// logradouro, bairro, localidade, uf, ibge); os testes podem pôr outros. Os já
// conhecidos: 88010001 (rua no centro de Florianópolis) e 89900000 (cidade
// inteira, sem rua nem bairro). CEP desconhecido responde {"erro": true}, como o
// serviço de verdade; falhas (500, corpo que não é JSON, demora) por roteirizar.
#include "Simulador.h"

namespace {

using Resposta = Simulador::Resposta;

QVariantMap endereco(const QString& cep, const QString& logradouro, const QString& bairro,
    const QString& localidade, const QString& uf, const QString& ibge)
{
    return {
        {QStringLiteral("cep"), cep.left(5) + QLatin1Char('-') + cep.mid(5)},
        {QStringLiteral("logradouro"), logradouro},
        {QStringLiteral("complemento"), QString()},
        {QStringLiteral("bairro"), bairro},
        {QStringLiteral("localidade"), localidade},
        {QStringLiteral("uf"), uf},
        {QStringLiteral("ibge"), ibge},
    };
}

const bool registrado = Simulador::registrarServico(QStringLiteral("cep"), [](Simulador& s) {
    s.estado().insert(QStringLiteral("cep/88010001"),
        endereco(QStringLiteral("88010001"), QStringLiteral("Rua Felipe Schmidt"),
            QStringLiteral("Centro"), QStringLiteral("Florianópolis"), QStringLiteral("SC"),
            QStringLiteral("4205407")));
    s.estado().insert(QStringLiteral("cep/89900000"),
        endereco(QStringLiteral("89900000"), QString(), QString(),
            QStringLiteral("São Miguel do Oeste"), QStringLiteral("SC"),
            QStringLiteral("4217204")));

    // Formato errado: o serviço responde 400 com uma página (a rota de 8
    // dígitos, registrada depois, vence).
    s.rota("GET", QStringLiteral("/cep/ws/([^/]*)/json/?"),
        [](const Simulador::Pedido&, const QStringList&) {
            return Resposta::texto("<html><body>Bad Request</body></html>", 400, "text/html");
        });
    Simulador* sim = &s;
    s.rota("GET", QStringLiteral("/cep/ws/(\\d{8})/json/?"),
        [sim](const Simulador::Pedido&, const QStringList& capturas) {
            const QVariant conhecido
                = sim->estado().value(QStringLiteral("cep/") + capturas.value(0));
            if (!conhecido.isValid())
                return Resposta::json({{QStringLiteral("erro"), true}});
            return Resposta::json(conhecido.toMap());
        });
});

} // namespace
