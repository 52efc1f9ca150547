#pragma once

#include <QString>

// O que a janela principal lê do banco para o rodapé e o menu. Só lê; conexão padrão.
namespace JanelaDados {

// O ID do sistema do Meu Cadastro, aparado; vazio quando não há ou não leu.
QString idSistema(bool* ok);
// Se há algum condomínio ativo (o menu do condomínio só aparece então).
bool haCondominioAtivo(bool* ok);

} // namespace JanelaDados
