#pragma once

// Liga o cliente de recebimentos ao programa: nome, chaves do servidor em que
// esta compilação confia, transporte pelo cliente do fornecedor (ApiHttp) e o
// texto próprio do PIX de aluguel vencido.
namespace RecebimentosVindara {

void configurar();

} // namespace RecebimentosVindara
