#pragma once

#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QPushButton;
class QWidget;

// Peças repetidas das telas do condomínio: o título, a largura dos botões e a
// arrumação de uma tela hospedada numa aba.
namespace CondominioTela {

// O layout da tela (margens 18, 14, 18, 14) com o título e, se houver, a
// explicação em rich text.
QVBoxLayout* montar(QWidget* tela, const QString& titulo, const QString& explicacao = QString());
// "Condomínio:" e a lista dos condomínios ativos (texto o nome, dado o id),
// postos na fileira; `rotulo` recebe o rótulo, para esconder junto.
QComboBox* listaDeCondominios(QHBoxLayout* fileira, int largura, QLabel** rotulo = nullptr);
void encherCondominios(QComboBox* lista);
// O rótulo "tituloTela" (o anfitrião o acha por esse nome e esconde).
QLabel* titulo(const QString& texto);
// Largura fixa: a do texto na fonte do botão mais 36, no mínimo 120.
void ajustarLargura(QPushButton* b);
QPushButton* botao(const QString& texto, const QString& dica = QString());
// A tela dentro de uma aba: sem o próprio título e com margens de 6.
void hospedar(QWidget* tela);

} // namespace CondominioTela
