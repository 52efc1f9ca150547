#pragma once

#include <QObject>

// Em que ponto está a baixa dos PIX recebidos, para as telas que a mostram: quem
// baixa (os recebimentos) informa, e Cobranças mostra sem saber de onde vem.
class AndamentoDaBaixa : public QObject
{
    Q_OBJECT

public:
    static AndamentoDaBaixa* instancia();

    // `feitos` de `total` pagamentos da página tratados; total 0 é o fim.
    void informar(int feitos, int total);
    void encerrar() { informar(0, 0); }
    int feitos() const { return m_feitos; }
    int total() const { return m_total; }

signals:
    void mudou(int feitos, int total);

private:
    using QObject::QObject;

    int m_feitos = 0;
    int m_total = 0;
};
