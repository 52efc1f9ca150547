#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>
#include <QtDebug>

// Miúdos de SQL dos testes do cadastro de imóveis.
namespace ApoioImoveis {

inline bool executar(const QString& sql, const QVariantList& valores = {})
{
    QSqlQuery q;
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

// A primeira coluna da primeira linha, com o id ligado; inválido se nada veio.
inline QVariant valor(const QString& sql, qint64 id)
{
    QSqlQuery q;
    q.prepare(sql);
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0) : QVariant();
}

} // namespace ApoioImoveis
