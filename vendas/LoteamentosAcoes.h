#pragma once

#include "Loteamentos.h"

#include <QString>

class QWidget;

// As ações das telas do loteamento que perguntam, avisam ou abrem janelas
// (a ficha do loteamento, a tela dos loteamentos e o painel "Lotes"); o que
// elas gravam e leem fica em Loteamentos.
namespace LoteamentosAcoes {

// Nível de "imoveis" acima de 1 segue; senão avisa que o usuário só vê.
bool podeAlterar(QWidget* parent);
bool importarPlanilha(QWidget* parent, qint64 idGrupo);
bool importarDesenho(QWidget* parent, qint64 idGrupo);
bool limparDesenho(QWidget* parent, qint64 idGrupo);
// Pergunta e apaga tudo do loteamento menos o cadastro e os lotes ligados;
// true quando apagou (também se parou no meio).
bool limparTudo(QWidget* parent, qint64 idGrupo);
// A janela "Planta e lotes" do loteamento.
void abrirPlanta(QWidget* parent, qint64 idGrupo);
// A ficha do lote gravado, ou de um lote novo do loteamento; true quando
// gravou ou abriu a venda (quem chama relê).
bool abrirLote(QWidget* parent, qint64 idImovel, qint64 idLoteamento, bool editar);
bool fichaLote(QWidget* parent, Loteamentos::Lote& lote, bool editar);

// A abertura de um imóvel no cadastro: o lote de um loteamento abre na ficha
// do lote (true); outro imóvel segue na ficha de sempre (false).
bool abrirDoCadastro(QWidget* pai, qint64 idImovel, qint64 idGrupo, bool editar, bool* mudou);

// ---- O desenho em DWG (LoteamentosImportacaoAcoes.cpp) ----
// O programa: o de VINDARA_DWG2DXF, se é um executável, senão o "dwg2dxf" da
// pasta do Vindara; vazio quando nenhum serve. O caminho do sistema não conta.
QString conversorDeDwg();

struct Conversao
{
    bool ok = false;
    QString erro; // o motivo, para a pessoa (vazio: sem detalhe)
};

// Converte `dwg` em `dxf` com o conversor, esperando num laço de eventos com
// o "Cancelar" e o limite de tempo.
Conversao converterDwg(
    QWidget* pai, const QString& conversor, const QString& dwg, const QString& dxf);

// O limite da conversão em milissegundos (5 minutos); os testes o encurtam.
int limiteDaConversao();
void definirLimiteDaConversao(int ms);

} // namespace LoteamentosAcoes
