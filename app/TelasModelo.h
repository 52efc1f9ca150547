#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace Telas {

// As linhas lidas de uma lista das telas, sem um item por célula. Mostra na
// ordem da consulta até a pessoa clicar num título; o clique ordena de forma
// estável a partir da ordem atual (número quando a chave é número, senão o
// texto) e vale de novo a cada troca das linhas. O filtro esconde linhas já
// lidas, sem voltar ao banco. O id vai no UserRole da coluna 0 e o texto dela
// também na dica; as colunas de dinheiro, alinhadas à direita.
class ModeloOrdenavel : public QAbstractTableModel
{
public:
    ModeloOrdenavel(const QStringList& titulos, const QList<int>& dinheiro, QObject* pai);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    void sort(int coluna, Qt::SortOrder ordem = Qt::AscendingOrder) override;

    // O índice da linha lida que a tabela mostra na `linha`; -1 fora da lista.
    int lida(int linha) const;
    // Mostra só as linhas lidas i com mostrar[i], na ordem atual.
    void filtrar(const QList<bool>& mostrar);
    void definirTitulo(int coluna, const QString& titulo);

protected:
    // Entre beginResetModel e endResetModel de quem troca as linhas: a ordem da
    // consulta, refeita pela coluna escolhida, e todas mostradas.
    void recomecar(int quantidade);
    virtual qint64 id(int lida) const = 0;
    virtual QString texto(int lida, int coluna) const = 0;
    // Os outros papéis (cor, ...); sem nada, vazio.
    virtual QVariant outroPapel(int lida, int coluna, int papel) const;
    // A chave de ordenação; sem outra, o texto mostrado.
    virtual QVariant chave(int lida, int coluna) const;

private:
    void ordenar();
    void refazerMostradas();

    QStringList m_titulos;
    QList<int> m_dinheiro;
    QList<int> m_ordem; // as lidas, na ordem atual
    QList<bool> m_mostra; // por lida
    QList<int> m_mostradas; // as da ordem atual que o filtro deixa
    int m_coluna = -1;
    Qt::SortOrder m_sentido = Qt::AscendingOrder;
};

} // namespace Telas
