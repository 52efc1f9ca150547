#pragma once

#include "Dxf.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QString>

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
};

Reconhecimento reconhecerLotes(const Dxf::Desenho& desenho, const QString& camadaLotes,
    const QString& camadaNumeros, const QList<LoteCadastrado>& lotes);

} // namespace DesenhoLotes
