#pragma once

#include "ModelosDocumento.h"

#include <QStringList>

// Enquanto existir, abrir um arquivo com o programa do sistema só anota o
// caminho (e responde `abre`); no fim volta à configuração vazia.
struct ArquivosAbertos
{
    QStringList caminhos;
    bool abre = true;

    ArquivosAbertos()
    {
        ModelosDocumento::Config cfg;
        cfg.abrirArquivo = [this](const QString& caminho) {
            caminhos << caminho;
            return abre;
        };
        ModelosDocumento::configurar(cfg);
    }
    ~ArquivosAbertos() { ModelosDocumento::configurar({}); }
    ArquivosAbertos(const ArquivosAbertos&) = delete;
    ArquivosAbertos& operator=(const ArquivosAbertos&) = delete;
};
