/*
 * Builds the list of broker commissions for one competencia from two sources: the month's rental
 * lines, summed per contract and matched to the contract's broker, and the sales commissions
 * received in that month. Both kinds go into one list, sorted by broker name and then description.
 * The reads share one success flag and one error text, so each result is checked before the next
 * read, and a failed one discards everything gathered so far.
 */
#include "Repasses.h"

#include "ComissoesDeVenda.h"
#include "Contratos.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QCollator>
#include <QDebug>
#include <QLocale>
#include <QMap>
#include <QSqlRecord>
#include <algorithm>

namespace Repasses {

namespace {

struct Intermediacao
{
    qint64 soma = 0;
    bool feito = true;
    QString imovel;
};

} // namespace

QList<Comissao> comissoesCorretores(const QString& competencia, bool* ok, QString* erro)
{
    // Cleared up front so that each early return already reports failure; it turns true only after
    // the last read. Both ok and erro may be null.
    if (ok)
        *ok = false;
    bool lido = false;
    QString e;
    // Uma lista pela metade esconde a comissão de alguém: qualquer falha, nada.
    const auto naoLido = [&](const QString& oQue) {
        qWarning().noquote() << "[Repasses] comissões:" << oQue << e;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler %1: %2").arg(oQue, e);
        return QList<Comissao>();
    };
    QList<Comissao> lista;
    QMap<qint64, Intermediacao> contratos; // em ordem de id
    const QList<Linha> mes = calcularMes(competencia, &lido, &e);
    if (!lido)
        return naoLido(QStringLiteral("os repasses do mês"));
    for (const Linha& l : mes) {
        if (l.intermediacao <= 0)
            continue;
        // The first access creates the entry with sum 0 and feito true. Lines of 300 with
        // idRepasse 7 and 200 with idRepasse 0 give 500 and false: one line without a repasse
        // marks the whole contract as not done.
        Intermediacao& i = contratos[l.idContrato];
        i.soma += l.intermediacao;
        i.feito = i.feito && l.idRepasse > 0;
        i.imovel = l.imovel;
    }
    QList<qint64> ids;
    for (auto it = contratos.constBegin(); it != contratos.constEnd(); ++it)
        ids << it.key();
    // The ids travel as one JSON parameter, whatever their number. The LEFT JOIN keeps a contract
    // whose broker has no pessoas row, leaving the name empty.
    const QList<QSqlRecord> corretores = ids.isEmpty()
        ? QList<QSqlRecord>()
        : Sql::linhas(
            QStringLiteral("SELECT c.id, c.id_corretor, c.corretor_pct, p.nome FROM "
                           "contratos c LEFT JOIN pessoas p ON p.id = c.id_corretor "
                           "WHERE c.id IN (SELECT value FROM json_each(?)) ORDER BY c.id"),
            {Sql::idsJson(ids)}, &lido, &e);
    if (!ids.isEmpty() && !lido)
        return naoLido(QStringLiteral("os corretores dos contratos"));
    for (const QSqlRecord& r : corretores) {
        const auto it = contratos.constFind(r.value(0).toLongLong());
        const qint64 corretor = r.value(1).toLongLong();
        const double pct = r.value(2).toDouble();
        // A NULL broker or percentage converts to 0, so that contract yields no commission.
        if (it == contratos.constEnd() || corretor <= 0 || pct <= 0)
            continue;
        Comissao c;
        c.idCorretor = corretor;
        c.corretor = r.value(3).toString();
        c.descricao = it->imovel;
        c.base = it->soma;
        c.pct = pct;
        // The percentage applies to the contract's sum, not line by line.
        c.valor = Contratos::comissaoDoCorretor(c.base, pct);
        c.repasseFeito = it->feito;
        lista << c;
    }

    const QList<ComissoesDeVenda::Recebida> vendas
        = ComissoesDeVenda::recebidasNoMes(competencia, &lido, &e);
    if (!lido)
        return naoLido(QStringLiteral("as comissões de venda do mês"));
    for (const ComissoesDeVenda::Recebida& v : vendas) {
        if (v.idCorretor <= 0 || v.corretorPct <= 0)
            continue;
        Comissao c;
        c.idCorretor = v.idCorretor;
        c.corretor = Sql::valor(
            QStringLiteral("SELECT nome FROM pessoas WHERE id = ?"), {v.idCorretor}, &lido, &e)
                         .toString();
        if (!lido)
            return naoLido(QStringLiteral("o nome do corretor"));
        const QString imovel = Imoveis::descricao(v.idImovel, &lido, &e);
        if (!lido)
            return naoLido(QStringLiteral("o imóvel da venda"));
        c.descricao = QStringLiteral("Venda: ") + imovel;
        c.base = v.valor;
        c.pct = v.corretorPct;
        // Taken as received, not recalculated from base and pct.
        c.valor = v.doCorretor;
        lista << c;
    }
    if (ok)
        *ok = true;

    QCollator col(QLocale(QLocale::Portuguese, QLocale::Brazil));
    col.setCaseSensitivity(Qt::CaseInsensitive);
    // Names differing only in case compare equal, so the description decides their order.
    std::sort(lista.begin(), lista.end(), [&col](const Comissao& a, const Comissao& b) {
        const int n = col.compare(a.corretor, b.corretor);
        if (n != 0)
            return n < 0;
        return col.compare(a.descricao, b.descricao) < 0;
    });
    return lista;
}

} // namespace Repasses
