#pragma once

#include "Tons.h"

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

// As contas de contraste e os tons legíveis moram em Tons (comum/tons), por
// baixo das telas de comum/; aqui continuam com os mesmos nomes.
using Tons::contraste;
using Tons::legivel;
using Tons::legivelNoHtml;
using Tons::legivelSobre;
using Tons::misturar;
using Tons::Tom;
using Tons::tom;
using Tons::tomNome;

// O texto suave do tema (dicas, legendas, a palette(mid) das folhas de estilo):
// o texto misturado ao fundo, mas com pelo menos 4,5:1 sobre os dois fundos.
QColor textoSuave(const QString& tema);
// A paleta do tema inteira, como a janela aplica.
QPalette paleta(const QString& tema);
// A folha de estilo do programa no tema: o botão principal na cor do tema, as
// caixas de escolha e as dicas. Vai junto com a paleta.
QString folha(const QString& tema);

} // namespace Temas
