/*
 * Fills the template values of a rental contract or a sale by reading the database and inserting
 * formatted text into the map `v`, which every helper here shares. contrato() and venda() read
 * their own row first, take the property id from it and pass that on to the helpers for the owners
 * and the property; contrato() ends with the rent adjustment. A false result means a read failed,
 * and `v` may then already hold some of the values. A record that isn't found is no failure: the
 * function returns true and its keys are simply not inserted.
 */
#include "DocumentosValoresComum.h"
#include "DocumentosVindara.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"
#include "Texto.h"

#include <QSqlQuery>

namespace DocumentosVindara::Pecas {

namespace {

using ModelosDocumento::dataCurta;
using ModelosDocumento::juntar;
using ModelosDocumento::valorPorExtenso;

// Os ids da primeira coluna; `ok` false se a consulta não rodou (uma parte a
// menos no contrato não é uma lista mais curta).
QList<qint64> ids(const QString& sql, const QVariantList& valores, bool* ok)
{
    QList<qint64> r;
    QSqlQuery q;
    *ok = Sql::executar(q, sql, valores);
    // A query that runs and finds nothing leaves `*ok` true with an empty list, so the caller can
    // tell "nobody in this role" from a failed read.
    if (!*ok)
        return {};
    while (q.next())
        r << q.value(0).toLongLong();
    return r;
}

// Nomes por " e " e qualificações por "; ", na ordem, também os de quem já não
// existe (ficam vazios no lugar). false se uma delas não leu.
bool partes(ModelosDocumento::Valores& v, const QString& papel, const QList<qint64>& pessoas)
{
    // The two lists grow in step, so the nth name and the nth qualification belong to the same
    // person.
    QStringList nomes, qualificacoes;
    for (const qint64 id : pessoas) {
        QString nome;
        bool leu = false;
        qualificacoes << qualificacao(id, &leu, &nome);
        // Leaves before the inserts below, so `v` doesn't get a shortened list for this role.
        if (!leu)
            return false;
        nomes << nome;
    }
    // For papel "locador" and two owners A and B, this stores "A e B" under "locador_nome". An
    // empty list joins to an empty text and both keys are still inserted, which contrato() relies
    // on for the guarantor.
    v.insert(papel + QStringLiteral("_nome"), nomes.join(QStringLiteral(" e ")));
    v.insert(papel + QStringLiteral("_qualificacao"), qualificacoes.join(QStringLiteral("; ")));
    return true;
}

// As partes de um papel lidas pela consulta dos ids; false se algo não leu.
bool partesDe(ModelosDocumento::Valores& v, const QString& papel, const QString& sql,
    const QVariantList& valores)
{
    bool leu = false;
    const QList<qint64> pessoas = ids(sql, valores, &leu);
    // The && keeps partes() from running on the empty list of a failed query, which would store
    // empty names as if the role had nobody.
    return leu && partes(v, papel, pessoas);
}

// The same owners serve as "locador" in a rental and "vendedor" in a sale; `papel` only sets the
// key prefix. The LEFT JOIN keeps an owner whose person row is gone, and `p.nome IS NULL` sorts 0
// before 1, so among two 50% owners the one without a record comes second.
bool proprietarios(ModelosDocumento::Valores& v, const QString& papel, qint64 idImovel)
{
    // Na mesma parte, pelo nome, como o cadastro do imóvel mostra; quem já foi
    // apagado do cadastro fica por último.
    return partesDe(v, papel,
        QStringLiteral("SELECT ip.id_pessoa FROM imovel_proprietarios ip LEFT JOIN pessoas p ON "
                       "p.id = ip.id_pessoa WHERE ip.id_imovel = ? ORDER BY ip.percentual DESC, "
                       "p.nome IS NULL, p.nome"),
        {idImovel});
}

bool imovel(ModelosDocumento::Valores& v, qint64 idImovel)
{
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT i.cidade, i.uf, i.matricula, i.inscricao_iptu, g.cidade AS "
                           "g_cidade, g.uf AS g_uf FROM imoveis i LEFT JOIN grupos g ON g.id = "
                           "i.id_grupo WHERE i.id = ?"),
            {idImovel}))
        return false;
    // A property that isn't found leaves the imovel_ keys out and still counts as a successful
    // read.
    if (!q.next())
        return true;
    // City and state fall back to the group one by one: a property with its own city and a blank
    // state is shown with its own city and the group's state. Spaces alone count as blank.
    auto proprioOuDoGrupo = [&q](const char* proprio, const char* doGrupo) {
        const QString t = texto(q, proprio);
        return t.trimmed().isEmpty() ? texto(q, doGrupo) : t;
    };
    bool leu = false;
    const QString descricao = Imoveis::descricao(idImovel, &leu);
    // `leu` is reused by the next call, so it has to be tested after each one; a single test at
    // the end would miss a failure here.
    if (!leu)
        return false;
    v.insert(QStringLiteral("imovel_descricao"), descricao);
    const QString endereco = Imoveis::enderecoCompleto(idImovel, &leu);
    if (!leu)
        return false;
    v.insert(QStringLiteral("imovel_endereco"), endereco);
    v.insert(QStringLiteral("imovel_cidade"),
        juntar({proprioOuDoGrupo("cidade", "g_cidade"), proprioOuDoGrupo("uf", "g_uf")},
            QStringLiteral("/")));
    v.insert(QStringLiteral("imovel_matricula"), texto(q, "matricula"));
    v.insert(QStringLiteral("imovel_iptu"), texto(q, "inscricao_iptu"));
    return true;
}

