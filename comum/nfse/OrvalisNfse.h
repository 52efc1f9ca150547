#pragma once

#include <QString>

// PROVISÓRIO: só os textos do módulo de NFS-e; o módulo completo substitui este arquivo.
namespace OrvalisNfse {

struct Textos
{
    QString programa = QStringLiteral("programa");
    QString ondeConfigurar = QStringLiteral("na configuração da nota");
    QString terceiro;
    QString quemEmite = QStringLiteral("de quem emite a nota.");
    QString aplicativo;
};

void configurar(const Textos& textos);
const Textos& textos();

} // namespace OrvalisNfse
