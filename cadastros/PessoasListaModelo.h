#pragma once

#include "PessoasListaView.h"

#include <QAbstractTableModel>

#include <memory>

// As linhas da lista de pessoas para a tabela: trocadas de uma vez a cada
// atualização (sem um item por célula). Na coluna 0, o id fica no papel 256 e
// o ativo no 257; as inativas vêm com " (inativa)" e em cinza.
class PessoasListaModelo : public QAbstractTableModel
{
public:
    using Linhas = std::shared_ptr<const QList<PessoasListaView::Linha>>;
    using QAbstractTableModel::QAbstractTableModel;

    void trocar(QList<PessoasListaView::Linha> linhas);
    void trocar(Linhas todas);
    // Só as linhas de `todas` nas `posicoes` (em ordem), sem copiá-las: a tecla
    // da busca sobre as linhas da última atualização.
    void mostrar(Linhas todas, QList<int> posicoes);
    const PessoasListaView::Linha& linha(int r) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

private:
    Linhas m_linhas;
    bool m_todas = true; // sem posições: todas as linhas, na ordem delas
    QList<int> m_posicoes;
};
