#pragma once

#include "TelaBase.h"

#include <QDate>

class QLabel;

// A tela "Início": o aviso da versão de teste, quatro cards (em atraso, os
// próximos 7 dias, o mês, contratos) e os lembretes de cada módulo. Só lê;
// é montada de novo a cada visita, sem relógio e sem ouvir a rede.
class InicioView : public TelaBase
{
    Q_OBJECT

public:
    // `hoje` inválido: a data do computador.
    explicit InicioView(QWidget* parent, const QDate& hoje = QDate());

    // Monta um card e guarda o corpo em `corpo`; o link (quando há) pede `destino`.
    QWidget* cartao(
        const QString& titulo, QLabel** corpo, const QString& textoDoLink, const QString& destino);
    void atualizar();

    QLabel* rotuloAviso() const { return avisoTeste; }
    QLabel* rotuloAtraso() const { return corpoAtraso; }
    QLabel* rotuloProximos() const { return corpoProximos; }
    QLabel* rotuloMes() const { return corpoMes; }
    QLabel* rotuloContratos() const { return corpoContratos; }
    QLabel* rotuloLembretes() const { return corpoLembretes; }

signals:
    // Pede a tela do menu de nome `tela` (ou "Cobranças em atraso").
    void irPara(const QString& tela);

private:
    QString textoAtraso() const;
    QString textoProximos() const;
    QString textoMes() const;
    QString textoContratos() const;

    QDate m_hoje;
    QWidget* m_pagina = nullptr;
    QLabel* avisoTeste = nullptr;
    QLabel* corpoAtraso = nullptr;
    QLabel* corpoProximos = nullptr;
    QLabel* corpoMes = nullptr;
    QLabel* corpoContratos = nullptr;
    QLabel* corpoLembretes = nullptr;
};
