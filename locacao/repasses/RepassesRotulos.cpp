/*
 * Holds the fixed code and label pairs for payment forms and discount types, and looks labels up
 * by code with a linear search.
 */
#include "Repasses.h"

namespace Repasses {

const QList<Par>& formas()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<Par> lista = {
        {QStringLiteral("pix"), QStringLiteral("PIX")},
        {QStringLiteral("transferencia"), QStringLiteral("Transferência / TED")},
        {QStringLiteral("deposito"), QStringLiteral("Depósito")},
        {QStringLiteral("dinheiro"), QStringLiteral("Dinheiro")},
        {QStringLiteral("cheque"), QStringLiteral("Cheque")},
    };
    return lista;
}

const QList<Par>& tiposDesconto()
{
    static const QList<Par> lista = {
        {QStringLiteral("conserto"), QStringLiteral("Conserto / manutenção")},
        {QStringLiteral("iptu"), QStringLiteral("IPTU pago pelo proprietário")},
        {QStringLiteral("condominio"), QStringLiteral("Condomínio pago pelo proprietário")},
        {QStringLiteral("outro"), QStringLiteral("Outro")},
    };
    return lista;
}

QString rotuloForma(const QString& codigo)
{
    for (const Par& p : formas())
        if (p.first == codigo)
            return p.second;
    // An unknown code is shown as it is, so the status text still names the form.
    return codigo;
}

QString rotuloTipoDesconto(const QString& codigo)
{
    for (const Par& p : tiposDesconto())
        if (p.first == codigo)
            return p.second;
    // Unlike rotuloForma, an unknown code gives empty text here.
    return {};
}

} // namespace Repasses
