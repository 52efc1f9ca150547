#pragma once

#include "Contratos.h"

#include <QWidget>

class CampoValor;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// A aba "Garantia e taxas" da ficha do contrato: a garantia, multa e juros,
// as taxas de administração e de intermediação e o corretor.
class ContratosGarantiaAba : public QWidget
{
    Q_OBJECT

public:
    explicit ContratosGarantiaAba(QWidget* parent = nullptr);

    void novo();
    void preencher(const Contratos::Contrato& contrato);
    void juntarValores(Contratos::Valores* valores) const;
    void travar(bool travada);

    void atualizarGarantia();
    void escolherCorretor();
    void atualizarCorretor();

    QString tipoGarantia() const;
    void definirTipoGarantia(const QString& codigo);
    // O aluguel de um contrato novo vai para a intermediação até a pessoa
    // mudar a intermediação à mão.
    void acompanharAluguel(qint64 centavos);
    void definirAcompanha(bool acompanha) { m_acompanha = acompanha; }

signals:
    void mudou();

private:
    qint64 m_idCorretor = 0;
    bool m_acompanha = false;

    QComboBox* m_tipo = nullptr;
    QLabel* m_rotuloDetalhes = nullptr;
    QPlainTextEdit* m_detalhes = nullptr;
    QLabel* m_rotuloValor = nullptr;
    CampoValor* m_valor = nullptr;
    QLabel* m_rotuloValidade = nullptr;
    QDateEdit* m_validade = nullptr;
    QDoubleSpinBox* m_multa = nullptr;
    QDoubleSpinBox* m_juros = nullptr;
    QDoubleSpinBox* m_taxaAdm = nullptr;
    CampoValor* m_intermediacao = nullptr;
    QLabel* m_corretor = nullptr;
    QDoubleSpinBox* m_pctCorretor = nullptr;
    QLabel* m_comissao = nullptr;
    QPushButton* m_escolherCorretor = nullptr;
    QPushButton* m_semCorretor = nullptr;
};
