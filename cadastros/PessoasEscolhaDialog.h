#pragma once

#include <QString>

class QPushButton;
class QTableWidget;
class QWidget;

// O diálogo de escolha de uma pessoa ativa.
namespace Pessoas {

// Diálogo modal de escolha de uma pessoa ativa; 0 quando cancela. `papel`:
// quem tem esse papel vem primeiro, em negrito.
qint64 escolher(
    QWidget* parent, const QString& titulo, qint64 excluir = 0, const QString& papel = QString());
// (Re)enche a tabela do diálogo de escolha pela busca; desliga `botaoEscolher`.
void preencherEscolha(QTableWidget* tabela, const QString& busca, qint64 excluir,
    const QString& papel, QPushButton* botaoEscolher = nullptr);

} // namespace Pessoas
