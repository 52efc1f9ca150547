#pragma once

#include <QColor>
#include <QRect>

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
// A faixa da última linha de texto pintada em `w` (a de baixo de um rótulo de várias
// linhas), na largura toda; vazia se nada foi pintado além do fundo.
QRect ultimaLinha(QWidget* w);
// Onde `trecho` está pintado na vista de `visor` (a primeira vez que aparece), com o
// visor rolado até ele; vazio se o trecho não está no documento. Mede-se na viewport.
QRect trechoNoVisor(QTextEdit* visor, const QString& trecho);

} // namespace Contraste
