#pragma once

#include <QString>

// Miúdos de texto que toda camada pode usar (só Qt Core).
namespace Texto {

// Só os algarismos de 0 a 9 de `texto`, na ordem (CPF, CNPJ, CEP, telefone...).
QString soDigitos(const QString& texto);
// O celular para o WhatsApp: só dígitos com o 55 do Brasil; "+" e os dígitos de
// um número de fora; vazio quando não serve.
QString normalizarCelular(const QString& celular);

} // namespace Texto
