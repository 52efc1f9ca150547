#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class BotaoSeta;
class QAbstractItemModel;
class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QProgressDialog;
class QPushButton;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class QWidget;

// As peças que as telas repetem: o título, os botões da fileira, as listas, a
// linha do mês e as células, para que todas tenham a mesma cara.
namespace Telas {

// O título da tela (objectName "tituloTela").
QLabel* titulo(const QString& texto, QWidget* pai = nullptr);
// O texto de apresentação da tela: rico, com quebra de linha.
QLabel* introducao(const QString& html, QWidget* pai = nullptr);
// O layout da tela (margens 18, 14, 18, 14) com o título e, se houver, a
// introdução.
QVBoxLayout* montar(QWidget* tela, const QString& titulo, const QString& explicacao = QString());
// A tela dentro de uma aba: sem o próprio título e com margens de 6.
void hospedar(QWidget* tela);

// Um botão da fileira: largura fixa no texto mais 36 px, no mínimo 120.
QPushButton* botao(const QString& texto, const QString& dica = QString(), QWidget* pai = nullptr);
// A mesma largura para um botão já feito (depois de trocar o texto).
void ajustarLargura(QPushButton* b);
// A largura da casa para o texto de agora do botão.
int larguraDoBotao(const QPushButton* b);

// Lista das telas sobre o modelo: linhas inteiras, uma por vez, sem editar,
// sem cabeçalho de linha, a última coluna esticada e ordenação pelo cabeçalho.
QTableView* tabela(QAbstractItemModel* modelo, QWidget* pai);
// Alarga a coluna, se preciso, para caber o texto (o maior valor em dinheiro):
// uma largura lembrada estreita não corta os milhões.
void caber(QTableView* tabela, int coluna, const QString& texto);
// O id (UserRole da coluna 0) da linha escolhida; 0 sem escolha.
qint64 idDaLinha(const QTableView* tabela);
// Célula só de leitura; `direita` para dinheiro e percentuais.
QTableWidgetItem* celula(const QString& texto, bool direita = false);
// A tabela com uma linha só, que não se escolhe, dizendo o que não foi lido.
void naoLida(QTableWidget* tabela, const QString& texto);

// As setas de mês e o rótulo do mês entre elas, postos em `linha`.
struct LinhaDoMes
{
    BotaoSeta* antes = nullptr;
    QLabel* rotulo = nullptr;
    BotaoSeta* depois = nullptr;
};
LinhaDoMes linhaDoMes(QHBoxLayout* linha, QWidget* pai, bool comDicas);

// A caixa de botões do diálogo: `aceitar` (o do Enter) e "Cancelar", que fecha
// sem gravar; quem chama liga o accepted() às suas conferências.
QDialogButtonBox* botoesDoDialogo(QDialog* dialogo, const QString& aceitar);

// O andamento de um trabalho feito em partes na thread da janela (objectName
// "andamento", modal na janela de `pai`, com "Cancelar"); aparece só com
// show() e, escondido, não volta sozinho.
std::unique_ptr<QProgressDialog> andamento(
    QWidget* pai, const QString& titulo, const QString& texto);
// Uma parte feita: a barra anda e a janela pinta e responde, enquanto as
// respostas da rede (que gravam no banco) esperam o fim. False: cancelado.
bool deixarRodar(QProgressDialog* andamento, qint64 feitos, qint64 total);

} // namespace Telas
