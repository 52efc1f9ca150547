#pragma once

#include "Contratos.h"

#include <QAbstractTableModel>
#include <QDate>

// As linhas da lista de contratos para a tabela: trocadas de uma vez a cada
// atualização (sem um item por célula). Na coluna 0, o id fica no papel 256 e
// o ativo no 257; os encerrados vêm em cinza. Ordena Nº e Aluguel pelo número.
class ContratosListaModelo : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void trocar(QList<Contratos::Linha> linhas, const QDate& hoje);
    const QList<Contratos::Linha>& linhas() const { return m_linhas; }

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    void sort(int coluna, Qt::SortOrder ordem = Qt::AscendingOrder) override;

private:
    QString texto(const Contratos::Linha& l, int coluna) const;
    void ordenar();

    QList<Contratos::Linha> m_linhas;
    QDate m_hoje;
    int m_coluna = -1;
    Qt::SortOrder m_ordem = Qt::AscendingOrder;
};
