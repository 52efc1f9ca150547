#pragma once

#include "SyncRede.h"

#include <memory>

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
    struct Envio;
    // Um por vez: o próximo sai quando o anterior responde.
    static void enviarProximo(SyncRede* rede, std::shared_ptr<Envio> envio);

    SyncRede& m_rede;
};
