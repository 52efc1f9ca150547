#include "Credito.h"

#include "AbaCredito.h"
#include "PessoasExtensoes.h"

namespace Credito {

void registrarNosCadastros()
{
    PessoasExtensoes::registrarAba(QStringLiteral("credito"),
        {QStringLiteral("Crédito"), 30,
            [](QWidget* pai) -> PessoasExtensoes::Aba* { return new AbaCredito(pai); }});
}

} // namespace Credito
