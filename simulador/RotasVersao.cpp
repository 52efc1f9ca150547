// Site de downloads do fornecedor (/baixar/<programa>/ultima-<sistema>.json).
// O manifesto de cada programa fica em Simulador::estado()["versao/<programa>"]
// (QVariantMap com programa, sistema, versao e notas), que os testes trocam; o
// já conhecido oferece ao Vindara a 0.0.25 com novidades. Programa ou sistema
// sem manifesto responde 404; falhas (corpo que não é JSON, sem resposta) por
// roteirizar.
#include "Simulador.h"

namespace {

using Resposta = Simulador::Resposta;

const bool registrado = Simulador::registrarServico(QStringLiteral("versao"), [](Simulador& s) {
    s.estado().insert(QStringLiteral("versao/Vindara"),
        QVariantMap{
            {QStringLiteral("programa"), QStringLiteral("Vindara")},
            {QStringLiteral("sistema"), QStringLiteral("linux")},
            {QStringLiteral("versao"), QStringLiteral("0.0.25")},
            {QStringLiteral("notas"),
                QStringLiteral("Resumo do dia na tela de início e aviso de versão nova.")},
        });
    Simulador* sim = &s;
    s.rota("GET", QStringLiteral("/baixar/([^/]+)/ultima-([a-z]+)\\.json"),
        [sim](const Simulador::Pedido&, const QStringList& capturas) {
            const QVariant manifesto
                = sim->estado().value(QStringLiteral("versao/") + capturas.value(0));
            if (!manifesto.isValid() || capturas.value(1) != QLatin1String("linux"))
                return Resposta::texto("<html><body>Not Found</body></html>", 404, "text/html");
            return Resposta::json(manifesto.toMap());
        });
});

} // namespace
