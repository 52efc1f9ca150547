#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QPushButton;
class QTableWidget;
class QWidget;

// Diálogo modal de escolha de um registro: texto de ajuda, busca, tabela de uma
// linha por registro e os botões "Escolher" e "Cancelar". Quem chama só preenche
// a tabela para cada busca.
namespace EscolhaDialog {

struct Config
{
    QString titulo;
    QSize tamanho;
    QString ajuda; // rich text
    QString nomeBusca; // objectName do campo de busca
    QString nomeTabela; // objectName da tabela
    QStringList colunas;
};

// Enche a tabela para a busca: o id do registro vai em Qt::UserRole da coluna 0;
// o botão (pode ser nulo) volta desabilitado até haver seleção.
using Preencher
    = std::function<void(QTableWidget* tabela, const QString& busca, QPushButton* escolher)>;

// Mostra o diálogo; devolve o id da linha escolhida, ou 0 se cancelado.
qint64 escolher(QWidget* parent, const Config& config, const Preencher& preencher);

} // namespace EscolhaDialog
