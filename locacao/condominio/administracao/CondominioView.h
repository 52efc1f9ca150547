#pragma once

#include "TelaBase.h"

class CotasView;
class DespesasView;
class QComboBox;

// "Condomínio": uma lista dos condomínios e, embaixo, as abas "Cotas" e
// "Despesas", cada uma só para quem tem acesso a ela. A lista manda nas duas.
class CondominioView : public TelaBase
{
    Q_OBJECT

public:
    explicit CondominioView(QWidget* parent);

    bool podeSair() override;
    void aoEscolherCondominio();

    CotasView* cotas() const { return m_cotas; }
    DespesasView* despesas() const { return m_despesas; }

private:
    QComboBox* m_condominio = nullptr;
    CotasView* m_cotas = nullptr;
    DespesasView* m_despesas = nullptr;
};
