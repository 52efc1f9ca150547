#pragma once

#include <QtGlobal>

class QString;
class QWidget;

// O extrato do repasse pela tela: as mensagens e a abertura do PDF.
namespace RepassesTela {

// Gera o extrato (guardado em Documentos) e o abre; os avisos sobre `pai`.
void abrirExtrato(QWidget* pai, qint64 idPessoa, const QString& competencia);
// Um aviso do extrato (o PDF que não saiu, o que não ficou em Documentos).
void avisarDoExtrato(QWidget* pai, const QString& texto);

} // namespace RepassesTela
