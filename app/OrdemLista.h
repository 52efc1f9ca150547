#pragma once

#include <QString>

class QCollator;
class QHeaderView;

// Ordem das listas por coluna: clicar no título ordena, clicar de novo inverte,
// e a escolha fica lembrada em "<prefixo>/ordem_coluna" e
// "<prefixo>/ordem_decrescente".
namespace OrdemLista {

// Lê a ordem lembrada (coluna entre 0 e colunas - 1) e a mostra no cabeçalho,
// que passa a aceitar cliques.
void carregar(
    QHeaderView* cabecalho, const QString& prefixo, int colunas, int* coluna, bool* decrescente);

// Clique no título `clicada`: a mesma coluna em ordem crescente passa a
// decrescente; senão, a coluna clicada em ordem crescente. Mostra e grava.
// Coluna inexistente: nada muda e devolve false.
bool alternar(QHeaderView* cabecalho, const QString& prefixo, int colunas, int clicada, int* coluna,
    bool* decrescente);

// Textos vazios ficam por último nos dois sentidos; entre os outros vale
// comparar() (negativo, zero, positivo) no sentido pedido.
template <typename Comparar>
bool vemAntes(bool vazioA, bool vazioB, bool decrescente, Comparar comparar)
{
    if (vazioA != vazioB)
        return !vazioA;
    const int c = comparar();
    return decrescente ? c > 0 : c < 0;
}

// Comparação de textos das listas: pt-BR, sem caixa, números pela grandeza.
const QCollator& colador();
// Um colador novo, igual a esse, para ordenar numa thread de trabalho.
QCollator novoColador();

} // namespace OrdemLista
