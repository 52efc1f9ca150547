#pragma once

#include <QString>

// Os esquemas oficiais da NFS-e guardados em resources/nfse (README de lá).
namespace EsquemasOficiais {

// Copia a pasta 1.01 de `referencias` para `pasta`/esquemas-1.01 corrigindo só
// o padrão de TSSerieDPS, que o libxml2 lê com ^ e $ literais (os oficiais
// ficam intocados), e confere o resumo da cópia corrigida. Devolve a pasta da
// cópia; vazio, com `erro`, quando algo falhou ou o padrão oficial mudou.
QString copia101Corrigida(const QString& referencias, const QString& pasta, QString* erro);

} // namespace EsquemasOficiais
