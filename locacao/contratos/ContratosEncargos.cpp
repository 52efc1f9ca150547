/*
 * Lists the charge types a contract can use and picks the first month of a new charge.
 */
#include "Contratos.h"

#include "ItensCobranca.h"

namespace Contratos {

QList<TipoDeEncargo> tiposDeEncargo(const QString& atual)
{
    static const QStringList fora
        = {QStringLiteral("aluguel"), QStringLiteral("fundo_reserva"), QStringLiteral("multa")};
    QList<TipoDeEncargo> tipos;
    bool achou = false;
    for (const auto& [codigo, nome] : ItensCobranca::ativos()) {
        if (fora.contains(codigo))
            continue;
        tipos << TipoDeEncargo{codigo, nome, true};
        achou = achou || codigo == atual;
    }
    // Keeps a stored code selectable when the loop did not add it; the last member is false to
    // mark it.
    if (!achou && !atual.isEmpty())
        tipos << TipoDeEncargo{
            atual, ItensCobranca::nome(atual) + QStringLiteral(" (inativo)"), false};
    return tipos;
}

QString mesDoNovoEncargo(const QDate& inicio, const QDate& hoje)
{
    // The later date wins: start 2027-03-10 with today 2027-01-05 gives "2027-03".
    const QDate d = inicio.isValid() && inicio > hoje ? inicio : hoje;
    return d.toString(QStringLiteral("yyyy-MM"));
}

} // namespace Contratos
