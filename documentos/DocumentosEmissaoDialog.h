#pragma once

#include <QString>

class QWidget;

namespace DocumentosVindara {

// Diálogo modal de emissão de documento do registro `idRegistro` do `contexto`
// ("contrato", "lancamento", "pessoa", "condominio", "venda"), com o título
// `rotulo`; cada PDF gerado fica guardado em Documentos.
void emitir(QWidget* parent, const QString& contexto, qint64 idRegistro, const QString& rotulo);

} // namespace DocumentosVindara
