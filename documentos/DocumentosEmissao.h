#pragma once

#include <QString>

class QWidget;

// PROVISÓRIO: a emissão de um documento para um registro chega com os
// documentos emitidos.
namespace DocumentosVindara {

// Diálogo modal de emissão de documento do registro `idRegistro` do `contexto`
// ("pessoa", "imovel"...), mostrado sob `rotulo`.
void emitir(QWidget* parent, const QString& contexto, qint64 idRegistro, const QString& rotulo);

// "identificação do imóvel - primeiro locatário" de um contrato, sem as partes
// vazias; "Contrato <número>" quando o contrato não existe.
QString rotuloContrato(qint64 idContrato);

// A ação "documento" da ficha e da lista de pessoas. No início do programa.
void registrarNosCadastros();

} // namespace DocumentosVindara
