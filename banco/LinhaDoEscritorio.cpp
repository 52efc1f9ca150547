/*
 * Builds the SELECT and UPDATE text for the lowest-id row of meu_cadastro; with an empty table the
 * UPDATE matches nothing.
 */
#include "LinhaDoEscritorio.h"

namespace LinhaDoEscritorio {

QString sqlLer(const QString& colunas)
{
    return QStringLiteral("SELECT %1 FROM meu_cadastro ORDER BY id LIMIT 1").arg(colunas);
}

QString sqlGravar(const QString& atribuicoes)
{
    return QStringLiteral(
        "UPDATE meu_cadastro SET %1 WHERE id = (SELECT id FROM meu_cadastro ORDER BY id LIMIT 1)")
        .arg(atribuicoes);
}

} // namespace LinhaDoEscritorio
