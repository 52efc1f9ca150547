#pragma once

#include "CobrancasLista.h"
#include "ListaDeLancamentosModelo.h"

#include <QBrush>
#include <QDate>

// As linhas da tela "Cobranças": quem paga, imóvel, descrição, vencimento (ou
// pago em), atraso, valor, multa e juros (ou encargos pagos), total (ou
// recebido) e a situação, com a sua cor. Os textos saem das linhas lidas só
// quando a tabela os pede.
class CobrancasListaModelo : public ListaDeLancamentosModelo<CobrancasLista::Linha>
{
public:
    explicit CobrancasListaModelo(QObject* pai);

    // As linhas em aberto (com o atraso de `hoje`) ou as recebidas; os títulos
    // das colunas 3, 6 e 7 seguem o modo.
    void trocar(QList<CobrancasLista::Linha> linhas, bool aberto, const QDate& hoje);
    // Os dias de atraso que contam na linha lida (0 nos recebidos).
    int dias(int lida) const;
    qint64 encargos(int lida) const;

protected:
    QString texto(int lida, int coluna) const override;
    QVariant outroPapel(int lida, int coluna, int papel) const override;
    QVariant chave(int lida, int coluna) const override;

private:
    bool m_aberto = true;
    QDate m_hoje;
    QBrush m_verde;
    QBrush m_vermelho;
    QBrush m_amarelo;
};
