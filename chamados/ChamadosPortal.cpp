/*
 * Finds an active contract in which a person is a tenant, starting from the person, where
 * contratoAtivo starts from the property.
 */
#include "ChamadosPortal.h"

#include "Sql.h"

#include <QDebug>

namespace Chamados {

qint64 contratoAtivoComoInquilina(qint64 idPessoa, bool* ok)
{
    QString erro;
    const qint64 id
        = Sql::valor(QStringLiteral("SELECT c.id FROM contrato_pessoas cp JOIN contratos c ON "
                                    "c.id = cp.id_contrato WHERE cp.id_pessoa = ? AND cp.papel = "
                                    "'locatario' AND c.situacao = 'ativo' LIMIT 1"),
            {idPessoa}, ok, &erro)
              .toLongLong();
    // No match also gives 0, so ok is what separates that from a failed query.
    if (!*ok) {
        qWarning().noquote() << "[Chamados] contrato da inquilina" << idPessoa << ":" << erro;
        return 0;
    }
    return id;
}

} // namespace Chamados
