#include "VendasLista.h"

#include "Imoveis.h"
#include "Sql.h"

#include <QSqlQuery>

namespace VendasLista {

QList<Linha> carregar(const QString& filtro, bool* ok, QString* erro)
{
    // A condição vem só destes textos do programa; o código da etapa vai ligado.
    QString condicao = QStringLiteral("v.etapa = ?");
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
        QStringLiteral("SELECT v.*, i.identificacao AS i_identificacao, i.tipo AS i_tipo, "
                       "i.endereco AS i_endereco, i.nr AS i_nr, g.nome AS g_nome, "
                       "p.nome AS p_nome, i.id IS NOT NULL AS i_existe FROM vendas v "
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
        l.venda = Vendas::daConsulta(q);
        if (q.value(QStringLiteral("i_existe")).toInt() != 0)
            l.imovel
                = Imoveis::montarDescricao(q.value(QStringLiteral("i_identificacao")).toString(),
                    q.value(QStringLiteral("i_tipo")).toString(),
                    q.value(QStringLiteral("i_endereco")).toString(),
                    q.value(QStringLiteral("i_nr")).toString(),
                    q.value(QStringLiteral("g_nome")).toString());
        l.comprador = q.value(QStringLiteral("p_nome")).toString();
        r << l;
    }
    return r;
}

} // namespace VendasLista
