#pragma once

#include "PessoasListaView.h"

#include <QAbstractTableModel>

// As linhas da lista de pessoas para a tabela: trocadas de uma vez a cada
// atualização (sem um item por célula). Na coluna 0, o id fica no papel 256 e
// o ativo no 257; as inativas vêm com " (inativa)" e em cinza.
class PessoasListaModelo : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void trocar(QList<PessoasListaView::Linha> linhas);
    const QList<PessoasListaView::Linha>& linhas() const { return m_linhas; }

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

private:
    QList<PessoasListaView::Linha> m_linhas;
};
