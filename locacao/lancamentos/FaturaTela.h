#pragma once

#include <QtGlobal>

class QWidget;

// A fatura de um lançamento pela tela: as mensagens de cada caso.
namespace FaturaTela {

// Monta, desenha, guarda e abre; as mensagens com `pai`.
void gerar(QWidget* pai, qint64 idLancamento);

} // namespace FaturaTela
