#pragma once

#include "Caixas.h"

#include <QList>

// Responde as caixas de Caixas no lugar da pessoa e guarda o que cada uma
// pediu. As respostas saem da fila, na ordem (índice do botão; 0 é o "Sim" de
// Caixas::confirmar); com a fila vazia, `padrao`. Volta às caixas de verdade no
// destrutor.
class Respostas
{
public:
    explicit Respostas(int padrao = 0)
        : m_padrao(padrao)
    {
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            pedidos << p;
            return fila.isEmpty() ? m_padrao : fila.takeFirst();
        });
    }
    ~Respostas() { Caixas::definirRespondedor({}); }
    Respostas(const Respostas&) = delete;
    Respostas& operator=(const Respostas&) = delete;

    QList<int> fila;
    QList<Caixas::Pedido> pedidos;

    QStringList textos() const
    {
        QStringList r;
        for (const Caixas::Pedido& p : pedidos)
            r << p.texto;
        return r;
    }

private:
    int m_padrao;
};
