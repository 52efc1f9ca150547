#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <initializer_list>

// Cores que leem: o contraste entre duas cores e a mesma cor puxada para o preto
// ou para o branco até ler a 4,5:1 no fundo onde é pintada. Só Qt Gui: as telas de
// comum/ usam direto, e os temas do programa por cima.
namespace Tons {

// `a` com peso t sobre `b` (t = 1: só `a`).
QColor misturar(const QColor& a, const QColor& b, double t);
// Razão de contraste entre duas cores (1 a 21), pela luminância relativa.
double contraste(const QColor& a, const QColor& b);
// A cor do miolo de uma letra `cor` pintada sobre `fundo`: a letra fina, suavizada
// na borda, não chega a cobrir um pixel inteiro, e o miolo fica um pouco no fundo.
QColor naLetra(const QColor& cor, const QColor& fundo);
// A cor que se vê de `tinta` (com alfa) pintada sobre `fundo`, em 8 bits.
QColor sobre(const QColor& tinta, const QColor& fundo);

// `cor` no mesmo tom, puxada para o preto ou o branco (o que mais se afasta do
// primeiro fundo) só até ler a 4,5:1 sobre todos os `fundos`, no miolo da letra
// (naLetra); em 8 bits por canal.
QColor legivelEm(const QColor& cor, std::initializer_list<QColor> fundos);
// `cor` (um verde de pago, um âmbar de aviso) no mesmo tom, escurecida num tema
// claro ou clareada num escuro até ler a 4,5:1 no fundo das janelas e no dos campos.
QColor legivel(const QColor& cor, const QPalette& paleta);
// O mesmo na paleta do programa agora, guardado por fundo (uma lista pede a cada célula).
QColor legivel(const QColor& cor);
// `cor` puxada para o preto ou o branco até ler a 4,5:1 sobre `fundo` só.
QColor legivelSobre(const QColor& cor, const QColor& fundo);
// O HTML de um rótulo com cada "color:#rrggbb" (e "color:gray") trocado pela cor
// legível na paleta. Num estilo que também pinta o fundo ("background: rgba(…)"),
// a cor é medida sobre esse fundo pintado na janela e no campo.
QString legivelNoHtml(QString html, const QPalette& paleta);
// O mesmo, na paleta do programa agora.
QString legivelNoHtml(const QString& html);
// O mesmo para o papel branco de um PDF.
QString legivelNoPapel(const QString& html);

// Os tons de situação das telas: pago, aviso, atraso, inativo, informação, pendência.
enum class Tom { Verde, Ambar, Vermelho, Cinza, Azul, Laranja };
// A cor de base do tom, antes de ler em algum fundo.
QColor base(Tom t);
// O tom legível na paleta do programa agora (lida a cada chamada: segue o tema).
QColor tom(Tom t);
// O mesmo como "#rrggbb", para o HTML dos rótulos e as folhas de estilo.
QString tomNome(Tom t);

} // namespace Tons
