#pragma once

#include <QtGlobal>

class QWidget;

// PROVISÓRIO: a rescisão (acerto de saída, termo e encerramento) chega com o seu
// próprio trabalho; por ora o diálogo responde que a pessoa desistiu.
namespace Rescisao {

// Roda o diálogo de rescisão do contrato, que grava o acerto e encerra o
// contrato; false quando a pessoa desistiu (nada foi gravado).
bool dialogo(QWidget* pai, qint64 idContrato);

} // namespace Rescisao
