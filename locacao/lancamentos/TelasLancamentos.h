#pragma once

#include <QString>
#include <QStringList>
#include <QTableWidgetItem>
#include <QVariant>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QPushButton;

class QTableWidget;
class QWidget;

// Peças comuns às telas dos lançamentos e das cobranças (não sai da biblioteca).
namespace TelasLancamentos {

// A chave de ordenação de uma célula fica no papel logo depois do UserRole.
inline constexpr int kChave = Qt::UserRole + 1;

// Célula que ordena pela chave: número quando a chave é número, senão texto.
class ItemOrdenavel : public QTableWidgetItem
{
public:
    ItemOrdenavel(const QString& texto, const QVariant& chave);
    ~ItemOrdenavel() override = default;
    bool operator<(const QTableWidgetItem& outro) const override;
};

// O título da tela (objectName "tituloTela").
QLabel* titulo(const QString& texto, QWidget* pai);
// Um botão de ação da fileira: largura do texto + 36 px, no mínimo 120.
QPushButton* botaoAcao(const QString& texto, const QString& dica, QWidget* pai);
// Lista das telas: linhas inteiras, uma por vez, sem editar, sem cabeçalho de
// linha, a última coluna esticada e ordenação pelo cabeçalho.
QTableWidget* tabela(const QStringList& titulos, QWidget* pai);
// Alarga a coluna, se preciso, para caber o texto (o maior valor em dinheiro):
// uma largura lembrada estreita não corta os milhões.
void caber(QTableWidget* tabela, int coluna, const QString& texto);
// O id (UserRole da coluna 0) da linha escolhida; 0 sem escolha.
qint64 idDaLinha(const QTableWidget* tabela);
// A caixa de botões do diálogo: `aceitar` (o do Enter) e "Cancelar", que fecha
// sem gravar; quem chama liga o accepted() às suas conferências.
QDialogButtonBox* botoesDoDialogo(QDialog* dialogo, const QString& aceitar);

} // namespace TelasLancamentos
