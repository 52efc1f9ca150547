/*
 * Forwards a month's query to the single registered function, testing first whether there is one,
 * because calling an empty std::function would throw an exception.
 */
#include "ComissoesDeVenda.h"

namespace ComissoesDeVenda {

namespace {

Fonte& fonte()
{
    static Fonte f;
    return f;
}

} // namespace

void registrar(Fonte f)
{
    fonte() = std::move(f);
}

QList<Recebida> recebidasNoMes(const QString& competencia, bool* ok, QString* erro)
{
    if (!fonte()) {
        if (ok)
            *ok = true;
        return {};
    }
    bool lido = false;
    const QList<Recebida> r = fonte()(competencia, &lido, erro);
    if (ok)
        *ok = lido;
    return r;
}

} // namespace ComissoesDeVenda
