/*
 * Supplies the fixed choices of a rental contract and the small rules worked out from them, using
 * nothing but the arguments passed in. The choice lists pair a stored code with the text shown for
 * it; they are built on the first call and handed out by reference, so callers share one copy. The
 * guarantee tests compare those codes as literals, so a code changed in a list has to change there
 * too. The same holds for the words returned by situacao, which the contract sheet compares.
 */
#include "Contratos.h"

#include "Dinheiro.h"

namespace Contratos {

const QList<Par>& finalidades()
{
    static const QList<Par> l = {{QStringLiteral("residencial"), QStringLiteral("Residencial")},
        {QStringLiteral("comercial"), QStringLiteral("Comercial (não residencial)")}};
    return l;
}

const QList<Par>& formasAluguel()
{
    static const QList<Par> l
        = {{QStringLiteral("antecipado"), QStringLiteral("mês da emissão da nota")},
            {QStringLiteral("vencido"), QStringLiteral("mês anterior à emissão da nota")}};
    return l;
}

const QList<Par>& indices()
{
    static const QList<Par> l = {{QStringLiteral("IGP-M"), QStringLiteral("IGP-M (FGV)")},
        {QStringLiteral("IPCA"), QStringLiteral("IPCA (IBGE)")},
        {QStringLiteral("INPC"), QStringLiteral("INPC (IBGE)")},
        {QStringLiteral("IVAR"), QStringLiteral("IVAR (FGV)")},
        {QStringLiteral("nenhum"), QStringLiteral("Sem reajuste")}};
    return l;
}

const QList<Par>& garantias()
{
    // The empty code means no guarantee, which is why the sheet can test for it with isEmpty().
    static const QList<Par> l = {{QString(), QStringLiteral("Sem garantia")},
        {QStringLiteral("fiador"), QStringLiteral("Fiador")},
        {QStringLiteral("caucao"), QStringLiteral("Caução (depósito)")},
        {QStringLiteral("seguro"), QStringLiteral("Seguro-fiança")},
        {QStringLiteral("titulo"), QStringLiteral("Título de capitalização")}};
    return l;
}

bool garantiaComValor(const QString& tipo)
{
    // Builds on garantiaComValidade: "seguro" and "titulo" have both a value and an expiry,
    // "caucao" has a value alone, and "fiador" and the empty code have neither.
    return tipo == QLatin1String("caucao") || garantiaComValidade(tipo);
}

bool garantiaComValidade(const QString& tipo)
{
    return tipo == QLatin1String("seguro") || tipo == QLatin1String("titulo");
}

QDate fim(const QDate& inicio, int meses)
{
    if (!inicio.isValid())
        return {};
    // The last day is inclusive: 12 months from 10/01/2024 give 10/01/2025, less one day is
    // 09/01/2025.
    return inicio.addMonths(meses).addDays(-1);
}

qint64 comissaoDoCorretor(qint64 intermediacao, double pct)
{
    return Dinheiro::percentual(intermediacao, pct);
}

QString situacao(bool ativo, const QString& fimIso, const QDate& hoje)
{
    // Empty or malformed text becomes an invalid date, so an active contract without a readable
    // end comes out as "prazo vencido".
    return situacao(ativo, QDate::fromString(fimIso, Qt::ISODate), hoje);
}

QString situacao(bool ativo, const QDate& fim, const QDate& hoje)
{
    if (!ativo)
        return QStringLiteral("encerrado");
    // The end day itself still counts as "ativo"; the status turns on the day after.
    return !fim.isValid() || fim < hoje ? QStringLiteral("prazo vencido") : QStringLiteral("ativo");
}

QString textoDosEncargos(const QList<Lancamentos::Encargo>& encargos)
{
    QStringList partes;
    // The seven fields are joined by "|" and the charges by ";", in list order, so the same
    // charges in another order give a different text. An empty list gives an empty text.
    for (const Lancamentos::Encargo& e : encargos)
        partes << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                      .arg(e.id)
                      .arg(e.tipo, e.descricao, Dinheiro::textoDecimal(e.valor), e.inicio)
                      .arg(e.parcelas)
                      .arg(e.repassar ? 1 : 0);
    return partes.join(QLatin1Char(';'));
}

const QStringList& colunas()
{
    static const QStringList c = {QStringLiteral("corretor_pct"), QStringLiteral("dia_vencimento"),
        QStringLiteral("fim"), QStringLiteral("finalidade"), QStringLiteral("forma_aluguel"),
        QStringLiteral("garantia_descricao"), QStringLiteral("garantia_tipo"),
        QStringLiteral("garantia_valor"), QStringLiteral("garantia_vence"),
        QStringLiteral("id_corretor"), QStringLiteral("id_imovel"),
        QStringLiteral("indice_reajuste"), QStringLiteral("inicio"),
        QStringLiteral("intermediacao_valor"), QStringLiteral("juros_mes_pct"),
        QStringLiteral("mes_reajuste"), QStringLiteral("multa_atraso_pct"),
        QStringLiteral("observacoes"), QStringLiteral("prazo_meses"),
        QStringLiteral("taxa_adm_pct"), QStringLiteral("valor_aluguel")};
    return c;
}

} // namespace Contratos
