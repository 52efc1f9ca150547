#pragma once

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

} // namespace Temas
