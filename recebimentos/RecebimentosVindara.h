#pragma once

// PROVISÓRIO: a configuração do cliente de recebimentos chega com o seu subsistema.
namespace RecebimentosVindara {

void configurar();

} // namespace RecebimentosVindara