bool reajuste(ModelosDocumento::Valores& v, qint64 idContrato)
{
    QSqlQuery q;
    // Takes the adjustment with the highest id, not the latest date: one recorded later wins even
    // if its date is earlier.
    if (!Sql::executar(q,
            QStringLiteral("SELECT data, indice, percentual, periodo, valor_anterior, valor_novo "
                           "FROM contrato_reajustes WHERE id_contrato = ? ORDER BY id DESC LIMIT "
                           "1"),
            {idContrato}))
        return false;
    // A contract that was never adjusted ends here, with no reajuste_ keys inserted.
    if (!q.next())
        return true;
    v.insert(QStringLiteral("reajuste_data"), dataCurta(texto(q, "data")));
    v.insert(QStringLiteral("reajuste_indice"), texto(q, "indice"));
    v.insert(
        QStringLiteral("reajuste_percentual"), percentual(q.value(QStringLiteral("percentual"))));
    const QString periodo = texto(q, "periodo");
    v.insert(QStringLiteral("reajuste_periodo"),
        periodo.trimmed().isEmpty() ? QStringLiteral("últimos 12 meses") : periodo);
    v.insert(QStringLiteral("reajuste_valor_anterior"),
        dinheiro(q.value(QStringLiteral("valor_anterior"))));
    // Converted to cents once, so that the figure and the amount in words come from the same
    // rounded integer.
    const qint64 novo = centavos(q.value(QStringLiteral("valor_novo")));
    v.insert(QStringLiteral("reajuste_valor_novo"), Texto::reais(novo));
    v.insert(QStringLiteral("reajuste_valor_novo_extenso"), valorPorExtenso(novo));
    return true;
}

// A garantia do contrato; sem garantia a cláusula diz isso, não "[preencher]".
QString garantia(const QSqlQuery& q)
{
    // The type alone decides: with a blank type the description isn't used, even if it is filled
    // in.
    if (texto(q, "garantia_tipo").trimmed().isEmpty())
        return QStringLiteral("A locação é contratada sem garantia locatícia");
    return juntar(
        {texto(q, "garantia_tipo"), texto(q, "garantia_descricao")}, QStringLiteral(": "));
}

} // namespace

