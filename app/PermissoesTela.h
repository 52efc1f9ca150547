#pragma once

#include <QString>

class QWidget;

// Esconde os botões de uma tela que o usuário não pode usar, pela legenda.
namespace PermissoesTela {

enum TipoAcao { Nenhuma = 0, Alterar = 1, Excluir = 2, Publicar = 3 };

TipoAcao tipoDoBotao(QString legenda);
void aplicar(QWidget* tela, const QString& codigo);
// O mesmo de aplicar, com os três direitos já conhecidos.
void aplicarDireitos(QWidget* tela, bool podeAlterar, bool podeExcluir, bool podePublicar);

} // namespace PermissoesTela
