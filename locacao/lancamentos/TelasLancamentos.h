#pragma once

#include <QString>

class QAbstractItemModel;
class QDialog;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

// Peças comuns às telas dos lançamentos e das cobranças (não sai da biblioteca).
namespace TelasLancamentos {

// O título da tela (objectName "tituloTela").
QLabel* titulo(const QString& texto, QWidget* pai);
// Um botão de ação da fileira: largura do texto + 36 px, no mínimo 120.
QPushButton* botaoAcao(const QString& texto, const QString& dica, QWidget* pai);
// Lista das telas sobre o modelo: linhas inteiras, uma por vez, sem editar,
// sem cabeçalho de linha, a última coluna esticada e ordenação pelo cabeçalho.
QTableView* tabela(QAbstractItemModel* modelo, QWidget* pai);
// Alarga a coluna, se preciso, para caber o texto (o maior valor em dinheiro):
// uma largura lembrada estreita não corta os milhões.
void caber(QTableView* tabela, int coluna, const QString& texto);
// O id (UserRole da coluna 0) da linha escolhida; 0 sem escolha.
qint64 idDaLinha(const QTableView* tabela);
// A caixa de botões do diálogo: `aceitar` (o do Enter) e "Cancelar", que fecha
// sem gravar; quem chama liga o accepted() às suas conferências.
QDialogButtonBox* botoesDoDialogo(QDialog* dialogo, const QString& aceitar);

} // namespace TelasLancamentos
