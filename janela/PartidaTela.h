#pragma once

#include <functional>

class ConferenciaDoBanco;
class QApplication;
class QTranslator;
class QWidget;

// Os passos do início do programa que se veem, do QApplication pronto até a
// janela principal: estilo, perguntas do banco, avisos da restauração e login.
namespace PartidaTela {

// Nome, estilo, ícone, filtros de evento, fonte de emoji, idioma e traduções do Qt.
void prepararAplicacao(QApplication& app, QTranslator& tradutor);
// O que se adianta entre o login aceito e a resposta da conferência do banco,
// quando ela ainda roda: `montar` prepara a janela principal sem mostrá-la nem
// começar o que grava; `descartar` a desfaz quando o banco está danificado,
// antes da caixa (depois dela a janela é montada de novo, no banco que ficar).
struct Adiantamento
{
    std::function<void()> montar;
    std::function<void()> descartar;
};
// Restauração pendente, banco, módulos e login. -1 para seguir até a janela
// principal; senão o código de saída do processo.
int abrirBancoEEntrar(const Adiantamento& adiantar = {});
// O banco danificado faz oferecer a cópia local boa mais nova.
enum class Conferencia { Seguir, Sair, Falhou };
// Confere o banco em uso agora, esperando com "Conferindo o banco…", e age.
Conferencia conferirBancoAoAbrir();
// Espera a conferência já iniciada terminar; enquanto isso, "Conferindo o banco…"
// com "Sair". false quando a pessoa saiu antes da resposta.
bool esperarConferencia(ConferenciaDoBanco& conferencia);
// Age sobre a resposta de uma conferência pronta: a caixa do banco danificado e
// a cópia boa. `trocou` diz se o banco passou a ser a cópia (fechado: quem
// chama o abre de novo).
Conferencia agirSobreAConferencia(const ConferenciaDoBanco& conferencia, bool* trocou);

// Só com VINDARA_TESTE=1: fecha sozinho cada caixa modal e escreve no log o
// título e o texto, para os testes do início do programa não travarem.
void responderCaixasNosTestes(QApplication& app);
// Só com VINDARA_TESTE=1 e VINDARA_TESTE_SAIR_AO_MOSTRAR=1: termina assim que a
// janela principal acaba de ser pintada, e escreve antes "janela pintada" na
// saída padrão (a medida do tempo de início para ali, sem o encerramento).
void sairAoMostrarNosTestes(QWidget& janela);

} // namespace PartidaTela
