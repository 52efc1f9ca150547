#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QWidget;

// O que a pessoa vê numa tela de 1366 × 768: janelas dentro da tela, botões
// inteiros, colunas de valor sem "…" e telas sem rolar de lado. Cada função
// devolve os problemas achados, um por linha (vazio: tudo cabe).
namespace Caber {

// Janelas visíveis de nível mais alto que saem da área livre da tela.
QStringList foraDaTela();
// Botões de `janela` menores que o próprio texto ou cortados por quem os contém.
QStringList botoesCortados(QWidget* janela);
// Dos `botoes`, os que a pessoa não vê inteiros sem rolar: cortados por quem os
// contém, também pela vista de uma área de rolagem (a fileira de ações de uma
// ficha nunca fica para rolar).
QStringList foraDaVista(const QList<QAbstractButton*>& botoes);
// Os rótulos visíveis de `janela` que quebram linha e ficaram mais baixos que o texto.
QStringList rotulosCortados(QWidget* janela);
// Nas tabelas visíveis sob `raiz`, as colunas cujo título `conta` aceita: o texto
// mais comprido de cada uma cabe inteiro e a coluna aparece sem rolar de lado.
QStringList colunasCortadas(QWidget* raiz, const std::function<bool(const QString&)>& conta);
// Nas tabelas visíveis sob `raiz`, as colunas com texto cortado ("…") enquanto
// as outras têm lugar de sobra que daria para mostrá-lo inteiro.
QStringList cortadasComSobra(QWidget* raiz);
// As áreas de rolagem sob `raiz` (fora das tabelas) que rolam de lado.
QStringList rolamDeLado(QWidget* raiz);
// Os títulos das colunas de dinheiro e de situação, que nunca saem cortadas.
bool colunaDeValorOuSituacao(const QString& titulo);
// A largura que a área de rolagem da janela dá à `tela` mostrada nela, sem a
// barra vertical da própria área (é o que sobra quando ela rola); -1 fora de uma.
int larguraOferecida(QWidget* tela);
// Com VINDARA_FOTOS (uma pasta), guarda a imagem de `w` como `nome`.png para revisar a olho.
void fotografar(QWidget* w, const QString& nome);

} // namespace Caber
