#include "Loteamentos.h"

#include "Caixas.h"
#include "OrdemLista.h"
#include "Sql.h"
#include "Usuarios.h"

#include <QCollator>
#include <QDate>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace Loteamentos {

namespace {

void avisarQueChegaDepois(QWidget* parent)
{
    Caixas::informar(parent, QStringLiteral("Loteamento"),
        QStringLiteral("Esta parte do loteamento chega com o módulo de vendas e loteamentos."));
}

int contar(const QString& sql, qint64 id)
{
    QSqlQuery q;
    q.prepare(sql);
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toInt();
}

} // namespace

bool ehLoteamento(qint64 idGrupo)
{
    if (idGrupo <= 0)
        return false;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT tipo FROM grupos WHERE id = ?"));
    q.addBindValue(idGrupo);
    return q.exec() && q.next() && q.value(0).toString() == QLatin1String("loteamento");
}

QList<Lote> lotes(qint64 idLoteamento)
{
    QList<Lote> r;
    QSqlQuery q;
    q.prepare(QStringLiteral(
        "SELECT i.id, COALESCE(l.quadra, ''), COALESCE(l.lote, ''), "
        "COALESCE(l.situacao, 'disponivel'), COALESCE(l.reservado_ate, ''), "
        "COALESCE(l.id_interessado, 0), l.mapa_x, l.mapa_y, "
        "(SELECT COUNT(*) FROM vendas v WHERE v.id_imovel = i.id AND v.concluida_em = '' "
        " AND v.desistencia_em = ''), "
        "(SELECT COUNT(*) FROM vendas v WHERE v.id_imovel = i.id AND v.concluida_em <> '') "
        "FROM imoveis i LEFT JOIN lote_dados l ON l.id_imovel = i.id "
        "WHERE i.id_grupo = ? AND i.ativo = 1"));
    q.addBindValue(idLoteamento);
    if (!q.exec())
        return r;
    while (q.next()) {
        Lote l;
        l.idImovel = q.value(0).toLongLong();
        l.idLoteamento = idLoteamento;
        l.quadra = q.value(1).toString();
        l.lote = q.value(2).toString();
        l.situacao = q.value(3).toString();
        l.reservadoAte = q.value(4).toString();
        l.idInteressado = q.value(5).toLongLong();
        l.mapaX = q.value(6).isNull() ? -1 : q.value(6).toDouble();
        l.mapaY = q.value(7).isNull() ? -1 : q.value(7).toDouble();
        l.temVenda = q.value(8).toInt() > 0;
        l.vendido = q.value(9).toInt() > 0;
        r.append(l);
    }
    std::stable_sort(r.begin(), r.end(), compararLotes);
    return r;
}

bool compararLotes(const Lote& a, const Lote& b)
{
    const QCollator& c = OrdemLista::colador();
    const int q = c.compare(a.quadra, b.quadra);
    if (q != 0)
        return q < 0;
    return c.compare(a.lote, b.lote) < 0;
}

QString situacaoDoLote(const Lote& lote)
{
    if (lote.vendido)
        return QStringLiteral("vendido");
    if (lote.temVenda)
        return QStringLiteral("negociacao");
    if (lote.situacao == QLatin1String("reservado")) {
        const QDate ate = QDate::fromString(lote.reservadoAte, Qt::ISODate);
        if (ate.isValid() && ate < QDate::currentDate())
            return QStringLiteral("disponivel");
    }
    return situacao(lote.situacao).codigo;
}

const QList<Situacao>& situacoes()
{
    static const QList<Situacao> s = {
        {QStringLiteral("disponivel"), QStringLiteral("Disponível"), QColor(0x2f9e44)},
        {QStringLiteral("reservado"), QStringLiteral("Reservado"), QColor(0xb08900)},
        {QStringLiteral("aguardando"), QStringLiteral("Aguardando resposta"), QColor(0xe8590c)},
        {QStringLiteral("negociacao"), QStringLiteral("Em negociação"), QColor(0x1c7ed6)},
        {QStringLiteral("vendido"), QStringLiteral("Vendido"), QColor(0xd64545)},
        {QStringLiteral("indisponivel"), QStringLiteral("Indisponível"), QColor(0x868e96)},
    };
    return s;
}

Situacao situacao(const QString& codigo)
{
    for (const Situacao& s : situacoes())
        if (s.codigo == codigo)
            return s;
    return situacoes().first();
}

QList<qint64> lotesSemVinculo(qint64 idGrupo)
{
    QList<qint64> r;
    for (const Lote& l : lotes(idGrupo)) {
        const QString s = situacaoDoLote(l);
        const bool livre = s == QLatin1String("disponivel") || s == QLatin1String("indisponivel");
        if (livre && !l.temVenda && !l.vendido && l.idInteressado == 0)
            r.append(l.idImovel);
    }
    return r;
}

