#pragma once

#include "ImoveisExtensoes.h"

class CampoValor;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QSpinBox;

// A aba "Cobrança das cotas" da ficha do grupo: como cobrar, dividir, a cota
// padrão, o fundo de reserva, multa e juros e o vencimento.
class CondominioCobrancaPainel : public ImoveisExtensoes::PainelDoGrupo
{
    Q_OBJECT

public:
    explicit CondominioCobrancaPainel(QWidget* pai);

    void carregar(qint64 idGrupo, const QMap<QString, QString>& grupo) override;
    void atualizar(const ImoveisExtensoes::EstadoDoGrupo& e) override;
    QMap<QString, QString> valores(const QString& tipo) const override;
    bool conferir(const QMap<QString, QString>& valores) override;

private:
    void aplicarModo();

    QFormLayout* m_form = nullptr;
    QComboBox* m_modo = nullptr;
    QComboBox* m_divisao = nullptr;
    CampoValor* m_cota = nullptr;
    QDoubleSpinBox* m_fundo = nullptr;
    QDoubleSpinBox* m_multa = nullptr;
    QDoubleSpinBox* m_juros = nullptr;
    QSpinBox* m_vencimento = nullptr;
    QLabel* m_resumo = nullptr;
    bool m_naoLida = false; // a cobrança gravada não foi lida: nada a mostrar nem gravar
};
