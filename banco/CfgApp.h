#pragma once

#include <QString>

// Configurações do escritório na tabela chave/valor cfg_app.
namespace CfgApp {

QString ler(const QString& chave, const QString& padrao = QString());
// false (com o motivo em `erro`) sem banco aberto ou quando a gravação falha.
bool gravar(const QString& chave, const QString& valor, QString* erro = nullptr);
QString tema();
bool gravarTema(const QString& valor, QString* erro = nullptr);

} // namespace CfgApp
