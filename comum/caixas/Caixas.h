#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Todas as caixas de aviso e de pergunta das telas passam por aqui. Nos
// testes, um respondedor pode responder no lugar da pessoa, sem abrir a caixa;
// sem ele, a caixa é um QMessageBox de verdade (nome de objeto "caixa").
namespace Caixas {

// Como o texto (e o informativo) é lido. Simples, o padrão: sempre texto, como
// veio, e nenhum texto de fora (um serviço, outro computador, um arquivo, uma
// versão) vira HTML. Rico: HTML do próprio programa, com cada pedaço de fora
// já escapado (toHtmlEscaped).
enum class Formato { Simples, Rico };

// O que a caixa mostra. `botoes` são os textos dos botões, na ordem; a
// resposta é o índice do botão clicado (-1: fechada sem escolher).
struct Pedido
{
    QMessageBox::Icon icone = QMessageBox::Information;
    QString titulo;
    QString texto;
    QStringList botoes;
    // Se não vazio, os botões são estes, padrão do Qt (um para cada texto).
    QList<QMessageBox::StandardButton> padroes = {};
    int padrao = 0; // o botão do Enter
    int escape = -1; // o botão do Esc (-1: fechar sem escolher)
    // Se não vazio, o papel de cada botão de texto (senão: o primeiro aceita, o do
    // Esc rejeita, os outros são ações).
    QList<QMessageBox::ButtonRole> papeis = {};
    // Texto menor abaixo do principal (vazio: nenhum).
    QString informativo = {};
    // Se não vazio, uma caixa de marcar com este texto, desmarcada; ao fechar,
    // o estado dela vai para `*marcada` (quem responde nos testes escreve ali).
    QString marcar = {};
    bool* marcada = nullptr;
    Formato formato = Formato::Simples;
};

int mostrar(QWidget* pai, const Pedido& p);

// Um aviso com OK.
void avisar(QWidget* pai, QMessageBox::Icon icone, const QString& titulo, const QString& texto,
    Formato formato = Formato::Simples);
void informar(
    QWidget* pai, const QString& titulo, const QString& texto, Formato formato = Formato::Simples);
void alertar(
    QWidget* pai, const QString& titulo, const QString& texto, Formato formato = Formato::Simples);
// Um aviso com OK que não segura quem chama: a caixa abre, o laço de eventos
// segue e ela some ao fechar. `modal` bloqueia só a janela de trás.
void abrirAviso(QWidget* pai, QMessageBox::Icon icone, const QString& titulo, const QString& texto,
    bool modal, Formato formato = Formato::Simples);
// Um aviso sobre um arquivo gravado que não abriu: OK e "Abrir a pasta", que
// abre a pasta do `caminho` no gerenciador de arquivos. Sem caminho, só OK.
void alertarArquivo(QWidget* pai, const QString& titulo, const QString& texto,
    const QString& caminho, Formato formato = Formato::Simples);
// Sim / Não: true para Sim. O Enter fica no Não, a menos que `padraoSim`.
bool confirmar(QWidget* pai, const QString& titulo, const QString& texto, bool padraoSim = false,
    Formato formato = Formato::Simples);

// Sair de uma ficha com mudanças: Salvar, Descartar ou Cancelar. Com
// `botoesDoQt`, os botões são os padrão do Qt (Save, Discard, Cancel,
// traduzidos), com o Salvar no Enter e o Cancelar no Esc.
enum class Saida { Salvar, Descartar, Cancelar };
Saida perguntarSaida(
    QWidget* pai, const QString& titulo, const QString& texto, bool botoesDoQt = false);

// Sair de uma ficha: sem mudanças, pode; com elas, pergunta. Salvar sai se
// `salvar` deu certo; Descartar chama `descartar` e sai; Cancelar fica.
bool podeSairDaFicha(QWidget* pai, const QString& titulo, bool temMudancas,
    const std::function<bool()>& salvar, const std::function<void()>& descartar);

// Testes: responde cada pedido no lugar da pessoa (vazio: volta às caixas).
using Respondedor = std::function<int(const Pedido&)>;
void definirRespondedor(const Respondedor& r);

} // namespace Caixas
