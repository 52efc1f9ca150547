#pragma once

#include <QDateTime>

#include <functional>

// O ajuste do relógio da casa, só para os testes (a conferência das camadas recusa
// este cabeçalho fora de testes/).
namespace RelogioDeTeste {

// Daqui em diante o relógio responde o que a função der.
void definir(std::function<QDateTime()> relogio);
// O relógio parado neste momento (hora local).
void fixar(const QDateTime& momento);
// De volta ao relógio do sistema.
void soltar();

} // namespace RelogioDeTeste
