#pragma once

#include <QtGlobal>

class QDialog;
class QDialogButtonBox;
class QString;
class QWidget;

// O que as telas das contas a pagar perguntam juntas.
namespace ContasPagarTela {

// Pergunta o arquivo e o guarda como comprovante da conta, com os avisos da falha.
bool anexarComprovante(QWidget* pai, qint64 idConta);
// "aceitar" (o padrão) e "Cancelar" no pé do diálogo; com `aceitarSozinho`, o
// primeiro já fecha aceitando (senão quem chama confere antes).
QDialogButtonBox* botoesDoDialogo(QDialog* d, const QString& aceitar, bool aceitarSozinho = true);

} // namespace ContasPagarTela
