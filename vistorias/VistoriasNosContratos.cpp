// O que as vistorias põem nos contratos.
#include "ContratosExtensoes.h"
#include "Vistorias.h"
#include "VistoriasDialog.h"

namespace Vistorias {

// Hands two callbacks to the contracts side, which then needs no direct call to the inspection
// dialog or the repairs.
void registrarNosContratos()
{
    ContratosExtensoes::registrarAcao({QStringLiteral("Vistoria..."),
        QStringLiteral("As vistorias de entrada e de saída do imóvel deste contrato, com fotos, e "
                       "o laudo"),
        20, false, [](QWidget* pai, qint64 idContrato) {
            // Lives on the stack: exec holds here until the window closes, and nothing is left to
            // free.
            VistoriasDialog dialogo(pai, idContrato);
            dialogo.exec();
        }});
    ContratosExtensoes::registrarDebitosDaSaida(QStringLiteral("vistoria"),
        [](qint64 idContrato, QList<ContratosExtensoes::Debito>* debitos, QString* erro) {
            bool ok = false;
            const QList<Reparo> reparos = reparosDaSaida(idContrato, &ok, erro);
            // Each repair becomes one debit, appended after whatever debitos already holds.
            for (const Reparo& r : reparos)
                *debitos << ContratosExtensoes::Debito{r.descricao, r.valor};
            return ok;
        });
}

} // namespace Vistorias
