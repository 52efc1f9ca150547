#pragma once

#include <QColor>
#include <QRect>
#include <QSet>
#include <QStringList>

class QTextEdit;
class QWidget;

// O contraste que a pessoa vê: o widget é desenhado numa imagem e a cor mais
// frequente vira o fundo; o texto é o pixel que mais se afasta dele (o miolo das
// letras, sem a borda suavizada). Mede o que foi pintado, não o que a paleta diz.
namespace Contraste {

struct Medida
{
    QColor fundo;
    QColor texto;
    double razao = 1.0;
};

// Com `parte`, só esse pedaço do widget (o texto de uma caixa de marcar, sem o quadrado).
Medida pintado(QWidget* w, const QRect& parte = {});
// Cada rótulo, caixa de marcar e opção à vista dentro de `raiz`, medido na
// imagem da janela inteira: o fundo é o que está pintado embaixo dele (a página
// da aba, o painel, a tinta do pai), não a paleta do próprio widget. Devolve um
// texto por widget que lê abaixo de 4,5:1 (os já vistos em `vistos` ficam de fora).
QStringList abaixoDoMinimo(QWidget* raiz, QSet<const QWidget*>* vistos = nullptr);
// A faixa da última linha de texto pintada em `w` (a de baixo de um rótulo de várias
// linhas), na largura toda; vazia se nada foi pintado além do fundo.
QRect ultimaLinha(QWidget* w);
// Onde `trecho` está pintado na vista de `visor` (a primeira vez que aparece), com o
// visor rolado até ele; vazio se o trecho não está no documento. Mede-se na viewport.
QRect trechoNoVisor(QTextEdit* visor, const QString& trecho);

} // namespace Contraste
