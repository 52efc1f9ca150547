#pragma once

#include "InformeIr.h"

class QWidget;

// O informe de uma pessoa pela tela: as mensagens e a abertura do PDF.
namespace InformeIrTela {

// Gera o PDF, guarda entre os documentos emitidos e abre; os problemas vão
// em caixas de aviso sobre `pai`.
void gerarPdf(QWidget* pai, const InformeIr::Pessoa& pessoa, int ano, bool proprietario);

} // namespace InformeIrTela
