/*
 * Reads sales back from the database and derives what is not stored in them: the labels, the next
 * stage, the commission and who pays it. carregar builds its SELECT from colunas() and turns the
 * row into a Venda with daLinha; VendasLista uses the same pair, so the two must change together.
 * The order of etapas() is shared as well, since dataDaEtapa and proximaEtapa find their answer by
 * position in it.
 */
#include "Vendas.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Vendas {

namespace {

// "yyyy-MM-dd"; vazia, nula ou malformada dá a data nula.
QDate data(const QVariant& valor)
{
    // Length and hyphens are checked before the text is sliced, so a date followed by a time gives
    // the null date.
    const QString t = valor.toString();
    if (t.size() != 10 || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-'))
        return {};
    bool a = false, m = false, d = false;
    // The flags catch parts that are not numbers. A day that does not exist, such as 30 February,
    // already makes an invalid QDate.
    const QDate r(t.left(4).toInt(&a), t.mid(5, 2).toInt(&m), t.right(2).toInt(&d));
    return a && m && d ? r : QDate();
}

QString rotulo(const QList<Par>& tabela, const QString& codigo)
{
    // The tables have a handful of entries, so a linear search is enough, and it leaves them in
    // the order in which they are declared.
    for (const Par& p : tabela) {
        if (p.first == codigo)
            return p.second;
    }
    return codigo;
}

} // namespace

const QList<Par>& etapas()
{
    // The order matters: dataDaEtapa pairs these positions with its own array, and proximaEtapa
    // takes the last entry to be the withdrawal. A new stage has to be placed with both in mind.
    static const QList<Par> lista = {
        {QStringLiteral("proposta"), QStringLiteral("Proposta")},
        {QStringLiteral("aceita"), QStringLiteral("Proposta aceita")},
        {QStringLiteral("sinal"), QStringLiteral("Sinal pago")},
        {QStringLiteral("contrato"), QStringLiteral("Contrato assinado")},
        {QStringLiteral("escritura"), QStringLiteral("Escritura / registro")},
        {QStringLiteral("concluida"), QStringLiteral("Concluída")},
        {QStringLiteral("desistencia"), QStringLiteral("Desistência")},
    };
    return lista;
}

const QList<Par>& formasPagamento()
{
    static const QList<Par> lista = {
        {QStringLiteral("avista"), QStringLiteral("À vista")},
        {QStringLiteral("financiamento"), QStringLiteral("Financiamento bancário")},
        {QStringLiteral("parcelado"), QStringLiteral("Parcelado com o vendedor")},
        {QStringLiteral("permuta"), QStringLiteral("Permuta (com ou sem torna)")},
    };
    return lista;
}

QString rotuloEtapa(const QString& codigo)
{
    return rotulo(etapas(), codigo);
}

QString rotuloFormaPagamento(const QString& codigo)
{
    return rotulo(formasPagamento(), codigo);
}

QDate Venda::dataDaEtapa(const QString& codigo) const
{
    // Parallel to etapas(): "sinal" is entry 2 there and yields datas[2], which is sinalEm. If
    // that list grew and this array did not, the index would run past its end.
    const QDate* datas[] = {
        &propostaEm, &aceitaEm, &sinalEm, &contratoEm, &escrituraEm, &concluidaEm, &desistenciaEm};
    for (int i = 0; i < etapas().size(); ++i) {
        if (etapas().at(i).first == codigo)
            return *datas[i];
    }
    return {};
}

qint64 Venda::idPagadorComissao(bool* ok, QString* erro) const
{
    // Set first because the buyer's path runs no query. On the owner's path the same pointer goes
    // to Sql::valor.
    if (ok)
        *ok = true;
    if (comissaoPagaPor == QLatin1String("comprador"))
        return idComprador;
    const QVariant v = Sql::valor(QStringLiteral("SELECT id_pessoa FROM imovel_proprietarios WHERE "
                                                 "id_imovel = ? ORDER BY percentual DESC LIMIT 1"),
        {idImovel}, ok, erro);
    return v.toLongLong();
}

qint64 comissaoDe(qint64 centavos, double pct)
{
    return Dinheiro::percentual(centavos, pct);
}

qint64 Venda::comissao() const
{
    return comissaoDe(valor, comissaoPct);
}

qint64 Venda::comissaoDoCorretor() const
{
    // The share is taken from the commission already rounded to cents, not from the sale value.
    // For a sale of 20000000 cents at 6% the commission is 1200000, and a broker's 30% of it is
    // 360000.
    return idCorretor > 0 ? comissaoDe(comissao(), corretorPct) : 0;
}

QString proximaEtapa(const QString& etapa)
{
    // A ordem de ida: as seis primeiras; a desistência fica fora dela.
    const QList<Par>& lista = etapas();
    // With seven entries i runs from 0 to 4, so "escritura" gives "concluida", while "concluida"
    // and "desistencia" fall through to the empty text.
    for (int i = 0; i + 1 < lista.size() - 1; ++i)
        if (lista.at(i).first == etapa)
            return lista.at(i + 1).first;
    return {};
}

Venda carregar(qint64 id, bool* ok, QString* erro)
{
    QSqlQuery q;
    const bool lido = Sql::executar(q,
        QStringLiteral("SELECT %1 FROM vendas WHERE id = ?").arg(colunas(QString())), {id}, erro);
    if (ok)
        *ok = lido;
    // A failed read and a missing sale both return the default record. Callers tell them apart by
    // *ok first and then by id 0.
    if (!lido || !q.next())
        return {};
    return daLinha(q);
}

QString colunas(const QString& prefixo)
{
    // The positions are a contract with daLinha, which reads by number: a name inserted or moved
    // here shifts the ones after it.
    static const QStringList nomes = {QStringLiteral("id"), QStringLiteral("id_imovel"),
        QStringLiteral("id_comprador"), QStringLiteral("valor"), QStringLiteral("forma_pagamento"),
        QStringLiteral("sinal_valor"), QStringLiteral("etapa"), QStringLiteral("proposta_em"),
        QStringLiteral("aceita_em"), QStringLiteral("sinal_em"), QStringLiteral("contrato_em"),
        QStringLiteral("escritura_em"), QStringLiteral("concluida_em"),
        QStringLiteral("desistencia_em"), QStringLiteral("comissao_pct"),
        QStringLiteral("comissao_paga_por"), QStringLiteral("id_corretor"),
        QStringLiteral("corretor_pct"), QStringLiteral("comissao_recebida_em"),
        QStringLiteral("observacoes")};
    QStringList r;
    for (const QString& n : nomes)
        r << prefixo + n;
    return r.join(QStringLiteral(", "));
}

Venda daLinha(const QSqlQuery& q, int c)
{
    Venda v;
    v.id = q.value(c).toLongLong();
    v.idImovel = q.value(c + 1).toLongLong();
    v.idComprador = q.value(c + 2).toLongLong();
    v.valor = Dinheiro::deSql(q.value(c + 3));
    v.formaPagamento = q.value(c + 4).toString();
    v.sinalValor = Dinheiro::deSql(q.value(c + 5));
    v.etapa = q.value(c + 6).toString();
    QDate* datas[] = {&v.propostaEm, &v.aceitaEm, &v.sinalEm, &v.contratoEm, &v.escrituraEm,
        &v.concluidaEm, &v.desistenciaEm};
    // The seven dates fill c + 7 to c + 13, which is why the commission percentage comes next at c
    // + 14.
    for (int i = 0; i < 7; ++i)
        *datas[i] = data(q.value(c + 7 + i));
    v.comissaoPct = q.value(c + 14).toDouble();
    // Whatever is not "comprador" becomes "vendedor", so a NULL or unknown text makes the owner
    // the payer in idPagadorComissao.
    v.comissaoPagaPor = q.value(c + 15).toString() == QLatin1String("comprador")
        ? QStringLiteral("comprador")
        : QStringLiteral("vendedor");
    v.idCorretor = q.value(c + 16).toLongLong();
    v.corretorPct = q.value(c + 17).toDouble();
    v.comissaoRecebidaEm = data(q.value(c + 18));
    v.observacoes = q.value(c + 19).toString();
    return v;
}

QString descricao(qint64 idVenda)
{
    QString texto = QStringLiteral("Venda nº %1").arg(DbLocal::textoId(idVenda));
    bool ok = false;
    const QVariant idImovel
        = Sql::valor(QStringLiteral("SELECT id_imovel FROM vendas WHERE id = ?"), {idVenda}, &ok);
    // When the sale or its property cannot be found, the number alone is returned, so the caller
    // still has a text to show.
    if (!ok || !idImovel.isValid() || idImovel.isNull())
        return texto;
    const QString imovel = Imoveis::descricaoNaTela(idImovel.toLongLong());
    if (!imovel.isEmpty())
        texto += QStringLiteral(" - ") + imovel;
    return texto;
}

} // namespace Vendas
