/*
 * Builds the note lines for the fees charged on a month's transfers, one line per person with one
 * charge per transfer. Interno::taxas reads either the administration or the intermediation fee,
 * depending on the key, and groups the rows through linhaDe. Administration lines also gain
 * details worked out from the rents paid in the month, while intermediation lines are joined by
 * the sales commissions from somarVendas. Interno::aplicarNotasDoTomador runs last, over the
 * complete lines. A failed read discards everything and leaves ok false, so a partial result does
 * not pass for a full month.
 */
#include "ComissoesDeVenda.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Nfse.h"
#include "NfseInterno.h"
#include "OrvalisNfse.h"
#include "Sql.h"
#include "Texto.h"

#include <QDebug>
#include <QHash>
#include <QSqlQuery>
#include <QVariant>

namespace Nfse {

namespace {

// A paid rent, with what its detail text needs. Its competencia can differ from the month being
// billed, because the rents are chosen by payment date.
struct Aluguel
{
    QString tipo;
    QString competencia;
    qint64 valorPago = 0;
};

// Os aluguéis pagos no mês dos contratos com repasse, numa leitura só,
// por contrato em ordem de competência e id. O "+" deixa a busca pelo índice
// do pagamento (poucos no mês) em vez de todos os meses de cada contrato.
QHash<qint64, QList<Aluguel>> alugueisDosRepasses(
    const QString& competencia, qint64 soPessoa, bool* ok)
{
    QHash<qint64, QList<Aluguel>> porContrato;
    // The first day also validates competencia. Adding a month and taking away a day gives the
    // last day, whatever the length of the month.
    const QDate primeiro
        = QDate::fromString(competencia + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    *ok = primeiro.isValid();
    if (!primeiro.isValid())
        return porContrato;
    const QString de = primeiro.toString(QStringLiteral("yyyy-MM-dd"));
    const QString ate = primeiro.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery q;
    // The optional person filter falls inside the subquery, before its closing parenthesis, so it
    // applies to repasses. The bound values must follow the order of the question marks: two
    // dates, the month and then the person.
    if (!Sql::executar(q,
            QStringLiteral("SELECT id_contrato, tipo, competencia, valor_pago FROM lancamentos "
                           "WHERE situacao = 'pago' AND repassar = 1 AND pago_em BETWEEN ? AND ? "
                           "AND +id_contrato IN (SELECT id_contrato FROM repasses WHERE "
                           "competencia = ? AND taxa_valor > 0")
                + (soPessoa > 0 ? QStringLiteral(" AND id_pessoa = ?") : QString())
                + QStringLiteral(") ORDER BY competencia, id"),
            soPessoa > 0 ? QVariantList{de, ate, competencia, soPessoa}
                         : QVariantList{de, ate, competencia})) {
        *ok = false;
        return porContrato;
    }
    while (q.next()) {
        Aluguel a;
        a.tipo = q.value(1).toString();
        a.competencia = q.value(2).toString();
        a.valorPago = Dinheiro::deSql(q.value(3));
        porContrato[q.value(0).toLongLong()].append(a);
    }
    return porContrato;
}

// A linha da pessoa (uma por tomador), criada na primeira vez.
Linha& linhaDe(QList<Linha>& linhas, QHash<qint64, qsizetype>& posicao, qint64 idPessoa,
    const QString& nome, const QString& cpfCnpj)
{
    // The map holds positions and not pointers, because an append may move the list's contents.
    // For the same reason the returned reference is good only until the next call. The name and
    // document passed in are ignored when the line already exists.
    auto it = posicao.constFind(idPessoa);
    if (it != posicao.cend())
        return linhas[*it];
    Linha l;
    l.idPessoa = idPessoa;
    l.nome = nome;
    l.documento = Texto::soDigitos(cpfCnpj);
    l.tipoDocumento = tipoDoDocumento(l.documento);
    // Tested on the original text, since soDigitos has already dropped any letters from
    // l.documento.
    l.cnpjAlfanumerico = ehCnpjAlfanumerico(cpfCnpj);
    // Must come before the append, while the size still equals the index of the new line.
    posicao.insert(idPessoa, linhas.size());
    linhas.append(l);
    return linhas.last();
}

// As comissões de venda recebidas no mês, na linha de quem as paga. false: uma
// leitura falhou.
bool somarVendas(QList<Linha>& linhas, QHash<qint64, qsizetype>& posicao,
    const QString& competencia, qint64 soPessoa)
{
    bool ok = false;
    const QList<ComissoesDeVenda::Recebida> recebidas
        = ComissoesDeVenda::recebidasNoMes(competencia, &ok);
    if (!ok)
        return false;
    for (const ComissoesDeVenda::Recebida& venda : recebidas) {
        const qint64 pagador = venda.idPagador;
        const qint64 comissao = venda.valor;
        // Skips sales with no payer, commissions below 1 and, when one person was asked for,
        // everyone else's.
        if (pagador <= 0 || comissao < 1 || (soPessoa > 0 && pagador != soPessoa))
            continue;
        QString nome, cpfCnpj;
        // The person is looked up only when there is no line yet. If the id is not found in
        // pessoas, the line is still created, with an empty name and document.
        if (!posicao.contains(pagador)) {
            QSqlQuery p;
            if (!Sql::executar(p, QStringLiteral("SELECT nome, cpf_cnpj FROM pessoas WHERE id = ?"),
                    {pagador}))
                return false;
            if (p.next()) {
                nome = p.value(0).toString();
                cpfCnpj = p.value(1).toString();
            }
        }
        Linha& l = linhaDe(linhas, posicao, pagador, nome, cpfCnpj);
        QString erro;
        const QString imovel = Imoveis::descricao(venda.idImovel, &ok, &erro);
        if (!ok) {
            qWarning().noquote() << "[Nfse] o imóvel da venda" << venda.idVenda
                                 << "não foi lido:" << erro;
            return false;
        }
        // Code "99" shows its own description, so the property's text identifies the charge.
        l.cobrancas.append({QStringLiteral("99"), QStringLiteral("Venda: ") + imovel, comissao});
        l.valor += comissao;
        Interno::acrescentarUnidade(l.unidade, imovel);
    }
    return true;
}

} // namespace

// Passing 0 as the person means no filter.
QList<Linha> linhasTaxasDaImobiliaria(
    qint64 chave, const QString& competencia, const QString& ambiente, bool* ok)
{
    return Interno::taxas(chave, competencia, ambiente, 0, ok);
}

// Key -1 selects the intermediation fee, and other keys the administration fee. ok must not be
// null. An empty list with ok true means a month without fees; with ok false, a read failed.
QList<Linha> Interno::taxas(
    qint64 chave, const QString& competencia, const QString& ambiente, qint64 soPessoa, bool* ok)
{
    *ok = false;
    QList<Linha> linhas;
    const bool intermediacao = chave == -1;
    // O nome da coluna vem só destas duas constantes.
    const QString coluna
        = intermediacao ? QStringLiteral("r.intermediacao") : QStringLiteral("r.taxa_valor");
    QSqlQuery q;
    // The LEFT JOINs keep a transfer whose contract or property is missing, so its fee is still
    // charged. Rows come ordered by name, and that sets the order of the lines.
    if (!Sql::executar(q,
            QStringLiteral("SELECT r.id_pessoa, p.nome, p.cpf_cnpj, r.id_contrato, ") + coluna
                + QStringLiteral(", r.id, r.percentual, r.competencia, i.identificacao, i.tipo, "
                                 "i.endereco, i.nr, g.nome, i.id FROM repasses r JOIN pessoas p ON "
                                 "p.id = r.id_pessoa LEFT JOIN contratos c ON c.id = r.id_contrato "
                                 "LEFT JOIN imoveis i ON i.id = c.id_imovel LEFT JOIN grupos g ON "
                                 "g.id = i.id_grupo WHERE r.competencia = ? AND ")
                + coluna + QStringLiteral(" > 0")
                + (soPessoa > 0 ? QStringLiteral(" AND r.id_pessoa = ?") : QString())
                + QStringLiteral(" ORDER BY ") + DbLocal::chaveOrdenacao(QStringLiteral("p.nome"))
                + QStringLiteral(", r.id_contrato"),
            soPessoa > 0 ? QVariantList{competencia, soPessoa} : QVariantList{competencia}))
        return linhas;

    bool leuAlugueis = true;
    // Read once for all contracts, before the loop, which then just looks each contract up.
    const QHash<qint64, QList<Aluguel>> alugueis = intermediacao
        ? QHash<qint64, QList<Aluguel>>()
        : alugueisDosRepasses(competencia, soPessoa, &leuAlugueis);
    if (!leuAlugueis)
        return {};
    const QString semImovel = intermediacao ? QStringLiteral("Taxa de intermediação")
                                            : QStringLiteral("Taxa de administração");
    QHash<qint64, qsizetype> posicao;
    Interno::Memoria memoria;
    if (!intermediacao && !memoria.lerCatalogo())
        return {};
    while (q.next()) {
        // Transfers of the same person fall on the same line: fees of 150 and 90 give two charges
        // and a valor of 240.
        Linha& l = linhaDe(
            linhas, posicao, q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString());
        // A null i.id means the join found no property; the empty description then makes the
        // charge use the generic fee name.
        const QString imovel = q.value(13).isNull()
            ? QString()
            : Imoveis::montarDescricao(q.value(8).toString(), q.value(9).toString(),
                q.value(10).toString(), q.value(11).toString(), q.value(12).toString());
        const qint64 valor = Dinheiro::deSql(q.value(4));
        l.cobrancas.append({QStringLiteral("99"), imovel.isEmpty() ? semImovel : imovel, valor});
        l.valor += valor;
        // These are ids from repasses. Sales commissions add none.
        l.lancamentos.append(q.value(5).toLongLong());
        if (!intermediacao) {
            l.mostrarRepasse = true;
            const qint64 percentual = Interno::percentualCentesimos(q.value(6));
            static const QList<Aluguel> nenhum;
            const auto doContrato = alugueis.constFind(q.value(3).toLongLong());
            // Both sides are const lists that already exist, so the loop runs over a reference,
            // without copying the rents.
            for (const Aluguel& a : doContrato == alugueis.cend() ? nenhum : *doContrato) {
                if (!memoria.baseTaxa(a.tipo))
                    continue;
                const qint64 parte = Interno::parte(a.valorPago, percentual);
                // A rent whose share rounds to nothing leaves no detail.
                if (parte < 1)
                    continue;
                QString item = memoria.nome(a.tipo);
                if (!imovel.isEmpty())
                    item += QLatin1Char(' ') + imovel;
                l.detalhes << QStringLiteral("%1 - %2: %3")
                                  .arg(item, memoria.mesCurto(a.competencia), Texto::reais(parte));
                // Adds up the shares of the rents paid, separately from l.valor, which comes from
                // the fee stored in the transfer.
                l.totalRecebido += parte;
            }
        }
        Interno::acrescentarUnidade(l.unidade, imovel);
    }
    // Runs after the transfers and with the same posicao, so a person with both gets a single
    // line. Nothing may reorder linhas before this call, or the stored positions would point to
    // other people.
    if (intermediacao && !somarVendas(linhas, posicao, competencia, soPessoa))
        return {};
    if (!Interno::aplicarNotasDoTomador(linhas, chave, competencia, ambiente, soPessoa))
        return {};
    *ok = true;
    return linhas;
}

} // namespace Nfse
