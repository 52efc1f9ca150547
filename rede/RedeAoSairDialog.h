#pragma once

class QWidget;

// Ao fechar o programa num computador da rede: o que ficou na fila daqui vai
// para a rede antes de sair, com uma janela de espera curta; o que não foi a
// tempo é dito, e vai na próxima vez que o Vindara abrir aqui.
namespace RedeAoSairDialog {

void enviar(QWidget* pai);
// Quanto se espera o envio (5 s; os testes mudam).
void definirEspera(int ms);

} // namespace RedeAoSairDialog
