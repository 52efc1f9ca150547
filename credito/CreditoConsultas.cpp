#include "Credito.h"

#include "Sql.h"

#include <QSqlRecord>

namespace Credito {

QList<Consulta> consultasDaPessoa(qint64 idPessoa, bool* ok)
{
    QList<Consulta> lista;
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT consultado_em, fonte, restricao, usuario FROM "
                                     "credito_consultas WHERE id_pessoa = ? ORDER BY consultado_em "
                                     "DESC"),
            {idPessoa}, ok);
    for (const QSqlRecord& r : linhas)
        lista.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toInt() != 0,
            r.value(3).toString()});
    return lista;
}

} // namespace Credito
