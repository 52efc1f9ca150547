#pragma once

#include "OrvalisNfse.h"

#include <QString>

class QApplication;
class QTranslator;

// Os passos do início do programa, do QApplication pronto até a janela principal.
namespace Partida {

// Nome, estilo, ícone, filtros de evento, fonte de emoji, idioma e traduções do Qt.
void prepararAplicacao(QApplication& app, QTranslator& tradutor);
// O que cada subsistema acrescenta às telas de baixo (abas, painéis, ações,
// verificações e cascatas da exclusão). Antes da janela principal.
void registrarExtensoes();
// Restauração pendente, banco, módulos e login. -1 para seguir até a janela
// principal; senão o código de saída do processo.
int abrirBancoEEntrar();
// Antes de abrir: o banco danificado (quick_check num prazo curto) faz oferecer
// a cópia local boa mais nova, trocada pela troca segura da restauração.
enum class Conferencia { Seguir, Sair, Falhou };
Conferencia conferirBancoAoAbrir();

bool carregarTraducao(QTranslator& tradutor, const QStringList& pastas);
QStringList pastasDeTraducao();
OrvalisNfse::Textos textosNfse(const QString& versao);
QString carregarTokenDoBanco();
void salvarTokenNoBanco(const QString& token);

// Só com VINDARA_TESTE=1: fecha sozinho cada caixa modal e escreve no log o
// título e o texto, para os testes do início do programa não travarem.
void responderCaixasNosTestes(QApplication& app);
// Só com VINDARA_TESTE=1 e VINDARA_TESTE_SAIR_AO_MOSTRAR=1: termina assim que a
// janela principal aparece (medida do tempo de início).
void sairAoMostrarNosTestes(QApplication& app);

} // namespace Partida
