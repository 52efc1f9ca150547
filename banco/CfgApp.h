#pragma once

#include <QString>

// Configurações do escritório na tabela chave/valor cfg_app.
namespace CfgApp {

QString ler(const QString& chave, const QString& padrao = QString());
void gravar(const QString& chave, const QString& valor);
QString tema();
void gravarTema(const QString& valor);

} // namespace CfgApp
