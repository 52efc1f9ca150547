/*
 * Works out who pays each unit's quota and how much, from the month's expenses down to one amount
 * per unit. The totals functions add up expenses in whole cents; ratear picks the units to be
 * charged and passes them to ratearUnidades, which splits a total among them. Money stays in
 * integer cents and ideal fractions in integer millionths, so sums and weights carry no
 * floating-point residue. The payer rule lives in one SQL expression, sqlPagador, shared by the
 * single lookup and by the split.
 */
#include "Condominio.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Sql.h"
#include "Texto.h"

#include <QDate>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace Condominio {

// A unit's own value wins only when above 0, so 0 means "use the standard": with a standard of
// 50000, a fixed value of 0 gives 50000 and one of 42000 gives 42000.
qint64 valorDaCota(qint64 padrao, qint64 valorFixo)
{
    return valorFixo > 0 ? valorFixo : padrao;
}

qint64 fundoReserva(qint64 cota, double percentual)
{
    if (cota <= 0 || percentual <= 0)
        return 0;
    return Dinheiro::percentual(cota, percentual);
}

// Tries, in order, the given responsible person, the first tenant of an active contract, and the
// owner with the largest share (lowest id on a tie), ending in 0 for nobody. Each CASE has no
// ELSE, so an id that is not positive becomes NULL and COALESCE moves on. Both arguments go into
// the SQL as they are, so pass column expressions, not typed text.
QString sqlPagador(const QString& imovel, const QString& responsavel)
{
    return QStringLiteral(
        "COALESCE(CASE WHEN %2 > 0 THEN %2 END, "
        "(SELECT CASE WHEN cp.id_pessoa > 0 THEN cp.id_pessoa END FROM contratos k "
        "JOIN contrato_pessoas cp ON cp.id_contrato = k.id AND cp.papel = 'locatario' "
        "WHERE k.id_imovel = %1 AND k.situacao = 'ativo' ORDER BY cp.rowid LIMIT 1), "
        "(SELECT CASE WHEN ip.id_pessoa > 0 THEN ip.id_pessoa END FROM imovel_proprietarios ip "
        "WHERE ip.id_imovel = %1 ORDER BY ip.percentual DESC, ip.id_pessoa LIMIT 1), 0)")
        .arg(imovel, responsavel);
}

qint64 pagador(qint64 idImovel, qint64 idResponsavel, bool* ok)
{
    // The expression uses each argument more than once. Naming the two bound values in a one-row
    // subquery lets each be bound just once.
    const QString sql
        = QStringLiteral("SELECT %1 FROM (SELECT ? AS imovel, ? AS responsavel) x")
              .arg(sqlPagador(QStringLiteral("x.imovel"), QStringLiteral("x.responsavel")));
    return Sql::valor(sql, {idImovel, idResponsavel}, ok).toLongLong();
}

qint64 pagadorPadrao(qint64 idImovel, bool* ok)
{
    return pagador(idImovel, 0, ok);
}

QString competenciaAnterior(const QString& competencia)
{
    // Day 1 makes the text a full date, and stepping back from it crosses the year correctly:
    // "2024-01" gives "2023-12". Anything that is not a valid seven-character month gives an empty
    // string.
    const QDate d = QDate::fromString(competencia + QStringLiteral("-01"), Qt::ISODate);
    if (!d.isValid() || competencia.size() != 7)
        return {};
    return d.addMonths(-1).toString(QStringLiteral("yyyy-MM"));
}

QString sqlSomaDespesas()
{
    // Centavos somados como inteiros: 0,29 + 0,71 dá 100, sem resto de double.
    return QStringLiteral("COALESCE(SUM(CAST(ROUND(valor * 100) AS INTEGER)), 0)");
}

// An aggregate without GROUP BY yields a row even when no expense matches, so COALESCE turns an
// empty month into 0.
qint64 totalDespesas(qint64 idGrupo, const QString& competencia, bool soRateaveis, bool* ok)
{
    QString sql = QStringLiteral(
        "SELECT %1 FROM condominio_despesas WHERE id_grupo = ? AND competencia = ?")
                      .arg(sqlSomaDespesas());
    if (soRateaveis)
        sql += QStringLiteral(" AND rateavel = 1");
    return Sql::valor(sql, {idGrupo, competencia}, ok).toLongLong();
}

QHash<qint64, qint64> totaisDespesas(const QString& competencia, bool soRateaveis, bool* ok)
{
    QString sql
        = QStringLiteral("SELECT id_grupo, %1 FROM condominio_despesas WHERE competencia = ?")
              .arg(sqlSomaDespesas());
    if (soRateaveis)
        sql += QStringLiteral(" AND rateavel = 1");
    // With grouping, a group without matching expenses has no row and is absent from the result;
    // callers should read a missing key as 0.
    sql += QStringLiteral(" GROUP BY id_grupo");
    QHash<qint64, qint64> totais;
    const bool leu = Sql::varrer(sql, {competencia},
        [&totais](const Sql::Colunas& r) { totais.insert(r.inteiro(0), r.inteiro(1)); });
    if (ok)
        *ok = leu;
    return leu ? totais : QHash<qint64, qint64>();
}

