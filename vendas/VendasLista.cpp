/*
 * Runs one SELECT with left joins to the property, its group and the buyer, and turns the rows
 * into lines for the sales table. The filter decides the WHERE text and whether a value is bound
 * with it, and Vendas::daLinha reads the sale's own columns.
 */
#include "VendasLista.h"

#include "Imoveis.h"
#include "Sql.h"

#include <QSqlQuery>

namespace VendasLista {

QList<Linha> carregar(const QString& filtro, bool* ok, QString* erro)
{
    // A condição vem só destes textos do programa; o código da etapa vai ligado.
    QString condicao = QStringLiteral("v.etapa = ?");
    // The list needs one value per placeholder, so the two conditions without a "?" clear it.
    QVariantList valores = {filtro};
    if (filtro == QLatin1String("andamento")) {
        condicao = QStringLiteral("v.etapa NOT IN ('concluida', 'desistencia')");
        valores.clear();
    } else if (filtro == QLatin1String("todas")) {
        condicao = QStringLiteral("1 = 1");
        valores.clear();
    }
    QList<Linha> r;
    QSqlQuery q;
    q.setForwardOnly(true);
    *ok = Sql::executar(q,
        QStringLiteral("SELECT i.identificacao, i.tipo, i.endereco, i.nr, g.nome, p.nome, "
                       "i.id IS NOT NULL, ")
            + Vendas::colunas(QStringLiteral("v."))
            + QStringLiteral(" FROM vendas v "
                             "LEFT JOIN imoveis i ON i.id = v.id_imovel "
                             "LEFT JOIN grupos g ON g.id = i.id_grupo "
                             "LEFT JOIN pessoas p ON p.id = v.id_comprador AND v.id_comprador > 0 "
                             "WHERE ")
            + condicao
            + QStringLiteral(" ORDER BY v.etapa IN ('concluida', 'desistencia'), "
                             "v.proposta_em DESC, v.id DESC"),
        valores, erro);
    if (!*ok)
        return r;
    while (q.next()) {
        Linha l;
        // Columns 0 to 6 belong to this query and the sale starts at 7. A column added in front
        // moves this offset.
        l.venda = Vendas::daLinha(q, 7);
        // Column 6 tells whether the join found the property. Without one the sale still appears,
        // with an empty description.
        if (q.value(6).toInt() != 0)
            l.imovel = Imoveis::montarDescricao(q.value(0).toString(), q.value(1).toString(),
                q.value(2).toString(), q.value(3).toString(), q.value(4).toString());
        l.comprador = q.value(5).toString();
        r << l;
    }
    return r;
}

} // namespace VendasLista
