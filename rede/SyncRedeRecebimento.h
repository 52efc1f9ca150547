#pragma once

#include "SyncRede.h"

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
    void receberPagina(SyncRede::Fim fim, bool depoisDaFoto = false);

    SyncRede& m_rede;
};
