#pragma once

#include "SyncRede.h"

// O encanamento da rede que os testes acionam direto: a situação mostrada, a
// foto do banco e o cliente HTTP dela.
struct SyncRedeNosTestes
{
    static void mudarSituacao(SyncRede& r, int situacao, const QString& mensagem)
    {
        r.mudarSituacao(situacao, mensagem);
    }
    static void baixarEAplicarFoto(SyncRede& r, SyncRede::FimFoto fim)
    {
        r.baixarEAplicarFoto(std::move(fim));
    }
    static QNetworkAccessManager* rede(SyncRede& r) { return r.rede(); }
};
