#pragma once

#include <QStringList>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QTableWidget;
class QVBoxLayout;

// A lista dos condomínios das telas do condomínio (o resto da arrumação das
// telas vem de Telas).
namespace CondominioTela {

// "Condomínio:" e a lista dos condomínios ativos (texto o nome, dado o id),
// postos na fileira; `rotulo` recebe o rótulo, para esconder junto.
QComboBox* listaDeCondominios(QHBoxLayout* fileira, int largura, QLabel** rotulo = nullptr);
// Sem a lista lida, uma linha só que diz isso (id 0).
void encherCondominios(QComboBox* lista);
// Se a lista foi lida da última vez que foi enchida.
bool condominiosLidos(const QComboBox* lista);
// O que a tela diz sem condomínio escolhido: que não há, ou que não foi lido.
QString semCondominio(const QComboBox* lista, const QString& nenhum);

// A tabela de uma tela do condomínio, com o nome e os títulos das colunas: uma
// linha inteira escolhida por vez, sem o cabeçalho das linhas.
QTableWidget* tabela(const QString& nome, const QStringList& titulos);
// O resumo embaixo da tabela (texto rico, quebrando linhas), posto no layout.
QLabel* resumo(QVBoxLayout* layout);

} // namespace CondominioTela
