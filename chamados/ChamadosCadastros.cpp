#include "ChamadosAbaPortal.h"
#include "ChamadosPortal.h"

namespace Chamados {

void registrarNosCadastros()
{
    PessoasExtensoes::registrarAba(QStringLiteral("portal"),
        {QStringLiteral("Portal"), 20,
            [](QWidget* pai) -> PessoasExtensoes::Aba* { return new ChamadosAbaPortal(pai); }});
}

} // namespace Chamados
