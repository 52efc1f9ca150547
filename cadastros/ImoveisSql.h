#pragma once

#include "Transacao.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Miúdos de SQL do cadastro de imóveis.
namespace ImoveisSql {

// Prepara e executa com os valores ligados em ordem; o erro vai para `erro`.
inline bool executar(QSqlQuery& q, const QString& sql, const QVariantList& valores, QString* erro)
{
    if (!q.prepare(sql)) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    return true;
}

inline bool executar(const QString& sql, const QVariantList& valores, QString* erro)
{
    QSqlQuery q;
    return executar(q, sql, valores, erro);
}

} // namespace ImoveisSql
