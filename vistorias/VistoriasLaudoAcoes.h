#pragma once

#include <QtGlobal>

class QWidget;

// A emissão dos laudos pelas telas: o PDF com a barra de progresso, guardado
// nos documentos do contrato e aberto; cada falha avisada em `pai`.
namespace VistoriasLaudoAcoes {

// O id do documento guardado (0 quando nada ficou guardado).
qint64 emitirLaudo(QWidget* pai, qint64 idVistoria);
qint64 emitirLaudoComparativo(QWidget* pai, qint64 idSaida);

} // namespace VistoriasLaudoAcoes
