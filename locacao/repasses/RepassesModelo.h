#pragma once

#include "Repasses.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// As linhas de repasse do mês para a tabela da tela: trocadas de uma vez a
// cada recarga, os textos montados só quando a tabela pede (sem um item por
// célula). A linha da tabela é o índice da linha em linhas().
class RepassesModelo : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Texto, cor e dica da coluna "Situação".
    struct Situacao
    {
        QString texto;
        QString cor; // vazia: a cor padrão
        QString dica;
    };
    static Situacao situacao(const Repasses::Linha& l);
    // Com dono, ainda não repassada e com algo a repassar: "A repassar".
    static bool aRepassar(const Repasses::Linha& l);

    void trocar(QList<Repasses::Linha> linhas);
    const QList<Repasses::Linha>& linhas() const { return m_linhas; }

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

private:
    QStringList textosDistintos(int coluna) const;

    QList<Repasses::Linha> m_linhas;
};
