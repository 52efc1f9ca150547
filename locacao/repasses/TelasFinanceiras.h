#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTableWidgetItem;
class QWidget;

// O que as telas de repasses, contas a pagar e fluxo de caixa têm em comum:
// o título, os botões da fileira e as células de dinheiro.
namespace TelasFinanceiras {

// O rótulo "tituloTela" no estilo das telas.
QLabel* titulo(const QString& texto, QWidget* pai);
// Botão da fileira: largura fixa no texto mais 36 px, no mínimo 120.
QPushButton* botao(const QString& texto, const QString& dica, QWidget* pai);
// Célula só de leitura; `direita` para dinheiro e percentuais.
QTableWidgetItem* celula(const QString& texto, bool direita = false);
// "10,00": duas casas no português do Brasil.
QString percentual(double v);

} // namespace TelasFinanceiras