// Turns a fraction into an integer weight: 0.125 becomes 125000. Empty, non-numeric or non-finite
// values count as 0, as llround has no defined result for NaN or infinity.
qint64 fracaoEmMilionesimos(const QVariant& valor)
{
    bool lido = false;
    const double v = valor.toDouble(&lido);
    if (!lido || !std::isfinite(v))
        return 0;
    return std::llround(v * 1000000.0);
}

QMap<qint64, qint64> ratearUnidades(
    const QList<UnidadeRateio>& unidades, const QString& divisao, qint64 total, QString* erro)
{
    QList<qint64> ids;
    QList<qint64> pesos;
    QSet<qint64> vistos;
    const bool igual = divisao == QLatin1String("igual");
    qint64 somaFracoes = 0;
    for (const UnidadeRateio& u : unidades) {
        // A repeated unit keeps its first entry; counting it again would give it extra weight at
        // the other units' expense.
        if (vistos.contains(u.idImovel))
            continue;
        vistos.insert(u.idImovel);
        ids.append(u.idImovel);
        pesos.append(igual ? 1 : u.fracao);
        somaFracoes += u.fracao;
    }
    if (ids.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("o condomínio não tem unidades cobradas (com dono, inquilino ou "
                                   "quem paga, em Cotas de condomínio)");
        return {};
    }
    // Weights that add up to nothing cannot divide a total. Equal division skips this test because
    // each unit weighs 1 whatever its fraction.
    if (!igual && somaFracoes <= 0) {
        if (erro)
            *erro = QStringLiteral("as unidades não têm fração ideal (em Imóveis); cadastre as "
                                   "frações ou divida em partes iguais");
        return {};
    }
    // partes follows the order of pesos, which was filled side by side with ids, so the index
    // links each share to its unit.
    const QList<qint64> partes = Dinheiro::repartir(total, pesos);
    QMap<qint64, qint64> r;
    for (int i = 0; i < ids.size(); ++i)
        r.insert(ids.at(i), partes.at(i));
    return r;
}

QMap<qint64, qint64> ratear(qint64 idGrupo, const QString& divisao, QString* erro, qint64 total)
{
    // The LEFT JOIN keeps units that have no cotas row, treating them as active with no
    // responsible person. MIN(k.id) ties each unit to a single row, so several cotas rows do not
    // repeat it.
    const QString sql = QStringLiteral(
        "SELECT i.id, i.fracao_ideal, %1 FROM imoveis i "
        "LEFT JOIN cotas c ON c.id = (SELECT MIN(k.id) FROM cotas k WHERE k.id_imovel = i.id) "
        "WHERE i.id_grupo = ? AND i.ativo = 1 AND COALESCE(c.ativo, 1) = 1 ORDER BY i.id")
                            .arg(sqlPagador(QStringLiteral("i.id"),
                                QStringLiteral("COALESCE(c.id_responsavel, 0)")));
    bool ok = false;
    QString falha;
    const QList<QSqlRecord> linhas = Sql::linhas(sql, {idGrupo}, &ok, &falha);
    if (!ok) {
        if (erro)
            *erro = falha;
        return {};
    }
    QList<UnidadeRateio> unidades;
    // A unit for which no payer is found is left out, and the total is split among the remaining
    // ones.
    for (const QSqlRecord& r : linhas)
        if (r.value(2).toLongLong() > 0)
            unidades.append({r.value(0).toLongLong(), fracaoEmMilionesimos(r.value(1))});
    return ratearUnidades(unidades, divisao, total, erro);
}

// Safe to repeat: an existing row is returned, the lowest id first, which is the same one ratear
// joins. A new row has responsible 0 and fixed value 0, so the payer and the amount follow the
// defaults. Returns 0 on failure.
qint64 garantirCota(qint64 idImovel, QString* erro)
{
    bool ok = false;
    const QVariant existente
        = Sql::valor(QStringLiteral("SELECT id FROM cotas WHERE id_imovel = ? ORDER BY id LIMIT 1"),
            {idImovel}, &ok, erro);
    // A failed query must stop here; taken for "no row", it would lead to inserting a second quota
    // for the unit.
    if (!ok)
        return 0;
    if (!existente.isNull())
        return existente.toLongLong();
    const qint64 id = DbLocal::novoId(QStringLiteral("cotas"), erro);
    if (id < 1)
        return 0;
    if (!Sql::executar(QStringLiteral("INSERT INTO cotas (id, id_imovel, id_responsavel, calculo, "
                                      "valor_fixo, ativo) VALUES (?, ?, 0, 'fixo', 0, 1)"),
            {id, idImovel}, erro))
        return 0;
    return id;
}

const QStringList& categoriasDespesa()
{
    static const QStringList lista = {QStringLiteral("Água"), QStringLiteral("Energia elétrica"),
        QStringLiteral("Limpeza"), QStringLiteral("Manutenção"), QStringLiteral("Elevador"),
        QStringLiteral("Seguro"), QStringLiteral("Salários e encargos"),
        QStringLiteral("Administração"), QStringLiteral("Material"), QStringLiteral("Jardinagem"),
        QStringLiteral("Portaria / segurança"), QStringLiteral("Tarifas bancárias"),
        QStringLiteral("Obras"), QStringLiteral("Outras")};
    return lista;
}

} // namespace Condominio
