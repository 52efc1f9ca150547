#pragma once

#include "Contratos.h"

#include <QAbstractTableModel>
#include <QDate>

// As linhas da lista de contratos para a tabela: todas as lidas ficam aqui,
// uma vez, e a tabela mostra uma lista de posições nelas (a busca e a ordem
// só mexem nas posições). Os textos das células saem na hora, em data().
// Na coluna 0, o id fica no papel 256 e o ativo no 257; os encerrados vêm em
// cinza. Nº, Aluguel e Vence ordenam pelo número, Vigência pelas datas.
class ContratosListaModelo : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Troca as linhas lidas e mostra as que casam com a busca.
    void trocar(QList<Contratos::Linha> todas, const QString& busca, const QDate& hoje);
    // Mostra, das já lidas, as que casam com a busca (uma tecla).
    void filtrar(const QString& busca, const QDate& hoje);
    // A linha mostrada em `r` (0 .. rowCount()-1).
    const Contratos::Linha& linha(int r) const { return m_todas.at(m_vistas.at(r)); }
    // A linha mostrada do contrato, ou -1.
    int linhaDoId(qint64 id) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    void sort(int coluna, Qt::SortOrder ordem = Qt::AscendingOrder) override;

private:
    QString texto(const Contratos::Linha& l, int coluna) const;
    void escolherVistas(const QString& busca);
    void ordenar();

    QList<Contratos::Linha> m_todas;
    QList<int> m_vistas; // posições em m_todas, na ordem mostrada
    QDate m_hoje;
    int m_coluna = -1;
    Qt::SortOrder m_ordem = Qt::AscendingOrder;
};
