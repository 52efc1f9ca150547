#pragma once

#include <QString>

class QWidget;

// Abrir um arquivo gravado no programa do sistema, e a pasta onde os diálogos
// de salvar começam.
namespace AbrirArquivo {

// Abre `caminho` com o xdg-open, sem segurar a tela. Se nenhum programa o
// abrir (o xdg-open falha ou nem existe), uma caixa diz onde o arquivo está,
// com o botão que abre a pasta dele.
void abrir(QWidget* pai, const QString& titulo, const QString& caminho);
// Abre a pasta no gerenciador de arquivos; se nenhum a abrir, uma caixa diz
// qual é a pasta.
void abrirPasta(QWidget* pai, const QString& titulo, const QString& pasta);
// O programa que abre (testes): vazio volta ao xdg-open.
void definirPrograma(const QString& programa);

// A pasta de documentos do usuário (a das pastas do usuário do sistema; sem
// elas, "Documentos"), criada se ainda não existe; a pasta pessoal se não der
// para criá-la.
QString pastaDeDocumentos();
// O caminho proposto num diálogo de salvar: `nome` dentro dela.
QString propostoEmDocumentos(const QString& nome);

} // namespace AbrirArquivo
