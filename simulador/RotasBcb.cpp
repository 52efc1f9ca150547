// Séries mensais do Banco Central (/bcb/dados/serie/bcdata.sgs.<n>/dados).
// A consulta traz formato=json, dataInicial e dataFinal (dd/MM/yyyy); a
// resposta é a lista [{"data": "01/MM/yyyy", "valor": "0.38"}] dos meses da
// janela que a tabela da série tem. A tabela fica em
// Simulador::estado()["bcb/<n>"]: um QVariantMap de "yyyy-MM" para o valor
// (texto, como o serviço manda; um número sai como número JSON, para os testes
// da resposta fora da forma). Sem tabela, a série tem um valor fixo por mês até
// o mês passado (189: 0.50, 433: 0.40, 188: 0.35), para o uso à mão.
// Falhas (500, corpo que não é lista, demora) por roteirizar.
#include "Simulador.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Resposta = Simulador::Resposta;

QString valorPadrao(const QString& serie)
{
    if (serie == QLatin1String("189"))
        return QStringLiteral("0.50");
    if (serie == QLatin1String("433"))
        return QStringLiteral("0.40");
    if (serie == QLatin1String("188"))
        return QStringLiteral("0.35");
    return {};
}

const bool registrado = Simulador::registrarServico(QStringLiteral("bcb"), [](Simulador& s) {
    Simulador* sim = &s;
    s.rota("GET", QStringLiteral("/bcb/dados/serie/bcdata\\.sgs\\.(\\d+)/dados/?"),
        [sim](const Simulador::Pedido& p, const QStringList& capturas) {
            const QString serie = capturas.value(0);
            const QString formato = QStringLiteral("dd/MM/yyyy");
            const QDate de = QDate::fromString(
                p.consulta.queryItemValue(QStringLiteral("dataInicial")), formato);
            const QDate ate = QDate::fromString(
                p.consulta.queryItemValue(QStringLiteral("dataFinal")), formato);
            if (p.consulta.queryItemValue(QStringLiteral("formato")) != QLatin1String("json")
                || !de.isValid() || !ate.isValid() || ate < de)
                return Resposta::texto("Requisição inválida", 400);
            const QVariant tabela = sim->estado().value(QStringLiteral("bcb/") + serie);
            const QVariantMap meses = tabela.toMap();
            const QDate mesPassado = QDate::currentDate().addMonths(-1);
            QJsonArray lista;
            for (QDate m(de.year(), de.month(), 1); m <= ate; m = m.addMonths(1)) {
                QVariant v;
                if (tabela.isValid())
                    v = meses.value(m.toString(QStringLiteral("yyyy-MM")));
                else if (m <= mesPassado && !valorPadrao(serie).isEmpty())
                    v = valorPadrao(serie);
                if (!v.isValid())
                    continue;
                lista.append(QJsonObject{{QStringLiteral("data"), m.toString(formato)},
                    {QStringLiteral("valor"), QJsonValue::fromVariant(v)}});
            }
            return Resposta::texto(
                QJsonDocument(lista).toJson(QJsonDocument::Compact), 200, "application/json");
        });
});

} // namespace
