#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QString>

namespace Apoio {

// Monta um DXF em texto para os testes: entidades no ENTITIES (ou num bloco do
// BLOCKS), com um HEADER e um TABLES pequenos em volta. Só Qt Core e Gui.
class EscritorDxf
{
public:
    using Grupos = QList<QPair<int, QString>>;

    // Grupos soltos da entidade corrente (o 67, o 230, códigos a mais...).
    EscritorDxf& grupo(int codigo, const QString& valor);
    EscritorDxf& grupo(int codigo, double valor);
    EscritorDxf& entidade(const QString& tipo, const QString& camada);
    EscritorDxf& linha(const QString& camada, QPointF a, QPointF b);
    EscritorDxf& arco(
        const QString& camada, QPointF centro, double raio, double inicio, double fim);
    EscritorDxf& lwpolilinha(const QString& camada, const QPolygonF& pontos, bool fechada,
        const QList<double>& bojos = {});
    // POLYLINE com um VERTEX por ponto; sem SEQEND quando `seqend` é falso.
    EscritorDxf& polilinha(const QString& camada, const QPolygonF& pontos, bool fechada,
        const QList<double>& bojos = {}, bool seqend = true);
    EscritorDxf& texto(const QString& camada, const QString& texto, QPointF posicao);
    EscritorDxf& mtext(const QString& camada, const QString& texto, QPointF posicao);
    // As entidades seguintes vão para um bloco do BLOCKS (até fimDoBloco).
    EscritorDxf& bloco(const QString& nome);
    EscritorDxf& fimDoBloco();
    // O $INSUNITS do HEADER (6, metros, quando não dito).
    EscritorDxf& unidade(int codigo);

    QString texto() const;
    QByteArray bytes() const { return texto().toUtf8(); }

    static QString numero(double v);

private:
    QString entidades_;
    QString blocos_;
    bool emBloco_ = false;
    int unidade_ = 6;
    QString& alvo() { return emBloco_ ? blocos_ : entidades_; }
};

} // namespace Apoio
