#include "EscritorDxf.h"

namespace Apoio {

QString EscritorDxf::numero(double v)
{
    return QString::number(v, 'g', 17);
}

EscritorDxf& EscritorDxf::grupo(int codigo, const QString& valor)
{
    alvo() += QStringLiteral("%1\n%2\n").arg(codigo, 3).arg(valor);
    return *this;
}

EscritorDxf& EscritorDxf::grupo(int codigo, double valor)
{
    return grupo(codigo, numero(valor));
}

EscritorDxf& EscritorDxf::entidade(const QString& tipo, const QString& camada)
{
    grupo(0, tipo);
    grupo(5, QStringLiteral("1F"));
    return grupo(8, camada);
}

EscritorDxf& EscritorDxf::linha(const QString& camada, QPointF a, QPointF b)
{
    entidade(QStringLiteral("LINE"), camada);
    return grupo(10, a.x()).grupo(20, a.y()).grupo(30, 0.0).grupo(11, b.x()).grupo(21, b.y());
}

EscritorDxf& EscritorDxf::arco(
    const QString& camada, QPointF centro, double raio, double inicio, double fim)
{
    entidade(QStringLiteral("ARC"), camada);
    return grupo(10, centro.x())
        .grupo(20, centro.y())
        .grupo(40, raio)
        .grupo(50, inicio)
        .grupo(51, fim);
}

EscritorDxf& EscritorDxf::lwpolilinha(
    const QString& camada, const QPolygonF& pontos, bool fechada, const QList<double>& bojos)
{
    entidade(QStringLiteral("LWPOLYLINE"), camada);
    grupo(90, QString::number(pontos.size()));
    grupo(70, QString::number(fechada ? 1 : 0));
    for (qsizetype i = 0; i < pontos.size(); ++i) {
        grupo(10, pontos[i].x()).grupo(20, pontos[i].y());
        if (i < bojos.size() && bojos[i] != 0)
            grupo(42, bojos[i]);
    }
    return *this;
}

EscritorDxf& EscritorDxf::polilinha(const QString& camada, const QPolygonF& pontos, bool fechada,
    const QList<double>& bojos, bool seqend)
{
    entidade(QStringLiteral("POLYLINE"), camada);
    grupo(66, QStringLiteral("1")).grupo(70, QString::number(fechada ? 1 : 0));
    for (qsizetype i = 0; i < pontos.size(); ++i) {
        entidade(QStringLiteral("VERTEX"), camada);
        grupo(10, pontos[i].x()).grupo(20, pontos[i].y());
        if (i < bojos.size() && bojos[i] != 0)
            grupo(42, bojos[i]);
    }
    if (seqend)
        entidade(QStringLiteral("SEQEND"), camada);
    return *this;
}

EscritorDxf& EscritorDxf::texto(const QString& camada, const QString& t, QPointF posicao)
{
    entidade(QStringLiteral("TEXT"), camada);
    return grupo(10, posicao.x()).grupo(20, posicao.y()).grupo(40, 1.5).grupo(1, t);
}

EscritorDxf& EscritorDxf::mtext(const QString& camada, const QString& t, QPointF posicao)
{
    entidade(QStringLiteral("MTEXT"), camada);
    return grupo(10, posicao.x()).grupo(20, posicao.y()).grupo(40, 1.5).grupo(1, t);
}

EscritorDxf& EscritorDxf::bloco(const QString& nome)
{
    emBloco_ = true;
    grupo(0, QStringLiteral("BLOCK")).grupo(8, QStringLiteral("0")).grupo(2, nome);
    return *this;
}

EscritorDxf& EscritorDxf::fimDoBloco()
{
    grupo(0, QStringLiteral("ENDBLK"));
    emBloco_ = false;
    return *this;
}

EscritorDxf& EscritorDxf::unidade(int codigo)
{
    unidade_ = codigo;
    return *this;
}

QString EscritorDxf::texto() const
{
    QString s = QStringLiteral("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n"
                               "  9\n$INSUNITS\n 70\n%1\n  0\nENDSEC\n"
                               "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n"
                               "  0\nLAYER\n  2\nLOTES\n 70\n0\n  0\nENDTAB\n  0\nENDSEC\n")
                    .arg(unidade_);
    if (!blocos_.isEmpty())
        s += QStringLiteral("  0\nSECTION\n  2\nBLOCKS\n") + blocos_
            + QStringLiteral("  0\nENDSEC\n");
    s += QStringLiteral("  0\nSECTION\n  2\nENTITIES\n") + entidades_
        + QStringLiteral("  0\nENDSEC\n  0\nEOF\n");
    return s;
}

} // namespace Apoio
