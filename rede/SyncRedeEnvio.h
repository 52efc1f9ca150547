#pragma once

#include "SyncRede.h"

// O envio de uma passada: os arquivos pendentes daqui e depois os lotes de
// mudanças, um por vez, cada um anotado com o seq que o servidor deu.
class SyncRedeEnvio
{
public:
    explicit SyncRedeEnvio(SyncRede& rede);

    void enviar(SyncRede::Fim fim);
    void enviarLote(SyncRede::Fim fim);
    void enviarArquivos(SyncRede::Fim fim);

private:
    SyncRede& m_rede;
};
