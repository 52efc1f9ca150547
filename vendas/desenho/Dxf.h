#pragma once

#include <QByteArrayView>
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

// Um grupo: o código e o valor como está no arquivo (sem o '\r'), apontando para os
// bytes lidos; vira texto só o que o desenho guarda.
struct Par
{
    int codigo = 0;
    QByteArrayView valor;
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
    // O arquivo não era UTF-8 válido: os textos vêm em Latin-1.
    bool latin1 = false;
    // A última camada lida: as entidades seguidas da mesma camada dividem o texto.
    QByteArray camadaBytes;
    QString camadaTexto;

    void concluirPolilinha();
    void guardar(const QString& camada, QPolygonF pontos, bool fechada);
    qint64 pontosLivres() const { return maxPontos - pontosGuardados; }
    QString texto(QByteArrayView bytes) const;
};

bool ler(const QString& arquivo, Desenho* desenho, QString* erro);
bool lerBytes(const QByteArray& bytes, Desenho* desenho, QString* erro);
void lerEntidade(Leitor& leitor, QByteArrayView tipo, const QList<Par>& pares);

} // namespace Dxf
