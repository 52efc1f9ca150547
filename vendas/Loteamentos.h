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
    qint64 idImovel = 0;
    qint64 idLoteamento = 0;
    QString quadra;
    QString lote;
    QString situacao = QStringLiteral("disponivel"); // a gravada em lote_dados
    QString reservadoAte; // yyyy-MM-dd
    qint64 idInteressado = 0;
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
    QMap<qint64, QPolygonF> contornos; // id do lote -> contorno
};

struct Loteamento
{
    qint64 idGrupo = 0;
    QString nome;
    bool temPlanta = false;
};

bool ehLoteamento(qint64 idGrupo);
// Os lotes ativos do loteamento, na ordem dos lotes (quadra, depois lote).
QList<Lote> lotes(qint64 idLoteamento);
bool compararLotes(const Lote& a, const Lote& b);
QString situacaoDoLote(const Lote& lote);
const QList<Situacao>& situacoes();
Situacao situacao(const QString& codigo);
QList<qint64> lotesSemVinculo(qint64 idGrupo);
Desenho carregarDesenho(qint64 idGrupo);
Loteamento carregar(qint64 idGrupo);
bool temDesenhoOuPlanta(qint64 idGrupo);

bool podeAlterar(QWidget* parent);
bool importarPlanilha(QWidget* parent, qint64 idGrupo);
bool importarDesenho(QWidget* parent, qint64 idGrupo);
bool limparDesenho(QWidget* parent, qint64 idGrupo);
bool limparTudo(QWidget* parent, qint64 idGrupo);
void abrirPlanta(QWidget* parent, qint64 idGrupo);
bool abrirLote(QWidget* parent, qint64 idImovel, qint64 idLoteamento, bool editar);

// A planta do loteamento com a matrícula (cria a linha se ainda não há).
bool gravarPlanta(qint64 idGrupo, const QString& matricula, QString* erro);
// O que é dos lotes, na exclusão de um imóvel ou de um grupo.
bool apagarDoImovel(qint64 idImovel, QString* erro);
bool apagarDoGrupo(qint64 idGrupo, QString* erro);

// O que os loteamentos põem no cadastro de imóveis: a aba "Lotes" da ficha do
// grupo, a ficha do lote no lugar da do imóvel, a situação dos lotes na lista,
// a planta gravada com o grupo e as cascatas da exclusão
// (LoteamentosNoCadastro.cpp).
void registrarNosCadastros();

} // namespace Loteamentos
