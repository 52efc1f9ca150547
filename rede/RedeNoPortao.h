#pragma once

// A rede responde pelos portões do piso (PortaoDaRede): em rede quando este
// computador tem número, responsável pelo que o servidor disse.
namespace RedeNoPortao {

void registrar();

} // namespace RedeNoPortao
