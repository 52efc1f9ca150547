#pragma once

#include "Imoveis.h"

class QPushButton;
class QTableWidget;
class QWidget;

// O diálogo de escolha de um imóvel ativo.
namespace Imoveis {

// O id do imóvel escolhido; 0 quando cancela ou quando a lista não leu (avisado).
qint64 escolher(QWidget* parent, const QString& titulo);
// (Re)preenche a tabela do diálogo com os imóveis ativos que casam com a busca.
void preencherEscolha(QTableWidget* tabela, const QString& busca, QPushButton* escolher);
void preencherEscolha(
    QTableWidget* tabela, const QString& busca, QPushButton* escolher, const DadosDaEscolha& dados);

} // namespace Imoveis