bool contrato(ModelosDocumento::Valores& v, qint64 idContrato)
{
    // `q` stays on the contract's row while the helpers below run queries of their own in separate
    // objects; its remaining columns are read after they finish.
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT id_imovel, finalidade, inicio, fim, prazo_meses, "
                           "valor_aluguel, dia_vencimento, indice_reajuste, multa_atraso_pct, "
                           "juros_mes_pct, garantia_tipo, garantia_descricao FROM contratos "
                           "WHERE id = ?"),
            {idContrato}))
        return false;
    if (!q.next())
        return true;
    const qint64 idImovel = q.value(QStringLiteral("id_imovel")).toLongLong();
    // The landlords come from the property's owners as registered now, not from the contract, so a
    // change of owner changes who is named in the next document.
    if (!proprietarios(v, QStringLiteral("locador"), idImovel))
        return false;
    // A ordem de inclusão (rowid) é a ordem das pessoas de um papel.
    const QString doPapel = QStringLiteral("SELECT id_pessoa FROM contrato_pessoas WHERE "
                                           "id_contrato = ? AND papel = ? ORDER BY rowid");
    // The role name does two jobs: it is the value matched in the `papel` column and the prefix of
    // the keys.
    for (const QString& papel : {QStringLiteral("locatario"), QStringLiteral("fiador")})
        if (!partesDe(v, papel, doPapel, {idContrato, papel}))
            return false;
    // Sem fiador, a linha dele e a assinatura dele saem do contrato.
    if (v.value(QStringLiteral("fiador_nome")).isEmpty()) {
        v.insert(QStringLiteral("fiador_nome"), QLatin1String(ModelosDocumento::ausente));
        v.insert(QStringLiteral("fiador_qualificacao"), QLatin1String(ModelosDocumento::ausente));
    }
    if (!imovel(v, idImovel))
        return false;

    v.insert(QStringLiteral("contrato_numero"), DbLocal::textoId(idContrato));
    v.insert(QStringLiteral("contrato_finalidade"), texto(q, "finalidade"));
    v.insert(QStringLiteral("contrato_inicio"), dataCurta(texto(q, "inicio")));
    v.insert(QStringLiteral("contrato_fim"), dataCurta(texto(q, "fim")));
    // The number goes through toLongLong(), so a NULL column is shown as "0" and not as blank.
    v.insert(QStringLiteral("contrato_prazo_meses"),
        QString::number(q.value(QStringLiteral("prazo_meses")).toLongLong()));
    v.insert(QStringLiteral("contrato_dia_vencimento"),
        QString::number(q.value(QStringLiteral("dia_vencimento")).toLongLong()));
    // In cents: 1500.50 in the column becomes 150050 here, and both texts below are made from it.
    const qint64 aluguel = centavos(q.value(QStringLiteral("valor_aluguel")));
    v.insert(QStringLiteral("contrato_valor"), Texto::reais(aluguel));
    v.insert(QStringLiteral("contrato_valor_extenso"), valorPorExtenso(aluguel));
    v.insert(QStringLiteral("contrato_indice"), texto(q, "indice_reajuste"));
    v.insert(
        QStringLiteral("contrato_multa"), percentual(q.value(QStringLiteral("multa_atraso_pct"))));
    v.insert(
        QStringLiteral("contrato_juros"), percentual(q.value(QStringLiteral("juros_mes_pct"))));
    v.insert(QStringLiteral("contrato_garantia"), garantia(q));
    // By now the contract's own values are in `v`; only a failed read of the adjustment can still
    // turn the result false.
    return reajuste(v, idContrato);
}

bool venda(ModelosDocumento::Valores& v, qint64 idVenda)
{
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT id_imovel, id_comprador, valor, sinal_valor, forma_pagamento, "
                           "comissao_pct, comissao_paga_por, id_corretor FROM vendas WHERE id = "
                           "?"),
            {idVenda}))
        return false;
    if (!q.next())
        return true;
    const qint64 idImovel = q.value(QStringLiteral("id_imovel")).toLongLong();
    if (!proprietarios(v, QStringLiteral("vendedor"), idImovel))
        return false;
    QString comprador;
    bool leu = false;
    // The call fills `comprador` through the pointer while returning the qualification, so the
    // name can only be inserted after it. `leu` is tested further down, before the property is
    // read.
    v.insert(QStringLiteral("comprador_qualificacao"),
        qualificacao(q.value(QStringLiteral("id_comprador")).toLongLong(), &leu, &comprador));
    v.insert(QStringLiteral("comprador_nome"), comprador);
    if (!leu || !imovel(v, idImovel))
        return false;

    v.insert(QStringLiteral("venda_numero"), DbLocal::textoId(idVenda));
    const qint64 valor = centavos(q.value(QStringLiteral("valor")));
    v.insert(QStringLiteral("venda_valor"), Texto::reais(valor));
    v.insert(QStringLiteral("venda_valor_extenso"), valorPorExtenso(valor));
    const qint64 sinal = centavos(q.value(QStringLiteral("sinal_valor")));
    v.insert(QStringLiteral("venda_sinal"), Texto::reais(sinal));
    v.insert(QStringLiteral("venda_sinal_extenso"), valorPorExtenso(sinal));
    // A forma de pagamento e o valor da comissão, pelas regras das vendas, vêm do
    // contexto registrado.
    v.insert(
        QStringLiteral("venda_comissao_pct"), percentual(q.value(QStringLiteral("comissao_pct"))));
    // Any value other than "comprador", NULL included, names the seller as the one who pays.
    v.insert(QStringLiteral("venda_comissao_pagador"),
        texto(q, "comissao_paga_por") == QLatin1String("comprador")
            ? QStringLiteral("comprador(a)")
            : QStringLiteral("vendedor(a)"));
    // A NULL broker id converts to 0, so a sale without a broker skips the block and gets no
    // "corretor_nome".
    if (const qint64 idCorretor = q.value(QStringLiteral("id_corretor")).toLongLong();
        idCorretor > 0) {
        QString corretor;
        // Only the name is wanted here; the returned qualification is dropped, but a failed read
        // still stops the whole sale.
        if (qualificacao(idCorretor, &leu, &corretor); !leu)
            return false;
        v.insert(QStringLiteral("corretor_nome"), corretor);
    }
    return true;
}

} // namespace DocumentosVindara::Pecas
