#pragma once

#include "LancamentosLista.h"
#include "ListaDeLancamentosModelo.h"

#include <QBrush>
#include <QHash>

// As linhas da tela "Lançamentos do mês": quem paga, imóvel, tipo, descrição,
// vencimento, valor e a situação, com a sua cor. O estado e o nome do item
// de cada linha vêm prontos da leitura; os demais textos, quando a tabela os pede.
class LancamentosListaModelo : public ListaDeLancamentosModelo<LancamentosLista::Linha>
{
public:
    explicit LancamentosListaModelo(QObject* pai);

    // `estados` e `itens`: o estado e o nome do item de cada linha, na ordem
    // (LancamentosLista::lerMes()); `desabilitado`: a cor do cancelado.
    void trocar(QList<LancamentosLista::Linha> linhas, QList<LancamentosLista::Estado> estados,
        QStringList itens, const QColor& desabilitado);

    // Os textos distintos das colunas de valor e de situação
    // (Colunas::papelTextosDistintos): cada um uma vez, sem passar linha a linha.
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

protected:
    QString texto(int lida, int coluna) const override;
    QVariant outroPapel(int lida, int coluna, int papel) const override;
    QVariant chave(int lida, int coluna) const override;

private:
    QList<LancamentosLista::Estado> m_estados;
    QStringList m_itens; // o nome do item
    QHash<int, QBrush> m_cores; // por estado
};
