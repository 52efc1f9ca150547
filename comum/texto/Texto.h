#pragma once

#include <QString>

// Miúdos de texto que toda camada pode usar (só Qt Core).
namespace Texto {

// Só os algarismos de 0 a 9 de `texto`, na ordem (CPF, CNPJ, CEP, telefone...).
QString soDigitos(const QString& texto);

} // namespace Texto
