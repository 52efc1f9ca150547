#pragma once

#include "ChamadosLista.h"

#include <QAbstractTableModel>

// As linhas da lista dos chamados, prontas para a tabela: o id no papel de
// usuário da primeira coluna, as cores da prioridade e da situação.
class ChamadosListaModelo : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void definir(QList<ChamadosLista::Linha> linhas);
    const QList<ChamadosLista::Linha>& linhas() const { return m_linhas; }
    // A linha do chamado; -1 se não está na lista.
    int linhaDo(qint64 id) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

private:
    QList<ChamadosLista::Linha> m_linhas;
};
