// O que os documentos põem nos contratos.
#include "ContratosExtensoes.h"
#include "DocumentosEmissaoDialog.h"

namespace DocumentosVindara {

// Registers an action whose callback captures nothing: it takes the parent widget and the contract
// id when invoked and passes both to emitirContrato, so registering emits no document.
void registrarNosContratos()
{
    ContratosExtensoes::registrarAcao({QStringLiteral("Documento..."),
        QStringLiteral("Emite um documento deste contrato a partir de um modelo (o contrato de "
                       "locação, por exemplo), com as partes, o imóvel e os valores já "
                       "preenchidos"),
        10, true, [](QWidget* pai, qint64 idContrato) { emitirContrato(pai, idContrato); }});
}

} // namespace DocumentosVindara
