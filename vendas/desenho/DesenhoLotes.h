#pragma once

#include "Dxf.h"

#include <QByteArray>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QPolygonF>
#include <QString>

#include <functional>
#include <vector>

// A geometria do desenho dos lotes e o reconhecimento dos lotes cadastrados nele.
// Comprimentos em unidades do desenho (metros de UTM nos desenhos do topógrafo).
namespace DesenhoLotes {

struct FrenteFundos
{
    bool ok = false;
    double frente = 0;
    double fundos = 0;
    QString motivo;
};

double distanciaAoSegmento(QPointF p, QPointF a, QPointF b);
double area(const QPolygonF& poligono);
QPointF pontoInterno(const QPolygonF& poligono);
// Troca os segmentos com bojo por arcos de passos de até 5 graus. Com `limite`
// de 0 ou mais, para ao passar desse número de pontos e marca `excedeu`.
QPolygonF expandirArcos(const QPolygonF& pontos, const QList<double>& bojos, bool fechada,
    qint64 limite = -1, bool* excedeu = nullptr);
bool utmParaLatLon(
    int zona, bool sul, double* latitude, double* longitude, double leste, double norte);
bool ehNumeroDeLote(const QString& texto);
QString normalizarNumero(const QString& texto);
double lerNumero(const QString& texto);
QString rotuloComo(int como);
FrenteFundos frenteFundos(
    const QPolygonF& lote, const QList<QPolygonF>& contornos, const QList<QPolygonF>& eixos);

struct LoteCadastrado
{
    qint64 idImovel = 0;
    QString quadra;
    QString lote;
    double area = 0; // m²; 0 ou menos: sem área
};

struct Contorno
{
    QPolygonF pontos;
    double area = 0;
    QString numero;
    int numeros = 0;
};

struct LoteNoDesenho
{
    qint64 idImovel = 0;
    QString quadra;
    QString lote;
    double area = 0;
    int contorno = -1;
    int como = 0;
};

struct Reconhecimento
{
    QList<Contorno> contornos;
    QList<LoteNoDesenho> lotes;
    int fechadosNaCamada = 0;
    int numerosNaCamada = 0;
    int contornosComDoisNumeros = 0;
    bool cancelado = false; // o andamento pediu para parar: o resto vem vazio
};

// O andamento de um trabalho longo: os passos feitos e o total; false para parar.
using Andamento = std::function<bool(qint64 feitos, qint64 total)>;

Reconhecimento reconhecerLotes(const Dxf::Desenho& desenho, const QString& camadaLotes,
    const QString& camadaNumeros, const QList<LoteCadastrado>& lotes,
    const Andamento& andamento = {});

// ---- As camadas que o desenho sugere (DesenhoLotesCamadas.cpp) ----

// A primeira camada com "EIXO" no nome (sem caixa); vazio quando não há.
QString camadaDosEixos(const Dxf::Desenho& desenho);
// (camada dos lotes, camada dos números): o par em que mais contornos fechados
// de 20 a 20000 têm exatamente um número dentro. Com `filtroLotes`, só os
// contornos dessa camada. Os dois vazios quando nenhum par marca ponto.
QPair<QString, QString> sugerirCamadas(const Dxf::Desenho& desenho, const QString& filtroLotes);
QString sugerirCamadaLotes(const Dxf::Desenho& desenho);
QString sugerirCamadaNumeros(const Dxf::Desenho& desenho, const QString& camadaLotes);

// ---- A revisão do que foi achado (DesenhoLotesRevisao.cpp) ----

// A ordem dos lotes na importação: a quadra pelo texto (do idioma), na mesma
// quadra o número como inteiro (o que não é inteiro conta 0) e então o texto.
void ordenarLotes(QList<LoteCadastrado>& lotes);
// A linha pede atenção: sem contorno, ou achada só pela área ou com a área diferente.
bool precisaAtencao(const LoteNoDesenho& lote, int escolha);
// As linhas do reconhecimento na ordem da tabela: as que pedem atenção primeiro,
// cada grupo na ordem dos lotes.
QList<int> ordemDaTabela(const Reconhecimento& r, const QList<int>& escolha);
// Os contornos que a lista do lote oferece: os com o número do lote primeiro e
// depois pela diferença de área; os 12 melhores, com o `atual` na frente
// quando não está entre eles.
inline constexpr int maxCandidatos = 12;
QList<int> candidatos(const QList<Contorno>& contornos, const LoteNoDesenho& lote, int atual);
// O mesmo para muitas linhas: os contornos ordenados pela área uma vez, e cada
// lote olha só os de área perto da sua. Guarda uma referência a `contornos`.
class Candidatos
{
public:
    explicit Candidatos(const QList<Contorno>& contornos);
    QList<int> doLote(const LoteNoDesenho& lote, int atual) const;

private:
    const QList<Contorno>& m_contornos;
    std::vector<int> m_porArea;
    QHash<QString, std::vector<int>> m_porNumero;
    std::vector<int> m_semArea;
};
// "1.234,50 m²" e "12,00 m".
QString textoArea(double metros2);
QString textoComprimento(double metros);

struct Resumo
{
    int total = 0;
    int achados = 0;
    int paraConferir = 0;
    int conflitos = 0; // contornos escolhidos para dois lotes ou mais
    int comFrenteFundos = 0;
};
// `frenteFundosOk(c)`: o contorno c tem a frente e os fundos (só é chamado com eixos).
Resumo contarResumo(const Reconhecimento& r, const QList<int>& escolha, const QList<bool>& aMao,
    bool comEixos, const std::function<bool(int)>& frenteFundosOk);
QString textoResumo(
    const Resumo& resumo, const Reconhecimento& r, bool comEixos, bool gravarFrenteFundos);
inline bool podeGravar(const Resumo& resumo)
{
    return resumo.conflitos == 0 && resumo.achados > 0;
}

// ---- O documento dos contornos (DesenhoLotesDocumento.cpp) ----

// round(v × 10^casas) / 10^casas, as metades para longe do zero.
double arredondar(double v, int casas);

struct PedidoDocumento
{
    const Dxf::Desenho* desenho = nullptr;
    const Reconhecimento* reconhecimento = nullptr;
    QList<int> escolha; // o contorno de cada linha; -1: nenhum
    int zona = 22;
    QString nomeArquivo;
    QString camadaLotes;
    QString camadaFundo; // vazia: sem fundo
    // Com a frente e os fundos (a caixa marcada e uma camada de eixos escolhida).
    bool comFrenteFundos = false;
    std::function<FrenteFundos(int)> frenteFundosDe;
};

struct Documento
{
    QByteArray json; // compacto
    int semPosicao = 0; // lotes sem latitude e longitude
};

Documento montarDocumento(const PedidoDocumento& pedido);

} // namespace DesenhoLotes
