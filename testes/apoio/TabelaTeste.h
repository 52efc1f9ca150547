#pragma once

#include <QBrush>
#include <QList>
#include <QTableView>

// Linhas das listas das telas pelo id guardado no UserRole da coluna 0, lidas
// pelo modelo da tabela (serve também a uma QTableWidget).
namespace Apoio {

// A linha do id; -1 quando não está na lista.
inline int linhaDoId(const QTableView* t, qint64 id)
{
    const QAbstractItemModel* m = t->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data(Qt::UserRole).toLongLong() == id)
            return r;
    return -1;
}

// Os ids na ordem em que a lista mostra.
inline QList<qint64> idsDaTabela(const QTableView* t)
{
    QList<qint64> r;
    const QAbstractItemModel* m = t->model();
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, 0).data(Qt::UserRole).toLongLong();
    return r;
}

// Só as linhas que a lista mostra (as escondidas por um filtro ficam de fora).
inline QList<qint64> idsVisiveis(const QTableView* t)
{
    QList<qint64> r;
    const QAbstractItemModel* m = t->model();
    for (int i = 0; i < m->rowCount(); ++i)
        if (!t->isRowHidden(i))
            r << m->index(i, 0).data(Qt::UserRole).toLongLong();
    return r;
}

// O texto, a cor do texto e o alinhamento de uma célula; o título de uma coluna.
inline QString textoDaCelula(const QTableView* t, int linha, int coluna)
{
    return t->model()->index(linha, coluna).data(Qt::DisplayRole).toString();
}

inline QString corDaCelula(const QTableView* t, int linha, int coluna)
{
    return qvariant_cast<QBrush>(t->model()->index(linha, coluna).data(Qt::ForegroundRole))
        .color()
        .name();
}

inline int alinhamentoDaCelula(const QTableView* t, int linha, int coluna)
{
    return t->model()->index(linha, coluna).data(Qt::TextAlignmentRole).toInt();
}

inline QString tituloDaColuna(const QTableView* t, int coluna)
{
    return t->model()->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
}

// O duplo clique na linha, como a tabela o avisa.
inline void duploClique(QTableView* t, int linha)
{
    emit t->doubleClicked(t->model()->index(linha, 0));
}

} // namespace Apoio
