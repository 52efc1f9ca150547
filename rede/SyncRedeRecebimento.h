#pragma once

#include "SyncRede.h"

#include <memory>

// O recebimento de uma passada: as páginas de lotes dos outros computadores,
// cada lote conferido, aberto e aplicado (ou a foto, quando o servidor manda
// começar por ela), e os arquivos que as linhas recebidas pedem.
class SyncRedeRecebimento
{
public:
    explicit SyncRedeRecebimento(SyncRede& rede);

    void receber(SyncRede::Fim fim);
    void baixarArquivos(std::function<void()> fim);

private:
    struct Baixa;
    // Um por vez: o próximo sai quando o anterior responde.
    static void baixarProximo(SyncRede* rede, std::shared_ptr<Baixa> baixa);

    void receberPagina(SyncRede::Fim fim, bool depoisDaFoto = false);

    SyncRede& m_rede;
};
