#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSet>
#include <QString>
#include <QStringList>

// O desenho do topógrafo lido de um DXF em texto: linhas e textos por camada.
namespace Dxf {

// Acima disto o arquivo é recusado antes de ser lido inteiro na memória.
inline constexpr qint64 maxBytes = 100LL * 1024 * 1024;
// Pontos guardados no desenho todo, arcos já expandidos.
inline constexpr qint64 maxPontos = 5'000'000;
// Textos guardados no desenho todo (os números dos lotes, as cotas...).
inline constexpr qint64 maxTextos = 500'000;

struct Polilinha
{
    QString camada;
    QPolygonF pontos;
    bool fechada = false;
};

struct Texto
{
    QString camada;
    QString texto;
    QPointF posicao;
};

struct Desenho
{
    QList<Polilinha> polilinhas;
    QList<Texto> textos;
    QStringList camadas;
    // A unidade do desenho ($INSUNITS) quando não era o metro: "milímetros",
    // "centímetros", "pés"...; os pontos já vêm convertidos para metros.
    QString unidadeConvertida;
    // Quantos INSERT do modelo põem blocos que têm contornos fechados: esses
    // contornos não são lidos (os blocos têm de ser explodidos antes).
    int blocosComContornos = 0;
};

struct Par
{
    int codigo = 0;
    QString valor;
};

struct Leitor
{
    Desenho desenho;
    QSet<QString> camadas;
    // A POLYLINE antiga que está juntando os VERTEX.
    bool aberta = false;
    bool fechada = false;
    QString camada;
    QPolygonF pontos;
    QList<double> bojos;
    // Pontos já guardados; passou de maxPontos, o resto é descartado e a leitura falha.
    qint64 pontosGuardados = 0;
    bool excedeu = false;
    // Textos além de maxTextos: a leitura falha.
    bool textosDemais = false;
    // Quantos INSERT do modelo põem cada bloco.
    QHash<QString, qint64> insercoes;

    void concluirPolilinha();
    void guardar(const QString& camada, QPolygonF pontos, bool fechada);
    qint64 pontosLivres() const { return maxPontos - pontosGuardados; }
};

bool ler(const QString& arquivo, Desenho* desenho, QString* erro);
bool lerBytes(const QByteArray& bytes, Desenho* desenho, QString* erro);
void lerEntidade(Leitor& leitor, const QString& tipo, const QList<Par>& pares);

} // namespace Dxf
