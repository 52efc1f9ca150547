#include "ChamadosPortal.h"

#include "Sql.h"

namespace Chamados {

qint64 contratoAtivoComoInquilina(qint64 idPessoa)
{
    return Sql::valor(QStringLiteral("SELECT c.id FROM contrato_pessoas cp JOIN contratos c ON "
                                     "c.id = cp.id_contrato WHERE cp.id_pessoa = ? AND cp.papel = "
                                     "'locatario' AND c.situacao = 'ativo' LIMIT 1"),
        {idPessoa}, nullptr)
        .toLongLong();
}

} // namespace Chamados
