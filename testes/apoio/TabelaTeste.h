#pragma once

#include <QList>
#include <QTableWidget>

// Linhas das listas das telas pelo id guardado no UserRole da coluna 0.
namespace Apoio {

// A linha do id; -1 quando não está na lista.
inline int linhaDoId(const QTableWidget* t, qint64 id)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0) && t->item(r, 0)->data(Qt::UserRole).toLongLong() == id)
            return r;
    return -1;
}

// Os ids na ordem em que a lista mostra.
inline QList<qint64> idsDaTabela(const QTableWidget* t)
{
    QList<qint64> r;
    for (int i = 0; i < t->rowCount(); ++i)
        r << (t->item(i, 0) ? t->item(i, 0)->data(Qt::UserRole).toLongLong() : 0);
    return r;
}

// Só as linhas que a lista mostra (as escondidas por um filtro ficam de fora).
inline QList<qint64> idsVisiveis(const QTableWidget* t)
{
    QList<qint64> r;
    for (int i = 0; i < t->rowCount(); ++i)
        if (!t->isRowHidden(i))
            r << (t->item(i, 0) ? t->item(i, 0)->data(Qt::UserRole).toLongLong() : 0);
    return r;
}

} // namespace Apoio
