#pragma once

class QAbstractItemView;
class QDialog;
class QPushButton;

// Enter num diálogo só faz a ação própria dele: o botão `padrao`, ou nada.
// Sem isto o Qt aperta o primeiro botão "auto-default" que achar (a busca do
// CEP, a escolha do síndico...) quando se tecla Enter num campo.
namespace TeclaEnter {

// Vale para os botões que já existem e para os que vierem depois.
void soAcaoPropria(QDialog* dialogo, QPushButton* padrao = nullptr);

// Enter numa linha marcada da lista faz o mesmo que o clique duplo nela
// (abrir, escolher): a lista emite doubleClicked da linha atual.
void abrirComEnter(QAbstractItemView* lista);

} // namespace TeclaEnter