Desenho carregarDesenho(qint64 idGrupo)
{
    Desenho d;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT c.id_imovel, c.pontos FROM lote_contorno c "
                             "JOIN imoveis i ON i.id = c.id_imovel WHERE i.id_grupo = ?"));
    q.addBindValue(idGrupo);
    if (!q.exec())
        return d;
    while (q.next()) {
        QPolygonF p;
        const QStringList pares = q.value(1).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& par : pares) {
            const QStringList xy = par.split(QLatin1Char(','));
            if (xy.size() == 2)
                p << QPointF(xy[0].toDouble(), xy[1].toDouble());
        }
        d.contornos.insert(q.value(0).toLongLong(), p);
    }
    return d;
}

Loteamento carregar(qint64 idGrupo)
{
    Loteamento l;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT g.nome, COALESCE(p.imagem_b64, '') <> '' FROM grupos g "
                             "LEFT JOIN loteamento_planta p ON p.id_grupo = g.id "
                             "WHERE g.id = ? AND g.tipo = 'loteamento' AND g.ativo = 1"));
    q.addBindValue(idGrupo);
    if (q.exec() && q.next()) {
        l.idGrupo = idGrupo;
        l.nome = q.value(0).toString();
        l.temPlanta = q.value(1).toInt() != 0;
    }
    return l;
}

bool temDesenhoOuPlanta(qint64 idGrupo)
{
    if (idGrupo <= 0)
        return false;
    if (!carregarDesenho(idGrupo).contornos.isEmpty())
        return true;
    if (contar(QStringLiteral("SELECT COUNT(*) FROM loteamento_planta "
                              "WHERE id_grupo = ? AND COALESCE(imagem_b64, '') <> ''"),
            idGrupo)
        > 0)
        return true;
    const QList<Lote> ls = lotes(idGrupo);
    const bool marcado = std::any_of(
        ls.begin(), ls.end(), [](const Lote& l) { return l.mapaX >= 0 && l.mapaY >= 0; });
    return marcado || !lotesSemVinculo(idGrupo).isEmpty();
}

bool podeAlterar(QWidget* parent)
{
    if (Usuarios::nivel(QStringLiteral("imoveis")) >= 2)
        return true;
    Caixas::informar(parent, QStringLiteral("Loteamento"),
        QStringLiteral("Você não tem permissão para mudar os imóveis."));
    return false;
}

bool importarPlanilha(QWidget* parent, qint64)
{
    if (podeAlterar(parent))
        avisarQueChegaDepois(parent);
    return false;
}

bool importarDesenho(QWidget* parent, qint64)
{
    if (podeAlterar(parent))
        avisarQueChegaDepois(parent);
    return false;
}

bool limparDesenho(QWidget* parent, qint64)
{
    if (podeAlterar(parent))
        avisarQueChegaDepois(parent);
    return false;
}

bool limparTudo(QWidget* parent, qint64)
{
    if (podeAlterar(parent))
        avisarQueChegaDepois(parent);
    return false;
}

void abrirPlanta(QWidget* parent, qint64)
{
    avisarQueChegaDepois(parent);
}

bool abrirLote(QWidget* parent, qint64 idImovel, qint64, bool)
{
    if (idImovel < 1 && !podeAlterar(parent))
        return false;
    avisarQueChegaDepois(parent);
    return false;
}

bool gravarPlanta(qint64 idGrupo, const QString& matricula, QString* erro)
{
    return Sql::executar(QStringLiteral("INSERT INTO loteamento_planta (id_grupo, matricula) "
                                        "VALUES (?, ?) ON CONFLICT(id_grupo) DO UPDATE SET "
                                        "matricula = excluded.matricula"),
        {idGrupo, matricula}, erro);
}

bool apagarDoImovel(qint64 idImovel, QString* erro)
{
    // O contorno do lote no desenho vai junto: nada fica apontando para ele.
    return Sql::executar(
               QStringLiteral("DELETE FROM lote_dados WHERE id_imovel = ?"), {idImovel}, erro)
        && Sql::executar(
            QStringLiteral("DELETE FROM lote_contorno WHERE id_imovel = ?"), {idImovel}, erro);
}

bool apagarDoGrupo(qint64 idGrupo, QString* erro)
{
    // O desenho do loteamento vai junto com a planta.
    return Sql::executar(
               QStringLiteral("DELETE FROM loteamento_planta WHERE id_grupo = ?"), {idGrupo}, erro)
        && Sql::executar(
            QStringLiteral("DELETE FROM loteamento_desenho WHERE id_grupo = ?"), {idGrupo}, erro);
}

} // namespace Loteamentos
