/*
 * Reads the contract list for the screen and decides which rows match a search. linhas runs one
 * query for the contracts, then fills in tenant names and property descriptions from two lookups
 * keyed by id, which avoids a query per row. The tenant lookups share one base SELECT and one
 * routine that joins names.
 */
#include "Contratos.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace Contratos {

// *ok turns true only after all three reads succeed; any failure returns an empty list, not a
// half-filled one.
QList<Linha> linhas(bool comEncerrados, bool* ok, QString* erro)
{
    *ok = false;
    const QString filtro
        = comEncerrados ? QString() : QStringLiteral(" WHERE c.situacao = 'ativo'");
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT c.id, c.id_imovel, c.valor_aluguel, c.dia_vencimento, "
                               "c.inicio, c.fim, c.situacao FROM contratos c")
            + filtro + QStringLiteral(" ORDER BY c.inicio DESC"))) {
        if (erro)
            *erro = q.lastError().text();
        return {};
    }
    QList<Linha> lista;
    while (q.next()) {
        Linha l;
        l.id = q.value(0).toLongLong();
        l.idImovel = q.value(1).toLongLong();
        l.aluguel = Dinheiro::deSql(q.value(2));
        l.diaVencimento = q.value(3).toInt();
        // A text that is not an ISO date gives an invalid QDate, which the sorting by term in
        // ContratosListaModelo allows for.
        l.inicio = QDate::fromString(q.value(4).toString(), Qt::ISODate);
        l.fim = QDate::fromString(q.value(5).toString(), Qt::ISODate);
        l.ativo = q.value(6).toString() == QLatin1String("ativo");
        lista << l;
    }

    // Os nomes dos locatários de todos os contratos numa consulta, por nome.
    bool leu = false;
    // The flag is inverted so that the names cover the same contracts as the filter above.
    const QHash<qint64, QString> nomes = locatariosPorContrato(!comEncerrados, &leu, erro);
    if (!leu)
        return {};
    // A contract without tenants has no entry in the hash and gets an empty text.
    for (Linha& l : lista)
        l.locatarios = nomes.value(l.id);

    // Só as descrições dos imóveis com contrato, cada uma lida uma vez.
    QSet<qint64> vistos;
    // The set answers "seen already?" and the list holds the ids to ask for: properties 5, 7, 5
    // become 5, 7.
    QList<qint64> idsImoveis;
    for (const Linha& l : std::as_const(lista))
        if (!vistos.contains(l.idImovel)) {
            vistos.insert(l.idImovel);
            idsImoveis.append(l.idImovel);
        }
    bool leuImoveis = false;
    const QHash<qint64, QString> descricoes = Imoveis::descricoes(idsImoveis, &leuImoveis, erro);
    if (!leuImoveis)
        return {};
    for (Linha& l : lista)
        l.imovel = descricoes.value(l.idImovel);
    *ok = true;
    return lista;
}

namespace {

// (contrato, nome) já em ordem de contrato e nome -> nomes juntados com " e ".
QHash<qint64, QString> juntarNomes(QSqlQuery& p)
{
    // The rows Ana and Bruno for one contract give "Ana e Bruno". The separator is added only when
    // the entry already has text, which is also how the first name is recognised.
    QHash<qint64, QString> nomes;
    while (p.next()) {
        QString& texto = nomes[p.value(0).toLongLong()];
        if (!texto.isEmpty())
            texto += QStringLiteral(" e ");
        texto += p.value(1).toString();
    }
    return nomes;
}

// Ends inside the WHERE clause, so callers may only append " AND ..." and then the ORDER BY.
const QString kSqlLocatarios = QStringLiteral(
    "SELECT cp.id_contrato, p.nome FROM contrato_pessoas cp JOIN pessoas p ON p.id = "
    "cp.id_pessoa JOIN contratos c ON c.id = cp.id_contrato WHERE cp.papel = 'locatario'");

} // namespace

QHash<qint64, QString> locatariosPorContrato(bool soAtivos, bool* ok, QString* erro)
{
    QSqlQuery p;
    p.setForwardOnly(true);
    *ok = Sql::executar(p,
        kSqlLocatarios + (soAtivos ? QStringLiteral(" AND c.situacao = 'ativo'") : QString())
            + QStringLiteral(" ORDER BY cp.id_contrato, p.nome"),
        {}, erro);
    return *ok ? juntarNomes(p) : QHash<qint64, QString>();
}

QHash<qint64, QString> locatariosDe(const QList<qint64>& ids, bool* ok, QString* erro)
{
    // The ids travel as one JSON text in a single bound parameter, so the SQL stays the same
    // whatever the size of the list.
    QSqlQuery p;
    p.setForwardOnly(true);
    *ok = Sql::executar(p,
        kSqlLocatarios
            + QStringLiteral(" AND cp.id_contrato IN (SELECT value FROM json_each(?)) ORDER BY "
                             "cp.id_contrato, p.nome"),
        {Sql::idsJson(ids)}, erro);
    return *ok ? juntarNomes(p) : QHash<qint64, QString>();
}

// Property and tenants match on any fragment, ignoring case, but the number must match whole: "12"
// finds contract 12 by its number, not contract 112. An empty search accepts every row.
bool casa(const Linha& linha, const QString& busca, bool peloNumero)
{
    if (busca.isEmpty())
        return true;
    return linha.imovel.contains(busca, Qt::CaseInsensitive)
        || linha.locatarios.contains(busca, Qt::CaseInsensitive)
        || (peloNumero
            && (busca == QString::number(linha.id) || busca == DbLocal::textoId(linha.id)));
}

} // namespace Contratos
