#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

// Os 15 temas de cores: ids em ordem fixa, nomes, fontes e sete cores cada.
namespace Temas {

QString padrao();
QStringList ids();
QString nome(const QString& id);
QStringList fontes(const QString& id);
// Cor do papel ("fundo_principal", "fundo_widget", "texto", "botao_primario",
// "botao_primario_letra", "botao_secundario", "link") como "#RRGGBB".
QString cor(const QString& tema, const QString& papel);

// `a` com peso t sobre `b` (t = 1: só `a`).
QColor misturar(const QColor& a, const QColor& b, double t);
// Razão de contraste entre duas cores (1 a 21), pela luminância relativa.
double contraste(const QColor& a, const QColor& b);
// O texto suave do tema (dicas, legendas, a palette(mid) das folhas de estilo):
// o texto misturado ao fundo, mas com pelo menos 4,5:1 sobre os dois fundos.
QColor textoSuave(const QString& tema);
// A paleta do tema inteira, como a janela aplica.
QPalette paleta(const QString& tema);
// `cor` (um verde de pago, um âmbar de aviso) no mesmo tom, escurecida num tema
// claro ou clareada num escuro até ler a 4,5:1 no fundo das janelas e no dos campos.
QColor legivel(const QColor& cor, const QPalette& paleta);
// O mesmo na paleta do programa agora, guardado por fundo (uma lista pede a cada célula).
QColor legivel(const QColor& cor);
// O HTML de um rótulo com cada "color:#rrggbb" (e "color:gray") trocado pela cor legível na paleta.
QString legivelNoHtml(QString html, const QPalette& paleta);
// O mesmo, na paleta do programa agora.
QString legivelNoHtml(const QString& html);
// `cor` puxada para o preto ou o branco até ler a 4,5:1 sobre `fundo` só.
QColor legivelSobre(const QColor& cor, const QColor& fundo);

// Os tons de situação das telas: pago, aviso, atraso, inativo, informação, pendência.
enum class Tom { Verde, Ambar, Vermelho, Cinza, Azul, Laranja };
// O tom legível na paleta do programa agora (lida a cada chamada: segue o tema).
QColor tom(Tom t);
// O mesmo como "#rrggbb", para o HTML dos rótulos e as folhas de estilo.
QString tomNome(Tom t);

} // namespace Temas
