#pragma once

#include <QString>

class BotaoSeta;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidgetItem;
class QWidget;

// O que as telas de repasses, contas a pagar e fluxo de caixa têm em comum:
// o título, os botões da fileira e as células de dinheiro.
namespace TelasFinanceiras {

// O rótulo "tituloTela" no estilo das telas.
QLabel* titulo(const QString& texto, QWidget* pai);
// O texto de apresentação da tela: rico, com quebra de linha.
QLabel* introducao(const QString& html, QWidget* pai);
// As setas de mês e o rótulo do mês entre elas, postos em `linha`.
struct LinhaDoMes
{
    BotaoSeta* antes = nullptr;
    QLabel* rotulo = nullptr;
    BotaoSeta* depois = nullptr;
};
LinhaDoMes linhaDoMes(QHBoxLayout* linha, QWidget* pai, bool comDicas);
// Botão da fileira: largura fixa no texto mais 36 px, no mínimo 120.
QPushButton* botao(const QString& texto, const QString& dica, QWidget* pai);
// Célula só de leitura; `direita` para dinheiro e percentuais.
QTableWidgetItem* celula(const QString& texto, bool direita = false);
// "10,00": duas casas no português do Brasil.
QString percentual(double v);

} // namespace TelasFinanceiras
