#pragma once

class QWidget;

// Ao fechar o programa: o backup vai para a nuvem com a janela "Backup na
// nuvem" (que o usuário pode pular), e a volta é quando acabou, foi pulado ou
// passou o limite.
namespace BackupAoFecharDialog {

void enviar(QWidget* pai);
// Limite da espera pelo serviço, contado de quando o pedido sai (90 s; os testes mudam).
void definirEspera(int ms);

} // namespace BackupAoFecharDialog
