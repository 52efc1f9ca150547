/*
 * Stands between the notices and the payment code: each call goes to a replacement set through
 * definirPecas, if there is one, and otherwise to the real function, whose answer is converted to
 * this namespace's own types where needed. The replacements sit in one object shared by the whole
 * process and are checked separately at each call.
 */
#include "AvisosPix.h"

#include "ContasRecebimento.h"
#include "OrvalisRecebimentos.h"
#include "RecebimentosLocal.h"

namespace AvisosPix {

namespace {

Pecas& pecas()
{
    static Pecas p;
    return p;
}

} // namespace

void definirPecas(const Pecas& p)
{
    pecas() = p;
}

Conta contaDaReferencia(const QString& referencia, bool* ok)
{
    *ok = true;
    if (pecas().conta)
        return pecas().conta(referencia);
    const ContasRecebimento::Conta c = ContasRecebimento::contaDaReferencia(referencia, ok);
    return Conta{c.tipo, c.contaServidor};
}

void cobrar(QNetworkAccessManager* rede, const QString& referencia, const QString& competencia,
    qint64 valorCentavos, AoCobrar aoCobrar)
{
    if (pecas().cobrar) {
        pecas().cobrar(rede, referencia, competencia, valorCentavos, std::move(aoCobrar));
        return;
    }
    RecebimentosLocal::cobrar(rede, referencia, competencia, valorCentavos,
        [aoCobrar](const OrvalisRecebimentos::Resultado& r) {
            // An empty callback is accepted here: the charge is still requested and its result is
            // dropped.
            if (aoCobrar)
                aoCobrar(Resultado{r.ok, r.erro, r.mensagem, r.json});
        });
}

QString pixCopiaECola(
    const QString& referencia, const QString& competencia, qint64 valorCentavos, bool* ok)
{
    *ok = true;
    if (pecas().pix)
        return pecas().pix(referencia, competencia, valorCentavos);
    return ContasRecebimento::pixCopiaECola(referencia, competencia, valorCentavos, ok);
}

} // namespace AvisosPix
