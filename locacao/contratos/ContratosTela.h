#pragma once

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

// Pedaços repetidos das telas de contratos.
namespace ContratosTela {

// O formulário de uma aba: os campos crescem até a largura, sobra embaixo.
inline QFormLayout* formularioDaAba(QWidget* aba)
{
    auto* externo = new QVBoxLayout(aba);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    externo->addLayout(form);
    externo->addStretch(1);
    return form;
}

// Escolhe o item do código; código que não está na lista fica no primeiro.
inline void escolherCodigo(QComboBox* combo, const QString& codigo)
{
    const int i = combo->findData(codigo);
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

// O título "Contratos" e a explicação das duas telas, no alto do layout.
inline QLabel* titulo(QWidget* tela, QVBoxLayout* layout, const QString& explicacao,
    QLabel** rotuloExplicacao = nullptr)
{
    auto* t = new QLabel(QStringLiteral("Contratos"), tela);
    t->setObjectName(QStringLiteral("tituloTela"));
    t->setTextFormat(Qt::PlainText);
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: "
                                    "palette(window-text); margin-bottom: 14px;"));
    t->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(t);
    auto* e = new QLabel(
        QStringLiteral("Os <b>contratos de locação</b>: qual imóvel, quem aluga (locatário), quem "
                       "garante (fiador), o valor, o dia de vencimento e o reajuste. É daqui que "
                       "saem os aluguéis de cada mês e o contrato para imprimir.")
            + explicacao,
        tela);
    e->setTextFormat(Qt::RichText);
    e->setWordWrap(true);
    layout->addWidget(e);
    if (rotuloExplicacao)
        *rotuloExplicacao = e;
    return t;
}

} // namespace ContratosTela
