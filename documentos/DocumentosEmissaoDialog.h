#pragma once

#include <QString>

class QWidget;

namespace DocumentosVindara {

// Diálogo modal de emissão de documento do registro `idRegistro` do `contexto`
// ("contrato", "lancamento", "pessoa", "condominio", "venda"), com o título
// `rotulo`; cada PDF gerado fica guardado em Documentos.
void emitir(QWidget* parent, const QString& contexto, qint64 idRegistro, const QString& rotulo);
// O mesmo com o rótulo do contrato ou do lançamento lido aqui. Sem ele, avisa
// e não abre: o nome do PDF sairia de um rótulo que não foi lido.
void emitirContrato(QWidget* parent, qint64 idContrato);
void emitirLancamento(QWidget* parent, qint64 idLancamento);

} // namespace DocumentosVindara
