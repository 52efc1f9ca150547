#pragma once

#include "LancamentosLista.h"
#include "ListaDeLancamentosModelo.h"

#include <QBrush>
#include <QHash>

// As linhas da tela "Lançamentos do mês": quem paga, imóvel, tipo, descrição,
// vencimento, valor e a situação, com a sua cor. O estado e o nome do item
// saem uma vez por linha na troca; os demais textos, quando a tabela os pede.
class LancamentosListaModelo : public ListaDeLancamentosModelo<LancamentosLista::Linha>
{
public:
    explicit LancamentosListaModelo(QObject* pai);

    // `estados`: o de cada linha, na ordem (LancamentosLista::estados());
    // `desabilitado`: a cor do cancelado.
    void trocar(QList<LancamentosLista::Linha> linhas,
        const QList<LancamentosLista::Estado>& estados, const QColor& desabilitado);

    // Os textos distintos das colunas de valor e de situação
    // (Colunas::papelTextosDistintos): cada um uma vez, sem passar linha a linha.
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

protected:
    QString texto(int lida, int coluna) const override;
    QVariant outroPapel(int lida, int coluna, int papel) const override;
    QVariant chave(int lida, int coluna) const override;

private:
    struct Extra
    {
        LancamentosLista::Estado estado;
        QString tipo; // o nome do item
    };
    QList<Extra> m_extras;
    QHash<int, QBrush> m_cores; // por estado
};
