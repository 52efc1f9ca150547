/*
 * Answers two questions for the main window, with ok telling a failed query from one that found
 * nothing; ok must not be null.
 */
#include "JanelaDados.h"

#include "LinhaDoEscritorio.h"

#include <QSqlQuery>
#include <QVariant>

namespace JanelaDados {

QString idSistema(bool* ok)
{
    QSqlQuery q;
    *ok = q.exec(LinhaDoEscritorio::sqlLer(QStringLiteral("id_sistema")));
    if (*ok && q.next())
        return q.value(0).toString().trimmed();
    return {};
}

bool haCondominioAtivo(bool* ok)
{
    QSqlQuery q;
    *ok = q.exec(
        QStringLiteral("SELECT 1 FROM grupos WHERE tipo = 'condominio' AND ativo = 1 LIMIT 1"));
    return *ok && q.next();
}

} // namespace JanelaDados
