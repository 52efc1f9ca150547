#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Apoio dos testes dos serviços do banco, na conexão padrão.
namespace ServicosTeste {

// Roda um comando; na falha, `erro` recebe o texto do banco.
inline bool sql(const QString& comando, QString* erro = nullptr)
{
    QSqlQuery q;
    if (q.exec(comando))
        return true;
    if (erro)
        *erro = q.lastError().text();
    return false;
}

// Primeira coluna da primeira linha (nulo quando não há linha).
inline QVariant valor(const QString& consulta)
{
    QSqlQuery q(consulta);
    return q.next() ? q.value(0) : QVariant();
}

} // namespace ServicosTeste
