#include "Vendas.h"

#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Vendas {

namespace {

QDate data(const QSqlQuery& q, const char* coluna)
{
    return QDate::fromString(
        q.value(QString::fromLatin1(coluna)).toString(), QStringLiteral("yyyy-MM-dd"));
}

QString rotulo(const QList<Par>& tabela, const QString& codigo)
{
    for (const Par& p : tabela) {
        if (p.first == codigo)
            return p.second;
    }
    return codigo;
}

} // namespace

const QList<Par>& etapas()
{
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
    return idCorretor > 0 ? comissaoDe(comissao(), corretorPct) : 0;
}

QString proximaEtapa(const QString& etapa)
{
    // A ordem de ida: as seis primeiras; a desistência fica fora dela.
    const QList<Par>& lista = etapas();
    for (int i = 0; i + 1 < lista.size() - 1; ++i)
        if (lista.at(i).first == etapa)
            return lista.at(i + 1).first;
    return {};
}

Venda carregar(qint64 id, bool* ok, QString* erro)
{
    QSqlQuery q;
    const bool lido
        = Sql::executar(q, QStringLiteral("SELECT * FROM vendas WHERE id = ?"), {id}, erro);
    if (ok)
        *ok = lido;
    if (!lido || !q.next())
        return {};
    return daConsulta(q);
}

Venda daConsulta(const QSqlQuery& q)
{
    Venda v;
    v.id = q.value(QStringLiteral("id")).toLongLong();
    v.idImovel = q.value(QStringLiteral("id_imovel")).toLongLong();
    v.idComprador = q.value(QStringLiteral("id_comprador")).toLongLong();
    v.valor = Dinheiro::deSql(q.value(QStringLiteral("valor")));
    v.formaPagamento = q.value(QStringLiteral("forma_pagamento")).toString();
    v.sinalValor = Dinheiro::deSql(q.value(QStringLiteral("sinal_valor")));
    v.etapa = q.value(QStringLiteral("etapa")).toString();
    v.propostaEm = data(q, "proposta_em");
    v.aceitaEm = data(q, "aceita_em");
    v.sinalEm = data(q, "sinal_em");
    v.contratoEm = data(q, "contrato_em");
    v.escrituraEm = data(q, "escritura_em");
    v.concluidaEm = data(q, "concluida_em");
    v.desistenciaEm = data(q, "desistencia_em");
    v.comissaoPct = q.value(QStringLiteral("comissao_pct")).toDouble();
    v.comissaoPagaPor
        = q.value(QStringLiteral("comissao_paga_por")).toString() == QLatin1String("comprador")
        ? QStringLiteral("comprador")
        : QStringLiteral("vendedor");
    v.idCorretor = q.value(QStringLiteral("id_corretor")).toLongLong();
    v.corretorPct = q.value(QStringLiteral("corretor_pct")).toDouble();
    v.comissaoRecebidaEm = data(q, "comissao_recebida_em");
    v.observacoes = q.value(QStringLiteral("observacoes")).toString();
    return v;
}

QString descricao(qint64 idVenda)
{
    QString texto = QStringLiteral("Venda nº %1").arg(idVenda);
    bool ok = false;
    const QVariant idImovel
        = Sql::valor(QStringLiteral("SELECT id_imovel FROM vendas WHERE id = ?"), {idVenda}, &ok);
    if (!ok || !idImovel.isValid() || idImovel.isNull())
        return texto;
    const QString imovel = Imoveis::descricao(idImovel.toLongLong());
    if (!imovel.isEmpty())
        texto += QStringLiteral(" - ") + imovel;
    return texto;
}

} // namespace Vendas
