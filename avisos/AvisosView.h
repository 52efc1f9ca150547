#pragma once

class QWidget;

// As telas dos avisos que saem da caixa das configurações e da conferência do dia.
namespace AvisosView {

// "Avisos que sairiam agora": os que estão na vez e as falhas que dá para
// mandar de novo, cada um com a sua marca; modal.
void abrirPendentes(QWidget* pai);

} // namespace AvisosView
