#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QPolygonF>
#include <QString>

class QWidget;

// PROVISÓRIO (só o que o cadastro de imóveis usa): os lotes de um loteamento,
// a planta e o desenho. As leituras já vêm do banco; as ações (importar,
// limpar, planta, ficha do lote) chegam com o módulo de vendas e loteamentos,
// que substitui este arquivo.
namespace Loteamentos {

struct Lote
{
    int idImovel = 0;
    int idLoteamento = 0;
    QString quadra;
    QString lote;
    QString situacao = QStringLiteral("disponivel"); // a gravada em lote_dados
    QString reservadoAte; // yyyy-MM-dd
    int idInteressado = 0;
    bool temVenda = false; // venda em andamento
    bool vendido = false; // venda concluída
    double mapaX = -1; // 0..1 na planta; -1 = não marcado
    double mapaY = -1;
};

struct Situacao
{
    QString codigo;
    QString rotulo;
    QColor cor;
};

struct Desenho
{
    QMap<int, QPolygonF> contornos; // id do lote -> contorno
};

struct Loteamento
{
    int idGrupo = 0;
    QString nome;
    bool temPlanta = false;
};

bool ehLoteamento(int idGrupo);
// Os lotes ativos do loteamento, na ordem dos lotes (quadra, depois lote).
QList<Lote> lotes(int idLoteamento);
bool compararLotes(const Lote& a, const Lote& b);
QString situacaoDoLote(const Lote& lote);
const QList<Situacao>& situacoes();
Situacao situacao(const QString& codigo);
QList<int> lotesSemVinculo(int idGrupo);
Desenho carregarDesenho(int idGrupo);
Loteamento carregar(int idGrupo);
bool temDesenhoOuPlanta(int idGrupo);

bool podeAlterar(QWidget* parent);
bool importarPlanilha(QWidget* parent, int idGrupo);
bool importarDesenho(QWidget* parent, int idGrupo);
bool limparDesenho(QWidget* parent, int idGrupo);
bool limparTudo(QWidget* parent, int idGrupo);
void abrirPlanta(QWidget* parent, int idGrupo);
bool abrirLote(QWidget* parent, int idImovel, int idLoteamento, bool editar);

} // namespace Loteamentos
