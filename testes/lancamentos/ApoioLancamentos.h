#pragma once

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// SQL de preparo e de conferência dos testes de lançamentos, na conexão padrão.
namespace ApoioLancamentos {

// Roda o comando com os valores ligados; o erro vai para o log.
inline bool sql(const QString& comando, const QVariantList& valores = {})
{
    QSqlQuery q;
    q.prepare(comando);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (q.exec())
        return true;
    qWarning() << comando << q.lastError().text();
    return false;
}

// As linhas da consulta como texto: colunas por "|", linhas por "\n".
inline QString texto(const QString& comando, const QVariantList& valores = {})
{
    QSqlQuery q;
    q.prepare(comando);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    QStringList linhas;
    if (!q.exec())
        return QStringLiteral("erro: ") + q.lastError().text();
    while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i)
            campos << q.value(i).toString();
        linhas << campos.join(QLatin1Char('|'));
    }
    return linhas.join(QLatin1Char('\n'));
}

} // namespace ApoioLancamentos
