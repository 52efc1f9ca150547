#pragma once

class QObject;

// PROVISÓRIO: o acompanhamento das assinaturas eletrônicas chega com os documentos.
namespace Assinatura {

// Acompanha, como filho de `pai`, os documentos enviados para assinar.
void iniciarAcompanhamento(QObject* pai);

} // namespace Assinatura
