#pragma once

// PROVISÓRIO: os contextos e modelos de documento chegam com os documentos emitidos.
namespace DocumentosVindara {

// Registra no motor de documentos os contextos do Vindara. Depois de abrir o banco.
void configurar();

} // namespace DocumentosVindara
