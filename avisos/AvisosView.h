#pragma once

class QWidget;

// As telas dos avisos que saem da caixa das configurações e da conferência do dia.
namespace AvisosView {

// "Avisos que sairiam agora": os que estão na vez e as falhas que dá para
// mandar de novo, cada um com a sua marca; modal.
void abrirPendentes(QWidget* pai);

} // namespace AvisosView

namespace Avisos {

// Uma vez por dia: avisa do que não saiu e oferece a lista para mandar.
void conferirFalhasDoDia(QWidget* pai);

} // namespace Avisos
