#pragma once

#include <QtGlobal>

class QWidget;

// O recibo de um lançamento pela tela: as mensagens e a pergunta de onde salvar.
namespace ReciboTela {

// Monta, pergunta onde salvar, grava e abre; as mensagens com `pai`.
void gerar(QWidget* pai, qint64 idLancamento);

} // namespace ReciboTela
