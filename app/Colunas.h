#pragma once

#include <QList>
#include <QString>

#include <functional>

class QFontMetrics;
class QTableView;

// Larguras das colunas das listas, lembradas por computador e usuário para cada
// conjunto de títulos de coluna ("colunas/" + 16 dígitos hexadecimais).
namespace Colunas {

// Restaura as larguras guardadas ou ajusta as colunas ao conteúdo, uma vez por
// tabela; depois grava as larguras um pouco depois de cada mudança (e ao
// fechar a tabela com uma pendente). Lista vazia = todas.
// Com `entreColunas`, mede uma coluna de cada vez e o chama entre uma e a
// seguinte (a janela roda: cada coluna mede até mil linhas), com as mesmas
// larguras, só a última que estica já esticada até a borda; se ele responde
// false (a tela fechou), para ali sem tocar mais na tabela e responde false.
bool restaurar(QTableView* tabela, const QList<int>& colunas = {},
    const std::function<bool()>& entreColunas = {});
// Grava a largura de todas as colunas sob a chave.
void salvarLarguras(QTableView* tabela, const QString& chave);
// Para dados que chegam depois: refaz restaurar a cada carga do modelo até a
// tabela ficar pronta. Lista vazia = as colunas em ResizeToContents.
void ajustarAoCarregar(QTableView* tabela, QList<int> colunas = {});
// Enfileira um restaurar (0 ms), juntando as rajadas de sinais do modelo.
void agendar(QTableView* tabela, QList<int> colunas);

// Ao medir pelo conteúdo (sem larguras guardadas), nenhuma coluna da tabela
// passa de `caracteres` caracteres médios; as larguras guardadas valem como estão.
void limitarAoMedir(QTableView* tabela, int caracteres);
int larguraDeCaracteres(const QFontMetrics& medidas, int caracteres);

// A coluna na largura do conteúdo (nunca menor que o título), medindo só as
// `amostras` células de texto mais comprido: como resizeColumnToContents, sem
// medir uma a uma as milhares de linhas.
void ajustarPelosMaisCompridos(QTableView* tabela, int coluna, int amostras = 32);

// Alarga (nunca estreita) cada coluna até o texto mais comprido dela caber
// inteiro: as colunas de dinheiro e de situação não saem cortadas com "…".
void caberInteiras(QTableView* tabela, const QList<int>& colunas);
// O modelo que sabe os textos distintos de uma coluna sem montá-los linha a
// linha responde headerData(coluna, Qt::Horizontal, papelTextosDistintos) com
// a QStringList deles (os mesmos que data() dá em alguma linha); caberInteiras
// mede esses em vez de pedir o texto de cada linha.
inline constexpr int papelTextosDistintos = Qt::UserRole + 0x5c0;

// Quando as colunas passam da largura da tabela, estreita as `encolhiveis`
// (nomes, descrições: o texto longo termina em "…" e vai inteiro na dica), cada
// uma até 12 caracteres ou o título, para as de valor e de situação aparecerem sem
// rolar de lado. Refeito a cada mudança de tamanho da tabela: com lugar de
// sobra, o que elas cederam volta (e é essa largura que se lembra).
void caberNaLargura(QTableView* tabela, const QList<int>& encolhiveis);

// A chave de configuração para os títulos atuais da tabela.
QString chave(QTableView* tabela);

} // namespace Colunas
