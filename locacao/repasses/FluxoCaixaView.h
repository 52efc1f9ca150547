#pragma once

#include "FluxoCaixa.h"
#include "TelaBase.h"

#include <QDate>

class QCheckBox;
class QLabel;
class QTableWidget;

// "Fluxo de caixa": entradas e saídas do mês, dia a dia, com o saldo.
class FluxoCaixaView : public TelaBase
{
    Q_OBJECT

public:
    using Movimento = FluxoCaixa::Movimento;

    explicit FluxoCaixaView(QWidget* parent);
    void carregar();
    void mudarMes(int meses);

private:
    QDate m_mes;
    QLabel* m_rotuloMes = nullptr;
    QCheckBox* m_previsto = nullptr;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_resumo = nullptr;
};
