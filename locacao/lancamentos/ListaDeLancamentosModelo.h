#pragma once

#include "TelasModelo.h"

#include <QList>
#include <QString>

// O que os modelos das listas de lançamentos (as cobranças, os lançamentos do
// mês) têm igual: as linhas lidas, o id de cada uma e as duas primeiras
// colunas, quem paga e o imóvel.
template <typename Linha> class ListaDeLancamentosModelo : public Telas::ModeloOrdenavel
{
public:
    using ModeloOrdenavel::ModeloOrdenavel;

    const QList<Linha>& linhas() const { return m_linhas; }

protected:
    qint64 id(int lida) const override { return m_linhas.at(lida).id; }
    // Quem paga (coluna 0) e o imóvel (coluna 1); vazio nas outras.
    QString quemEOnde(int lida, int coluna) const
    {
        const Linha& l = m_linhas.at(lida);
        return coluna == 0 ? l.pagador : coluna == 1 ? l.imovel : QString();
    }

    QList<Linha> m_linhas;
};
